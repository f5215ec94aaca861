/*
 * Checks how the model answers requests: cutting the firmware image into packages and reporting
 * the MIDI id, firmware number, product text and help. Most tests post messages to the model, pump
 * the message loop until the recording controller has the expected replies, then pick these out by
 * type. Replies are looked at only after pumping, since sending a request does not deliver its
 * answer at once. One fixture works on the embedded image, whose sizes are fixed in the tests.
 * Small hand-laid images cover incomplete messages, missing ids and the image's end, partly by
 * calling the model directly.
 */
#include "model/Model.h"

#include "controller/ControllerIF.h"
#include "firmware/ImageIdentity.h"
#include "message/CloseRequest.h"
#include "message/DeviceFound.h"
#include "message/DeviceNotFound.h"
#include "message/HelpRequest.h"
#include "message/HelpResponse.h"
#include "message/MidiIdRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/OpenMidiDevice.h"
#include "message/ProductInfoRequest.h"
#include "message/ProductInfoResponse.h"
#include "message/ProgressUpdate.h"
#include "message/SVNNumberRequest.h"
#include "message/SVNUpdate.h"
#include "message/TextMessage.h"
#include "message/UpdateButtonDisable.h"
#include "message/UpdateButtonEnable.h"
#include "message/UpdateRequest.h"
#include "message/UpdateStatus.h"
#include "model/FirmwareClass.h"
#include "support/MessageLoop.h"
#include "support/Recorder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace message;
using Image = std::vector<juce::uint8>;

namespace
{

// Copies the bytes into a vector, so that a package can be compared with a slice of the image by
// ==.
Image toImage(const juce::Array<juce::uint8>& bytes)
{
    return Image(bytes.begin(), bytes.end());
}

// Filters the recorded replies by their dynamic type and keeps their order of arrival. The
// pointers are the recorder's own, so they must not be used after its messages are gone.
template <typename MessageClass>
std::vector<const MessageClass*> answersOf(const testsupport::Recorder<controller::ControllerIF>& r)
{
    std::vector<const MessageClass*> answers;
    for (const auto* m : r.received)
        if (const auto* answer = dynamic_cast<const MessageClass*>(m))
            answers.push_back(answer);
    return answers;
}

// The model holds pointers to the controller and the firmware, so it is declared last: it is built
// after them and destroyed before them.
class ModelOverEmbeddedImage : public testing::Test
{
protected:
    // Posts the requests in the order given. They are created with new by the caller and handed to
    // sendMessage, so a test must not use or delete them afterwards.
    void ask(std::initializer_list<BaseMessage*> requests)
    {
        for (auto* request : requests)
            model.sendMessage(request);
    }

    void askForPackages(int count)
    {
        for (int i = 0; i < count; ++i)
            model.sendMessage(new NextPackageRequest());
    }

    // Waits for at least count replies and then demands exactly that many, so a surplus reply
    // already recorded fails the test. A failed ASSERT here leaves only this helper, not the test,
    // which is why the tests check the number of answers again before indexing.
    void waitForAnswers(int count)
    {
        ASSERT_TRUE(testsupport::pumpUntil([&] { return controller.received.size() >= count; }));
        EXPECT_EQ(controller.received.size(), count);
    }

    // The range is half open: imageBytes(0, 9) gives bytes 0 to 8.
    Image imageBytes(int from, int to) const
    {
        return Image(firmware.getData() + from, firmware.getData() + to);
    }

    testsupport::Recorder<controller::ControllerIF> controller;
    const FirmwareClass firmware;
    model::Model model{&controller, &firmware, true};
};

} // namespace

// The sizes add up to the whole image: 9 + 456 * 599 + 9 = 273162 bytes. A different embedded
// image needs new figures here.
TEST_F(ModelOverEmbeddedImage, HandsOutThe458MessagesInOrderThenEmptyPackages)
{
    // Two requests more than there are messages, to see what follows the last one.
    askForPackages(460);
    waitForAnswers(460);
    const auto responses = answersOf<NextPackageResponse>(controller);
    ASSERT_EQ(responses.size(), 460u);

    // Joining the packages and comparing them with the image shows that no byte is lost, doubled
    // or moved between two packages, which the sizes alone would not.
    Image joined;
    for (int i = 0; i < 458; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(responses[(size_t)i]->index, i);
        EXPECT_EQ(responses[(size_t)i]->count, 458);
        EXPECT_EQ(responses[(size_t)i]->data.size(), i == 0 || i == 457 ? 9 : 599);
        joined.insert(joined.end(), responses[(size_t)i]->data.begin(),
                      responses[(size_t)i]->data.end());
    }
    EXPECT_EQ(joined, imageBytes(0, firmware.getSize()));
    EXPECT_EQ(toImage(responses[0]->data), imageBytes(0, 9));
    // The last message starts at 273162 - 9 = 273153.
    EXPECT_EQ(toImage(responses[457]->data), imageBytes(273153, 273162));

    // Past the end the index goes on counting, 458 and then 459, while the count stays at 458. The
    // empty data is what marks the end.
    for (int i : {458, 459})
    {
        EXPECT_EQ(responses[(size_t)i]->index, i);
        EXPECT_EQ(responses[(size_t)i]->count, 458);
        EXPECT_TRUE(responses[(size_t)i]->data.isEmpty());
    }
}

// Three packages move the cursor to index 3. After the update request the next package has index 0
// again, and the request brings no reply of its own: four package requests give four answers.
TEST_F(ModelOverEmbeddedImage, UpdateRequestRewindsToTheFirstPackage)
{
    askForPackages(3);
    ask({new UpdateRequest()});
    askForPackages(1);
    waitForAnswers(4);

    const auto responses = answersOf<NextPackageResponse>(controller);
    ASSERT_EQ(responses.size(), 4u);
    EXPECT_EQ(responses[2]->index, 2);
    EXPECT_EQ(responses[3]->index, 0);
    EXPECT_EQ(responses[3]->count, 458);
    EXPECT_EQ(toImage(responses[3]->data), imageBytes(0, 9));
}

// Asks once before any package and once after five, so an id read relative to the cursor would
// differ the second time. The seven replies are two ids and five packages.
TEST_F(ModelOverEmbeddedImage, MidiIdComesFromTheImageWhereverTheCursorIs)
{
    ask({new MidiIdRequest()});
    askForPackages(5);
    ask({new MidiIdRequest()});
    waitForAnswers(7);

    const auto ids = answersOf<MidiIdResponse>(controller);
    ASSERT_EQ(ids.size(), 2u);
    // The build's image, whichever pedal id it carries: bytes 4 and 5, high byte first
    // (ModelOverHandMadeImage shows the byte order on ids of its own).
    const auto* image = firmware.getData();
    // With bytes 0x12 and 0x34, for example, the id would be 0x1234.
    EXPECT_EQ(ids[0]->midiId, (image[4] << 8) | image[5]);
    EXPECT_EQ(ids[1]->midiId, ids[0]->midiId);
}

// The version comes from the firmware's identity constants, so a new version number needs no
// change here, while a change to the sentence does.
TEST_F(ModelOverEmbeddedImage, DescribesTheProduct)
{
    ask({new ProductInfoRequest()});
    waitForAnswers(1);
    const auto* info = controller.last<ProductInfoResponse>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text, "This software updater will update your Pivlen firmware to version " +
                              juce::String(firmware::identity::version));
}

TEST_F(ModelOverEmbeddedImage, GivesTheSameHelpTextEveryTime)
{
    const juce::String expected =
        "\n"
        "Firmware Update Procedure.\n"
        "The procedure requires a PC or Mac machine with a standard USB Interface and a 9V/100mA "
        "DC power supply.\n"
        "\n"
        "Do following steps before you start the firmware update application on your machine:\n"
        "\n"
        " 1. Unplug all cables from the pedal.\n"
        " 2. Connect the pedal to your machine with the USB cable.\n"
        " 3. Press and hold the footswitch on the pedal.\n"
        " 4. Insert a DC plug with 9V/100mA power supply.\n"
        " 5. Check that the LED is green on the pedal.\n"
        " 6. Release the footswitch.\n"
        "\n"
        "Now your machine should recognize the pedal which is ready to receive a new firmware:\n"
        "\n"
        " 7. Launch the firmware update application (where you are now).\n"
        " 8. If device lists: \"Pivlen boot\", you are ready to FWupdate. If not, retry the "
        "previous steps.\n"
        " 9. Press the update button.\n"
        "10. Wait for the progress bar to reach 100% and for the pedal to automatically startup.\n"
        "\n"
        "Trouble Shooting:\n"
        " - Please quit any MIDI related application on your machine as it might interfere with "
        "the fwupdater.\n";

    // Two requests in a row show that building the text leaves nothing behind that would alter the
    // next answer.
    ask({new HelpRequest(), new HelpRequest()});
    waitForAnswers(2);
    const auto help = answersOf<HelpResponse>(controller);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0]->text, expected);
    EXPECT_EQ(help[1]->text, expected);

    // Counting the lines separately guards the layout: the text must begin with an empty line and
    // end with a line break.
    juce::StringArray lines;
    lines.addTokens(help[0]->text, "\n", {});
    EXPECT_EQ(lines.size(), 23); // 22 lines and the empty rest after the final line break
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_TRUE(lines[22].isEmpty());
}

// The unhandled messages stand between two package requests. The second package must still be
// number 1, starting at byte 9 just after the 9-byte first message, so none of them moved or
// rewound the cursor.
TEST_F(ModelOverEmbeddedImage, IgnoresWhatItDoesNotHandleAndKeepsItsCursor)
{
    askForPackages(1);
    ask({new HelpResponse("x"), new CloseRequest(), new ProductInfoResponse("x"),
         new UpdateButtonEnable(), new UpdateButtonDisable(), new BaseMessage(8),
         new BaseMessage(9), new TextMessage("x"), new NextPackageResponse(0, 1, {}),
         new ProgressUpdate(0.5), new MidiIdResponse(1), new SVNUpdate(2, "1"), new BaseMessage(18),
         new DeviceNotFound(), new DeviceFound("x"), new UpdateStatus(0), new OpenMidiDevice(1),
         new BaseMessage(99)});
    askForPackages(1);
    waitForAnswers(2);

    const auto responses = answersOf<NextPackageResponse>(controller);
    // This also catches a stray reply: it would come before the second package and end the wait at
    // two replies, leaving only one package among them.
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[1]->index, 1);
    EXPECT_EQ(toImage(responses[1]->data), imageBytes(9, 9 + 599));
}

// The flag given to the model chooses what the reply carries: the build number when true, the
// version text when false. getSvnNumberText gives the build number in both cases.
TEST(ModelFirmwareNumber, ReportsTheBuildNumberOrTheVersionText)
{
    const FirmwareClass firmware;
    const juce::String buildNumber(firmware::identity::buildNumber);
    for (const auto& [useSvnNumber, expected] :
         {std::pair{true, buildNumber},
          std::pair{false, juce::String(firmware::identity::version)}})
    {
        SCOPED_TRACE(expected);
        // A new recorder and model for each case, so the wait for exactly one reply starts from
        // nothing.
        testsupport::Recorder<controller::ControllerIF> controller;
        model::Model model(&controller, &firmware, useSvnNumber);
        model.sendMessage(new SVNNumberRequest());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return controller.received.size() == 1; }));
        const auto* number = controller.last<SVNUpdate>();
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(*number, SVNUpdate(3, expected));
        EXPECT_EQ(model.getSvnNumberText(), buildNumber);
    }
}

namespace
{

/** An image laid out by hand. A 0xF7 sits just past its end, so a package scan that ran over
    the end would pick it up instead of going unnoticed. */
class HandMadeImage : public FirmwareBaseClass
{
public:
    explicit HandMadeImage(Image imageBytes)
        : FirmwareBaseClass("Hand-made", "0.0.1", 1)
        , bytes(std::move(imageBytes))
    {
        // The extra byte must be added before data() is taken, because push_back may move the
        // buffer. The size leaves it out: an empty image still has a valid pointer but a size of
        // 0.
        bytes.push_back(0xF7);
        imageData = bytes.data();
        imageSize = (int)bytes.size() - 1;
    }

private:
    // Owns the memory that imageData points into, so it must not be resized after construction.
    Image bytes;
};

// Collects packages from the model's present position until an empty one. The limit of ten ends
// the loop should the model never report the end; the cases here have two packages at most.
std::vector<Image> allPackages(model::Model& model)
{
    std::vector<Image> packages;
    for (int guard = 0; guard < 10; ++guard)
    {
        const auto package = model.getNextPackage();
        if (package.isEmpty())
            break;
        packages.push_back(toImage(package));
    }
    return packages;
}

} // namespace

TEST(ModelOverHandMadeImage, CutsOnlyCompleteMessagesAndStaysInsideTheImage)
{
    // packages holds what the model must cut from image, and midiId is 0 where the image is too
    // short to hold bytes 4 and 5.
    struct Case
    {
        const char* name;
        Image image;
        std::vector<Image> packages;
        juce::uint16 midiId;
    };
    // In the fragment case a scan running one byte too far would return {0xF0, 6, 0xF7}. The image
    // without 0xF7 gives no package but still an id: bytes 4 and 5 are 4 and 5, hence 0x0405.
    const std::vector<Case> cases{
        {"two messages",
         {0xF0, 1, 2, 3, 4, 5, 0xF7, 0xF0, 6, 0xF7},
         {{0xF0, 1, 2, 3, 4, 5, 0xF7}, {0xF0, 6, 0xF7}},
         0x0405},
        {"trailing fragment dropped",
         {0xF0, 1, 2, 3, 4, 5, 0xF7, 0xF0, 6},
         {{0xF0, 1, 2, 3, 4, 5, 0xF7}},
         0x0405},
        {"no 0xF7 at all", {0xF0, 1, 2, 3, 4, 5, 6}, {}, 0x0405},
        {"too short for an id", {0xF0, 1, 0xF7}, {{0xF0, 1, 0xF7}}, 0},
        {"empty", {}, {}, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::Recorder<controller::ControllerIF> controller;
        const HandMadeImage firmware(c.image);
        model::Model model(&controller, &firmware, true);

        EXPECT_EQ(allPackages(model), c.packages);
        // Asking again after the end must stay empty and not start over; only rewind does that.
        EXPECT_TRUE(model.getNextPackage().isEmpty());
        model.rewind();
        EXPECT_EQ(allPackages(model), c.packages);

        // The same image is now asked through messages. A reply is due even when there is no
        // package, with a count of 0.
        model.rewind();
        model.sendMessage(new NextPackageRequest());
        model.sendMessage(new MidiIdRequest());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return controller.received.size() == 2; }));
        const auto* response = controller.last<NextPackageResponse>();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->count, (int)c.packages.size());
        const auto* id = controller.last<MidiIdResponse>();
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->midiId, c.midiId);
    }
}

// The base class is used directly, with no subclass to set an image. The model must then answer
// with an empty package and the id 0.
TEST(ModelOverHandMadeImage, AnImagelessFirmwareHasNoPackages)
{
    testsupport::Recorder<controller::ControllerIF> controller;
    const FirmwareBaseClass firmware("Nothing", "0", 0);
    model::Model model(&controller, &firmware, true);
    EXPECT_TRUE(model.getNextPackage().isEmpty());

    model.sendMessage(new MidiIdRequest());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller.received.size() == 1; }));
    ASSERT_NE(controller.last<MidiIdResponse>(), nullptr);
    EXPECT_EQ(controller.last<MidiIdResponse>()->midiId, 0);
}
