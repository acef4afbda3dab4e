// The chunk pipeline between the rendering thread and the threads that write and measure.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hvup::render
{
/** Hands filled chunks from the rendering thread to consumer threads (conversion and file
    writing, measuring), so that the processor never waits for the disk or the meters. A
    fixed set of chunk slots circulates: the producer fills a free slot and submits it; each
    stage, on a thread of its own, takes the chunks in order and passes them on; after the
    last stage a slot is free again. */
template <typename Chunk>
class ChunkPipeline
{
public:
    /** A stage returns false to stop the pipeline (a write failed, say). */
    using Stage = std::function<bool (Chunk&)>;

    ChunkPipeline (std::vector<Chunk>& slots, std::vector<Stage> stageFunctions)
        : stages (std::move (stageFunctions)),
          queues (stages.size())
    {
        for (auto& slot : slots)
            freeSlots.push_back (&slot);
        for (size_t s = 0; s < stages.size(); ++s)
            workers.emplace_back ([this, s] { run (s); });
    }

    ~ChunkPipeline() { finish(); }

    ChunkPipeline (const ChunkPipeline&) = delete;
    ChunkPipeline& operator= (const ChunkPipeline&) = delete;

    /** A slot to fill; null once a stage has stopped. */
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
            queues.front().push_back (slot);
        }
        changed.notify_all();
    }

    /** Waits until every submitted chunk has passed every stage. Returns false if a stage
        stopped early. */
    bool finish()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            noMoreInput = true;
        }
        changed.notify_all();
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
        return ! failed;
    }

private:
    /** Stage s ends when nothing more can reach it: no more input and every earlier stage done. */
    bool upstreamDone (size_t s) const { return noMoreInput && finishedStages >= s; }

    void run (size_t s)
    {
        for (;;)
        {
            Chunk* slot = nullptr;
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this, s] { return stopped || upstreamDone (s) || ! queues[s].empty(); });
                if (stopped || queues[s].empty())
                {
                    // Stages finish in order, so the next one knows its input is complete.
                    changed.wait (lock, [this, s] { return stopped || finishedStages == s; });
                    ++finishedStages;
                    changed.notify_all();
                    return;
                }
                slot = queues[s].front();
                queues[s].pop_front();
            }

            const bool ok = stages[s](*slot);
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (! ok)
                {
                    failed = true;
                    stopped = true;
                    for (auto& queue : queues)
                        queue.clear();
                }
                else if (s + 1 < stages.size())
                {
                    queues[s + 1].push_back (slot);
                }
                else
                {
                    freeSlots.push_back (slot);
                }
            }
            changed.notify_all();
        }
    }

    std::vector<Stage> stages;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk*> freeSlots;
    std::vector<std::deque<Chunk*>> queues;
    size_t finishedStages = 0;
    bool noMoreInput = false, stopped = false, failed = false;
    std::vector<std::thread> workers;
};
} // namespace hvup::render
