#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace imagegen
{

/** Makes the project's stand-in firmware image: the maker's image is not available, so the
    program embeds a deterministic image with exactly the documented layout (see
    firmware::ImageLayout) whose 512-byte block payloads are pseudo-random, so that every
    block differs and the pedal emulator can tell them apart. */
class ImageGenerator
{
public:
    static juce::Array<juce::uint8> buildImage();

    /** C++ source that defines firmware::embeddedImage and firmware::embeddedImageSize as the
        given image (the stand-in or the maker's). */
    static std::string toCppSource(const juce::Array<juce::uint8>& image);
};

} // namespace imagegen
