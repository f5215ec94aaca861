// The controller's writing watch hears the update's progress only while the pedal is being
// written, and the verdict with whether the new build was confirmed.
#include "ControllerParts.h"

#include "message/ProgressUpdate.h"
#include "message/SVNUpdate.h"
#include "message/UpdateStatus.h"

using namespace message;
using namespace controllertest;

namespace
{

// Writes each call as text into one list, so the comparison covers the order of the calls as well
// as their values.
class ProgressLog : public controller::WritingWatchInterface
{
public:
    void writingBegan() override { told.push_back("began"); }
    void writingProgressed(double share) override
    {
        // Two decimals make the text exact to compare: 0.2 becomes progress 0.20.
        told.push_back("progress " + juce::String(share, 2).toStdString());
    }
    void writingEnded(bool confirmed) override
    {
        told.push_back(confirmed ? "confirmed" : "failed");
    }

    std::vector<std::string> told;
};

struct WatchedRun
{
    const char* name;
    /** Null stands for the worker's admission of its first firmware message. */
    std::vector<MessagePtr> steps;
    std::vector<std::string> told;
};

} // namespace

// Writing begins once, at the admission, and the status 2 and 3 that follow add nothing. In the
// confirmed run the pedal's number matches the image's, and the progress 1.0 fed after it is no
// longer heard. The controller's posts to itself are captured, so the row feeds that 1.0 and the
// status 0 by hand.
TEST(ControllerWritingWatch, HearsProgressOnlyWhileThePedalIsWrittenAndTheVerdictsKind)
{
    const MessagePtr admitted = nullptr;
    const WatchedRun runs[] = {
        {"progress before any write", {new ProgressUpdate(0.1)}, {}},
        {"confirmed",
         {new SVNUpdate(SVNUpdate::fromImage, imageNumber), admitted, new UpdateStatus(2),
          new ProgressUpdate(0.2), new UpdateStatus(3), new ProgressUpdate(0.6),
          new SVNUpdate(SVNUpdate::fromPedal, imageNumber), new ProgressUpdate(1.0),
          new UpdateStatus(0)},
         {"began", "progress 0.20", "progress 0.60", "confirmed"}},
        {"failed, then progress",
         {admitted, new UpdateStatus(3), new ProgressUpdate(1.05), new UpdateStatus(1),
          new ProgressUpdate(1.1)},
         {"began", "progress 1.05", "failed"}},
    };
    for (const auto& run : runs)
        for (const auto mode : {interactive, automatic})
        {
            SCOPED_TRACE(std::string(run.name) +
                         (mode == interactive ? ", interactive" : ", automatic"));
            Outbox outbox;
            CapturingController controller(outbox, [] {});
            ProgressLog watch;
            controller.setWritingWatch(&watch);
            controller.start(mode);
            for (const auto& step : run.steps)
            {
                // Admission is a direct call with an answer, not a message, so a row marks its
                // place with null; a refusal ends the test.
                if (step == nullptr)
                    ASSERT_TRUE(controller.admitFlashing());
                else
                    controller.onMessage(*step);
            }
            EXPECT_EQ(watch.told, run.told);
        }
}
