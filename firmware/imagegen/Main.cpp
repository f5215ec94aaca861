// The build's door for the firmware image.
//   imagegen stand-in <image.syx>        writes the project's stand-in image as a .syx file
//   imagegen embed <image.syx> <out.cpp> checks an image's layout and writes it as C++ source,
//                                        which the build compiles into the program
// Every image the program embeds, the stand-in included, goes through "embed".
#include "ImageFile.h"
#include "ImageGenerator.h"

#include <fstream>
#include <iostream>
#include <string>

namespace
{

int fail(const juce::String& what)
{
    std::cerr << "imagegen: " << what << "\n";
    return 1;
}

int writeStandIn(const std::string& imagePath)
{
    const auto written =
        imagegen::ImageFile::write(imagePath, imagegen::ImageGenerator::buildImage());
    return written.wasOk() ? 0 : fail(written.getErrorMessage());
}

int embed(const std::string& imagePath, const std::string& sourcePath)
{
    juce::Array<juce::uint8> image;
    const auto read = imagegen::ImageFile::read(imagePath, image);
    if (read.failed())
        return fail("not a firmware image this program can send: " + read.getErrorMessage());

    std::ofstream out(sourcePath, std::ios::binary | std::ios::trunc);
    out << imagegen::ImageGenerator::toCppSource(image);
    out.close();
    return out ? 0 : fail("cannot write " + juce::String(sourcePath));
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "stand-in" && argc == 3)
        return writeStandIn(argv[2]);
    if (command == "embed" && argc == 4)
        return embed(argv[2], argv[3]);

    std::cerr << "usage: imagegen stand-in <image.syx>\n"
                 "       imagegen embed <image.syx> <output.cpp>\n";
    return 2;
}
