// ctest-labels: threaded

// The device loop on its own: lines that run across the edges of its chunks
// and batches, the count that comes before the points, the progress of
// both passes, and a progress callback that stops them; over devices that
// hand out whole chunks or a few kilobytes at a time, with the whole lines
// of a batch read by the workers or on the calling thread.

#include "objects/csv/chunkloop.h"
#include "objects/csv/csvreader.h"
#include "pointreadings.h"
#include "testpoints.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr qint64 Chunk = ChunkLoop::ChunkSize;
constexpr qint64 Batch = ChunkLoop::BatchSize;
// Bytes a short-reading device hands out at most a read: a prime, so that
// no read ends on the edge of a chunk but by chance.
constexpr qint64 ShortRead = 9973;

// How the bytes reach the loop.
enum class Source {
    // A seekable device that hands out as many bytes as asked for.
    Seekable,
    // A seekable device that hands out at most ShortRead bytes a read.
    SeekableShortReads,
    // A sequential device that hands out at most ShortRead bytes a read.
    Sequential,
    // A file on disk, whose bytes the workers count at their offsets.
    File,
};

// Where the whole lines of a batch are read.
enum class Path { Workers, CallingThread };

// A seekable device over the bytes that hands out at most ShortRead bytes a read.
class ShortReadBuffer : public QBuffer
{
public:
    explicit ShortReadBuffer(const QByteArray &bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return QBuffer::readData(data, std::min(maxSize, ShortRead)); }
};

// The bytes as a device of the given kind, open for reading.
std::unique_ptr<QIODevice> device(Source source, const QByteArray &bytes)
{
    switch (source) {
    case Source::Seekable: {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    case Source::SeekableShortReads:
        return std::make_unique<ShortReadBuffer>(bytes);
    case Source::Sequential:
        return std::make_unique<PointReadings::TrickleDevice>(bytes, ShortRead);
    case Source::File:
        break;
    }
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush() || !file->seek(0))
        qFatal("no scratch file");
    return file;
}

// The size the reader hands the loop: what a seekable device reports, none for a sequential one.
qint64 reportedSize(Source source, const QByteArray &bytes)
{
    return source == Source::Sequential || bytes.isEmpty() ? -1 : bytes.size();
}

// What the loop gave: whether it ran to the end, the count it made first
// (-1 where it made none), and the points.
struct Outcome
{
    bool finished = false;
    qint64 count = -1;
    Points points;
};

// The device through the loop as the reader drives it: counted first where
// it reported a size, then read, unless the progress stopped the count.
Outcome readThrough(QIODevice *device, qint64 reported, qint64 bytesTaken, const CsvReader::Progress &progress = {})
{
    ChunkLoop loop(device, reported, bytesTaken, progress);
    Outcome outcome;
    if (reported > 0) {
        outcome.count = 0;
        if (!loop.countPoints(&outcome.count))
            return outcome;
    }
    outcome.finished = loop.addPoints(&outcome.points);
    return outcome;
}

// As many points as the bytes can give, one a line feed and a comma.
qint64 mostPoints(const QByteArray &bytes)
{
    return std::min<qint64>(bytes.count('\n') + 1, bytes.count(','));
}

// A file made line by line, with the points it holds in order.
struct Layout
{
    const char *name;
    QByteArray bytes;
    Points points;

    // Numbered plain lines, so that a point out of order shows, then a
    // comment or an empty line, up to the given byte, where the next line
    // starts.
    Layout &fillTo(qint64 at)
    {
        for (int i = int(points.size()); bytes.size() + 40 < at; ++i) {
            bytes += QByteArray::number(i) + ".5,-" + QByteArray::number(i) + '\n';
            points.push_back({float(i) + 0.5f, -float(i)});
        }
        const qint64 rest = at - bytes.size();
        if (rest == 1)
            bytes += '\n';
        else if (rest > 1)
            bytes += '#' + QByteArray(int(rest - 2), 'x') + '\n';
        return *this;
    }

    Layout &line(const QByteArray &text, std::vector<DataPoint> linePoints)
    {
        bytes += text;
        points.insert(points.end(), linePoints.begin(), linePoints.end());
        return *this;
    }
};

// Files whose lines fall on the edges of the loop's chunks and batches,
// made once for all the rows that read them.
const std::vector<Layout> &edgeLayouts()
{
    static const std::vector<Layout> layouts = [] {
        std::vector<Layout> all;
        all.push_back(Layout{"empty device", {}, {}});
        all.push_back(Layout{"last line without a line feed", {}, {}}.line("1,2\n3,4", {{1, 2}, {3, 4}}));
        all.push_back(Layout{"one line without a line feed", {}, {}}.line("5,6", {{5, 6}}));
        all.push_back(Layout{"line across two chunks", {}, {}}.fillTo(Chunk - 2).line("15,16\n17,18\n", {{15, 16}, {17, 18}}));
        all.push_back(Layout{"line across two batches", {}, {}}
                          .fillTo(Batch - 3)
                          .line("7.25,8\n9,10\n", {{7.25f, 8}, {9, 10}}));
        all.push_back(Layout{"line feed on the last byte of a batch", {}, {}}
                          .fillTo(Batch - 6)
                          .line("11,12\n13,14\n", {{11, 12}, {13, 14}}));
        all.push_back(Layout{"device ending with its first batch", {}, {}}.fillTo(Batch - 4).line("1,2\n", {{1, 2}}));
        all.push_back(Layout{"last line across two batches, without a line feed", {}, {}}
                          .fillTo(Batch - 2)
                          .line("17,18", {{17, 18}}));
        all.push_back(Layout{"line longer than a batch", {}, {}}
                          .line("1,2\n", {{1, 2}})
                          .line("3," + QByteArray(int(2 * Batch), '0') + "4\n", {{3, 4}})
                          .line("5,6\n", {{5, 6}}));
        return all;
    }();
    return layouts;
}

// Plain lines over two batches and a half, for the progress and the stops.
const QByteArray &longFile()
{
    static const QByteArray bytes = Layout{"", {}, {}}.fillTo(2 * Batch + Chunk / 2).bytes;
    return bytes;
}

// What the loop told the progress callback.
struct Call
{
    CsvReader::Pass pass;
    qint64 bytesDone;
    qint64 bytesTotal;
};

} // namespace

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(CsvReader::Pass)

class TestChunkLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void edges_data();
    void edges();
    void progress_data();
    void progress();
    void stop_data();
    void stop();

private:
    void usePath(Path path);

    qint64 threadedMinimum = 0;
};

void TestChunkLoop::initTestCase()
{
    threadedMinimum = CsvReader::threadedMinimum;
}

void TestChunkLoop::cleanup()
{
    CsvReader::threadedMinimum = threadedMinimum;
}

// The workers take every batch that holds a whole line, or none.
void TestChunkLoop::usePath(Path path)
{
    CsvReader::threadedMinimum = path == Path::Workers ? 1 : std::numeric_limits<qint64>::max();
}

void TestChunkLoop::edges_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<Source>("source");
    QTest::addColumn<Path>("path");

    const std::pair<Source, const char *> sources[] = {
        {Source::Seekable, "seekable"},
        {Source::SeekableShortReads, "seekable, short reads"},
        {Source::Sequential, "sequential, short reads"},
    };
    const std::pair<Path, const char *> paths[] = {{Path::Workers, "workers"}, {Path::CallingThread, "calling thread"}};
    const std::vector<Layout> &layouts = edgeLayouts();
    for (int i = 0; i < int(layouts.size()); ++i) {
        for (const auto &[source, sourceName] : sources) {
            for (const auto &[path, pathName] : paths)
                QTest::addRow("%s, %s, %s", layouts[std::size_t(i)].name, sourceName, pathName) << i << source << path;
        }
    }
}

// Every line gives its point once, in file order, wherever the edges of the
// reads, the chunks and the batches fall in it; the count made first is as
// many points as the lines and commas allow, and the device is read again
// from where the count began.
void TestChunkLoop::edges()
{
    QFETCH(int, layout);
    QFETCH(Source, source);
    QFETCH(Path, path);
    usePath(path);
    const Layout &file = edgeLayouts()[std::size_t(layout)];

    const auto input = device(source, file.bytes);
    const qint64 reported = reportedSize(source, file.bytes);
    const Outcome outcome = readThrough(input.get(), reported, 0);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.count, reported > 0 ? mostPoints(file.bytes) : qint64(-1));
    const QString difference = PointReadings::firstDifference(outcome.points, file.points);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(input->atEnd());
}

void TestChunkLoop::progress_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("content");
    // The size handed to the loop, and the bytes taken before it began.
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<qint64>("taken");

    const QByteArray &bytes = longFile();
    const qint64 size = bytes.size();
    QTest::newRow("seekable") << Source::Seekable << bytes << size << qint64(0);
    QTest::newRow("seekable, short reads, after a byte-order mark")
        << Source::SeekableShortReads << bytes << size << qint64(3);
    QTest::newRow("sequential, short reads") << Source::Sequential << bytes << qint64(-1) << qint64(0);
    QTest::newRow("sequential, after a byte-order mark") << Source::Sequential << bytes << qint64(-1) << qint64(3);
    QTest::newRow("file on disk, counted by the workers") << Source::File << bytes << size << qint64(3);
    QTest::newRow("device longer than the size it reported") << Source::Seekable << bytes << size / 2 << qint64(0);
    QTest::newRow("one line") << Source::Seekable << QByteArray("1,2\n") << qint64(4) << qint64(0);
    QTest::newRow("empty device") << Source::Seekable << QByteArray() << qint64(-1) << qint64(0);
    QTest::newRow("nothing after a byte-order mark") << Source::Seekable << QByteArray() << qint64(0) << qint64(3);
    QTest::newRow("nothing after a byte-order mark, sequential")
        << Source::Sequential << QByteArray() << qint64(-1) << qint64(3);
}

// Each pass is told from its start on the calling thread: the count of the
// reported size's bytes first, where there is a size, then the read of all
// the bytes. Within a pass the bytes done only rise, by one chunk's worth
// from one call to the next, and the last call tells all of the pass's
// bytes; the bytes taken before the loop began count among them. The total
// is the reported size and the bytes taken, or what has been read where
// that is more; -1 where no size was reported. The workers that count a
// file on disk all at once are told of as they go rather than chunkwise. A
// device with nothing after the bytes taken before the loop tells those
// once, at its end; one with no bytes at all tells nothing.
void TestChunkLoop::progress()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, content);
    QFETCH(qint64, reported);
    QFETCH(qint64, taken);

    std::vector<Call> calls;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    const Outcome outcome = readThrough(device(source, content).get(), reported, taken,
                                        [&](CsvReader::Pass pass, qint64 bytesDone, qint64 bytesTotal) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        calls.push_back({pass, bytesDone, bytesTotal});
        return true;
    });
    QVERIFY(outcome.finished);
    QVERIFY(!elsewhere);
    if (reported > 0)
        QCOMPARE(outcome.count, mostPoints(content.left(int(reported))));
    if (content.isEmpty() && taken == 0) {
        QVERIFY(calls.empty());
        return;
    }

    const auto counting = CsvReader::Pass::Counting;
    const auto reading = CsvReader::Pass::Reading;
    const auto firstRead = std::find_if(calls.begin(), calls.end(), [&](const Call &call) { return call.pass == reading; });
    QVERIFY(std::all_of(firstRead, calls.end(), [&](const Call &call) { return call.pass == reading; }));
    QCOMPARE(firstRead == calls.begin(), reported <= 0);
    QVERIFY(firstRead != calls.end());

    const std::pair<std::vector<Call>, qint64> passes[] = {
        {std::vector<Call>(calls.begin(), firstRead), reported},
        {std::vector<Call>(firstRead, calls.end()), content.size()},
    };
    for (const auto &[passCalls, passBytes] : passes) {
        if (passCalls.empty())
            continue;
        const bool chunkwise = !(source == Source::File && passCalls.front().pass == counting);
        qint64 before = taken;
        for (std::size_t i = 0; i < passCalls.size(); ++i) {
            const Call &call = passCalls[i];
            const qint64 expectedTotal = reported < 0 ? -1
                                         : call.pass == counting ? taken + reported
                                                                 : std::max(taken + reported, call.bytesDone);
            QCOMPARE(call.bytesTotal, expectedTotal);
            const qint64 chunks = (call.bytesDone - taken) / Chunk;
            const qint64 chunksBefore = (before - taken) / Chunk;
            const bool last = i + 1 == passCalls.size();
            // A pass of no bytes of its own tells once, of those taken before it.
            const bool onlyTaken = passBytes == 0 && i == 0 && call.bytesDone == taken;
            const bool stepOk = !chunkwise ? call.bytesDone >= before
                                : last     ? (call.bytesDone > before || onlyTaken) && chunks <= chunksBefore + 1
                                           : chunks == chunksBefore + 1;
            QVERIFY2(stepOk, qPrintable(QStringLiteral("%1 bytes told after %2").arg(call.bytesDone).arg(before)));
            before = call.bytesDone;
        }
        QCOMPARE(before, taken + passBytes);
    }
}

void TestChunkLoop::stop_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<Path>("path");
    // The callback stops the loop the first time it is told at least this
    // many bytes in this pass.
    QTest::addColumn<CsvReader::Pass>("stopPass");
    QTest::addColumn<qint64>("stopAt");

    const qint64 size = longFile().size();
    const auto counting = CsvReader::Pass::Counting;
    const auto reading = CsvReader::Pass::Reading;
    const auto workers = Path::Workers;
    const auto callingThread = Path::CallingThread;
    QTest::newRow("seekable, at the first count") << Source::Seekable << workers << counting << qint64(0);
    QTest::newRow("seekable, halfway through the count") << Source::Seekable << workers << counting << size / 2;
    QTest::newRow("seekable, at the first points") << Source::Seekable << workers << reading << qint64(0);
    QTest::newRow("seekable, halfway, workers") << Source::Seekable << workers << reading << size / 2;
    QTest::newRow("seekable, halfway, calling thread") << Source::Seekable << callingThread << reading << size / 2;
    QTest::newRow("seekable, at the last bytes") << Source::Seekable << workers << reading << size;
    QTest::newRow("sequential, halfway, workers") << Source::Sequential << workers << reading << size / 2;
    QTest::newRow("sequential, halfway, calling thread") << Source::Sequential << callingThread << reading << size / 2;
    QTest::newRow("file on disk, as the workers count it") << Source::File << workers << counting << qint64(0);
    QTest::newRow("file on disk, halfway") << Source::File << workers << reading << size / 2;
}

// A loop that the callback stops ends there: the pass it stopped returns
// false, no call follows, a stopped count reads no points, and the points
// read so far are the first of all the points, in order, short of all of them.
void TestChunkLoop::stop()
{
    QFETCH(Source, source);
    QFETCH(Path, path);
    QFETCH(CsvReader::Pass, stopPass);
    QFETCH(qint64, stopAt);
    usePath(path);
    const QByteArray &bytes = longFile();
    const qint64 reported = reportedSize(source, bytes);

    const Outcome all = readThrough(device(source, bytes).get(), reported, 0);
    QVERIFY(all.finished);

    int callsAfterStop = 0;
    bool stopped = false;
    const Outcome some = readThrough(device(source, bytes).get(), reported, 0,
                                     [&](CsvReader::Pass pass, qint64 bytesDone, qint64) {
        if (stopped)
            ++callsAfterStop;
        stopped = stopped || (pass == stopPass && bytesDone >= stopAt);
        return !stopped;
    });
    QVERIFY(stopped);
    QVERIFY(!some.finished);
    QCOMPARE(callsAfterStop, 0);
    if (stopPass == CsvReader::Pass::Counting)
        QVERIFY(some.points.empty());
    QVERIFY2(some.points.size() < all.points.size(),
             qPrintable(QStringLiteral("%1 of %2 points").arg(some.points.size()).arg(all.points.size())));
    const Points prefix(all.points.begin(), all.points.begin() + std::ptrdiff_t(some.points.size()));
    const QString difference = PointReadings::firstDifference(some.points, prefix);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestChunkLoop)

#include "tst_chunkloop.moc"
