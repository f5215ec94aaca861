/*
 * Cuts the firmware image into SysEx messages and answers the controller's requests about it. A
 * request enters through onMessage, and its answer, if it has one, leaves through reply as a new
 * message. The read position, the byte count and the package index form one cursor, which rewind
 * resets as a whole. The constructor walks the image once to learn the package total, so that
 * total is known before the first request comes in.
 */
#include "model/Model.h"

#include "message/HelpRequest.h"
#include "message/HelpResponse.h"
#include "message/MidiIdRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/ProductInfoRequest.h"
#include "message/ProductInfoResponse.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/UpdateRequest.h"
#include "midi/SysExProtocol.h"

#include <algorithm>

namespace model
{

namespace
{

// Zero-based offsets into the image: the start byte is at 0 and the manufacturer ID at 1 to 3, so
// the id follows at 4 and 5.
constexpr int midiIdHighIndex = 4;
constexpr int midiIdLowIndex = 5;

} // namespace

Model::Model(controller::ControllerIF* controllerToUse, const FirmwareBaseClass* firmwareToUse,
             bool useSvnNumberInReply)
    : ModelInterface(controllerToUse)
    , firmware(firmwareToUse)
    , useSvnNumber(useSvnNumberInReply)
{
    jassert(firmware != nullptr);
    numPackages = countPackages();
    // Counting leaves the cursor at the end of the image; without this the first request would get
    // an empty package.
    rewind();
}

Model::~Model() = default;

int Model::countPackages()
{
    rewind();
    int count = 0;
    while (!getNextPackage().isEmpty())
        ++count;
    return count;
}

void Model::onMessage(const message::BaseMessage& message)
{
    switch (message.getType())
    {
    case message::HelpRequest::typeId:
        reply(new message::HelpResponse(getHelpText()));
        break;
    case message::UpdateRequest::typeId:
        // Sends no answer; a repeated update starts again from package 0.
        rewind();
        break;
    case message::ProductInfoRequest::typeId:
        reply(new message::ProductInfoResponse("This software updater will update your " +
                                               getProductName() + " firmware to version " +
                                               getVersion()));
        break;
    case message::NextPackageRequest::typeId:
        handOutNextPackage();
        break;
    case message::MidiIdRequest::typeId:
        reply(new message::MidiIdResponse(readMidiId(*firmware)));
        break;
    case message::SVNNumberRequest::typeId:
        reply(new message::SVNUpdate(message::SVNUpdate::fromImage, firmwareNumberText()));
        break;
    default:
        break;
    }
}

void Model::reply(message::BaseMessage* answer)
{
    // Holding a reference frees the answer should there be no controller to take it.
    const juce::Message::Ptr keepAlive(answer);
    if (controller != nullptr)
        controller->sendMessage(answer);
}

void Model::handOutNextPackage()
{
    // The index is zero-based: an image of 3 packages goes out as 0, 1 and 2 of 3. A request after
    // that is still answered, with index 3 and an empty package.
    const int index = nextPackageIndex;
    reply(new message::NextPackageResponse(index, numPackages, getNextPackage()));
    ++nextPackageIndex;
}

juce::uint16 Model::readMidiId(const FirmwareBaseClass& image)
{
    const auto* data = image.getData();
    if (data == nullptr || image.getSize() <= midiIdLowIndex)
        return 0; // an image too short to carry an id names no device
    // The high byte comes first: 0x01 and 0x02 give 0x0102, which is 258.
    return (juce::uint16)((data[midiIdHighIndex] << 8) | data[midiIdLowIndex]);
}

juce::String Model::firmwareNumberText()
{
    return useSvnNumber ? juce::String(firmware->getSvnNumber()) : getVersion();
}

juce::Array<juce::uint8> Model::getNextPackage()
{
    const auto* image = firmware->getData();
    // A negative size is raised to 0 before the cast; -1 would otherwise become 4294967295 and the
    // search would run past the image.
    const auto size = (juce::uint32)juce::jmax(0, firmware->getSize());
    if (image == nullptr || bytesHandedOut >= size)
        return {};

    const auto* imageEnd = image + size;
    const auto* packageEnd = std::find(readPosition, imageEnd, midi::sysex::end);
    // The cursor stays where it is, so further calls return empty too and the loop in
    // countPackages ends.
    if (packageEnd == imageEnd)
        return {};

    // The + 1 takes in the closing byte. For F0 01 F7 F0 02 F7 the first two calls return 3 bytes
    // each, and the third finds 6 of 6 handed out and returns empty.
    const int length = (int)(packageEnd + 1 - readPosition);
    juce::Array<juce::uint8> package(readPosition, length);
    bytesHandedOut += (juce::uint32)length;
    readPosition = packageEnd + 1;
    return package;
}

juce::String Model::getProductName()
{
    return firmware->getProductName();
}

juce::String Model::getVersion()
{
    return firmware->getVersion();
}

juce::String Model::getSvnNumberText()
{
    return juce::String::formatted("%d", firmware->getSvnNumber());
}

juce::String Model::getHelpText()
{
    // Neighbouring literals with no comma between them form a single line of text.
    const juce::StringArray lines{
        "",
        "Firmware Update Procedure.",
        "The procedure requires a PC or Mac machine with a standard USB Interface and a "
        "9V/100mA DC power supply.",
        "",
        "Do following steps before you start the firmware update application on your machine:",
        "",
        " 1. Unplug all cables from the pedal.",
        " 2. Connect the pedal to your machine with the USB cable.",
        " 3. Press and hold the footswitch on the pedal.",
        " 4. Insert a DC plug with 9V/100mA power supply.",
        " 5. Check that the LED is green on the pedal.",
        " 6. Release the footswitch.",
        "",
        "Now your machine should recognize the pedal which is ready to receive a new firmware:",
        "",
        " 7. Launch the firmware update application (where you are now).",
        " 8. If device lists: \"Pivlen boot\", you are ready to FWupdate. If not, retry the "
        "previous steps.",
        " 9. Press the update button.",
        "10. Wait for the progress bar to reach 100% and for the pedal to automatically startup.",
        "",
        "Trouble Shooting:",
        " - Please quit any MIDI related application on your machine as it might interfere with "
        "the fwupdater."};
    return lines.joinIntoString("\n") + "\n";
}

void Model::rewind()
{
    readPosition = firmware->getData();
    nextPackageIndex = 0;
    bytesHandedOut = 0;
}

} // namespace model
