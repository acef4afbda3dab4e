#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hvup::render
{
/** Hands filled chunks from the rendering thread to one consumer thread (conversion, file
    writing, measuring), so that the processor never waits for the disk. A fixed set of
    chunk slots circulates: the producer fills a free slot and submits it; the consumer
    processes submitted slots in order and frees them again. */
template <typename Chunk>
class ChunkPipeline
{
public:
    /** consume returns false to stop the pipeline (a write failed, say). */
    ChunkPipeline (std::vector<Chunk>& slots, std::function<bool (Chunk&)> consumeChunk)
        : consume (std::move (consumeChunk))
    {
        for (auto& slot : slots)
            freeSlots.push_back (&slot);
        worker = std::thread ([this] { run(); });
    }

    ~ChunkPipeline() { finish(); }

    ChunkPipeline (const ChunkPipeline&) = delete;
    ChunkPipeline& operator= (const ChunkPipeline&) = delete;

    /** A slot to fill; null once the consumer has stopped. */
    Chunk* acquire()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return stopped || ! freeSlots.empty(); });
        if (stopped)
            return nullptr;
        auto* slot = freeSlots.front();
        freeSlots.pop_front();
        return slot;
    }

    void submit (Chunk* slot)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            submitted.push_back (slot);
        }
        changed.notify_all();
    }

    /** Waits until every submitted chunk is consumed. Returns false if the consumer stopped early. */
    bool finish()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            noMoreInput = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
        return ! failed;
    }

private:
    void run()
    {
        for (;;)
        {
            Chunk* slot = nullptr;
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return noMoreInput || ! submitted.empty(); });
                if (submitted.empty())
                    return;
                slot = submitted.front();
                submitted.pop_front();
            }

            const bool ok = consume (*slot);
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (ok)
                {
                    freeSlots.push_back (slot);
                }
                else
                {
                    failed = true;
                    stopped = true;
                    submitted.clear();
                }
            }
            changed.notify_all();
            if (! ok)
                return;
        }
    }

    std::function<bool (Chunk&)> consume;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk*> freeSlots, submitted;
    bool noMoreInput = false, stopped = false, failed = false;
    std::thread worker;
};
} // namespace hvup::render
