// Writes a PNG sheet of every control the look-and-feel draws, for reviewing the drawing by
// eye: lnf-sheet [output.png] (default build/lnf-sheet.png).
#include "ControlSheet.h"

#include <iostream>

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::String path =
        argc > 1 ? juce::String(argv[1]) : juce::String("build/lnf-sheet.png");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);

    const auto image = ControlSheet().render();

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
