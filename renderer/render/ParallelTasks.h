// A fixed group of threads that run the numbered tasks of one step together: the stems of a
// mix, each on its own processor, for one chunk at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hvup::render
{
/** run (n, task) calls task (0) to task (n - 1) on up to `threads` threads (the caller's among
    them) and returns when every call has returned. The threads live as long as the object, so
    a render of many chunks starts them once. */
class ParallelTasks
{
public:
    explicit ParallelTasks (int threads)
    {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back ([this] { help(); });
    }

    ~ParallelTasks()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            closing = true;
        }
        changed.notify_all();
        for (auto& helper : helpers)
            helper.join();
    }

    ParallelTasks (const ParallelTasks&) = delete;
    ParallelTasks& operator= (const ParallelTasks&) = delete;

    void run (int count, const std::function<void (int)>& task)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            current = &task;
            total = count;
            next = 0;
            done = 0;
            ++generation;
        }
        changed.notify_all();
        work();
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return done == total; });
        current = nullptr;
    }

private:
    /** Takes tasks of the current step until none is left. */
    void work()
    {
        for (;;)
        {
            int index = 0;
            const std::function<void (int)>* task = nullptr;
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (next >= total)
                    return;
                index = next++;
                task = current;
            }
            (*task) (index);
            {
                std::lock_guard<std::mutex> lock (mutex);
                ++done;
            }
            changed.notify_all();
        }
    }

    void help()
    {
        unsigned seen = 0;
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [&] { return closing || generation != seen; });
                if (closing)
                    return;
                seen = generation;
            }
            work();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void (int)>* current = nullptr;
    int total = 0, next = 0, done = 0;
    unsigned generation = 0;
    bool closing = false;
    std::vector<std::thread> helpers;
};
} // namespace hvup::render
