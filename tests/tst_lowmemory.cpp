// Loads, indexes and frames while the memory runs out: an allocator that
// refuses the N-th large request, or every large request from the N-th on.
// Refused memory may end a read with std::bad_alloc, which the loader
// reports; it never ends the program, never leaves a point wrong, and never
// takes away a pixel.

#include "base/parallel.h"
#include "dialogdriver.h"
#include "objects/csv/csvreader.h"
#include "objects/pointdata.h"
#include "pointframes.h"
#include "session.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>

namespace {

// Requests of at least this many bytes are the large ones, which may be
// refused.
std::atomic<std::size_t> largeRequest{0};

// The large requests still to be granted before one is refused; below zero,
// none is.
std::atomic<long> grantedBeforeRefusal{-1};
// Whether every large request after the refused one is refused too.
std::atomic<bool> refusingOn{false};
// The large requests made while a refusal was to come, and those refused.
std::atomic<long> largeRequestsMade{0};
std::atomic<long> requestsRefused{0};

bool refused(std::size_t size)
{
    if (size < largeRequest.load())
        return false;
    long left = grantedBeforeRefusal.load();
    if (left >= 0)
        ++largeRequestsMade;
    while (left > 0 && !grantedBeforeRefusal.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 0)
        return false;
    if (!refusingOn.load())
        grantedBeforeRefusal.store(-1);
    ++requestsRefused;
    return true;
}

void *allocate(std::size_t size, std::size_t alignment)
{
    if (refused(size))
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void *allocateOrThrow(std::size_t size, std::size_t alignment)
{
    if (void *block = allocate(size, alignment))
        return block;
    throw std::bad_alloc();
}

// Refuses the n-th request of at least `large` bytes from now (1 for the
// next), and with refusingOn every one after it, for as long as it lives.
class Refusal
{
public:
    Refusal(long n, bool on, std::size_t large)
    {
        largeRequest.store(large);
        refusingOn.store(on);
        grantedBeforeRefusal.store(n - 1);
    }
    ~Refusal() { grantedBeforeRefusal.store(-1); }
};

// What the reader and the loader ask for: its batches and points, the index
// and its counts, never the toolkit's small blocks of the same moments.
constexpr std::size_t ReaderRequest = std::size_t(64) << 10;
// What a frame asks for: the index and the block grid, from a kilobyte up.
constexpr std::size_t FrameRequest = std::size_t(1) << 10;

} // namespace

void *operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void *operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void *operator new(std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, std::size_t(alignment)); }
void *operator new[](std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, std::size_t(alignment)); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size, 0); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size, 0); }
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(size, std::size_t(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(size, std::size_t(alignment));
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }

namespace {

// What the console says of a set whose index could not have the memory.
const QString NoIndexMemory =
    QStringLiteral("not enough memory to index the points of this file; they are drawn one by one\n");

// Two hundred thousand points over 150 x 100, dense in the view.
Points denseInView()
{
    QRandomGenerator random(31);
    Points points;
    for (int i = 0; i < 200000; ++i)
        points.push_back({uniform(random, 0, 150), uniform(random, 0, 100)});
    return points;
}

// What happens to memory after a set's first frame or preparation.
enum class Change {
    // Nothing: the memory is as short as it was.
    None,
    // Another point set is destroyed, and the memory it held may be had.
    SetGone,
    // The set's points move to a new block, leaving their old one free.
    PointsMoved,
};

// About six megabytes of points in random order, far and wide.
QByteArray pointLines()
{
    QRandomGenerator random(2718);
    QByteArray bytes;
    for (int i = 0; i < 400000; ++i) {
        bytes += QByteArray::number(uniform(random, 0, 90000), 'f', 3) + ','
            + QByteArray::number(uniform(random, 0, 90000), 'f', 3) + '\n';
    }
    return bytes;
}

Points readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    Points data;
    CsvReader::read(&file, &data);
    return data;
}

// The two ways a large request is refused: the N-th alone, or every one
// from the N-th on.
void addRefusalRows()
{
    QTest::addColumn<bool>("refusingOn");
    QTest::newRow("one large request refused") << false;
    QTest::newRow("every large request refused from one on") << true;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestLowMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void read_data();
    void read();
    void frame_data();
    void frame();
    void refusedIndexAskedOnce_data();
    void refusedIndexAskedOnce();
    void load_data();
    void load();
    void loadWithoutIndex_data();
    void loadWithoutIndex();

private:
    // Chooses DisplayObjects, Data... and opens the file, with the refusal
    // made once the file is chosen and dropped when the load has ended; the
    // log of the load, from the path on.
    QString loadWith(Session *session, const std::function<void(std::optional<Refusal> *)> &refuse)
    {
        const QString logBefore = session->log();
        std::optional<Refusal> refusal;
        DialogDriver driver(DialogDriver::Open, path);
        driver.onAccepted = [&] { refuse(&refusal); };
        session->action("actionData")->trigger();
        refusal.reset();
        if (!driver.seen)
            return QStringLiteral("no file dialog");
        return session->log().mid(logBefore.size());
    }

    QTemporaryDir dir;
    QString path;
    Points expected;
};

void TestLowMemory::initTestCase()
{
    QVERIFY(dir.isValid());
    path = dir.filePath(QStringLiteral("points.csv"));
    QFile file(path);
    const QByteArray bytes = pointLines();
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    expected = readAll(path);
    QCOMPARE(expected.size(), std::size_t(400000));
}

void TestLowMemory::read_data()
{
    addRefusalRows();
}

// The reader gives every point of the file, or throws std::bad_alloc; the
// next read, with the memory back, gives every point again.
void TestLowMemory::read()
{
    QFETCH(bool, refusingOn);
    int threw = 0;
    for (long n = 1; n <= 40; ++n) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        Points points;
        try {
            const Refusal refusal(n, refusingOn, ReaderRequest);
            CsvReader::read(&file, &points);
        } catch (const std::bad_alloc &) {
            ++threw;
            continue;
        }
        const QString difference = pointsMismatch(points, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("request %1: ").arg(n) + difference));
    }
    // Where every request fails, the first ones leave nothing to read into;
    // where one does, it is often of room asked for ahead, and the read goes on.
    QVERIFY2(threw > 0 && (refusingOn || threw < 40), qPrintable(QString::number(threw)));
    const QString difference = pointsMismatch(readAll(path), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestLowMemory::frame_data()
{
    QTest::addColumn<bool>("refusingOn");
    QTest::addColumn<int>("scale");
    QTest::newRow("one request refused, gathered at once") << false << 1;
    QTest::newRow("every request refused from one on, gathered at once") << true << 1;
    QTest::newRow("one request refused, gathered in the second frame") << false << 3;
    QTest::newRow("every request refused from one on, gathered in the second frame") << true << 3;
}

// Frames of a set whose index or block grid cannot be had draw exactly the
// pixels of every point, more slowly.
void TestLowMemory::frame()
{
    QFETCH(bool, refusingOn);
    QFETCH(int, scale);
    const Points points = denseInView();
    const View view{200, 150, scale, 0, 0, 0};
    const QImage straight = everyPoint(points, view);
    for (long n = 1; n <= 12; ++n) {
        PointData data;
        data.points = points;
        for (int frame = 0; frame < 3; ++frame) {
            const auto display = blackDisplay(view);
            {
                const Refusal refusal(n, refusingOn, FrameRequest);
                const Display::Pass pass(display.get());
                data.render(display.get());
            }
            if (*display->image != straight)
                QFAIL(qPrintable(QStringLiteral("request %1, frame %2: pixels differ").arg(n).arg(frame)));
        }
    }
}

void TestLowMemory::refusedIndexAskedOnce_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<Change>("change");
    QTest::addColumn<long>("asked");

    QTest::newRow("refused in the first frame, not asked again") << false << Change::None << 1L;
    QTest::newRow("refused when prepared, not asked again") << true << Change::None << 1L;
    QTest::newRow("asked again once another set is gone") << false << Change::SetGone << 2L;
    QTest::newRow("asked again once the points have moved") << false << Change::PointsMoved << 2L;
}

// A set whose index is refused the memory is drawn without it, and the
// index is not asked for again, frame after frame, until memory may have
// come free; then once.
void TestLowMemory::refusedIndexAskedOnce()
{
    QFETCH(bool, prepared);
    QFETCH(Change, change);
    QFETCH(long, asked);

    const View view{200, 150, 1, 0, 0, 0};
    PointData data;
    data.points = denseInView();
    const QImage straight = everyPoint(data.points, view);
    auto other = std::make_unique<PointData>();
    // Every request of the index refused, the first one ending its build.
    requestsRefused.store(0);
    if (prepared) {
        WorkControl control;
        {
            const Refusal refusal(1, true, FrameRequest);
            data.prepare(blackDisplay(view)->snapshot(), view.resolution, &control);
        }
        QCOMPARE(control.done(), control.total());
        QVERIFY(data.indexRefused());
    }
    for (int frame = 0; frame < 20; ++frame) {
        if (frame == 10 && change == Change::SetGone)
            other.reset();
        if (frame == 10 && change == Change::PointsMoved)
            data.points = Points(data.points);
        const auto display = blackDisplay(view);
        {
            const Refusal refusal(1, true, FrameRequest);
            const Display::Pass pass(display.get());
            data.render(display.get());
        }
        if (*display->image != straight)
            QFAIL(qPrintable(QStringLiteral("frame %1: pixels differ").arg(frame)));
        QVERIFY(data.indexRefused());
    }
    QCOMPARE(requestsRefused.load(), asked);
}

void TestLowMemory::load_data()
{
    addRefusalRows();
}

// The program keeps running with everything it showed: a load either adds
// every point of the file, or, where it cannot have the memory, adds
// nothing and says so between "file opened" and "file closed".
void TestLowMemory::load()
{
    QFETCH(bool, refusingOn);
    int refusedLoads = 0;
    for (long n = 1; n <= 10; ++n) {
        Session session;
        QVERIFY(QTest::qWaitForWindowExposed(&session.window));
        const QString log = loadWith(&session, [&](std::optional<Refusal> *refusal) {
            refusal->emplace(n, refusingOn, ReaderRequest);
        });

        // A set whose index is refused is added all the same.
        const QString opened = path + QStringLiteral("\nfile opened\n");
        const QString closed = QStringLiteral("file closed\n");
        const bool loaded = log == opened + closed || log == opened + NoIndexMemory + closed;
        if (!loaded) {
            QCOMPARE(log, opened + QStringLiteral("not enough memory for the points of this file\n") + closed);
            ++refusedLoads;
        }
        QCOMPARE(session.canvas()->displayObjects.size(), loaded ? 1 : 0);
        if (loaded) {
            const auto *data = static_cast<PointData *>(session.canvas()->displayObjects.first());
            const QString difference = pointsMismatch(data->points, expected);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("request %1: ").arg(n) + difference));
        }
        // Still answering: a command runs as ever.
        session.enter(QStringLiteral("p"));
        QVERIFY(session.log().contains(QStringLiteral("scale")));
    }
    QVERIFY2(refusingOn ? refusedLoads > 0 : refusedLoads < 10, qPrintable(QString::number(refusedLoads)));
}

void TestLowMemory::loadWithoutIndex_data()
{
    addRefusalRows();
}

// A load whose index alone cannot have the memory adds every point, drawn
// one by one, and the console says so once, between "file opened" and
// "file closed"; the frames after it say nothing more. The last large
// requests of a load are its index's: the refusal is moved back from the
// last one until it meets the index.
void TestLowMemory::loadWithoutIndex()
{
    QFETCH(bool, refusingOn);
    const QString opened = path + QStringLiteral("\nfile opened\n");
    const QString closed = QStringLiteral("file closed\n");
    long requests = 0;
    {
        Session session;
        QVERIFY(QTest::qWaitForWindowExposed(&session.window));
        const QString log = loadWith(&session, [](std::optional<Refusal> *refusal) {
            largeRequestsMade.store(0);
            refusal->emplace(LONG_MAX, false, ReaderRequest);
        });
        requests = largeRequestsMade.load();
        QCOMPARE(log, opened + closed);
    }
    bool refusedIndex = false;
    for (long n = requests; n > 0 && n > requests - 40 && !refusedIndex; --n) {
        Session session;
        QVERIFY(QTest::qWaitForWindowExposed(&session.window));
        const QString log = loadWith(&session, [&](std::optional<Refusal> *refusal) {
            refusal->emplace(n, refusingOn, ReaderRequest);
        });
        if (log == opened + closed)
            continue;
        QCOMPARE(log, opened + NoIndexMemory + closed);
        refusedIndex = true;
        QCOMPARE(session.canvas()->displayObjects.size(), 1);
        const auto *data = static_cast<PointData *>(session.canvas()->displayObjects.first());
        QVERIFY(data->indexRefused());
        const QString difference = pointsMismatch(data->points, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("request %1: ").arg(n) + difference));
        const QString logAfterLoad = session.log();
        for (int frame = 0; frame < 20; ++frame)
            QTest::keyClick(session.canvas(), frame % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(session.log(), logAfterLoad);
    }
    QVERIFY2(refusedIndex, qPrintable(QStringLiteral("%1 large requests").arg(requests)));
}

QTEST_MAIN(TestLowMemory)

#include "tst_lowmemory.moc"
