// ctest-labels: threaded

#include "base/parallel.h"
#include "base/workerpool.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

class TestParallel : public QObject
{
    Q_OBJECT

private slots:
    void partsCoverTheWork_data();
    void partsCoverTheWork();
    void failureComesBackAfterEveryPart_data();
    void failureComesBackAfterEveryPart();
    void besideTicksUntilWorkEnds_data();
    void besideTicksUntilWorkEnds();
    void poolRunsEveryTaskOfEveryRound_data();
    void poolRunsEveryTaskOfEveryRound();
};

void TestParallel::partsCoverTheWork_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parts");

    QTest::newRow("one part") << 10 << 1;
    QTest::newRow("more parts than items") << 3 << 5;
    QTest::newRow("parts that do not divide the size") << 1001 << 7;
}

// The parts' ranges follow one another from 0 to the size, and every part runs once.
void TestParallel::partsCoverTheWork()
{
    QFETCH(int, size);
    QFETCH(int, parts);

    std::vector<int> runs(std::size_t(size), 0);
    runInParts(parts, [&](int part) {
        for (std::size_t i = partStart(std::size_t(size), parts, part); i < partStart(std::size_t(size), parts, part + 1); ++i)
            ++runs[i];
    });
    QCOMPARE(partStart(std::size_t(size), parts, 0), std::size_t(0));
    QCOMPARE(partStart(std::size_t(size), parts, parts), std::size_t(size));
    QCOMPARE(std::count(runs.begin(), runs.end(), 1), std::ptrdiff_t(size));
}

void TestParallel::failureComesBackAfterEveryPart_data()
{
    QTest::addColumn<int>("failing");

    QTest::newRow("the calling thread's part") << 0;
    QTest::newRow("a thread's part") << 1;
    QTest::newRow("the last part") << 3;
}

// A part that throws does not end the program: the other parts run to their
// end, and the exception reaches the caller once all threads are joined.
void TestParallel::failureComesBackAfterEveryPart()
{
    QFETCH(int, failing);

    std::atomic<int> finished{0};
    bool thrown = false;
    try {
        runInParts(4, [&](int part) {
            if (part == failing)
                throw std::runtime_error("part failed");
            ++finished;
        });
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(finished.load(), 3);
}

void TestParallel::besideTicksUntilWorkEnds_data()
{
    QTest::addColumn<bool>("throws");

    QTest::newRow("work that ends") << false;
    QTest::newRow("work that throws") << true;
}

// The calling thread ticks while the work runs on its own thread, and the
// call returns only once the work has ended, with its exception if it threw.
// The work waits here for the ticks, so a call that ticked on no other
// thread than the work's would never return.
void TestParallel::besideTicksUntilWorkEnds()
{
    QFETCH(bool, throws);

    std::atomic<int> ticks{0};
    std::atomic<bool> ended{false};
    const auto caller = std::this_thread::get_id();
    bool tickedOnCaller = true;
    bool thrown = false;
    try {
        runBeside(
            [&] {
                while (ticks.load() < 3)
                    std::this_thread::yield();
                ended = true;
                if (throws)
                    throw std::runtime_error("work failed");
            },
            [&] {
                tickedOnCaller = tickedOnCaller && std::this_thread::get_id() == caller;
                ++ticks;
            },
            std::chrono::milliseconds(1));
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(ended.load());
    QVERIFY(tickedOnCaller);
    QCOMPARE(thrown, throws);
}

void TestParallel::poolRunsEveryTaskOfEveryRound_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("tasks");

    QTest::newRow("one thread, many tasks") << 1 << 50;
    QTest::newRow("two threads, one task") << 2 << 1;
    QTest::newRow("seven threads, no task") << 7 << 0;
    QTest::newRow("seven threads, fewer tasks than threads") << 7 << 3;
    QTest::newRow("seven threads, many tasks") << 7 << 200;
}

// Round after round, each task runs once, and wait() returns only once all
// of the round's tasks have ended.
void TestParallel::poolRunsEveryTaskOfEveryRound()
{
    QFETCH(int, threads);
    QFETCH(int, tasks);

    WorkerPool pool(threads);
    QCOMPARE(pool.size(), threads);
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(tasks));
    for (int round = 1; round <= 4; ++round) {
        pool.start(tasks, [&](int i) {
            std::this_thread::yield();
            ++runs[std::size_t(i)];
        });
        pool.wait();
        for (int i = 0; i < tasks; ++i)
            QCOMPARE(runs[std::size_t(i)].load(), round);
    }
}

QTEST_APPLESS_MAIN(TestParallel)

#include "tst_parallel.moc"
