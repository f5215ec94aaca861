#include "model/FirmwareClass.h"

#include <gtest/gtest.h>

TEST(FirmwareClass, DescribesThePedalFirmware)
{
    const FirmwareClass firmware;
    EXPECT_EQ(firmware.getProductName(), "Pivlen");
    EXPECT_EQ(firmware.getVersion(), "1.0.04");
    EXPECT_EQ(firmware.getSvnNumber(), 268502092);
    EXPECT_EQ(firmware.getSize(), 273162);
    ASSERT_NE(firmware.getData(), nullptr);
    EXPECT_EQ(firmware.getData()[0], 0xF0);
    EXPECT_EQ(firmware.getAuxValue(), 0);
}
