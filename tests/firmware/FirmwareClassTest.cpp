#include "model/FirmwareClass.h"

#include "firmware/ImageIdentity.h"

#include <gtest/gtest.h>

TEST(FirmwareClass, DescribesThePedalFirmware)
{
    const FirmwareClass firmware;
    EXPECT_EQ(firmware.getProductName(), "Pivlen");
    // The identity this build was configured with (the stand-in's documented one unless a
    // maker's was given: tests/cmake checks that choice).
    EXPECT_EQ(firmware.getVersion(), firmware::identity::version);
    EXPECT_EQ(firmware.getSvnNumber(), firmware::identity::buildNumber);
    EXPECT_EQ(firmware.getSize(), 273162);
    ASSERT_NE(firmware.getData(), nullptr);
    EXPECT_EQ(firmware.getData()[0], 0xF0);
    EXPECT_EQ(firmware.getAuxValue(), 0);
}
