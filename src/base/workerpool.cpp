/*
 * Runs rounds of numbered tasks on a fixed set of threads. start() sets up a round under the mutex
 * and wakes the threads; each takes indices from nextTask until none is left, and the last one
 * done wakes the owner in wait(), waitFor() or the destructor. A round must have ended before the
 * next start(), which overwrites the task and the counters.
 */
#include "base/workerpool.h"

#include "base/platform.h"

#include <system_error>
#include <utility>

WorkerPool::WorkerPool(int count)
{
    threads.reserve(std::size_t(count > 1 ? count : 1));
    try {
        // A count of 0 or less still gives one thread, through threads.empty().
        for (int i = 0; i < count || threads.empty(); ++i)
            threads.emplace_back(&WorkerPool::work, this);
    } catch (const std::system_error &) {
        // Fewer threads share the rounds; without one, the error stands.
        if (threads.empty())
            throw;
    }
}

WorkerPool::~WorkerPool()
{
    {
        // What the round threw goes with it: the owner is gone.
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return running == 0; });
        stopping = true;
    }
    started.notify_all();
    for (std::thread &thread : threads)
        thread.join();
}

void WorkerPool::start(int count, std::function<void(int)> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->task = std::move(task);
        taskCount = count;
        nextTask = 0;
        failure = nullptr;
        // Every thread counts, even one that finds no task left: with 4 threads and 2 tasks,
        // running still falls from 4 to 0.
        running = int(threads.size());
        ++round;
    }
    started.notify_all();
}

void WorkerPool::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return running == 0; });
    throwFailure();
}

bool WorkerPool::waitFor(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, time, [this] { return running == 0; }))
        return false;
    throwFailure();
    return true;
}

void WorkerPool::throwFailure()
{
    if (failure)
        std::rethrow_exception(std::exchange(failure, nullptr));
}

void WorkerPool::work()
{
    unsigned joined = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Comparing rounds keeps a thread from joining the same round twice, and lets one that
        // comes late to the wait still see the new round.
        started.wait(lock, [&] { return stopping || round != joined; });
        if (stopping)
            return;
        joined = round;
        // The task stays as it is until every thread is done with the round.
        while (nextTask < taskCount) {
            const int i = nextTask++;
            lock.unlock();
            clearUpperVectorHalves();
            std::exception_ptr thrown;
            try {
                task(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            lock.lock();
            if (thrown && !failure)
                failure = thrown;
        }
        if (--running == 0)
            finished.notify_one();
    }
}
