#pragma once

#include "winmm/DriverRig.h"

#include <gtest/gtest.h>

namespace winmmtest
{

/** A test on the Windows MIDI path over the stand-in driver: the driver must be the one
    loaded, and it is emptied after each test, so that no test sees another's devices. */
class StandInDriverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandInDriver::isLoaded())
            << "the stand-in winmm.dll is not loaded: run with WINEDLLOVERRIDES=winmm=n beside it";
    }

    void TearDown() override { emptyDriver(); }
};

} // namespace winmmtest
