/*
 * Generates the program's entry point, which creates and runs the application.
 */
#include "MinimalWindowApplication.h"

START_JUCE_APPLICATION(MinimalWindowApplication)
