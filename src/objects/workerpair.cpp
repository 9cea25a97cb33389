/*
 * Runs numbered tasks on two threads that live as long as the object: start() publishes a round
 * under the mutex, both threads draw indices from it, and wait() blocks until both are done.
 */
#include "objects/workerpair.h"

#include "objects/platformbits.h"

#include <utility>

WorkerPair::WorkerPair()
{
    for (std::thread &thread : threads)
        thread = std::thread(&WorkerPair::work, this);
}

WorkerPair::~WorkerPair()
{
    // A thread tests stopping before it joins a round, so stopping earlier could leave tasks of
    // the last round unrun.
    wait();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    started.notify_all();
    for (std::thread &thread : threads)
        thread.join();
}

void WorkerPair::start(int count, std::function<void(int)> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->task = std::move(task);
        taskCount = count;
        nextTask = 0;
        // Both threads check out of every round, even an idle one: with count 1, one runs task 0,
        // the other finds nothing left.
        running = 2;
        ++round;
    }
    started.notify_all();
}

void WorkerPair::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return running == 0; });
}

void WorkerPair::work()
{
    unsigned joined = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        started.wait(lock, [&] { return stopping || round != joined; });
        if (stopping)
            return;
        joined = round;
        // The task stays as it is until both threads are done with the round.
        while (nextTask < taskCount) {
            const int i = nextTask++;
            lock.unlock();
            clearUpperVectorHalves();
            task(i);
            lock.lock();
        }
        if (--running == 0)
            finished.notify_one();
    }
}
