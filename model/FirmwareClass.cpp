#include "model/FirmwareClass.h"

#include "firmware/EmbeddedImage.h"

FirmwareClass::FirmwareClass()
    : FirmwareBaseClass(juce::String(L"Pivlen"), juce::String(L"1.0.04"), 0x1001044C)
{
    imageData = firmware::embeddedImage;
    imageSize = firmware::embeddedImageSize;
}
