#pragma once

namespace controller
{

/** Told, on the message thread, of the span in which the pedal's flash is at risk: from the
    worker's first firmware message (once its first status has arrived) to the verdict. The
    application holds off the end of the session and the system's sleep for that span and
    shows it on the taskbar. A run that ends without a verdict (a confirmed close, a stop at
    shut-down) is never told its end here: whoever ends the run ends what it holds. */
class WritingWatchInterface
{
public:
    virtual ~WritingWatchInterface() = default;

    /** The worker has begun writing the pedal. Told once per span. */
    virtual void writingBegan() = 0;
    /** The share of the update done, as the worker reports it (after a restart budget runs
        out it may pass 1); only between writingBegan and writingEnded. */
    virtual void writingProgressed(double share) = 0;
    /** The verdict: confirmed is true when the pedal reported the image's build number,
        false when the update failed. Told once per span. */
    virtual void writingEnded(bool confirmed) = 0;
};

} // namespace controller
