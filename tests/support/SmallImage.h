#pragma once

#include "model/FirmwareBaseClass.h"

#include <memory>
#include <vector>

namespace testsupport
{

/** The embedded image cut down to its first few data blocks, in the documented layout for
    that many blocks (firmware::ImageLayout::check with the count): the embedded StartUpdate,
    the first blocks with the count in each changed to the new one, and the embedded
    EndOfData. The header (manufacturer ID and pedal id), the version and the build number are
    the embedded image's, so a rig using it finds, updates and reads back a pedal for the
    build's image. For the rigs whose fault is in the search or the read-back, where the whole
    transfer only adds time; a transfer or its pacing needs the whole image. Owns its bytes. */
class SmallImage : public FirmwareBaseClass
{
public:
    static constexpr int defaultBlocks = 4;

    explicit SmallImage(int blocks = defaultBlocks);

    int getBlockCount() const { return blockCount; }

    /** A shared one, for a rig's options. */
    static std::shared_ptr<const FirmwareBaseClass> shared(int blocks = defaultBlocks);

private:
    const int blockCount;
    std::vector<juce::uint8> bytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SmallImage)
};

} // namespace testsupport
