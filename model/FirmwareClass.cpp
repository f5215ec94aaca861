/*
 * Fills in the base's identity from constants and points it at the embedded image without copying
 * the bytes.
 */
#include "model/FirmwareClass.h"

#include "firmware/EmbeddedImage.h"
#include "firmware/ImageIdentity.h"

FirmwareClass::FirmwareClass()
    : FirmwareBaseClass(juce::String(L"Pivlen"), juce::String(firmware::identity::version),
                        firmware::identity::buildNumber)
{
    imageData = firmware::embeddedImage;
    imageSize = firmware::embeddedImageSize;
}
