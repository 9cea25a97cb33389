// The line reader on its own: lines, fields and the terms of fractions, and
// UTF-8 decoded as a text stream decodes it, with the text handed over
// whole, cut in two at every place, and in runs of a few bytes, as UTF-8
// bytes and as UTF-16 characters.

#include "objects/csv/linereader.h"
#include "objects/pointdata.h"
#include "testpoints.h"

#include <QBuffer>
#include <QTextStream>
#include <QtTest>

#include <limits>
#include <vector>

namespace {

// The points of the text handed to a fresh line reader in runs that start
// at the given places (after 0, which always starts one).
template <typename Unit>
Points readRuns(const Unit *text, int size, const std::vector<int> &cuts)
{
    Points points;
    LineReader lines(&points);
    int start = 0;
    for (int cut : cuts) {
        lines.add(text + start, text + cut);
        start = cut;
    }
    lines.add(text + start, text + size);
    lines.finish();
    return points;
}

// Every way of handing the text over: whole, cut in two at each place, and
// in runs of one, two and three units. Empty when all give the expected points.
template <typename Unit>
QString differenceAnyCut(const Unit *text, int size, const Points &expected, const char *units)
{
    const QString name = QLatin1String(units);
    QString difference = pointsMismatch(readRuns(text, size, {}), expected, QStringLiteral("whole %1").arg(name));
    for (int cut = 0; difference.isEmpty() && cut <= size; ++cut)
        difference = pointsMismatch(readRuns(text, size, {cut}), expected,
                                    QStringLiteral("%1 cut at %2").arg(name).arg(cut));
    for (int length = 1; difference.isEmpty() && length <= 3; ++length) {
        std::vector<int> cuts;
        for (int cut = length; cut < size; cut += length)
            cuts.push_back(cut);
        difference = pointsMismatch(readRuns(text, size, cuts), expected,
                                    QStringLiteral("%1 in runs of %2").arg(name).arg(length));
    }
    return difference;
}

// The bytes as a text stream decodes UTF-8: a sequence cut short or not
// valid becomes a replacement character, one still incomplete at the end
// counts for nothing.
QString decodedByTextStream(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    return stream.readAll();
}

} // namespace

Q_DECLARE_METATYPE(Points)

class TestLineReader : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void utf8_data();
    void utf8();
};

void TestLineReader::lines_data()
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
    QTest::newRow("middle term of a fraction ignored") << QStringLiteral("1/2/4,1") << Points{{0.25f, 1}};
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
    QTest::newRow("broken x field does not spill into y") << QStringLiteral("5x,6") << Points{{0, 6}};
    QTest::newRow("broken numerator does not spill into the denominator")
        << QStringLiteral("x/2,1") << Points{{0, 1}};
    QTest::newRow("fraction in the y field") << QStringLiteral("1,3/4") << Points{{1, 0.75f}};
    QTest::newRow("carriage return before the line feed trimmed") << QStringLiteral("3,4\r") << Points{{3, 4}};
}

// One line and its line feed, as UTF-16 text and as UTF-8 bytes, cut anywhere.
void TestLineReader::lines()
{
    QFETCH(QString, line);
    QFETCH(Points, expected);

    const QString text = line + QLatin1Char('\n');
    QString difference = differenceAnyCut(text.constData(), int(text.size()), expected, "characters");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QByteArray bytes = text.toUtf8();
    difference = differenceAnyCut(bytes.constData(), int(bytes.size()), expected, "bytes");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestLineReader::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Points>("expected");

    QTest::newRow("minus sign U+2212") << QByteArray("\xE2\x88\x92" "5,6\n") << Points{{-5, 6}};
    QTest::newRow("minus sign in a denominator") << QByteArray("1/\xE2\x88\x92" "2,1\n") << Points{{-0.5f, 1}};
    QTest::newRow("minus sign after the digits is no number") << QByteArray("5\xE2\x88\x92,1\n") << Points{{0, 1}};
    QTest::newRow("no-break spaces around a number, two bytes each")
        << QByteArray("\xC2\xA0" "5\xC2\xA0,6\n") << Points{{5, 6}};
    QTest::newRow("ideographic space, three bytes") << QByteArray("7,\xE3\x80\x80" "8\n") << Points{{7, 8}};
    QTest::newRow("next line U+0085 as white space") << QByteArray("\xC2\x85" "1,2\n") << Points{{1, 2}};
    QTest::newRow("letter beyond ASCII is no number") << QByteArray("\xC3\xA9" "5,1\n") << Points{{0, 1}};
    QTest::newRow("byte-order mark inside a line is no number") << QByteArray("1,\xEF\xBB\xBF" "8\n") << Points{{1, 0}};
    QTest::newRow("four-byte character is no number") << QByteArray("\xF0\x9F\x98\x80" "5,1\n") << Points{{0, 1}};
    QTest::newRow("overlong two-byte sequence is no number") << QByteArray("\xC0\xA0" "5,1\n") << Points{{0, 1}};
    QTest::newRow("overlong three-byte no-break space is no number")
        << QByteArray("\xE0\x82\xA0" "5,1\n") << Points{{0, 1}};
    QTest::newRow("surrogate is no number") << QByteArray("\xED\xA0\x80" "5,1\n") << Points{{0, 1}};
    QTest::newRow("bytes that are never UTF-8") << QByteArray("\xFF,5\n5,\xFE\n") << Points{{0, 5}, {5, 0}};
    QTest::newRow("continuation byte alone") << QByteArray("\xA0" "5,1\n") << Points{{0, 1}};
    QTest::newRow("lead byte cut short by another lead byte") << QByteArray("\xC2\xC2\xA0" "5,1\n") << Points{{0, 1}};
    QTest::newRow("sequence cut short by a comma") << QByteArray("5\xE2\x88,1\n") << Points{{0, 1}};
    QTest::newRow("sequence cut short by a slash") << QByteArray("1\xC3/2,1\n") << Points{{0, 1}};
    QTest::newRow("sequence cut short by a line feed") << QByteArray("1,5\xE2\x88\n3,4\n") << Points{{1, 0}, {3, 4}};
    QTest::newRow("sequence cut short by a digit") << QByteArray("\xE2\x88" "5,1\n") << Points{{0, 1}};
    QTest::newRow("sequence cut by the end of the text counts for nothing")
        << QByteArray("1,2\n5,6\xE2\x88") << Points{{1, 2}, {5, 6}};
    QTest::newRow("four-byte sequence cut by the end of the text")
        << QByteArray("1,2\n5,6\xF0\x9F\x98") << Points{{1, 2}, {5, 6}};
    QTest::newRow("lead byte at the end of the text") << QByteArray("5,6\xC3") << Points{{5, 6}};
    QTest::newRow("characters beyond ASCII in a comment")
        << QByteArray("#\xC3\xA9,\xE2\x88\x92\n1,2\n") << Points{{1, 2}};
    QTest::newRow("bytes beyond ASCII after the second field")
        << QByteArray("1,2,\xFF\xC3\n3,4\n") << Points{{1, 2}, {3, 4}};
    QTest::newRow("last line without a line feed") << QByteArray("\xE2\x88\x92" "1,\xC2\xA0" "2") << Points{{-1, 2}};
}

// The bytes as they are, and as the UTF-16 text a text stream decodes from
// them, each cut anywhere.
void TestLineReader::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Points, expected);

    QString difference = differenceAnyCut(bytes.constData(), int(bytes.size()), expected, "bytes");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QString text = decodedByTextStream(bytes);
    difference = differenceAnyCut(text.constData(), int(text.size()), expected, "decoded characters");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestLineReader)

#include "tst_linereader.moc"
