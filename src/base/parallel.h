#ifndef PARALLEL_H
#define PARALLEL_H

#include "base/platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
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
// are done: no thread outlives the call. A part whose thread cannot be
// started runs on the calling thread; the first exception a part throws is
// thrown again once every part has ended.
template <typename Work>
void runInParts(int parts, Work work)
{
    std::vector<std::exception_ptr> failures(std::size_t(std::max(parts, 1)));
    const auto guarded = [&work, &failures](int part) {
        clearUpperVectorHalves();
        try {
            work(part);
        } catch (...) {
            failures[std::size_t(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    int next = 1;
    try {
        threads.reserve(std::size_t(std::max(parts - 1, 0)));
        for (; next < parts; ++next)
            threads.emplace_back(guarded, next);
    } catch (...) {
        // No more threads: the parts left run here.
    }
    for (int part = next; part < parts; ++part)
        guarded(part);
    guarded(0);
    for (std::thread &thread : threads)
        thread.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Runs work on a thread of its own and, until it has ended, tick() on the
// calling thread every interval, so that the calling thread stays free for
// what it must keep doing (answering the user, say); returns when work has
// ended: no thread outlives the call. Where no thread can be started, work
// runs on the calling thread. An exception work throws is thrown again here.
template <typename Work, typename Tick>
void runBeside(Work work, Tick tick, std::chrono::milliseconds interval)
{
    std::packaged_task<void()> task(std::move(work));
    std::future<void> ended = task.get_future();
    std::thread thread;
    try {
        // By reference: a thread that cannot start leaves the task here.
        thread = std::thread([&task] { task(); });
    } catch (const std::system_error &) {
        task();
        ended.get();
        return;
    }
    while (ended.wait_for(interval) != std::future_status::ready)
        tick();
    thread.join();
    ended.get();
}

// Long work as another thread watches it: how far it has come, of how much,
// and whether it has been asked to stop, which the work looks at between
// its steps. Any thread may read it and ask it to stop meanwhile.
class WorkControl
{
public:
    void requestStop() { stopping.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stopping.load(std::memory_order_relaxed); }
    // The work's size in items, told before it starts.
    void setTotal(std::size_t items) { totalItems.store(items, std::memory_order_relaxed); }
    void addDone(std::size_t items) { doneItems.fetch_add(items, std::memory_order_relaxed); }
    std::size_t total() const { return totalItems.load(std::memory_order_relaxed); }
    std::size_t done() const { return doneItems.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> totalItems{0};
    std::atomic<std::size_t> doneItems{0};
};

// Whether work under the control (none: work that runs to its end) was asked to stop.
inline bool stopRequested(const WorkControl *control)
{
    return control && control->stopRequested();
}

// The start of part k of parts equal parts of [0, size).
inline std::size_t partStart(std::size_t size, int parts, int k)
{
    const std::size_t n = std::size_t(parts);
    return size / n * std::size_t(k) + size % n * std::size_t(k) / n;
}

// Runs work(part, first, last) over [0, size) split into parts as
// runInParts splits it, each part's share in steps of at most WorkStep
// items, telling the control of each step; a part ends early once the
// control asks it to stop. False when it was asked. Without a control, each
// share is one step.
constexpr std::size_t WorkStep = std::size_t(1) << 16;
template <typename Work>
bool runInSteps(std::size_t size, int parts, WorkControl *control, Work work)
{
    runInParts(parts, [&](int part) {
        const std::size_t begin = partStart(size, parts, part);
        const std::size_t end = partStart(size, parts, part + 1);
        if (!control) {
            work(part, begin, end);
            return;
        }
        for (std::size_t first = begin; first < end && !control->stopRequested();) {
            const std::size_t last = first + std::min(WorkStep, end - first);
            work(part, first, last);
            control->addDone(last - first);
            first = last;
        }
    });
    return !stopRequested(control);
}

#endif // PARALLEL_H
