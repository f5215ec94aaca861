#pragma once

#include "model/FirmwareBaseClass.h"

/** The pedal's firmware that this updater installs: the image compiled into the program. */
class FirmwareClass : public FirmwareBaseClass
{
public:
    FirmwareClass();
};
