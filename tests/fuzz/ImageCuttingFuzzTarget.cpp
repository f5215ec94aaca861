/*
 * Feeds arbitrary bytes to the model as a firmware image and checks how it cuts them into
 * packages. An AnswerCollector takes the controller's place and keeps what the model sends, so
 * each request can be followed at once by a look at its answer. fuzzImageCutting first takes
 * packages until the model runs out, then asks once more past the end, rewinds, and asks for the
 * id. The order matters, since the model keeps its position between requests and the later checks
 * compare with the packages collected first.
 */
#include "fuzz/FuzzTargets.h"
#include "fuzz/Violation.h"

#include "controller/ControllerIF.h"
#include "message/MidiIdRequest.h"
#include "message/MidiIdResponse.h"
#include "message/NextPackageRequest.h"
#include "message/NextPackageResponse.h"
#include "message/UpdateRequest.h"
#include "midi/SysExProtocol.h"
#include "model/FirmwareBaseClass.h"
#include "model/Model.h"

#include <algorithm>
#include <vector>

namespace fuzz
{

namespace
{

using Bytes = juce::Array<juce::uint8>;

/** An image over the fuzzer's bytes, which end exactly where the image ends. */
class BorrowedImage : public FirmwareBaseClass
{
public:
    // Stores only the pointer, so the bytes must outlive the image.
    BorrowedImage(const std::uint8_t* data, int size)
        : FirmwareBaseClass("Pivlen", "1.0.04", 268502092)
    {
        imageData = data;
        imageSize = size;
    }
};

/** Keeps what the model answers instead of queueing it: no message loop is needed. */
class AnswerCollector : public controller::ControllerIF
{
public:
    void sendMessage(message::BaseMessage* m) override { answers.add(m); }
    void onMessage(const message::BaseMessage&) override {}

    // Returns the single answer sent since the previous call, or null when there was none, more
    // than one, or one of another type. The member last keeps the object alive once the array is
    // cleared, so the returned pointer is good only until the next call.
    template <typename MessageClass>
    const MessageClass* takeOnly()
    {
        const MessageClass* answer = nullptr;
        if (answers.size() == 1)
            answer = dynamic_cast<const MessageClass*>(answers.getFirst().get());
        last = answers.getFirst();
        answers.clear();
        return answer;
    }

private:
    juce::ReferenceCountedArray<message::BaseMessage> answers;
    juce::ReferenceCountedObjectPtr<message::BaseMessage> last;
};

// What one pass collected: packages leaves out the empty one that closes the pass, count is -1
// until an answer arrives, and ended stays false if the closing package never came.
struct Cut
{
    std::vector<Bytes> packages;
    int count = -1;
    bool ended = false;
};

/** Asks for packages until an empty one comes; never more often than the image has bytes,
    since every package holds at least one. */
Cut collectPackages(model::Model& model, AnswerCollector& collector, int imageSize)
{
    Cut cut;
    // An image of three 0xF7 bytes gives at most three packages and then the empty one at request
    // 3. The limit of 4 leaves one request to spare and still stops a model that never ends.
    for (int request = 0; request <= imageSize + 1; ++request)
    {
        model.onMessage(message::NextPackageRequest());
        const auto* response = collector.takeOnly<message::NextPackageResponse>();
        expect(response != nullptr, "every package request is answered once");
        // expect may return after a broken rule, so a missing answer has to end the pass before it
        // is dereferenced.
        if (response == nullptr)
            return cut;

        expect(response->index == request, "indexes count up from 0");
        expect(cut.count < 0 || response->count == cut.count, "the count never changes");
        cut.count = response->count;
        if (response->data.isEmpty())
        {
            cut.ended = true;
            return cut;
        }
        cut.packages.push_back(response->data);
    }
    return cut;
}

void checkPackages(const Cut& cut, const std::uint8_t* image, int size)
{
    expect(cut.ended, "the image runs out");
    expect(cut.count == (int)cut.packages.size(), "the count is the number of packages handed out");

    Bytes joined;
    for (const auto& package : cut.packages)
    {
        expect(package.getLast() == midi::sysex::end, "every package ends with 0xF7");
        expect(std::count(package.begin(), package.end(), midi::sysex::end) == 1,
               "a package holds no 0xF7 before its end");
        joined.addArray(package);
    }

    // A trailing fragment without its 0xF7 is no complete message and is never handed out.
    const auto* lastEnd = std::find(std::make_reverse_iterator(image + size),
                                    std::make_reverse_iterator(image), midi::sysex::end)
                              .base();
    // lastEnd points one past the last 0xF7, or at image when there is none. F0 01 F7 02 thus has
    // a complete part of 3 bytes, and input without 0xF7 has an empty one, which calls for no
    // packages.
    const Bytes completePart(image, (int)(lastEnd - image));
    expect(joined == completePart, "the packages join up to the image as far as its last 0xF7");
}

// Has to run straight after collectPackages: with three packages the closing empty one had index
// 3, so this request must give 4.
void checkExhausted(model::Model& model, AnswerCollector& collector, const Cut& cut)
{
    model.onMessage(message::NextPackageRequest());
    const auto* response = collector.takeOnly<message::NextPackageResponse>();
    expect(response != nullptr && response->data.isEmpty() &&
               response->index == (int)cut.packages.size() + 1 && response->count == cut.count,
           "after the end every request gives an empty package, the index still counting");
}

// takeOnly looks at the answers to both requests together, so the update request itself must send
// none. With no packages at all, the first answer after the rewind is the empty one again.
void checkRewind(model::Model& model, AnswerCollector& collector, const Cut& cut)
{
    model.onMessage(message::UpdateRequest());
    model.onMessage(message::NextPackageRequest());
    const auto* response = collector.takeOnly<message::NextPackageResponse>();
    const auto firstPackage = cut.packages.empty() ? Bytes() : cut.packages.front();
    expect(response != nullptr && response->index == 0 && response->data == firstPackage,
           "a rewind starts again at the first package");
}

void checkMidiId(model::Model& model, AnswerCollector& collector, const std::uint8_t* image,
                 int size)
{
    model.onMessage(message::MidiIdRequest());
    const auto* response = collector.takeOnly<message::MidiIdResponse>();
    // Six bytes are the least that reach index 5. The high byte comes first, so 0x2A and 0x4B give
    // 0x2A4B.
    const int expected = size > 5 ? (image[4] << 8) | image[5] : 0;
    expect(response != nullptr && response->midiId == expected,
           "the id is bytes 4 and 5 of the image, 0 for an image too short to hold them");
}

} // namespace

void fuzzImageCutting(const std::uint8_t* data, std::size_t size)
{
    // Capped at 16777216 bytes so that the length fits an int; the image and the checks all use
    // this same length.
    const int length = (int)juce::jmin(size, (std::size_t)1 << 24);
    const BorrowedImage image(data, length);
    AnswerCollector collector;
    model::Model model(&collector, &image, true);

    const auto cut = collectPackages(model, collector, length);
    checkPackages(cut, data, length);
    checkExhausted(model, collector, cut);
    checkRewind(model, collector, cut);
    checkMidiId(model, collector, data, length);
}

} // namespace fuzz
