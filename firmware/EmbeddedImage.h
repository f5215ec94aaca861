#pragma once

#include <juce_core/juce_core.h>

namespace firmware
{

/** The firmware image compiled into the program. The bytes are generated at build time by
    tools/imagegen into the build tree; they are constant data and never freed. */
extern const juce::uint8 embeddedImage[];
extern const int embeddedImageSize;

} // namespace firmware
