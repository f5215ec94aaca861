#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace imagegen
{

/** A firmware image as a .syx file: the image's SysEx messages back to back, nothing before,
    between or after them. This is how the maker hands over an image and how the generator
    writes its stand-in; the build reads every image it embeds through read(). Paths are
    plain std::string, as the build passes them (under Wine too). */
class ImageFile
{
public:
    /** Reads the file into image and checks the layout the program relies on
        (firmware::ImageLayout, with this build's manufacturer ID). On failure image is
        cleared and the result names the file and its first fault. */
    static juce::Result read(const std::string& path, juce::Array<juce::uint8>& image);

    static juce::Result write(const std::string& path, const juce::Array<juce::uint8>& image);
};

} // namespace imagegen
