#include "objects/csv/csvreader.h"

#include "base/hugepages.h"
#include "base/platform.h"
#include "base/workerpool.h"
#include "objects/csv/linereader.h"
#include "objects/csv/numbertext.h"
#include "objects/csv/plainfield.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

namespace {

constexpr int Utf8Mib = 106;
// Bytes read from the device at a time.
constexpr qint64 ChunkSize = 1 << 20;
// Characters taken from a text stream at a time: as many as the stream
// decodes at a time, so that its buffer need not grow for them.
constexpr qint64 StreamChunk = 1 << 14;
// Bytes handed to the workers at a time, read from the device a chunk at a
// time: every batch costs a round of waking the workers and waiting for them.
constexpr qint64 BatchSize = 4 * ChunkSize;
// Tasks a batch is split into: the worker that takes longer over its tasks,
// or that shares its core with the thread reading the device, takes fewer
// of them, and the two end a batch at about the same time.
constexpr int PieceCount = 16;
// Bytes of a cache line: data that two threads write apart from each other
// stays on lines of its own.
constexpr std::size_t CacheLine = 64;

// The bytes a worker reads at a time when it counts a share of a file.
constexpr std::size_t CountChunk = std::size_t(1) << 18;
// How often the progress is told while the workers count a file's bytes.
constexpr std::chrono::milliseconds TellInterval(40);

// A byte-order mark that makes a text stream switch to UTF-16 or UTF-32.
bool startsWithWideByteOrderMark(const QByteArray &head)
{
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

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

// Asks for huge pages for the free capacity of the points: a large file
// otherwise spends about a third of its load faulting in 4 KiB pages as the
// points are stored. Only a hint; the kernel may ignore it.
void adviseHugePagesForCapacity(std::vector<DataPoint> *points)
{
    adviseHugePagesWithin(points->data() + points->size(), (points->capacity() - points->size()) * sizeof(DataPoint));
}

// Another device as a device of its own, which counts the bytes it has
// handed out.
class CountingDevice : public QIODevice
{
public:
    explicit CountingDevice(QIODevice *device)
        : device(device)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 bytesRead() const { return handedOut; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + device->bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = device->read(data, maxSize);
        if (n <= 0)
            return -1;
        handedOut += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *device;
    qint64 handedOut = 0;
};

// Appends the points of the text left in the stream; after each piece of
// text, tell says whether to go on. False when it stopped the read.
bool readText(QTextStream *stream, std::vector<DataPoint> *points, const std::function<bool()> &tell)
{
    LineReader lines(points);
    for (QString text; !(text = stream->read(StreamChunk)).isEmpty();) {
        lines.add(text.constData(), text.constData() + text.size());
        if (!tell())
            return false;
    }
    lines.finish();
    return true;
}

// A share of a batch for one task of the workers, and what the task finds
// there, kept (with the room it takes) from one batch to the next. On cache
// lines of its own: the workers write it all the time.
struct alignas(CacheLine) Piece
{
    const char *begin = nullptr;
    const char *end = nullptr;
    ByteCounts counts;
    std::vector<DataPoint> points;
};

// A buffer of bytes read from the device, its pieces, and the points of the
// lines that run from it into the next batch.
struct Batch
{
    std::vector<char, HugePageAllocator<char>> bytes;
    Piece pieces[PieceCount];
    std::vector<DataPoint> after;
};

// Splits [p, end) into the pieces of the batch, about equal in size; into
// whole lines when wholeLines is set, for which the last byte must be a line
// feed. A piece may be empty.
void splitBatch(Batch *batch, const char *p, const char *end, bool wholeLines)
{
    const char *begin = p;
    for (int i = 0; i < PieceCount; ++i) {
        const char *stop = p + (end - p) * (i + 1) / PieceCount;
        // A piece of whole lines ends with the first line feed of the rest of its share.
        if (wholeLines && stop != end)
            stop = stop <= begin ? begin : findByteAhead(stop - 1, '\n') + 1;
        batch->pieces[i].begin = begin;
        batch->pieces[i].end = stop;
        begin = stop;
    }
}

// The byte path of one read. The calling thread reads the device a chunk at
// a time into the buffers of two batches in turn, and while the workers take
// the whole lines of one batch, in pieces cut at line feeds, it reads the
// next. It reads the lines that run from one batch into the next itself.
// Each batch's points, those of its pieces and then those of the line that
// runs on from it, are appended in file order by a task of the round that
// reads the batch after it. The progress is told after each chunk.
class ChunkLoop
{
public:
    // The bytes are read to the end of the device. Size is the count of
    // those the device said were left when the read began, or -1 where it
    // said none; done, the bytes already taken from it.
    ChunkLoop(QIODevice *device, qint64 size, qint64 done, const CsvReader::Progress &progress)
        : device(device)
        , size(size)
        , total(size < 0 ? -1 : done + size)
        , done(done)
        , progress(progress)
    {
        // Room for the bytes read and the few after them that the field scan
        // may read.
        for (Batch &batch : batches)
            batch.bytes.resize(std::size_t(BatchSize) + ScanSlack);
    }

    // At most as many points as the size's bytes can give, counted so that
    // the points are allocated once: a point takes a line and a comma. The
    // device stays where it is, or goes back there; the bytes told are those
    // counted. False when the progress stopped it.
    bool countPoints(qint64 *count)
    {
        ByteCounts counts;
        counts.lines = 1;
        auto *file = qobject_cast<QFile *>(device);
        const bool going = file && file->handle() >= 0 && size >= BatchSize
            ? countFileShares(file->handle(), device->pos(), &counts)
            : countBatches(&counts);
        *count = std::min(counts.lines, counts.commas);
        return going;
    }

    // Appends the points of the bytes left. False when the progress stopped it.
    bool addPoints(std::vector<DataPoint> *points)
    {
        // The points of the lines that run from one batch into the next, read
        // by one line reader that carries such a line over.
        std::vector<DataPoint> edge;
        LineReader lines(&edge);
        startPass();
        bool going = true;
        for (int b = 0;; b ^= 1) {
            Batch &batch = batches[b];
            Batch &before = batches[b ^ 1];
            const qint64 n = readBatch(&batch, true, &going);
            if (!going) {
                waitForWorkers();
                return false;
            }
            if (n == 0) {
                lines.finish();
                waitForWorkers();
                before.after.swap(edge);
                appendPoints(points, &before);
                return true;
            }
            const char *p = batch.bytes.data();
            const char *end = p + n;
            // The rest of a line begun in an earlier batch.
            if (!lines.atLineStart()) {
                const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(n)));
                const char *stop = newline ? newline + 1 : end;
                lines.add(p, stop);
                p = stop;
            }
            // Up to the last line feed every line is whole, and every scan ends at a line feed.
            const char *lastNewline = findLastByte(p, size_t(end - p), '\n');
            const char *linesEnd = lastNewline ? lastNewline + 1 : p;
            waitForWorkers();
            // The points of the lines that ran on from the batch before into
            // this one go after that batch's own.
            before.after.swap(edge);
            if (linesEnd - p >= CsvReader::threadedMinimum) {
                splitBatch(&batch, p, linesEnd, true);
                // The first task appends the points of the batch before, so
                // that the workers, not this thread, take the faults of the
                // pages they fill; the others read this batch.
                workers().start(PieceCount + 1, [points, &batch, &before](int i) {
                    if (i == 0) {
                        appendPoints(points, &before);
                        return;
                    }
                    Piece &piece = batch.pieces[i - 1];
                    addCompleteLines(piece.begin, piece.end, &piece.points);
                });
            } else {
                appendPoints(points, &before);
                addCompleteLines(p, linesEnd, points);
            }
            // The start of a line that goes on in the next batch.
            lines.add(linesEnd, end);
        }
    }

private:
    // Counts the size's bytes batch by batch, as they are read, and takes
    // the device back to where it was.
    bool countBatches(ByteCounts *counts)
    {
        const qint64 start = device->pos();
        left = size;
        startPass();
        bool going = true;
        for (int b = 0; going; b ^= 1) {
            Batch &batch = batches[b];
            const qint64 n = readBatch(&batch, false, &going);
            addCounts(counts);
            if (n == 0 || !going)
                break;
            const char *p = batch.bytes.data();
            if (n >= CsvReader::threadedMinimum) {
                splitBatch(&batch, p, p + n, false);
                workers().start(PieceCount, [&batch](int i) {
                    Piece &piece = batch.pieces[i];
                    piece.counts = countBytes(piece.begin, piece.end);
                });
            } else {
                *counts += countBytes(p, p + n);
            }
        }
        addCounts(counts);
        device->seek(start);
        left = -1;
        return going;
    }

    // Counts the size's bytes of a file through its descriptor: the workers
    // read and count shares of them at their offsets, a chunk at a time,
    // all at once, while this thread tells the progress. The device is not
    // moved.
    bool countFileShares(int descriptor, qint64 start, ByteCounts *counts)
    {
        struct alignas(CacheLine) Share
        {
            ByteCounts counts;
        };
        std::vector<Share> shares(PieceCount);
        std::atomic<qint64> counted{0};
        std::atomic<bool> stop{false};
        workers().start(PieceCount, [&](int i) {
            const qint64 end = start + size * (i + 1) / PieceCount;
            char buffer[CountChunk];
            ByteCounts share;
            for (qint64 at = start + size * i / PieceCount; at < end && !stop.load(std::memory_order_relaxed);) {
                const qint64 n = readAt(descriptor, buffer, std::min<qint64>(sizeof buffer, end - at), at);
                // What a file that shrank no longer holds counts nothing.
                if (n <= 0)
                    break;
                share += countBytes(buffer, buffer + n);
                at += n;
                counted.fetch_add(n, std::memory_order_relaxed);
            }
            shares[std::size_t(i)].counts = share;
        });
        bool going = true;
        for (bool ended = false; !ended;) {
            ended = workers().waitFor(TellInterval);
            if (going && progress) {
                going = progress(CsvReader::Pass::Counting, done + counted.load(std::memory_order_relaxed), total);
                stop.store(!going, std::memory_order_relaxed);
            }
        }
        for (const Share &share : shares)
            *counts += share.counts;
        return going;
    }

    // Up to a batch of the bytes left, read a chunk at a time; countsAsRead
    // says whether they count among the bytes told as read. Returns how many
    // bytes the batch holds; going turns false when the progress stopped the
    // read.
    qint64 readBatch(Batch *batch, bool countsAsRead, bool *going)
    {
        qint64 size = 0;
        while (*going && size < BatchSize && left != 0) {
            const qint64 ask = std::min(ChunkSize, BatchSize - size);
            const qint64 n = device->read(batch->bytes.data() + size, left < 0 ? ask : std::min(left, ask));
            if (n > 0) {
                size += n;
                passed += n;
                if (left > 0)
                    left -= n;
                if (countsAsRead)
                    done += n;
            } else {
                left = 0;
            }
            // Told once for every chunk's worth of bytes, and for the last
            // ones, however many bytes a sequential device hands out at a time.
            if (passed / ChunkSize > told / ChunkSize || (left == 0 && passed > told)) {
                told = passed;
                // A file that has grown since the start is told against what
                // has been read of it.
                *going = !progress
                         || (countsAsRead ? progress(CsvReader::Pass::Reading, done, total < 0 ? -1 : std::max(total, done))
                                          : progress(CsvReader::Pass::Counting, done + passed, total));
            }
        }
        std::memset(batch->bytes.data() + size, 0, ScanSlack);
        return size;
    }

    // The device is read from where it is, once to count and once for the points.
    void startPass()
    {
        passed = 0;
        told = 0;
    }

    // Made the first time a batch is large enough for them, so that small
    // files start no threads: one for every core but the one this thread
    // reads the device on, and two at the least.
    WorkerPool &workers()
    {
        if (!pool) {
            const int cores = int(std::thread::hardware_concurrency());
            pool.emplace(std::clamp(cores - 1, 2, PieceCount));
        }
        return *pool;
    }

    void waitForWorkers()
    {
        if (pool)
            pool->wait();
    }

    // Adds what the workers have counted, once they are done.
    void addCounts(ByteCounts *counts)
    {
        waitForWorkers();
        for (Batch &batch : batches) {
            for (Piece &piece : batch.pieces) {
                *counts += piece.counts;
                piece.counts = ByteCounts();
            }
        }
    }

    // The points the workers have read from the batch, then those of the
    // lines that run from it into the next.
    static void appendPoints(std::vector<DataPoint> *points, Batch *batch)
    {
        for (Piece &piece : batch->pieces)
            moveTo(points, &piece.points);
        moveTo(points, &batch->after);
    }

    static void moveTo(std::vector<DataPoint> *points, std::vector<DataPoint> *part)
    {
        points->insert(points->end(), part->begin(), part->end());
        part->clear();
    }

    QIODevice *device;
    const qint64 size;
    // The bytes the pass has yet to read, or -1 for all up to the end.
    qint64 left = -1;
    const qint64 total;
    qint64 done;
    const CsvReader::Progress &progress;
    // Bytes read in this pass over the device, and as many as when the
    // progress was last told.
    qint64 passed = 0;
    qint64 told = 0;
    Batch batches[2];
    // Last, so that its threads are joined before what they work on goes.
    std::optional<WorkerPool> pool;
};

} // namespace

bool CsvReader::read(QIODevice *device, std::vector<DataPoint> *points, const Progress &progress)
{
    // The bytes are read to the end of the device, as a stream reads them,
    // whatever size it reported: a file of /proc reports none, and a file
    // may grow while it is read. The size a seekable device reports at the
    // start, where it reports one, is the total the progress is told
    // against and the extent of the count of lines.
    qint64 size = device->isSequential() ? -1 : device->size() - device->pos();
    if (size <= 0)
        size = -1;
    const qint64 headSize = 4;
    // A sequential device (a pipe, a socket) may hand out fewer bytes than
    // asked for; each peek asks it for more, until it has no more to give.
    QByteArray head = device->peek(headSize);
    for (QByteArray more; head.size() < headSize && (more = device->peek(headSize)).size() > head.size();)
        head = more;
    if (QTextCodec::codecForLocale()->mibEnum() != Utf8Mib || startsWithWideByteOrderMark(head)) {
        CountingDevice counting(device);
        QTextStream stream(&counting);
        // Told once for every chunk's worth of bytes the stream takes from
        // the device, and at the end.
        qint64 told = 0;
        const auto tell = [&](bool atEnd) {
            const qint64 bytes = counting.bytesRead();
            if (!progress || !(bytes / ChunkSize > told / ChunkSize || (atEnd && bytes > told)))
                return true;
            told = bytes;
            return progress(Pass::Reading, bytes, size < 0 ? -1 : std::max(size, bytes));
        };
        return readText(&stream, points, [&] { return tell(false); }) && tell(true);
    }
    // The text stream drops a byte-order mark at the start.
    qint64 done = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        device->skip(3);
        done = 3;
        if (size > 0)
            size = std::max<qint64>(0, size - 3);
    }

    ChunkLoop loop(device, size, done, progress);
    if (size > 0) {
        qint64 count = 0;
        if (!loop.countPoints(&count))
            return false;
        // The count is room asked for ahead, a guess: where the memory for it
        // is refused, the points take what they need as they come.
        try {
            points->reserve(points->size() + size_t(count));
            adviseHugePagesForCapacity(points);
        } catch (const std::bad_alloc &) {
        }
    }
    return loop.addPoints(points);
}

void CsvReader::read(QTextStream *stream, std::vector<DataPoint> *points)
{
    readText(stream, points, [] { return true; });
}

float CsvReader::asciiToFloat(const char *begin, const char *end)
{
    return NumberText::asciiToFloat(begin, end);
}
