/*
 * Gives the program its entry point, which runs the emulated application.
 */
#include "tools/emulated-updater/EmulatedApplication.h"

START_JUCE_APPLICATION(emulated::EmulatedApplication)
