// ctest-labels: threaded

// The byte-level CSV reader against the text-stream reader: bit for bit the
// same points on a corpus that covers every rule of the file format, and on
// many random files. One difference is known and kept: a text stream drops a
// U+FEFF that falls on the edge of one of the 16,384-byte blocks it decodes
// when nothing but ASCII text comes before it, where the byte reader keeps
// it, as it does anywhere else, as a character that makes its field no
// number (tst_csvreader holds that file). No file here puts one there.

#include "objects/csv/chunkloop.h"
#include "objects/csv/csvreader.h"
#include "objects/pointdata.h"
#include "pointreadings.h"
#include "reference.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextStream>
#include <QtTest>

#include <cstring>

namespace {

using namespace PointReadings;

// The bytes of the reader's chunks: lines and fields longer than a chunk,
// and line ends and UTF-8 sequences cut by a chunk's end.
constexpr int Chunk = int(ChunkLoop::ChunkSize);
// The bytes the reader hands its worker threads at a time: the lines that
// run from one batch into the next are read apart from the rest.
constexpr int Batch = int(ChunkLoop::BatchSize);

// Every way of reading against the reference: the bytes whole, the bytes a
// few at a time, and the text stream. Empty when all agree.
QString differenceAnyWay(const QByteArray &bytes, const std::vector<DataPoint> &reference, qint64 pieceSize)
{
    QString difference = firstDifference(readBytes(bytes), reference);
    if (difference.isEmpty())
        difference = firstDifference(readTrickle(bytes, pieceSize), reference);
    if (difference.isEmpty())
        difference = firstDifference(readStream(bytes), reference);
    return difference;
}

QByteArray utf16(const QString &text, bool bigEndian, bool byteOrderMark)
{
    QByteArray bytes;
    if (byteOrderMark)
        bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray(1, high) + low : QByteArray(1, low) + high;
    }
    return bytes;
}

// A field made of the pieces numbers are written with, and of the odd ones.
QByteArray randomField(QRandomGenerator &random)
{
    static const char *const pieces[] = {
        "0", "1", "7", "42", "123456789", "3.25", ".5", "5.", "-", "+", ".", "e", "E", "e+", "e-", "e5", "E-3",
        "e400", "e-400", "e38", "e39", "e-45", "e-46", " ", "\t", "\r", "\v", "\f", "/", "//", "#", "inf", "INF",
        "nan", "NaN", "infinity", "x", "0x1", "1_0", "\0", "\xC3", "\xA9", "\xC3\xA9", "\xEF\xBB\xBF", "\xC2\xA0",
        "\xE2\x80\x83", "\xFF", "12345678901234567890123", "0.000000000000000000000000001", "340282356779733661637539395458142568448",
        "9007199254740993", "4.9e-324", "2.4703282292062328e-324", "1e22", "1e23", "\xE2\x88\x92", "\xC2\x85",
        "\xE3\x80\x80", "\xE2\x80\xA8", "\xE0\x82\xA0", "\xE2\x88", "\x80", "\xF0\x9F\x98\x80",
    };
    QByteArray field;
    const int count = random.bounded(0, 5);
    for (int i = 0; i < count; ++i) {
        const char *piece = pieces[random.bounded(int(sizeof pieces / sizeof *pieces))];
        field += piece[0] == '\0' ? QByteArray(1, '\0') : QByteArray(piece);
    }
    return field;
}

// A line without its end: now and then a comment, up to three random fields.
QByteArray randomLine(QRandomGenerator &random)
{
    QByteArray line;
    if (random.bounded(10) == 0)
        line += '#';
    const int fields = random.bounded(0, 4);
    for (int f = 0; f < fields; ++f) {
        if (f > 0)
            line += ',';
        line += randomField(random);
    }
    return line;
}

} // namespace

class TestCsvEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void corpus_data();
    void corpus();
    void randomFiles();
    void plainNumbers();
    void fileLargerThanOneChunk();
    void longFields_data();
    void longFields();
    void randomLongFiles();
    void randomLargeFiles();
};

void TestCsvEquivalence::corpus_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("comments") << QByteArray("# header, with a comma\n#5,6\n # not a comment,7\n");
    QTest::newRow("lines without a comma") << QByteArray("\n42\n   \nabc\n");
    QTest::newRow("plain points") << QByteArray("3,4\n3,4,5,6\n-1.5,2.25\n");
    QTest::newRow("empty fields") << QByteArray(",\n,5\n5,\n,,\n");
    QTest::newRow("words") << QByteArray("a,b\nx,y\n1a,2b\n");
    QTest::newRow("fractions") << QByteArray("1/2,3/4\n1/2/4,1\n/2,1\n2/,1\n1/0,-1/0\n0/0,1\n-0/5,0/-5\n");
    QTest::newRow("whitespace") << QByteArray(" 3 ,\t4\t\n\v5\f,\r6\r\n 1 / 2 , 3 /4\n");
    QTest::newRow("exponents") << QByteArray("1e5,1E-5\n1.5e+3,2e0\n1e,e1\n.e1,1.e1\n");
    QTest::newRow("inf and nan") << QByteArray("inf,-inf\nINF,+inf\nnan,NaN\n+nan,-nan\ninfinity,iNf\n");
    QTest::newRow("beyond the float range") << QByteArray("1e39,-1e39\n1e-50,-1e-50\n3.4028236e38,3.4028235e38\n");
    QTest::newRow("beyond the double range") << QByteArray("1e400,-1e400\n1e-400,-1e-400\n1e99999999999,0e99999\n");
    QTest::newRow("denormals and zeros") << QByteArray("1e-40,-1e-45\n-0,+0\n0.0,-0.0\n");
    QTest::newRow("long mantissas") << QByteArray("123456789012345678901234567890,0.1000000000000000055511151231257827\n");
    QTest::newRow("CRLF") << QByteArray("1,2\r\n3,4\r\n");
    QTest::newRow("carriage return alone") << QByteArray("1,2\r3,4\r");
    QTest::newRow("no last line feed") << QByteArray("1,2\n3,4");
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF" "5,6\n7,8\n");
    QTest::newRow("byte-order mark inside") << QByteArray("1,2\n\xEF\xBB\xBF" "5,6\n7,\xEF\xBB\xBF" "8\n");
    QTest::newRow("UTF-8 spaces") << QByteArray("\xC2\xA0" "5,6\xC2\xA0\n\xE2\x80\x83" "7,8\n");
    QTest::newRow("every white space character beyond ASCII")
        << QByteArray("\xC2\x85" "1,\xE1\x9A\x80" "2\n\xE2\x80\x80" "3\xE2\x80\x8A,\xE2\x80\xA8" "4\xE2\x80\xA9\n"
                      "\xE2\x80\xAF" "5,\xE2\x81\x9F" "6\xE3\x80\x80\n\xE2\x80\x8B" "7,8\xE1\xA0\x8E\n");
    QTest::newRow("minus sign") << QByteArray("\xE2\x88\x92" "5,1/\xE2\x88\x92" "2\n\xE2\x88\x92\xE2\x88\x92" "1,\xE2\x88\x92\n"
                                              "1e\xE2\x88\x92" "2,\xE2\x88\x92inf\n");
    QTest::newRow("overlong, surrogate and four-byte sequences")
        << QByteArray("\xC0\xA0" "5,\xC1\x80" "1\n\xE0\x82\xA0" "5,\xE0\x81\x85" "1\n\xED\xA0\x80" "5,1\xED\xBF\xBF\n"
                      "\xF0\x9F\x98\x80" "5,\xF4\x8F\xBF\xBF\n");
    QTest::newRow("sequence cut by the end of the file") << QByteArray("5,1e22\xE2\x88");
    QTest::newRow("lead byte at the end of the file") << QByteArray("1,2\n5,6\xC3");
    QTest::newRow("four-byte sequence cut by the end of the file") << QByteArray("1,2\n5,6\xF0\x9F\x98");
    QTest::newRow("four-byte lead byte at the end of the file") << QByteArray("\xAF" "3\n4,56\xF3");
    QTest::newRow("sequences cut short") << QByteArray("5\xC2,\xE2\x80\n5\xE2\x88/1,1\xE3\n\xC2\xC2\xA0" "5,\xA0" "1\n");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\xC3,5\n5\xC3,6\n\xFF\xFE,1\n1,\xE2\x80\n");
    QTest::newRow("NUL bytes") << QByteArray("1\0,2\n\0,3\n4,5\0\n", 15);
    QTest::newRow("UTF-16 LE with mark") << utf16(QStringLiteral("1,2\n3/4,5\n"), false, true);
    QTest::newRow("UTF-16 BE with mark") << utf16(QStringLiteral("1,2\n3/4,5\n"), true, true);
    QTest::newRow("UTF-16 LE without mark") << utf16(QStringLiteral("1,2\n3/4,5\n"), false, false);
    QTest::newRow("UTF-16 BE without mark") << utf16(QStringLiteral("1,2\n3/4,5\n"), true, false);
    QTest::newRow("UTF-32 LE with mark") << QByteArray("\xFF\xFE\0\0" "1\0\0\0,\0\0\0" "2\0\0\0\n\0\0\0", 20);
}

void TestCsvEquivalence::corpus()
{
    QFETCH(QByteArray, bytes);
    const std::vector<DataPoint> reference = readReference(bytes);
    for (qint64 pieceSize : {1, 2, 3, 7}) {
        const QString difference = differenceAnyWay(bytes, reference, pieceSize);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1 (pieces of %2)").arg(difference).arg(pieceSize)));
    }
}

void TestCsvEquivalence::randomFiles()
{
    QRandomGenerator random(16122026);
    for (int n = 0; n < 3000; ++n) {
        QByteArray bytes;
        const int lines = random.bounded(0, 12);
        for (int i = 0; i < lines; ++i) {
            bytes += randomLine(random);
            bytes += random.bounded(4) == 0 ? "\r\n" : "\n";
        }
        if (random.bounded(3) == 0)
            bytes.chop(1);
        const QString difference = differenceAnyWay(bytes, readReference(bytes), random.bounded(1, 9));
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference + QStringLiteral(" in ") + QString::fromLatin1(bytes.toPercentEncoding())));
    }
}

// Lines of plain decimals, the form the reader scans eight bytes at a time:
// every count of integer and fraction digits around 8, 15 and 16, leading
// zeros, signs, both line ends, one file.
void TestCsvEquivalence::plainNumbers()
{
    QRandomGenerator random(20261216);
    const auto digits = [&](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += char('0' + (random.bounded(4) == 0 ? 0 : random.bounded(10)));
        return text;
    };
    const auto number = [&] {
        QByteArray text = random.bounded(3) == 0 ? "-" : "";
        text += digits(random.bounded(0, 19));
        if (random.bounded(2))
            text += '.' + digits(random.bounded(0, 19));
        return text;
    };
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += number() + ',' + number() + (random.bounded(4) == 0 ? "\r\n" : "\n");
    const QString difference = differenceAnyWay(bytes, readReference(bytes), 7);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCsvEquivalence::fileLargerThanOneChunk()
{
    // Lines cut by the chunk boundaries of the reader, read from a real file.
    QByteArray bytes;
    QRandomGenerator random(7);
    while (bytes.size() < 3 * 1024 * 1024 + 17) {
        bytes += QByteArray::number(random.bounded(100000)) + '.' + QByteArray::number(random.bounded(10000)) + ','
               + QByteArray::number(random.bounded(-5000, 5000)) + (random.bounded(50) ? "\n" : "\r\n");
        if (random.bounded(1000) == 0)
            bytes += "# a comment " + QByteArray(random.bounded(5000), 'x') + '\n';
    }
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(bytes);
    file.seek(0);
    std::vector<DataPoint> fast;
    CsvReader::read(&file, &fast);
    const QString difference = firstDifference(fast, readReference(bytes));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

namespace {

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

} // namespace

void TestCsvEquivalence::longFields_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // 1 + 2^-24 + 2^-53: halfway between the double 1 + 2^-24, itself halfway
    // between two floats, and the next double up. Exactly this gives 1; any
    // nonzero digit after it, however far, gives the double above and so the
    // float above 1.
    const QByteArray halfway("1.00000005960464488641292746251565404236316680908203125");
    const QByteArray halfwayDigits = QByteArray(halfway).remove(1, 1);
    const int halfwaySignificant = halfwayDigits.size();
    for (int n : {771, 772, 773, 780, 781, 799, 800, 801, 802, 5000, Chunk + 5}) {
        const QByteArray zeros(n - halfwaySignificant - 1, '0');
        QTest::newRow(qPrintable(QStringLiteral("halfway decided by significant digit %1").arg(n)))
            << halfway + zeros + "1," + halfway + zeros + "0\n";
        QTest::newRow(qPrintable(QStringLiteral("halfway as an integer decided by digit %1").arg(n)))
            << halfwayDigits + zeros + "1e-" + QByteArray::number(n - 1) + "," + halfwayDigits + zeros + "0e-"
                   + QByteArray::number(n - 1) + "\n";
        QTest::newRow(qPrintable(QStringLiteral("fraction of %1 digits behind leading zeros").arg(n)))
            << "0.000" + halfwayDigits + zeros + "1e3,-.000" + halfwayDigits + zeros + "e+3\n";
    }
    for (int length : {30, 31, 32, 33, 34}) {
        QByteArray lines;
        lines += QByteArray(length - 1, '7') + "5," + "-0." + QByteArray(length - 4, '0') + "1\n";
        lines += "1e" + QByteArray(length - 2, '0') + "7," + "+." + QByteArray(length - 2, '3') + "\n";
        lines += "inf" + QByteArray(length, ' ') + ",\t" + QByteArray(length, ' ') + "nan\n";
        lines += QByteArray(length - 3, '0') + "1e5," + QByteArray(length - 1, '9') + ".\n";
        lines += QByteArray(length, '.') + "," + QByteArray(length - 1, '+') + "1\n";
        QTest::newRow(qPrintable(QStringLiteral("numbers of about %1 characters").arg(length))) << lines;
    }

    // Text a little longer than a chunk, so that each such field or line
    // runs across a chunk's end.
    constexpr int Long = Chunk + Chunk / 8;
    const QByteArray digits = repeated("3141592653", Long / 10);
    QTest::newRow("number longer than a chunk") << digits + "," + "0." + digits + "\n";
    QTest::newRow("zeros, then one digit") << QByteArray(Long, '0') + "5,-" + QByteArray(Long, '0') + "\n";
    QTest::newRow("fraction of leading zeros")
        << "0." + QByteArray(Long, '0') + "1e" + QByteArray::number(Long + 1) + ",-." + QByteArray(Long, '0') + "e-99\n";
    QTest::newRow("integer digits and a long exponent")
        << "1e" + QByteArray(Long, '0') + "38," + "-4e-" + QByteArray(Long, '0') + "45\n"
               + "1e" + digits + ",1e-" + digits + "\n0e" + digits + ",-1e-" + digits + "\n";
    QTest::newRow("digits beyond the float range") << digits + ",-" + digits + "\n" + "." + digits + ",1\n";

    QTest::newRow("white space around numbers")
        << QByteArray(Long, ' ') + "5" + QByteArray(Long, '\t') + "," + repeated("\xC2\xA0", Long / 2) + "6"
               + repeated("\xE3\x80\x80", Long / 3) + "\r\n";
    QTest::newRow("white space inside numbers")
        << "5" + QByteArray(Long, ' ') + "6,7" + repeated("\xE2\x80\x83", Long / 3) + "8\n";
    QTest::newRow("white space inside a long number") << digits + " " + digits + ",1 " + digits + "\n";
    QTest::newRow("white space only") << QByteArray(Long, ' ') + "," + repeated(" \t\xC2\x85", Long / 4) + "\n";
    QTest::newRow("inf and nan in long white space")
        << QByteArray(Long, ' ') + "-inf" + QByteArray(Long, ' ') + ",\t" + repeated("\xC2\xA0", Long / 2) + "nan\n";

    QTest::newRow("letters") << QByteArray(Long, 'x') + ",1\n1," + QByteArray(Long, 'e') + "\n";
    QTest::newRow("digits with a letter inside") << digits + "x" + digits + "," + digits + "e\n";
    QTest::newRow("signs and points") << QByteArray(Long, '-') + "1," + QByteArray(Long, '.') + "\n";
    QTest::newRow("number, then a character that is not UTF-8") << digits + "\xC3," + "1" + digits + "\xE2\x88\n";
    QTest::newRow("many minus signs") << repeated("\xE2\x88\x92", Long / 3) + "1,\xE2\x88\x92" + digits + "\n";
    QTest::newRow("NUL bytes") << QByteArray(Long, '\0') + ",5\n5," + digits + QByteArray(Long, '\0') + "\n";

    // Pieces a few bytes long: the reference reader's split makes a string of
    // each, which the sanitizer stages make slow.
    QTest::newRow("many slashes") << "1" + repeated("/0123456789", Long / 11) + "/4," + repeated("1/2345678", Long / 9) + "\n";
    QTest::newRow("long numerator and denominator")
        << repeated("3", Long) + "/" + repeated("6", Long) + "," + "1/" + QByteArray(Long, '0') + "2\n";
    QTest::newRow("long middle pieces") << "1/" + digits + "/" + QByteArray(Long, 'x') + "/8,3\n";

    QTest::newRow("long fields after the second") << "1,2," + repeated(",0123456789abcdef", Long / 17) + "\n3,4\n";
    QTest::newRow("long bytes that are not UTF-8 after the second field")
        << "1,2,3" + repeated("\xFF\xC3", Long / 2) + "\n5,6\n";
    QTest::newRow("long comment with commas") << "#" + repeated("1,2,0123456789", Long / 14) + "\n5,6\n";
    QTest::newRow("long line without a comma") << repeated("12345", Long / 5) + "\n5,6";
    QTest::newRow("long last line without a line feed") << "5,6\n7," + digits;

    // Line ends, line starts and UTF-8 sequences at each place around a
    // chunk's end; the byte at index of each line lands there.
    struct Aligned
    {
        const char *name;
        QByteArray line;
        int index;
    };
    const Aligned aligned[] = {
        {"carriage return of a plain line", "5,6\r\n7,8\n", 3},
        {"carriage return of a spaced line", " 5, 6 \r\n7,8\r\n", 6},
        {"hash", "#5,6\n7,8\n", 0},
        {"comma", "5,6\n", 1},
        {"slash", "5/2,6/4\n", 1},
        {"no-break space", "5\xC2\xA0,\xC2\xA0" "6\n", 1},
        {"minus sign", "1,\xE2\x88\x92" "6\n", 3},
        {"sequence cut by a comma", "5\xE2\x88,6\n", 1},
    };
    for (const Aligned &line : aligned) {
        for (int end : {Chunk, Batch}) {
            for (int offset = end - 2; offset <= end + 1; ++offset) {
                // A comment as filler, one allocation for the whole file.
                QByteArray bytes("1,2\n#");
                bytes.reserve(offset + line.line.size());
                bytes.append(QByteArray(offset - line.index - bytes.size() - 1, 'x'));
                bytes += '\n';
                bytes += line.line;
                const QString name = end == Chunk ? QStringLiteral("%1 at %2") : QStringLiteral("%1 at %2 from a batch's end");
                QTest::newRow(qPrintable(name.arg(QLatin1String(line.name)).arg(offset - end))) << bytes;
            }
        }
    }

    // Long lines that run from one batch into the next, after a batch of
    // plain lines that the workers read.
    QByteArray plain;
    while (plain.size() < Batch - Long / 2)
        plain += QByteArray::number(plain.size()) + ".5,-1.25\n";
    QTest::newRow("number longer than a chunk across a batch's end") << plain + digits + "," + "0." + digits + "\n5,6\n";
    QTest::newRow("white space inside numbers across a batch's end")
        << plain + "5" + QByteArray(Long, ' ') + "6,7" + repeated("\xE2\x80\x83", Long / 3) + "8\n5,6";
    QTest::newRow("long comment with commas across a batch's end")
        << plain + "#" + repeated("1,2,0123456789", Long / 14) + "\n5,6\n";
}

void TestCsvEquivalence::longFields()
{
    QFETCH(QByteArray, bytes);
    const std::vector<DataPoint> reference = readReference(bytes);
    for (qint64 pieceSize : {qint64(4093), qint64(Chunk)}) {
        const QString difference = differenceAnyWay(bytes, reference, pieceSize);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1 (pieces of %2)").arg(difference).arg(pieceSize)));
    }
}

void TestCsvEquivalence::randomLongFiles()
{
    // Fields made of one piece many times over, so that the numbers, the
    // white space and the junk in them run to thousands of characters.
    static const char *const pieces[] = {"0", "1", "9", "12345678901234567890", ".", "e", "-", " ", "\t", "/", "x",
                                         "\xC2\xA0", "\xE2\x88\x92", "\xC3", "inf", "\0"};
    QRandomGenerator random(20260517);
    for (int n = 0; n < 300; ++n) {
        QByteArray bytes;
        const int lines = random.bounded(1, 5);
        for (int i = 0; i < lines; ++i) {
            const int fields = random.bounded(1, 4);
            for (int f = 0; f < fields; ++f) {
                if (f > 0)
                    bytes += ',';
                const int parts = random.bounded(1, 4);
                for (int p = 0; p < parts; ++p) {
                    const char *piece = pieces[random.bounded(int(sizeof pieces / sizeof *pieces))];
                    const QByteArray text = piece[0] == '\0' ? QByteArray(1, '\0') : QByteArray(piece);
                    bytes += repeated(text, random.bounded(1, 2000));
                }
            }
            bytes += random.bounded(3) == 0 ? "\r\n" : "\n";
        }
        const QString difference = differenceAnyWay(bytes, readReference(bytes), random.bounded(1, 5000));
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference + QStringLiteral(" in ") + QString::fromLatin1(bytes.left(2000).toPercentEncoding())));
    }
}

// Files of a few batches of lines of every kind, plain ones mostly, so that
// the worker threads read all kinds of lines, each batch cut into pieces
// anywhere, and lines of any kind run from one batch into the next.
void TestCsvEquivalence::randomLargeFiles()
{
    QRandomGenerator random(20261217);
    for (int n = 0; n < 2; ++n) {
        QByteArray bytes;
        bytes.reserve(Batch + 2 * Chunk);
        while (bytes.size() < Batch + Chunk + Chunk / 2) {
            if (random.bounded(4) == 0) {
                bytes += randomLine(random);
            } else {
                bytes += QByteArray::number(random.bounded(-100000, 100000)) + '.' + QByteArray::number(random.bounded(1000))
                       + ',' + QByteArray::number(random.bounded(100000));
            }
            bytes += random.bounded(4) == 0 ? "\r\n" : "\n";
        }
        const QString difference = differenceAnyWay(bytes, readReference(bytes), random.bounded(100000, 400000));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

QTEST_GUILESS_MAIN(TestCsvEquivalence)
#include "tst_csvequivalence.moc"

