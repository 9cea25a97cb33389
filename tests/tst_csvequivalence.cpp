// The byte-level CSV reader against the text-stream reader: bit for bit the
// same points on a corpus that covers every rule of the file format, and on
// many random files.

#include "objects/csvreader.h"
#include "objects/pointdata.h"
#include "reference.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>

#include <cstring>

namespace {

std::vector<DataPoint> readFast(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PointData data;
    CsvReader::read(&buffer, &data);
    return data.points;
}

std::vector<DataPoint> readReference(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PointData data;
    Reference::readCsv(&buffer, &data);
    return data.points;
}

// Bit for bit, so that -0 differs from 0 and every NaN equals itself.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString firstDifference(const std::vector<DataPoint> &fast, const std::vector<DataPoint> &reference)
{
    if (fast.size() != reference.size())
        return QStringLiteral("%1 points, expected %2").arg(fast.size()).arg(reference.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        if (!sameBits(fast[i].x, reference[i].x) || !sameBits(fast[i].y, reference[i].y))
            return QStringLiteral("point %1 is (%2, %3), expected (%4, %5)")
                .arg(i).arg(double(fast[i].x)).arg(double(fast[i].y))
                .arg(double(reference[i].x)).arg(double(reference[i].y));
    }
    return QString();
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
        "9007199254740993", "4.9e-324", "2.4703282292062328e-324", "1e22", "1e23",
    };
    QByteArray field;
    const int count = random.bounded(0, 5);
    for (int i = 0; i < count; ++i) {
        const char *piece = pieces[random.bounded(int(sizeof pieces / sizeof *pieces))];
        field += piece[0] == '\0' ? QByteArray(1, '\0') : QByteArray(piece);
    }
    return field;
}

} // namespace

class TestCsvEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void corpus_data();
    void corpus();
    void randomFiles();
    void numbers_data();
    void numbers();
    void fileLargerThanOneChunk();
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
    const QString difference = firstDifference(readFast(bytes), readReference(bytes));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCsvEquivalence::randomFiles()
{
    QRandomGenerator random(16122026);
    for (int n = 0; n < 3000; ++n) {
        QByteArray bytes;
        const int lines = random.bounded(0, 12);
        for (int i = 0; i < lines; ++i) {
            if (random.bounded(10) == 0)
                bytes += '#';
            const int fields = random.bounded(0, 4);
            for (int f = 0; f < fields; ++f) {
                if (f > 0)
                    bytes += ',';
                bytes += randomField(random);
            }
            bytes += random.bounded(4) == 0 ? "\r\n" : "\n";
        }
        if (random.bounded(3) == 0)
            bytes.chop(1);
        const QString difference = firstDifference(readFast(bytes), readReference(bytes));
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference + QStringLiteral(" in ") + QString::fromLatin1(bytes.toPercentEncoding())));
    }
}

void TestCsvEquivalence::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    // Decimal forms the byte-level parser takes itself, next to ones it hands on.
    for (const char *text : {"0", "-0", "+0", "00012", "1.", ".5", "-.5", "+.5", "5.e3", "1e+00005", "1e0000000000000000001",
                             "0.1", "0.2", "0.3", "1.1754943e-38", "1.4e-45", "7e-46", "8e-46", "3.4028235e38",
                             "3.40282357e38", "3.4028236e38", "16777217", "16777216.5", "9007199254740993",
                             "123456789012345678901", "1e22", "1e23", "1e-22", "1e-23", "4503599627370497.5",
                             "- 1", "1 2", "1e 5", "e5", ".", "+", "-", "++1", "--1", "1e5.5", "0x1p3", "1,5"})
        QTest::newRow(text) << QByteArray(text);
    QRandomGenerator random(42);
    for (int i = 0; i < 2000; ++i) {
        QByteArray text = QByteArray::number(random.generateDouble() * std::pow(10.0, random.bounded(-60, 60)), 'g',
                                             random.bounded(1, 25));
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i))) << text;
    }
}

void TestCsvEquivalence::numbers()
{
    QFETCH(QByteArray, text);
    const float fast = CsvReader::asciiToFloat(text.constData(), text.constData() + text.size());
    const float reference = QString::fromLatin1(text).toFloat();
    QVERIFY2(sameBits(fast, reference), qPrintable(QStringLiteral("%1 gives %2, expected %3")
                                                       .arg(QString::fromLatin1(text)).arg(double(fast), 0, 'g', 17)
                                                       .arg(double(reference), 0, 'g', 17)));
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
    PointData fast;
    CsvReader::read(&file, &fast);
    const QString difference = firstDifference(fast.points, readReference(bytes));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestCsvEquivalence)
#include "tst_csvequivalence.moc"
