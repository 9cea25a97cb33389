#ifndef PARALLEL_H
#define PARALLEL_H

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// How many parts work of the given size is split into: one for every core,
// but only when each part has enough to do to pay for starting a thread.
inline int partsFor(std::size_t size, std::size_t leastPerPart = std::size_t(1) << 20)
{
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::clamp<std::size_t>(size / leastPerPart, 1, std::min(cores, 8u)));
}

// Runs work(part) for every part in 0 .. parts - 1, part 0 on the calling
// thread and each other one on a thread of its own, and returns when all
// are done: no thread outlives the call.
template <typename Work>
void runInParts(int parts, Work work)
{
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(std::max(parts - 1, 0)));
    for (int part = 1; part < parts; ++part)
        threads.emplace_back([&work, part] { work(part); });
    work(0);
    for (std::thread &thread : threads)
        thread.join();
}

// The start of part k of parts equal parts of [0, size).
inline std::size_t partStart(std::size_t size, int parts, int k)
{
    const std::size_t n = std::size_t(parts);
    return size / n * std::size_t(k) + size % n * std::size_t(k) / n;
}

#endif // PARALLEL_H
