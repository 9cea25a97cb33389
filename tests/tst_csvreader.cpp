#include "objects/csvreader.h"
#include "objects/pointdata.h"

#include <QBuffer>
#include <QTextStream>
#include <QtTest>

#include <limits>
#include <vector>

namespace {

using Points = std::vector<DataPoint>;

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Exact equality, except that NaN matches NaN. Infinities match only with the
// same sign, and no tolerance is allowed: the reader stores what it computes.
bool sameValue(float actual, float expected)
{
    if (qIsNaN(expected))
        return qIsNaN(actual);
    return actual == expected;
}

QString pointsText(const Points &points)
{
    QStringList parts;
    for (const DataPoint &point : points)
        parts << QStringLiteral("(%1, %2)").arg(double(point.x), 0, 'g', 9).arg(double(point.y), 0, 'g', 9);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Empty when the point sets agree value for value, otherwise both of them.
QString mismatch(const Points &actual, const Points &expected)
{
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = sameValue(actual[i].x, expected[i].x) && sameValue(actual[i].y, expected[i].y);
    if (same)
        return QString();
    return QStringLiteral("got %1, expected %2").arg(pointsText(actual), pointsText(expected));
}

} // namespace

Q_DECLARE_METATYPE(Points)

class TestCsvReader : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void file_data();
    void file();
};

void TestCsvReader::line_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Points>("expected");

    QTest::newRow("comment with a comma skipped") << QStringLiteral("# a comment, with a comma") << Points{};
    QTest::newRow("empty line skipped") << QString() << Points{};
    QTest::newRow("white space only skipped") << QStringLiteral(" \t ") << Points{};
    QTest::newRow("line without comma skipped") << QStringLiteral("42") << Points{};
    QTest::newRow("two fields") << QStringLiteral("3,4") << Points{{3, 4}};
    QTest::newRow("fields after the second ignored") << QStringLiteral("3,4,5,6") << Points{{3, 4}};
    QTest::newRow("two empty fields give the origin") << QStringLiteral(",") << Points{{0, 0}};
    QTest::newRow("empty y field") << QStringLiteral("3,") << Points{{3, 0}};
    QTest::newRow("empty x field") << QStringLiteral(",4") << Points{{0, 4}};
    QTest::newRow("text counts as zero") << QStringLiteral("a,b") << Points{{0, 0}};
    QTest::newRow("fractions") << QStringLiteral("1/2,3/4") << Points{{0.5f, 0.75f}};
    QTest::newRow("middle piece of a fraction ignored") << QStringLiteral("1/2/4,1") << Points{{0.25f, 1}};
    QTest::newRow("empty numerator counts as zero") << QStringLiteral("/2,1") << Points{{0, 1}};
    QTest::newRow("empty denominator divides by zero") << QStringLiteral("1/,1") << Points{{Inf, 1}};
    QTest::newRow("zero denominator gives infinity") << QStringLiteral("1/0,1") << Points{{Inf, 1}};
    QTest::newRow("negative zero denominator gives minus infinity")
        << QStringLiteral("1/-0,1") << Points{{-Inf, 1}};
    QTest::newRow("zero over zero gives NaN") << QStringLiteral("0/0,1") << Points{{NaN, 1}};
    QTest::newRow("fraction divided in single precision")
        << QStringLiteral("0.1/0.3,1") << Points{{0.1f / 0.3f, 1}};
    QTest::newRow("comment without space skipped") << QStringLiteral("#5,6") << Points{};
    QTest::newRow("space before hash is no comment") << QStringLiteral(" #5,6") << Points{{0, 6}};
    QTest::newRow("hash after the first character is data") << QStringLiteral("5,#6") << Points{{5, 0}};
}

// One line of a file, read through a text stream as the loader reads it.
void TestCsvReader::line()
{
    QFETCH(QString, line);
    QFETCH(Points, expected);

    QString text = line + QLatin1Char('\n');
    QTextStream stream(&text, QIODevice::ReadOnly);
    PointData data;
    CsvReader::read(&stream, &data);

    const QString difference = mismatch(data.points, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCsvReader::file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Points>("expected");

    QTest::newRow("points kept in file order") << QByteArray("5,1\n#skip,me\n-2,7\n\n42\n0.5,-3\n")
                                               << Points{{5, 1}, {-2, 7}, {0.5f, -3}};
    QTest::newRow("CRLF line ends") << QByteArray("1,2\r\n3,4\r\n\r\n#c,d\r\n5/2,6\r\n")
                                    << Points{{1, 2}, {3, 4}, {2.5f, 6}};
    QTest::newRow("last line without terminator") << QByteArray("1,2\n3,4") << Points{{1, 2}, {3, 4}};
    QTest::newRow("last CRLF line without terminator")
        << QByteArray("1,2\r\n3,4") << Points{{1, 2}, {3, 4}};
    QTest::newRow("only comments") << QByteArray("# x,y\n#1,2\n#\n") << Points{};
    QTest::newRow("empty file") << QByteArray() << Points{};
    QTest::newRow("only empty lines") << QByteArray("\n\n\r\n") << Points{};
    QTest::newRow("zero denominators") << QByteArray("1/0,-1/0\n0/0,-0/0\n")
                                       << Points{{Inf, -Inf}, {NaN, NaN}};
    QTest::newRow("exponents") << QByteArray("1e3,2.5E-1\n-6.25e-2,+4e1\n")
                               << Points{{1000, 0.25f}, {-0.0625f, 40}};
    QTest::newRow("values beyond the float range") << QByteArray("1e39,-1e39\n3.5e38,1e-50\n")
                                                   << Points{{Inf, -Inf}, {Inf, 0}};
    QTest::newRow("fraction of values beyond the float range")
        << QByteArray("1e39/1e39,1/1e39\n") << Points{{NaN, 0}};
    QTest::newRow("inf and nan spellings") << QByteArray("inf,-inf\nnan,NaN\nINF,+inf\ninfinity,-Infinity\n")
                                           << Points{{Inf, -Inf}, {NaN, NaN}, {Inf, Inf}, {0, 0}};
    QTest::newRow("white space around numbers") << QByteArray(" 3 , 4 \n\t5\t,\t6\t\n 1 / 2 , 3 /4\n")
                                                << Points{{3, 4}, {5, 6}, {0.5f, 0.75f}};
    QTest::newRow("header line read as data") << QByteArray("x,y\n1,2\n") << Points{{0, 0}, {1, 2}};
    QTest::newRow("byte-order mark before a point") << QByteArray("\xEF\xBB\xBF" "1,2\n3,4\n")
                                                    << Points{{1, 2}, {3, 4}};
    QTest::newRow("incomplete UTF-8 sequence at the end counts for nothing")
        << QByteArray("1,2\n5,1e22\xE2\x88") << Points{{1, 2}, {5, 1e22f}};
    QTest::newRow("incomplete UTF-8 sequence before a comma makes the field no number")
        << QByteArray("5\xE2\x88,1\n") << Points{{0, 1}};
    QTest::newRow("line longer than the reader's chunks")
        << QByteArray("1,2,") + QByteArray(3 << 20, ',') + QByteArray("\n3,") + QByteArray(3 << 20, '0') + QByteArray("4\n")
        << Points{{1, 2}, {3, 4}};
    QTest::newRow("byte-order mark before a comment") << QByteArray("\xEF\xBB\xBF" "#x,y\n3,4\n")
                                                      << Points{{3, 4}};
}

// A whole file, read from a device as the loader reads an opened file.
void TestCsvReader::file()
{
    QFETCH(QByteArray, content);
    QFETCH(Points, expected);

    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    PointData data;
    CsvReader::read(&buffer, &data);

    const QString difference = mismatch(data.points, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestCsvReader)

#include "tst_csvreader.moc"
