/*
 * Has JUCE's macro supply the entry point that runs WatchedApplication.
 */
#include "tools/watched-updater/WatchedApplication.h"

START_JUCE_APPLICATION(watched::WatchedApplication)
