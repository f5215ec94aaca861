#pragma once

#include "downloader/Downloader.h"

#include <atomic>

namespace benchmark
{

/** The update worker, counting the searches for the pedal it asks for after the restart. */
class CountingDownloader : public downloader::Downloader
{
public:
    using Downloader::Downloader;
    ~CountingDownloader() override;

    void sendMessage(message::BaseMessage* m) override;

    int searchesAsked() const { return searches; }

private:
    std::atomic<int> searches{0};
};

} // namespace benchmark
