// Writes the stand-in firmware image as C++ source; the build compiles it into the program.
// Usage: imagegen <output.cpp>
#include "ImageGenerator.h"

#include "firmware/ImageLayout.h"

#include <fstream>
#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: imagegen <output.cpp>\n";
        return 2;
    }

    const auto image = imagegen::ImageGenerator::buildImage();
    const auto fault = firmware::ImageLayout::check(image.getRawDataPointer(), image.size());
    if (fault.isNotEmpty())
    {
        std::cerr << "imagegen: the generated image is malformed: " << fault << "\n";
        return 1;
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << imagegen::ImageGenerator::toCppSource(image);
    out.close();
    if (!out)
    {
        std::cerr << "imagegen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
