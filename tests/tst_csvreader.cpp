// ctest-labels: threaded

#include "objects/csv/csvreader.h"
#include "objects/pointdata.h"
#include "pointreadings.h"
#include "reference.h"
#include "testpoints.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Utf8Mib = 106;
// Bytes a text stream reads and decodes at a time: a U+FEFF at the edge of
// such a block that follows nothing but ASCII text is dropped there as a
// byte-order mark.
constexpr int StreamBlock = 1 << 14;

// A file whose points are the same read from the bytes and through a text stream.
void addFile(const char *name, const QByteArray &content, const Points &expected)
{
    QTest::newRow(name) << content << expected << expected;
}

// A file that a text stream reads otherwise than the bytes.
void addFile(const char *name, const QByteArray &content, const Points &expected, const Points &throughStream)
{
    QTest::newRow(name) << content << expected << throughStream;
}

// Bytes the reader takes from a device at a time, and tells the progress of.
constexpr qint64 ReadChunk = 1 << 20;

// "1,2", a comment of ASCII filler, and the line after it from the given byte on.
QByteArray lineAtByte(int at, const QByteArray &line)
{
    QByteArray bytes("1,2\n#");
    bytes += QByteArray(at - bytes.size() - 1, 'x');
    bytes += '\n';
    return bytes + line;
}

// How a file reaches the reader.
enum class Source {
    // A seekable device read as bytes: counted, then read.
    Seekable,
    // A sequential device read as bytes, handing out a piece at a time.
    Sequential,
    // A seekable device whose byte-order mark sends it through a text stream.
    TextStream,
    // A file on disk, opened as the loader opens one: its bytes are counted
    // by the workers at their offsets, then read.
    File,
};

// Lines of every kind, most of them plain, more than a few chunks of them;
// each says its number, so that a point out of order shows.
QByteArray manyLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 50) {
        case 7: bytes += "# a comment, " + n + "\n"; break;
        case 19: bytes += n + "/4,-" + n + "e-1\r\n"; break;
        case 31: bytes += " " + n + " , \xC2\xA0" + n + "\n"; break;
        default: bytes += n + ".25,-" + n + ".5\n"; break;
        }
    }
    return bytes;
}

QByteArray utf16WithMark(const QByteArray &ascii)
{
    QByteArray bytes("\xFF\xFE");
    for (char c : QString::fromUtf8(ascii).toUtf8()) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The bytes as a device of the given kind, open for reading.
std::unique_ptr<QIODevice> device(Source source, const QByteArray &bytes)
{
    if (source == Source::Sequential)
        return std::make_unique<PointReadings::TrickleDevice>(bytes, 300007);
    if (source == Source::File) {
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open() || file->write(bytes) != bytes.size() || !file->flush() || !file->seek(0))
            qFatal("no scratch file");
        return file;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// What the reader told the progress callback.
struct Call
{
    CsvReader::Pass pass;
    qint64 bytesDone;
    qint64 bytesTotal;
    bool onCallingThread;
};

} // namespace

Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(CsvReader::Pass)

class TestCsvReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void file_data();
    void file();
    void progress_data();
    void progress();
    void stop_data();
    void stop();
    void sizeNotReported();
};

// The byte path is the one taken where the locale's text is UTF-8, as on the
// desktops the program runs on; the test's own locale may be C.
void TestCsvReader::initTestCase()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(Utf8Mib));
}

void TestCsvReader::file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Points>("expected");
    QTest::addColumn<Points>("throughStream");

    addFile("points kept in file order", QByteArray("5,1\n#skip,me\n-2,7\n\n42\n0.5,-3\n"),
            Points{{5, 1}, {-2, 7}, {0.5f, -3}});
    addFile("CRLF line ends", QByteArray("1,2\r\n3,4\r\n\r\n#c,d\r\n5/2,6\r\n"), Points{{1, 2}, {3, 4}, {2.5f, 6}});
    addFile("last line without terminator", QByteArray("1,2\n3,4"), Points{{1, 2}, {3, 4}});
    addFile("last CRLF line without terminator", QByteArray("1,2\r\n3,4"), Points{{1, 2}, {3, 4}});
    addFile("only comments", QByteArray("# x,y\n#1,2\n#\n"), Points{});
    addFile("empty file", QByteArray(), Points{});
    addFile("only empty lines", QByteArray("\n\n\r\n"), Points{});
    addFile("zero denominators", QByteArray("1/0,-1/0\n0/0,-0/0\n"), Points{{Inf, -Inf}, {NaN, NaN}});
    addFile("exponents", QByteArray("1e3,2.5E-1\n-6.25e-2,+4e1\n"), Points{{1000, 0.25f}, {-0.0625f, 40}});
    addFile("values beyond the float range", QByteArray("1e39,-1e39\n3.5e38,1e-50\n"), Points{{Inf, -Inf}, {Inf, 0}});
    addFile("fraction of values beyond the float range", QByteArray("1e39/1e39,1/1e39\n"), Points{{NaN, 0}});
    addFile("inf and nan spellings", QByteArray("inf,-inf\nnan,NaN\nINF,+inf\ninfinity,-Infinity\n"),
            Points{{Inf, -Inf}, {NaN, NaN}, {Inf, Inf}, {0, 0}});
    addFile("white space around numbers", QByteArray(" 3 , 4 \n\t5\t,\t6\t\n 1 / 2 , 3 /4\n"),
            Points{{3, 4}, {5, 6}, {0.5f, 0.75f}});
    addFile("header line read as data", QByteArray("x,y\n1,2\n"), Points{{0, 0}, {1, 2}});
    addFile("byte-order mark before a point", QByteArray("\xEF\xBB\xBF" "1,2\n3,4\n"), Points{{1, 2}, {3, 4}});
    addFile("incomplete UTF-8 sequence at the end counts for nothing", QByteArray("1,2\n5,1e22\xE2\x88"),
            Points{{1, 2}, {5, 1e22f}});
    addFile("incomplete UTF-8 sequence before a comma makes the field no number", QByteArray("5\xE2\x88,1\n"),
            Points{{0, 1}});
    addFile("line longer than the reader's chunks",
            QByteArray("1,2,") + QByteArray(3 << 20, ',') + QByteArray("\n3,") + QByteArray(3 << 20, '0') + QByteArray("4\n"),
            Points{{1, 2}, {3, 4}});
    addFile("byte-order mark before a comment", QByteArray("\xEF\xBB\xBF" "#x,y\n3,4\n"), Points{{3, 4}});

    // A U+FEFF after the start is a character that makes its field no
    // number, so the field reads 0 wherever it falls. The text stream drops
    // it, though, where it falls on the edge of a block it decodes and only
    // ASCII text came before: the one place known where the two paths differ.
    addFile("U+FEFF off a block edge reads 0 both ways", lineAtByte(StreamBlock - 384, "\xEF\xBB\xBF" "5,6\n"),
            Points{{1, 2}, {0, 6}});
    addFile("U+FEFF at byte 16384 after ASCII reads 0, the text stream drops it and reads 5",
            lineAtByte(StreamBlock, "\xEF\xBB\xBF" "5,6\n"), Points{{1, 2}, {0, 6}}, Points{{1, 2}, {5, 6}});
}

// A whole file, read from a device as the loader reads an opened file, and
// through a text stream over the same bytes.
void TestCsvReader::file()
{
    QFETCH(QByteArray, content);
    QFETCH(Points, expected);
    QFETCH(Points, throughStream);

    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Points data;
    CsvReader::read(&buffer, &data);
    QString difference = pointsMismatch(data, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    QBuffer streamed(&content);
    QVERIFY(streamed.open(QIODevice::ReadOnly));
    QTextStream stream(&streamed);
    Points streamData;
    CsvReader::read(&stream, &streamData);
    difference = pointsMismatch(streamData, throughStream);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("through the text stream: ") + difference));
}

void TestCsvReader::progress_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("content");

    const QByteArray lines = manyLines(200000);
    QTest::newRow("seekable file of several chunks") << Source::Seekable << lines;
    QTest::newRow("byte-order mark and no last line feed")
        << Source::Seekable << "\xEF\xBB\xBF" + lines + "1,2";
    QTest::newRow("sequential device") << Source::Sequential << lines;
    QTest::newRow("UTF-16 through the text stream") << Source::TextStream << utf16WithMark(manyLines(100000));
    QTest::newRow("file of one line") << Source::Seekable << QByteArray("1,2\n");
    const QByteArray moreLines = manyLines(700000);
    QTest::newRow("file on disk of several batches") << Source::File << moreLines;
    QTest::newRow("file on disk with a byte-order mark and no last line feed")
        << Source::File << "\xEF\xBB\xBF" + moreLines + "1,2";
    QTest::newRow("one line on a sequential device") << Source::Sequential << QByteArray("1,2");
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    QTest::newRow("byte-order mark alone") << Source::Seekable << utf8Mark;
    QTest::newRow("byte-order mark alone on a sequential device") << Source::Sequential << utf8Mark;
    QTest::newRow("byte-order mark alone in a file on disk") << Source::File << utf8Mark;
    QTest::newRow("UTF-16 byte-order mark alone") << Source::TextStream << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16 big-endian byte-order mark alone") << Source::TextStream << QByteArray("\xFE\xFF");
}

// The progress comes on the calling thread, at least once a chunk and at
// most once a chunk of each pass over the bytes (a seekable file's bytes are
// counted, then read), rising to the total in each pass; a callback that
// lets the read go on changes none of the points. The workers that count a
// file on disk all at once are told of as they go, a few times a second,
// rather than a chunk at a time. A file of nothing but a byte-order mark
// tells its last bytes too.
void TestCsvReader::progress()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, content);

    Points plain;
    CsvReader::read(device(source, content).get(), &plain);
    QCOMPARE(plain.empty(), !content.contains(','));

    std::vector<Call> calls;
    const std::thread::id caller = std::this_thread::get_id();
    Points told;
    const bool whole = CsvReader::read(device(source, content).get(), &told,
                                       [&](CsvReader::Pass pass, qint64 bytesDone, qint64 bytesTotal) {
        calls.push_back({pass, bytesDone, bytesTotal, std::this_thread::get_id() == caller});
        return true;
    });
    QVERIFY(whole);
    const QString difference = pointsMismatch(told, plain);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const qint64 size = content.size();
    const qint64 total = source == Source::Sequential ? -1 : size;
    const qint64 chunks = (size + ReadChunk - 1) / ReadChunk;
    // The bytes after a UTF-8 byte-order mark are counted; where there are
    // none, there is no count.
    const qint64 afterMark = content.startsWith("\xEF\xBB\xBF") ? size - 3 : size;
    const qint64 passes = (source == Source::Seekable || source == Source::File) && afterMark > 0 ? 2 : 1;
    const bool countedAtOnce = source == Source::File && size >= 4 * ReadChunk;
    QVERIFY2(qint64(calls.size()) >= (countedAtOnce ? chunks + 1 : chunks) && qint64(calls.size()) <= passes * chunks,
             qPrintable(QStringLiteral("%1 calls for %2 chunks").arg(calls.size()).arg(chunks)));
    // Each pass told from the start: the count first, where there is one.
    CsvReader::Pass pass = passes == 2 ? CsvReader::Pass::Counting : CsvReader::Pass::Reading;
    QCOMPARE(calls.front().pass, pass);
    qint64 before = 0;
    for (const Call &call : calls) {
        QVERIFY(call.onCallingThread);
        QCOMPARE(call.bytesTotal, total);
        if (call.pass != pass) {
            QCOMPARE(pass, CsvReader::Pass::Counting);
            QCOMPARE(call.pass, CsvReader::Pass::Reading);
            QCOMPARE(before, size);
            pass = call.pass;
            before = 0;
        }
        // Not a whole chunk passes untold.
        const bool chunkwise = !(countedAtOnce && call.pass == CsvReader::Pass::Counting);
        QVERIFY2(call.bytesDone >= before && (!chunkwise || call.bytesDone / ReadChunk <= before / ReadChunk + 1),
                 qPrintable(QStringLiteral("%1 bytes passed after %2").arg(call.bytesDone).arg(before)));
        before = call.bytesDone;
    }
    QCOMPARE(pass, CsvReader::Pass::Reading);
    QCOMPARE(calls.back().bytesDone, size);
    // The count sized the points at once: room for as many as the lines and
    // the commas allow, and no growing after it.
    if (passes == 2) {
        const auto most = std::size_t(std::min(content.count('\n') + 1, content.count(',')));
        QCOMPARE(told.capacity(), most);
    }
}

void TestCsvReader::stop_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("content");
    // The callback stops the read the first time it is told at least this
    // many bytes in this pass.
    QTest::addColumn<CsvReader::Pass>("stopPass");
    QTest::addColumn<qint64>("stopAt");

    const QByteArray lines = manyLines(300000);
    const auto counting = CsvReader::Pass::Counting;
    const auto reading = CsvReader::Pass::Reading;
    QTest::newRow("seekable file, as its bytes are first counted") << Source::Seekable << lines << counting << qint64(0);
    QTest::newRow("seekable file, halfway through the count") << Source::Seekable << lines << counting << qint64(lines.size() / 2);
    QTest::newRow("seekable file, after the first chunk of points") << Source::Seekable << lines << reading << qint64(1);
    QTest::newRow("seekable file, halfway") << Source::Seekable << lines << reading << qint64(lines.size() / 2);
    QTest::newRow("sequential device, at once") << Source::Sequential << lines << reading << qint64(0);
    QTest::newRow("sequential device, halfway") << Source::Sequential << lines << reading << qint64(lines.size() / 2);
    QTest::newRow("text stream, at once") << Source::TextStream << utf16WithMark(manyLines(150000)) << reading << qint64(0);
    const QByteArray moreLines = manyLines(700000);
    QTest::newRow("file on disk, as its bytes are first counted") << Source::File << moreLines << counting << qint64(0);
    QTest::newRow("file on disk, halfway through the count")
        << Source::File << moreLines << counting << qint64(moreLines.size() / 2);
    QTest::newRow("file on disk, halfway") << Source::File << moreLines << reading << qint64(moreLines.size() / 2);
}

// A read that the callback stops ends there: it returns false, tells no
// more, and leaves the points read so far, in order, short of all of them.
void TestCsvReader::stop()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, content);
    QFETCH(CsvReader::Pass, stopPass);
    QFETCH(qint64, stopAt);

    Points all;
    CsvReader::read(device(source, content).get(), &all);

    int callsAfterStop = 0;
    bool stopped = false;
    Points some;
    const bool whole = CsvReader::read(device(source, content).get(), &some,
                                       [&](CsvReader::Pass pass, qint64 bytesDone, qint64) {
        if (stopped)
            ++callsAfterStop;
        stopped = stopped || (pass == stopPass && bytesDone >= stopAt);
        return !stopped;
    });
    QVERIFY(!whole);
    QCOMPARE(callsAfterStop, 0);
    QVERIFY2(some.size() < all.size(),
             qPrintable(QStringLiteral("%1 of %2 points").arg(some.size()).arg(all.size())));
    const Points prefix(all.begin(), all.begin() + std::ptrdiff_t(some.size()));
    const QString difference = pointsMismatch(some, prefix);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A file that reports a size of 0 is read to its end, as a stream would
// read it: it gives the points of every line. Files of /proc report no size
// and hold lines all the same; those of the mount table have commas.
void TestCsvReader::sizeNotReported()
{
    const QString path = QStringLiteral("/proc/self/mountinfo");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(0));
    Points data;
    std::vector<Call> calls;
    QVERIFY(CsvReader::read(&file, &data, [&](CsvReader::Pass pass, qint64 bytesDone, qint64 bytesTotal) {
        calls.push_back({pass, bytesDone, bytesTotal, true});
        return true;
    }));

    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    const QByteArray text = again.readAll();
    QVERIFY(text.count('\n') > 2);
    QBuffer bytes;
    bytes.setData(text);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    PointData reference;
    Reference::readCsv(&bytes, &reference);
    const QString difference = pointsMismatch(data, reference.points);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!data.empty());
    // Told of the bytes read, with no total to tell them against.
    QVERIFY(!calls.empty());
    QCOMPARE(calls.back().pass, CsvReader::Pass::Reading);
    QCOMPARE(calls.back().bytesDone, qint64(text.size()));
    QCOMPARE(calls.back().bytesTotal, qint64(-1));
}

QTEST_GUILESS_MAIN(TestCsvReader)

#include "tst_csvreader.moc"
