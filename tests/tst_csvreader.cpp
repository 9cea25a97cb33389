#include "objects/csvreader.h"
#include "objects/pointdata.h"
#include "testpoints.h"

#include <QBuffer>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <limits>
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

// "1,2", a comment of ASCII filler, and the line after it from the given byte on.
QByteArray lineAtByte(int at, const QByteArray &line)
{
    QByteArray bytes("1,2\n#");
    bytes += QByteArray(at - bytes.size() - 1, 'x');
    bytes += '\n';
    return bytes + line;
}

} // namespace

Q_DECLARE_METATYPE(Points)

class TestCsvReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void file_data();
    void file();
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
    PointData data;
    CsvReader::read(&buffer, &data);
    QString difference = pointsMismatch(data.points, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    QBuffer streamed(&content);
    QVERIFY(streamed.open(QIODevice::ReadOnly));
    QTextStream stream(&streamed);
    PointData streamData;
    CsvReader::read(&stream, &streamData);
    difference = pointsMismatch(streamData.points, throughStream);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("through the text stream: ") + difference));
}

QTEST_GUILESS_MAIN(TestCsvReader)

#include "tst_csvreader.moc"
