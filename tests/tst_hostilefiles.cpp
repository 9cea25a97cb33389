// ctest-labels: threaded

// Point files made to hurt the reader: lines of hundreds of megabytes,
// random bytes, NUL bytes, text that is not UTF-8, UTF-16, and a file that
// another thread appends to while it is read. Each is loaded in a child
// process, so that a crash fails the case instead of the program, and the
// child's peak memory is that of the load alone; it must stay near the size
// of the points kept, however long the lines are.

#include "objects/csv/csvreader.h"
#include "objects/pointdata.h"
#include "pointreadings.h"
#include "reference.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Under AddressSanitizer, freed memory waits in a quarantine of 256 MB before
// it is used again, all of it counted as in use: a smaller one keeps the
// memory figures those of the reader. Without the sanitizer this is unused.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

namespace {

constexpr qint64 MiB = 1 << 20;
// What a load may take beyond its points: the reader's chunk, the text
// stream's buffers, and the allocator's slack.
constexpr qint64 MemoryBound = 64 * MiB;
// Lines in the growing files before the read, and how much the writer has
// appended before the read may go on.
constexpr int GrowingLines = 100000;
// Lines of the UTF-16 files.
constexpr int Utf16Lines = 20000;
constexpr qint64 GrowthDuringRead = 2 * MiB;
// The writer stops here at the latest.
constexpr qint64 GrowthLimit = 16 * MiB;

enum class Hostile {
    // 200 MB of letters, no comma, no line feed.
    LongLineOfLetters,
    // "7," and then 200 MB of digits, no line feed.
    LongLineOfDigits,
    // "1,2," and 50 MB of ",x", then a short line.
    LongLineOfCommas,
    RandomBinary,
    NulBytes,
    NotUtf8,
    Utf16LittleEndianWithMark,
    Utf16BigEndianWithMark,
    Utf16LittleEndianWithoutMark,
    Utf16BigEndianWithoutMark,
    // Lines "i,i"; a thread appends more once the read has begun.
    Growing,
    // The same in UTF-16 with a byte-order mark, read through the text stream.
    GrowingUtf16,
};

enum class Reader {
    // CsvReader::read on the open file, as the load does.
    Device,
    // CsvReader::read on a text stream over the file.
    TextStream,
};

using Points = std::vector<DataPoint>;
using PointReadings::firstDifference;


QByteArray utf16(const QByteArray &ascii, bool bigEndian, bool byteOrderMark)
{
    QByteArray bytes;
    bytes.reserve(2 * ascii.size() + 2);
    if (byteOrderMark)
        bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// Lines of the form, with i in [first, last) for each %d. Made in one
// buffer: the sanitizer stages make every allocation slow.
QByteArray numberedLines(const char *form, int first, int last)
{
    QByteArray text;
    text.reserve((last - first) * 32);
    char line[64];
    for (int i = first; i < last; ++i)
        text.append(line, std::snprintf(line, sizeof line, form, i, i));
    return text;
}

// Lines "i,-i/4": numbers that every float holds exactly.
QByteArray quarterLines(int first, int last)
{
    return numberedLines("%d,-%d/4\n", first, last);
}

// The points (i, i * slope) for i from 0 to count - 1.
Points numberedPoints(int count, float slope)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back({float(i), float(i) * slope});
    return points;
}

Points quarterPoints(int count)
{
    return numberedPoints(count, -0.25f);
}

QByteArray countingLines(int first, int last)
{
    return numberedLines("%d,%d\n", first, last);
}

Points countingPoints(int count)
{
    return numberedPoints(count, 1.0f);
}

// Bytes drawn from the given ones, with a fixed seed.
QByteArray randomBytes(int size, quint32 seed, const QByteArray &alphabet)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = alphabet.isEmpty() ? char(random.bounded(256)) : alphabet.at(random.bounded(alphabet.size()));
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// head, then piece over and over up to size bytes in all, then tail.
bool writeRepeated(const QString &path, const QByteArray &head, const QByteArray &piece, qint64 size,
                   const QByteArray &tail)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    QByteArray block;
    while (block.size() < MiB)
        block += piece;
    for (qint64 left = size - head.size() - tail.size(); left > 0;) {
        const qint64 n = qMin<qint64>(left, block.size() / piece.size() * piece.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return file.write(tail) == tail.size();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeFile(Hostile kind, const QString &path)
{
    switch (kind) {
    case Hostile::LongLineOfLetters:
        return writeRepeated(path, QByteArray(), "abcdefghij", 200 * MiB, QByteArray());
    case Hostile::LongLineOfDigits:
        return writeRepeated(path, "7,", "0123456789", 200 * MiB, QByteArray());
    case Hostile::LongLineOfCommas:
        return writeRepeated(path, "1,2,", ",x", 50 * MiB, "\n3,4\n");
    case Hostile::RandomBinary:
        return writeFile(path, randomBytes(int(MiB / 4), 1, QByteArray()));
    case Hostile::NulBytes:
        return writeFile(path, randomBytes(int(MiB / 4), 2, QByteArray("\0\0\0\0" "1234567890,,/\n\r #.e-", 25)));
    case Hostile::NotUtf8:
        return writeFile(path, randomBytes(int(MiB / 4), 3, QByteArray("\x80\xBF\xC0\xC2\xA0\xE2\x88\x92\xED\xF0\xF8\xFE\xFF"
                                                                       "1234567890,,/\n\r #.e-")));
    case Hostile::Utf16LittleEndianWithMark:
        return writeFile(path, utf16(quarterLines(0, Utf16Lines), false, true));
    case Hostile::Utf16BigEndianWithMark:
        return writeFile(path, utf16(quarterLines(0, Utf16Lines), true, true));
    case Hostile::Utf16LittleEndianWithoutMark:
        return writeFile(path, utf16(quarterLines(0, Utf16Lines), false, false));
    case Hostile::Utf16BigEndianWithoutMark:
        return writeFile(path, utf16(quarterLines(0, Utf16Lines), true, false));
    case Hostile::Growing:
        return writeFile(path, countingLines(0, GrowingLines));
    case Hostile::GrowingUtf16:
        return writeFile(path, utf16(countingLines(0, GrowingLines), false, true));
    }
    return false;
}

// A file that a thread appends lines to once its first read has begun; that
// read waits until GrowthDuringRead bytes have been appended, and the
// thread goes on appending until the file is closed.
class GrowingFile : public QFile
{
public:
    GrowingFile(const QString &path, bool wide)
        : QFile(path)
        , wide(wide)
    {
    }

    ~GrowingFile() override
    {
        stop = true;
        if (writer.joinable())
            writer.join();
    }

    qint64 appendedBytes() const { return appended; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!writer.joinable()) {
            writer = std::thread([this] { append(); });
            std::unique_lock<std::mutex> lock(mutex);
            grown.wait(lock, [this] { return appended >= GrowthDuringRead || stop; });
        }
        return QFile::readData(data, maxSize);
    }

private:
    void append()
    {
        const int fd = ::open(QFile::encodeName(fileName()).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // Whole lines at a time, each batch in one write.
        for (int line = GrowingLines; fd >= 0 && !stop && appended < GrowthLimit; line += 1000) {
            const QByteArray text = countingLines(line, line + 1000);
            const QByteArray bytes = wide ? utf16(text, false, false) : text;
            if (!writeAll(fd, bytes))
                break;
            std::lock_guard<std::mutex> lock(mutex);
            appended += bytes.size();
            grown.notify_all();
        }
        if (fd >= 0)
            ::close(fd);
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        grown.notify_all();
    }

    const bool wide;
    std::thread writer;
    std::mutex mutex;
    std::condition_variable grown;
    std::atomic<qint64> appended {0};
    std::atomic<bool> stop {false};
};

// A field of /proc/self/status in bytes.
qint64 statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

// What the child reports.
struct LoadReport
{
    qint64 peakIncrease;
    qint64 pointCount;
    char difference[512];
};

// Loads the file as the reader says and compares the points with the
// expected ones, or with the reference reader's when there are none.
LoadReport loadAndCompare(Hostile kind, Reader reader, const QString &path, const Points *expected)
{
    LoadReport report {};
    // Peak memory from here on: writing 5 to clear_refs resets the high-water mark.
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const qint64 before = statusBytes("VmHWM");
    Points data;
    QString difference;
    const bool growing = kind == Hostile::Growing || kind == Hostile::GrowingUtf16;
    {
        std::unique_ptr<QFile> file = growing ? std::make_unique<GrowingFile>(path, kind == Hostile::GrowingUtf16)
                                              : std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            difference = QStringLiteral("cannot open the file");
        } else if (reader == Reader::Device) {
            CsvReader::read(file.get(), &data);
        } else {
            QTextStream stream(file.get());
            CsvReader::read(&stream, &data);
        }
        if (growing && static_cast<GrowingFile *>(file.get())->appendedBytes() < GrowthDuringRead)
            difference = QStringLiteral("the file did not grow during the read");
    }
    report.peakIncrease = statusBytes("VmHWM") - before;
    report.pointCount = qint64(data.size());

    if (difference.isEmpty()) {
        if (growing) {
            // To the end of the file as the read found it: every line
            // written before the read and the growth it waited for, then
            // some of those appended while it went on, in order; the last
            // may be one the writer was still writing.
            const std::size_t count = data.size();
            const std::size_t waitedFor = GrowingLines + std::size_t(GrowthDuringRead / 32);
            if (count < waitedFor || count > expected->size())
                difference = QStringLiteral("%1 points, of %2 at least").arg(count).arg(waitedFor);
            else
                difference = firstDifference(Points(data.begin(), data.end() - 1),
                                             Points(expected->begin(), expected->begin() + std::ptrdiff_t(count - 1)));
        } else if (expected) {
            difference = firstDifference(data, *expected);
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            PointData reference;
            Reference::readCsv(&file, &reference);
            difference = firstDifference(data, reference.points);
            if (difference.isEmpty() && reference.points.empty())
                difference = QStringLiteral("the reference reader found no points: the case shows nothing");
        }
    }
    const QByteArray text = difference.toUtf8().left(int(sizeof report.difference) - 1);
    std::memcpy(report.difference, text.constData(), size_t(text.size()));
    return report;
}

} // namespace

Q_DECLARE_METATYPE(Hostile)
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Points)

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();

private:
    QTemporaryDir dir;
};

void TestHostileFiles::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY2(statusBytes("VmHWM") > 0, "no peak memory in /proc/self/status");
}

void TestHostileFiles::load_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::addColumn<Reader>("reader");
    // Whether the points are given: the reference reader would itself hold
    // the long lines whole. Otherwise they are the reference reader's.
    QTest::addColumn<bool>("given");
    QTest::addColumn<Points>("expected");

    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("200 MB without a line break") << Hostile::LongLineOfLetters << Reader::Device << true << Points();
    QTest::newRow("200 MB without a line break, text stream")
        << Hostile::LongLineOfLetters << Reader::TextStream << true << Points();
    QTest::newRow("200 MB number without a line break")
        << Hostile::LongLineOfDigits << Reader::Device << true << Points{{7, inf}};
    QTest::newRow("200 MB number without a line break, text stream")
        << Hostile::LongLineOfDigits << Reader::TextStream << true << Points{{7, inf}};
    QTest::newRow("50 MB line of commas")
        << Hostile::LongLineOfCommas << Reader::Device << true << Points{{1, 2}, {3, 4}};
    QTest::newRow("random binary") << Hostile::RandomBinary << Reader::Device << false << Points();
    QTest::newRow("NUL bytes") << Hostile::NulBytes << Reader::Device << false << Points();
    QTest::newRow("text that is not UTF-8") << Hostile::NotUtf8 << Reader::Device << false << Points();
    QTest::newRow("UTF-16 LE with byte-order mark")
        << Hostile::Utf16LittleEndianWithMark << Reader::Device << true << quarterPoints(Utf16Lines);
    QTest::newRow("UTF-16 BE with byte-order mark")
        << Hostile::Utf16BigEndianWithMark << Reader::Device << true << quarterPoints(Utf16Lines);
    QTest::newRow("UTF-16 LE without byte-order mark")
        << Hostile::Utf16LittleEndianWithoutMark << Reader::Device << false << Points();
    QTest::newRow("UTF-16 BE without byte-order mark")
        << Hostile::Utf16BigEndianWithoutMark << Reader::Device << false << Points();
    // Read to its end as the read finds it: the lines written before, and
    // those appended since up to where the read caught up with the writer;
    // the writer's lines are each at least four bytes, or eight in UTF-16.
    const Points everyLine = countingPoints(GrowingLines + int(GrowthLimit / 4));
    QTest::newRow("file that grows while it is read") << Hostile::Growing << Reader::Device << true << everyLine;
    QTest::newRow("UTF-16 file that grows while it is read")
        << Hostile::GrowingUtf16 << Reader::Device << true << everyLine;
}

void TestHostileFiles::load()
{
    QFETCH(Hostile, kind);
    QFETCH(Reader, reader);
    QFETCH(bool, given);
    QFETCH(Points, expected);

    const QString path = dir.filePath(QStringLiteral("hostile.csv"));
    QVERIFY(makeFile(kind, path));
    const qint64 fileSize = QFileInfo(path).size();

    int channel[2];
    QVERIFY(::pipe(channel) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(channel[0]);
        const LoadReport report = loadAndCompare(kind, reader, path, given ? &expected : nullptr);
        const bool sent = ::write(channel[1], &report, sizeof report) == ssize_t(sizeof report);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    LoadReport report {};
    qint64 received = 0;
    for (ssize_t n; received < qint64(sizeof report)
                    && (n = ::read(channel[0], reinterpret_cast<char *>(&report) + received, sizeof report - size_t(received))) > 0;)
        received += n;
    ::close(channel[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QFile::remove(path);

    QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("the load died of signal %1").arg(WTERMSIG(status))));
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(received, qint64(sizeof report));
    QVERIFY2(report.difference[0] == '\0', report.difference);

    const qint64 pointBytes = report.pointCount * qint64(sizeof(DataPoint));
    qInfo("file %.1f MB, %lld points (%.2f MB), peak memory of the load %.2f MB", double(fileSize) / MiB,
          report.pointCount, double(pointBytes) / MiB, double(report.peakIncrease) / MiB);
    QVERIFY2(report.peakIncrease < MemoryBound + pointBytes,
             qPrintable(QStringLiteral("peak memory of the load %1 MB, beyond the bound of %2 MB and %3 MB of points")
                            .arg(double(report.peakIncrease) / MiB).arg(MemoryBound / MiB).arg(double(pointBytes) / MiB)));
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
