#pragma once
// Work on many packages at once: `threads` threads (this one among them)
// each take the next index in turn until `count` are done or `work` answers
// false.  Each index is given to one thread once; the call returns when every
// thread has finished.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace content {

inline void forEachOnThreads(int count, int threads, const std::function<bool(int index)> &work)
{
    std::atomic<int> next = 0;
    std::atomic<bool> stop = false;
    const auto run = [&] {
        for (int i = next++; i < count && !stop; i = next++) {
            if (!work(i))
                stop = true;
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < std::min(threads, count); ++t)
        workers.emplace_back(run);
    run();
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace content
