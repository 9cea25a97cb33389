#include "objects/csv/chunkloop.h"

#include "base/parallel.h"
#include "base/platform.h"
#include "objects/csv/linereader.h"
#include "objects/csv/plainfield.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The bytes a worker reads at a time when it counts a share of a file.
constexpr std::size_t CountChunk = std::size_t(1) << 18;
// How often the progress is told while the workers count a file's bytes.
constexpr std::chrono::milliseconds TellInterval(40);

// Adds the point of the line at p, which a line feed ends; returns the start
// of the next line. Lines of the common form are read by the plain-field
// scan in one pass, all others by the line reader.
const char *addCompleteLine(const char *p, LineReader *lines, std::vector<DataPoint> *points)
{
    // The next line is found apart from the scan of this one, so that the
    // scans of successive lines need not wait for each other.
    const char *next = findByteAhead(p, '\n') + 1;
    DataPoint point;
    if (scanPlainLine(p, &point))
        points->push_back(point);
    else
        lines->add(p, next);
    return next;
}

// Adds the points of the whole lines [p, end): the last byte is a line feed,
// and ScanSlack readable bytes follow it.
void addCompleteLines(const char *p, const char *end, std::vector<DataPoint> *points)
{
    // A line reader keeps nothing from one whole line to the next, so one of
    // its own reads these lines as the reader of the whole text would.
    LineReader lines(points);
    while (p != end)
        p = addCompleteLine(p, &lines, points);
}

ByteCounts countBytes(const char *p, const char *end)
{
    ByteCounts counts;
    // Blocks of a fixed length, short enough for byte-sized counts, let the
    // compiler compare many bytes at once.
    constexpr int Block = 128;
    for (; end - p >= Block; p += Block) {
        quint8 blockLines = 0;
        quint8 blockCommas = 0;
        for (int i = 0; i < Block; ++i) {
            blockLines += p[i] == '\n';
            blockCommas += p[i] == ',';
        }
        counts.lines += blockLines;
        counts.commas += blockCommas;
    }
    for (; p != end; ++p) {
        counts.lines += *p == '\n';
        counts.commas += *p == ',';
    }
    return counts;
}

// Counts the bytes [begin, end) of the file a chunk at a time through its
// descriptor, adding each chunk to bytesCounted, until they are all counted
// or stopRequested is set.
ByteCounts countFileShare(int descriptor, qint64 begin, qint64 end, std::atomic<qint64> *bytesCounted,
                          const std::atomic<bool> &stopRequested)
{
    char buffer[CountChunk];
    ByteCounts counts;
    for (qint64 offset = begin; offset < end && !stopRequested.load(std::memory_order_relaxed);) {
        const qint64 got = readAt(descriptor, buffer, std::min<qint64>(sizeof buffer, end - offset), offset);
        // What a file that shrank no longer holds counts nothing.
        if (got <= 0)
            break;
        counts += countBytes(buffer, buffer + got);
        offset += got;
        bytesCounted->fetch_add(got, std::memory_order_relaxed);
    }
    return counts;
}

} // namespace

ChunkLoop::ChunkLoop(QIODevice *device, qint64 reportedSize, qint64 bytesTaken, const CsvReader::Progress &progress)
    : device(device)
    , reportedSize(reportedSize)
    , bytesTotal(reportedSize < 0 ? -1 : bytesTaken + reportedSize)
    , bytesTaken(bytesTaken)
    , progress(progress)
{
    // Room for the bytes read and the few after them that the field scan
    // may read.
    for (Batch &batch : batches)
        batch.bytes.resize(std::size_t(BatchSize) + ScanSlack);
}

bool ChunkLoop::countPoints(qint64 *count)
{
    ByteCounts counts;
    counts.lines = 1;
    auto *file = qobject_cast<QFile *>(device);
    const bool goOn = file && file->handle() >= 0 && reportedSize >= BatchSize
        ? countFileShares(file->handle(), device->pos(), &counts)
        : countBatches(&counts);
    *count = std::min(counts.lines, counts.commas);
    return goOn;
}

bool ChunkLoop::addPoints(std::vector<DataPoint> *points)
{
    // The points of the lines that run from one batch into the next, read
    // by one line reader that carries such a line over.
    std::vector<DataPoint> edgePoints;
    LineReader edgeLines(&edgePoints);
    startPass();
    bool goOn = true;
    for (int current = 0;; current ^= 1) {
        Batch &batch = batches[current];
        Batch &before = batches[current ^ 1];
        const qint64 batchBytes = readBatch(&batch, true, &goOn);
        if (!goOn) {
            waitForWorkers();
            return false;
        }
        if (batchBytes == 0) {
            finishPoints(points, &edgeLines, &edgePoints, &before);
            return true;
        }
        const char *end = batch.bytes.data() + batchBytes;
        const char *p = finishEdgeLine(&edgeLines, batch.bytes.data(), end);
        const char *linesEnd = wholeLinesEnd(p, end);
        waitForWorkers();
        // The points of the lines that ran on from the batch before into
        // this one go after that batch's own.
        before.after.swap(edgePoints);
        addWholeLines(points, &batch, &before, p, linesEnd);
        // The start of a line that goes on in the next batch.
        edgeLines.add(linesEnd, end);
    }
}

// Counts the reported size's bytes batch by batch, as they are read, and
// takes the device back to where it was.
bool ChunkLoop::countBatches(ByteCounts *counts)
{
    const qint64 start = device->pos();
    bytesLeft = reportedSize;
    startPass();
    bool goOn = true;
    for (int current = 0; goOn; current ^= 1) {
        Batch &batch = batches[current];
        const qint64 batchBytes = readBatch(&batch, false, &goOn);
        addCounts(counts);
        if (batchBytes == 0 || !goOn)
            break;
        const char *p = batch.bytes.data();
        if (batchBytes >= CsvReader::threadedMinimum) {
            splitBatch(&batch, p, p + batchBytes, false);
            workers().start(ShareCount, [&batch](int i) {
                Share &share = batch.shares[i];
                share.counts = countBytes(share.begin, share.end);
            });
        } else {
            *counts += countBytes(p, p + batchBytes);
        }
    }
    addCounts(counts);
    device->seek(start);
    bytesLeft = -1;
    return goOn;
}

// Counts the reported size's bytes of a file through its descriptor: the
// workers read and count shares of them at their offsets, a chunk at a
// time, all at once, while this thread tells the progress. The device is
// not moved.
bool ChunkLoop::countFileShares(int descriptor, qint64 start, ByteCounts *counts)
{
    struct alignas(CacheLine) ShareCounts
    {
        ByteCounts counts;
    };
    std::vector<ShareCounts> shares(ShareCount);
    std::atomic<qint64> bytesCounted{0};
    std::atomic<bool> stopRequested{false};
    workers().start(ShareCount, [&](int i) {
        const qint64 begin = start + qint64(partStart(std::size_t(reportedSize), ShareCount, i));
        const qint64 end = start + qint64(partStart(std::size_t(reportedSize), ShareCount, i + 1));
        shares[std::size_t(i)].counts = countFileShare(descriptor, begin, end, &bytesCounted, stopRequested);
    });
    const bool goOn = tellWhileWorkersCount(bytesCounted, &stopRequested);
    for (const ShareCounts &share : shares)
        *counts += share.counts;
    return goOn;
}

// Tells the progress of the bytes the workers have counted every
// TellInterval until they are done, and asks them to stop when the progress
// stops the read; false then.
bool ChunkLoop::tellWhileWorkersCount(const std::atomic<qint64> &bytesCounted, std::atomic<bool> *stopRequested)
{
    bool goOn = true;
    for (bool workersDone = false; !workersDone;) {
        workersDone = workers().waitFor(TellInterval);
        if (goOn && progress) {
            goOn = progress(CsvReader::Pass::Counting, bytesTaken + bytesCounted.load(std::memory_order_relaxed),
                            bytesTotal);
            stopRequested->store(!goOn, std::memory_order_relaxed);
        }
    }
    return goOn;
}

// Up to a batch of the bytes left, read a chunk at a time; countsAsRead says
// whether they count among the bytes told as read. Returns how many bytes
// the batch holds; goOn turns false when the progress stopped the read.
qint64 ChunkLoop::readBatch(Batch *batch, bool countsAsRead, bool *goOn)
{
    qint64 batchBytes = 0;
    while (*goOn && batchBytes < BatchSize && bytesLeft != 0) {
        const qint64 wanted = std::min(ChunkSize, BatchSize - batchBytes);
        batchBytes += readChunk(batch->bytes.data() + batchBytes, wanted, countsAsRead);
        if (progressDueAfterRead()) {
            passBytesTold = passBytesRead;
            *goOn = tellBytesRead(countsAsRead);
        }
    }
    std::memset(batch->bytes.data() + batchBytes, 0, ScanSlack);
    return batchBytes;
}

// Reads up to wanted bytes, and no more than the pass has left, into data;
// returns how many it read. A device that gives none has no more to give,
// and the pass is at its end.
qint64 ChunkLoop::readChunk(char *data, qint64 wanted, bool countsAsRead)
{
    const qint64 got = device->read(data, bytesLeft < 0 ? wanted : std::min(bytesLeft, wanted));
    if (got <= 0) {
        bytesLeft = 0;
        return 0;
    }
    passBytesRead += got;
    if (bytesLeft > 0)
        bytesLeft -= got;
    if (countsAsRead)
        bytesTaken += got;
    return got;
}

// Whether the progress is due after a read of the pass. The bytes taken
// before the loop count among those the pass tells of: a pass that finds
// nothing after them (a file that holds only a byte-order mark) tells them
// at its end, as every other pass tells its last bytes.
bool ChunkLoop::progressDueAfterRead() const
{
    const bool atEnd = bytesLeft == 0;
    return progressDue(passBytesRead, passBytesTold, atEnd) || (atEnd && passBytesRead == 0 && bytesTaken > 0);
}

// Tells the progress how far the pass has come; false when it stops the read.
bool ChunkLoop::tellBytesRead(bool countsAsRead)
{
    if (!progress)
        return true;
    // A file that has grown since the start is told against what has been
    // read of it.
    if (countsAsRead)
        return progress(CsvReader::Pass::Reading, bytesTaken, bytesTotal < 0 ? -1 : std::max(bytesTotal, bytesTaken));
    return progress(CsvReader::Pass::Counting, bytesTaken + passBytesRead, bytesTotal);
}

// The rest of a line begun in an earlier batch, up to and with its line
// feed, or the whole batch where it has none; returns where the batch's own
// lines start.
const char *ChunkLoop::finishEdgeLine(LineReader *edgeLines, const char *p, const char *end)
{
    if (edgeLines->atLineStart())
        return p;
    const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *stop = newline ? newline + 1 : end;
    edgeLines->add(p, stop);
    return stop;
}

// The end of the whole lines from p: up to the last line feed every line is
// whole, and every scan ends at a line feed.
const char *ChunkLoop::wholeLinesEnd(const char *p, const char *end)
{
    const char *lastNewline = findLastByte(p, size_t(end - p), '\n');
    return lastNewline ? lastNewline + 1 : p;
}

// Appends the points of the batch before, then reads the whole lines [p,
// end) of the batch: in shares on the workers when there are enough of
// them, on this thread else.
void ChunkLoop::addWholeLines(std::vector<DataPoint> *points, Batch *batch, Batch *before, const char *p,
                              const char *end)
{
    if (end - p < CsvReader::threadedMinimum) {
        appendPoints(points, before);
        addCompleteLines(p, end, points);
        return;
    }
    splitBatch(batch, p, end, true);
    // The first task appends the points of the batch before, so that the
    // workers, not this thread, take the faults of the pages they fill; the
    // others read this batch.
    workers().start(ShareCount + 1, [points, batch, before](int i) {
        if (i == 0) {
            appendPoints(points, before);
            return;
        }
        Share &share = batch->shares[i - 1];
        addCompleteLines(share.begin, share.end, &share.points);
    });
}

// At the end of the device: the line the edge reader still holds ends
// there, and the points of the last batch read go after all the others.
void ChunkLoop::finishPoints(std::vector<DataPoint> *points, LineReader *edgeLines,
                             std::vector<DataPoint> *edgePoints, Batch *last)
{
    edgeLines->finish();
    waitForWorkers();
    last->after.swap(*edgePoints);
    appendPoints(points, last);
}

// The device is read from where it is, once to count and once for the points.
void ChunkLoop::startPass()
{
    passBytesRead = 0;
    passBytesTold = 0;
}

// Made the first time a batch is large enough for them, so that small files
// start no threads: one for every core but the one this thread reads the
// device on, and two at the least.
WorkerPool &ChunkLoop::workers()
{
    if (!pool) {
        const int cores = int(std::thread::hardware_concurrency());
        pool.emplace(std::clamp(cores - 1, 2, ShareCount));
    }
    return *pool;
}

void ChunkLoop::waitForWorkers()
{
    if (pool)
        pool->wait();
}

// Adds what the workers have counted, once they are done.
void ChunkLoop::addCounts(ByteCounts *counts)
{
    waitForWorkers();
    for (Batch &batch : batches) {
        for (Share &share : batch.shares) {
            *counts += share.counts;
            share.counts = ByteCounts();
        }
    }
}

// Splits [p, end) into the shares of the batch, about equal in size; into
// whole lines when wholeLines is set, for which the last byte must be a line
// feed. A share may be empty.
void ChunkLoop::splitBatch(Batch *batch, const char *p, const char *end, bool wholeLines)
{
    const char *begin = p;
    for (int i = 0; i < ShareCount; ++i) {
        const char *stop = p + partStart(std::size_t(end - p), ShareCount, i + 1);
        // A share of whole lines runs on to the end of the line its even cut
        // falls in, and is empty where the share before ran past that cut.
        if (wholeLines && stop != end)
            stop = stop <= begin ? begin : findByteAhead(stop - 1, '\n') + 1;
        batch->shares[i].begin = begin;
        batch->shares[i].end = stop;
        begin = stop;
    }
}

// The points the workers have read from the batch, then those of the lines
// that run from it into the next.
void ChunkLoop::appendPoints(std::vector<DataPoint> *points, Batch *batch)
{
    for (Share &share : batch->shares)
        moveTo(points, &share.points);
    moveTo(points, &batch->after);
}

void ChunkLoop::moveTo(std::vector<DataPoint> *points, std::vector<DataPoint> *from)
{
    points->insert(points->end(), from->begin(), from->end());
    from->clear();
}
