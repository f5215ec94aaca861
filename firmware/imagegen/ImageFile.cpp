/*
 * Moves images between files and byte arrays in binary mode, so that no byte is translated on the
 * way, and turns each failure into a result that begins with the path.
 */
#include "ImageFile.h"

#include "firmware/ImageLayout.h"

#include <fstream>
#include <vector>

namespace imagegen
{

namespace
{

juce::Result failure(const std::string& path, const juce::String& fault)
{
    return juce::Result::fail(juce::String(path) + ": " + fault);
}

} // namespace

juce::Result ImageFile::read(const std::string& path, juce::Array<juce::uint8>& image)
{
    image.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failure(path, "cannot be opened");

    // One byte more than an image holds is enough to tell that a file is too long.
    std::vector<char> bytes((size_t)firmware::ImageLayout::imageSize + 1);
    in.read(bytes.data(), (std::streamsize)bytes.size());
    // A file of the right size ends one byte short of the request, which sets the stream's eof and
    // fail bits; only the bad bit tells of a real read error.
    if (in.bad())
        return failure(path, "cannot be read");

    image.addArray(reinterpret_cast<const juce::uint8*>(bytes.data()), (int)in.gcount());
    const auto fault = firmware::ImageLayout::check(image.getRawDataPointer(), image.size());
    if (fault.isNotEmpty())
    {
        image.clear();
        return failure(path, fault);
    }
    return juce::Result::ok();
}

juce::Result ImageFile::write(const std::string& path, const juce::Array<juce::uint8>& image)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.getRawDataPointer()), image.size());
    // Closing flushes what is still buffered, so the test below also sees an error that shows up
    // only then, as well as a failed open.
    out.close();
    return out ? juce::Result::ok() : failure(path, "cannot be written");
}

} // namespace imagegen
