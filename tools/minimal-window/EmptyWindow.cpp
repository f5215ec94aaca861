/*
 * Builds a window of fixed size, 650 by 270, and turns its close button into a quit request.
 */
#include "EmptyWindow.h"

EmptyWindow::EmptyWindow()
    : juce::DocumentWindow("Firmware Updater", juce::Colour(0xff0e222c),
                           juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    centreWithSize(650, 270);
    setVisible(true);
}

void EmptyWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
