#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace juce
{

/** Lets test failures show byte arrays as hex bytes. */
inline void PrintTo(const Array<uint8>& bytes, std::ostream* os)
{
    *os << "{";
    for (int i = 0; i < bytes.size(); ++i)
        *os << (i == 0 ? " " : ", ") << String::toHexString((int)bytes[i]).paddedLeft('0', 2);
    *os << " }";
}

} // namespace juce
