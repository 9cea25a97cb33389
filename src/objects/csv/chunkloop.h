#ifndef CHUNKLOOP_H
#define CHUNKLOOP_H

// The device loop of the byte path: it reads the bytes of a device a chunk
// at a time into batches of four chunks, counts the line feeds and commas
// of a device that reports its size so that the points are allocated once,
// and turns the lines of each batch into points, handing the whole lines of
// a large batch to worker threads in shares while it reads the next batch
// from the device. The progress is told a chunk at a time.

#include "base/hugepages.h"
#include "base/workerpool.h"
#include "objects/csv/csvreader.h"
#include "objects/datapoint.h"

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

class LineReader;
class QIODevice;

// The line feeds and commas of some bytes.
struct ByteCounts
{
    qint64 lines = 0;
    qint64 commas = 0;

    ByteCounts &operator+=(const ByteCounts &other)
    {
        lines += other.lines;
        commas += other.commas;
        return *this;
    }
};

// The byte path of one read. The calling thread reads the device a chunk at
// a time into the buffers of two batches in turn, and while the workers take
// the whole lines of one batch, in shares cut at line feeds, it reads the
// next. It reads the lines that run from one batch into the next itself.
// Each batch's points, those of its shares and then those of the line that
// runs on from it, are appended in file order by a task of the round that
// reads the batch after it. The progress is told after each chunk.
class ChunkLoop
{
public:
    // Bytes read from the device at a time.
    static constexpr qint64 ChunkSize = 1 << 20;
    // Bytes handed to the workers at a time, read from the device a chunk at
    // a time: every batch costs a round of waking the workers and waiting
    // for them, and larger ones would hold more memory beside the points
    // (two batches, and the points of their shares) while the load needs
    // the most.
    static constexpr qint64 BatchSize = 4 * ChunkSize;

    // Whether the progress is due after bytesPassed bytes of a pass, when it
    // was last told after bytesTold of them: once for every chunk's worth of
    // bytes, however many a device hands out at a time, and for the last
    // ones, once the pass is at its end.
    static bool progressDue(qint64 bytesPassed, qint64 bytesTold, bool atEnd)
    {
        return bytesPassed / ChunkSize > bytesTold / ChunkSize || (atEnd && bytesPassed > bytesTold);
    }

    // The bytes are read to the end of the device. ReportedSize is the count
    // of those the device said were left when the read began, or -1 where it
    // said none; bytesTaken, the bytes already taken from it (a byte-order
    // mark), which the progress counts among those read.
    ChunkLoop(QIODevice *device, qint64 reportedSize, qint64 bytesTaken, const CsvReader::Progress &progress);

    ChunkLoop(const ChunkLoop &) = delete;
    ChunkLoop &operator=(const ChunkLoop &) = delete;

    // At most as many points as the reported size's bytes can give, counted
    // so that the points are allocated once: a point takes a line and a
    // comma. The device stays where it is, or goes back there; the bytes
    // told are those counted. False when the progress stopped it.
    bool countPoints(qint64 *count);

    // Appends the points of the bytes left. False when the progress stopped it.
    bool addPoints(std::vector<DataPoint> *points);

private:
    // Tasks a batch is split into: the worker that takes longer over its
    // tasks, or that shares its core with the thread reading the device,
    // takes fewer of them, and the two end a batch at about the same time.
    static constexpr int ShareCount = 16;
    // Bytes of a cache line: data that two threads write apart from each
    // other stays on lines of its own.
    static constexpr std::size_t CacheLine = 64;

    // A share of a batch for one task of the workers, and what the task
    // finds there, kept (with the room it takes) from one batch to the next.
    // On cache lines of its own: the workers write it all the time.
    struct alignas(CacheLine) Share
    {
        const char *begin = nullptr;
        const char *end = nullptr;
        ByteCounts counts;
        std::vector<DataPoint> points;
    };

    // A buffer of bytes read from the device, its shares, and the points of
    // the lines that run from it into the next batch.
    struct Batch
    {
        std::vector<char, HugePageAllocator<char>> bytes;
        Share shares[ShareCount];
        std::vector<DataPoint> after;
    };

    bool countBatches(ByteCounts *counts);
    bool countFileShares(int descriptor, qint64 start, ByteCounts *counts);
    bool tellWhileWorkersCount(const std::atomic<qint64> &bytesCounted, std::atomic<bool> *stopRequested);

    qint64 readBatch(Batch *batch, bool countsAsRead, bool *goOn);
    qint64 readChunk(char *data, qint64 wanted, bool countsAsRead);
    bool progressDueAfterRead() const;
    bool tellBytesRead(bool countsAsRead);

    static const char *finishEdgeLine(LineReader *edgeLines, const char *p, const char *end);
    static const char *wholeLinesEnd(const char *p, const char *end);
    void addWholeLines(std::vector<DataPoint> *points, Batch *batch, Batch *before, const char *p, const char *end);
    void finishPoints(std::vector<DataPoint> *points, LineReader *edgeLines, std::vector<DataPoint> *edgePoints,
                      Batch *last);

    void startPass();
    WorkerPool &workers();
    void waitForWorkers();
    void addCounts(ByteCounts *counts);

    static void splitBatch(Batch *batch, const char *p, const char *end, bool wholeLines);
    static void appendPoints(std::vector<DataPoint> *points, Batch *batch);
    static void moveTo(std::vector<DataPoint> *points, std::vector<DataPoint> *from);

    QIODevice *device;
    const qint64 reportedSize;
    // The bytes the pass has yet to read, or -1 for all up to the end.
    qint64 bytesLeft = -1;
    // The reported size and the bytes taken before it, or -1 where the
    // device reported no size: the total the progress is told against.
    const qint64 bytesTotal;
    // The bytes taken from the device for good: those taken before the
    // loop began, and those of the reading pass so far.
    qint64 bytesTaken;
    const CsvReader::Progress &progress;
    // Bytes read in this pass over the device, and as many as when the
    // progress was last told.
    qint64 passBytesRead = 0;
    qint64 passBytesTold = 0;
    Batch batches[2];
    // Last, so that its threads are joined before what they work on goes.
    std::optional<WorkerPool> pool;
};

#endif // CHUNKLOOP_H
