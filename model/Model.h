#pragma once

#include "model/FirmwareBaseClass.h"
#include "model/ModelInterface.h"

namespace model
{

/** Knows the firmware: hands the image out one SysEx message (package) at a time, rewinds
    when an update starts, and answers the product, help, midiId and build-number requests.
    Every answer is a new message to the controller. Lives on the message thread only. */
class Model : public ModelInterface
{
public:
    /** Counts the image's packages at once, so the firmware must be complete. The firmware is
        not owned and must outlive the model. */
    Model(controller::ControllerIF* controller, const FirmwareBaseClass* firmware,
          bool useSvnNumber);
    ~Model() override;

    void onMessage(const message::BaseMessage& message) override;

    /** The bytes up to and including the next 0xF7; empty once the image is used up. A trailing
        fragment without its closing 0xF7 is no complete message and is never handed out. */
    juce::Array<juce::uint8> getNextPackage() override;
    juce::String getProductName() override;
    juce::String getVersion() override;
    juce::String getSvnNumberText() override;
    juce::String getHelpText() override;
    void rewind() override;

    /** The pedal id an image is for: the two bytes after the manufacturer ID in its first
        message, or 0 for an image too short to carry one. */
    static juce::uint16 readMidiId(const FirmwareBaseClass& image);

private:
    void reply(message::BaseMessage* answer);
    void handOutNextPackage();
    juce::String firmwareNumberText();
    int countPackages();

    juce::int32 nextPackageIndex = 0;
    juce::int32 numPackages = 0;
    juce::uint32 bytesHandedOut = 0;
    const FirmwareBaseClass* const firmware;
    const juce::uint8* readPosition = nullptr;
    const bool useSvnNumber;
};

} // namespace model
