#pragma once

namespace firmware
{

/** The firmware image compiled into the program. The bytes are generated at build time by
    firmware/imagegen into the build tree; they are constant data and never freed. Plain types
    (juce::uint8 is unsigned char) keep the large generated file free of framework headers. */
extern const unsigned char embeddedImage[];
extern const int embeddedImageSize;

} // namespace firmware
