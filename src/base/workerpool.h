#ifndef WORKERPOOL_H
#define WORKERPOOL_H

// Threads that the thread owning them hands rounds of tasks to and waits
// for. They start with the object and are joined when it goes, so that a
// call that makes one on its stack leaves no thread behind.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs the tasks of a round on threads of its own, each thread taking the
// next task as soon as it has ended the one before, so that none waits for
// another while tasks are left. Only the thread that made it starts and
// awaits rounds; what a round's tasks write is the owner's to read once it
// has waited for them. The first exception a task of a round throws (a
// failed allocation, say) is thrown again to the owner when it waits.
class WorkerPool
{
public:
    // Starts the given number of threads, at least one; fewer where no more
    // can be started.
    explicit WorkerPool(int threads);
    // Waits for the round still running, then ends the threads.
    ~WorkerPool();

    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Runs task(i) for each i from 0 to count - 1, in that order of start,
    // and returns at once. The round before must have been waited for.
    void start(int count, std::function<void(int)> task);
    // Returns once every task of the latest round has ended; at once when
    // no round is running. Throws what a task of the round threw.
    void wait();
    // Waits as wait() does, but no longer than the given time; whether
    // every task has ended. Throws, once they have, what a task threw.
    bool waitFor(std::chrono::milliseconds time);
    // How many threads run the tasks.
    int size() const { return int(threads.size()); }

private:
    void work();
    // Throws the round's first exception, once, with the lock held.
    void throwFailure();

    std::mutex mutex;
    std::condition_variable started;
    std::condition_variable finished;
    std::function<void(int)> task;
    int taskCount = 0;
    int nextTask = 0;
    // Counts the rounds started; each thread takes part in every one.
    unsigned round = 0;
    // Threads not yet done with the latest round.
    int running = 0;
    bool stopping = false;
    // The first exception of the latest round.
    std::exception_ptr failure;
    std::vector<std::thread> threads;
};

#endif // WORKERPOOL_H
