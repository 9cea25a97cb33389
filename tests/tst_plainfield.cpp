// The plain-field scan on its own: it takes exactly the common form, a minus
// sign at most and up to 15 digits with an optional point, and gives the
// float QString::toFloat gives for it; any other field, and any line that is
// not two such fields and a line end, it hands back.

#include "objects/csv/plainfield.h"
#include "pointreadings.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using PointReadings::sameBits;

// The text, a line feed when it has none, and ScanSlack bytes after it, in
// an allocation of just that size: a scan that reads further is caught by
// the sanitizer stages.
std::unique_ptr<char[]> scannable(const QByteArray &text)
{
    // A row may bring its own line end, such as CRLF, which then stays as it is.
    QByteArray line = text;
    if (!line.contains('\n'))
        line += '\n';
    std::unique_ptr<char[]> bytes(new char[size_t(line.size() + ScanSlack)]);
    std::memcpy(bytes.get(), line.constData(), size_t(line.size()));
    // The filler is no digit, point, sign or comma, so bytes loaded from beyond the line feed
    // cannot pass for part of a number.
    std::memset(bytes.get() + line.size(), 'x', size_t(ScanSlack));
    return bytes;
}

} // namespace

// Qt Test runs field() and line() once for each row of their _data slots. The first checks
// scanPlainField alone, its stopping place and its value; the second checks scanPlainLine, which
// must also judge the comma and the line end. Both scan a buffer made by scannable().
class TestPlainField : public QObject
{
    Q_OBJECT

private slots:
    void field_data();
    void field();
    void line_data();
    void line();
};

void TestPlainField::field_data()
{
    QTest::addColumn<QByteArray>("text");
    // Where the scan stops, or -1 when it hands the field back.
    QTest::addColumn<int>("end");

    QTest::newRow("one digit") << QByteArray("7") << 1;
    QTest::newRow("negative zero") << QByteArray("-0") << 2;
    QTest::newRow("negative number") << QByteArray("-42") << 3;
    QTest::newRow("point and fraction") << QByteArray("3.25") << 4;
    // Digits may be missing on one side of the point but not on both: ".5" and "5." are read,
    // while "." is handed back.
    QTest::newRow("fraction without integer digits") << QByteArray(".5") << 2;
    QTest::newRow("negative fraction without integer digits") << QByteArray("-.5") << 3;
    QTest::newRow("point without fraction digits") << QByteArray("5.") << 2;
    // The end counts bytes, point and sign included: six digits and a point make 7.
    QTest::newRow("leading zeros") << QByteArray("0007.50") << 7;
    QTest::newRow("fraction that no double holds") << QByteArray("0.1") << 3;
    // This is 2^24 + 1, halfway between the floats 16777216 and 16777218; the tie goes to the even
    // one, 16777216.
    QTest::newRow("integer that rounds to an even float") << QByteArray("16777217") << 8;
    // Eight digits just fill a 64-bit word, and the ninth digit of the next row falls into the
    // following one.
    QTest::newRow("eight digits, one word") << QByteArray("12345678") << 8;
    QTest::newRow("nine digits, across a word") << QByteArray("123456789") << 9;
    QTest::newRow("fifteen digits") << QByteArray("999999999999999") << 15;
    QTest::newRow("fifteen digits with a point") << QByteArray("999999999999999.") << 16;
    // The limit of fifteen holds for both sides of the point together: 7 + 8 digits pass here, 8 +
    // 8 are handed back below.
    QTest::newRow("fifteen digits across the point") << QByteArray("1234567.12345678") << 16;
    QTest::newRow("fifteen fraction digits") << QByteArray(".123456789012345") << 16;
    QTest::newRow("fifteen digits, the last a five") << QByteArray("3.33333333333335") << 16;

    QTest::newRow("sixteen digits handed back") << QByteArray("1234567890123456") << -1;
    // Leading zeros use up the limit too, even though the value is only 1.
    QTest::newRow("sixteen digits with leading zeros handed back") << QByteArray("0000000000000001") << -1;
    QTest::newRow("sixteen digits across the point handed back") << QByteArray("12345678.12345678") << -1;
    QTest::newRow("sixteen fraction digits handed back") << QByteArray(".1234567890123456") << -1;
    QTest::newRow("seventeen integer digits handed back") << QByteArray("12345678901234567") << -1;
    QTest::newRow("many fraction digits handed back") << QByteArray("1.") + QByteArray(40, '3') << -1;
    // A field without digits gives no stop at all, rather than a stop at byte 0.
    QTest::newRow("empty field handed back") << QByteArray("") << -1;
    QTest::newRow("sign alone handed back") << QByteArray("-") << -1;
    QTest::newRow("point alone handed back") << QByteArray(".") << -1;
    QTest::newRow("sign and point handed back") << QByteArray("-.") << -1;
    QTest::newRow("plus sign handed back") << QByteArray("+1") << -1;
    QTest::newRow("two minus signs handed back") << QByteArray("--1") << -1;
    QTest::newRow("leading space handed back") << QByteArray(" 1") << -1;
    QTest::newRow("letter handed back") << QByteArray("x1") << -1;
    QTest::newRow("hash handed back") << QByteArray("#1") << -1;

    // The scan stops at the first byte outside the form; what
    // that byte is, the caller checks.
    QTest::newRow("stops at a comma") << QByteArray("12,3") << 2;
    QTest::newRow("stops at an exponent") << QByteArray("1e5") << 1;
    QTest::newRow("stops at a second point") << QByteArray("1.2.3") << 3;
    QTest::newRow("stops at a slash, the byte before '0'") << QByteArray("1/2") << 1;
    QTest::newRow("stops at a space") << QByteArray("1 ") << 1;
    QTest::newRow("stops at a carriage return") << QByteArray("5.5\r\n") << 3;
    // Bytes from 0x80 up are negative where char is signed, so a comparison with the digits has to
    // cope with both signs.
    QTest::newRow("stops at a byte beyond ASCII") << QByteArray("5\xC2\xA0") << 1;
    // The size is given because a QByteArray made from a bare C string would end before the NUL.
    QTest::newRow("stops at a NUL byte") << QByteArray("5\0", 2) << 1;
    // Ten digits come first, so this byte is met in the second group of eight, whereas the slash
    // above is met in the first.
    QTest::newRow("stops at ':', the byte after '9'") << QByteArray("0123456789:") << 10;
}

void TestPlainField::field()
{
    QFETCH(QByteArray, text);
    QFETCH(int, end);

    // The stop points into this buffer, which therefore has to outlive the checks below.
    const std::unique_ptr<char[]> bytes = scannable(text);
    // No row that is read expects -1, so a scan that returns a stop without storing a value fails
    // the comparison.
    float value = -1;
    const char *stop = scanPlainField(bytes.get(), &value);
    if (end < 0) {
        QVERIFY2(!stop, qPrintable(QStringLiteral("read up to %1").arg(stop - bytes.get())));
        return;
    }
    // A null stop must end the test here, before the subtraction on the next line.
    QVERIFY(stop);
    QCOMPARE(int(stop - bytes.get()), end);
    // Only the bytes before the stop are converted: "1e5" stops at 1, so the expected value is 1
    // and not 100000.
    const float expected = QString::fromLatin1(text.left(end)).toFloat();
    // An ordinary == would take -0 and 0 for equal. Seventeen significant digits in the message
    // are enough to tell any two different values apart.
    QVERIFY2(sameBits(value, expected), qPrintable(QStringLiteral("%1 gives %2, QString::toFloat %3")
                                                       .arg(QString::fromLatin1(text.left(end)))
                                                       .arg(double(value), 0, 'g', 17)
                                                       .arg(double(expected), 0, 'g', 17)));
}

void TestPlainField::line_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");

    QTest::newRow("two plain fields") << QByteArray("3,4\n") << true;
    QTest::newRow("signs, points and fractions") << QByteArray("-0.5,12.25\n") << true;
    // A carriage return is accepted only directly before the line feed; the rows with one alone or
    // two in a row are handed back.
    QTest::newRow("CRLF line end") << QByteArray("3,4\r\n") << true;
    // Each field has its own limit of fifteen digits, and signs and points do not count towards
    // it.
    QTest::newRow("fifteen digits in each field") << QByteArray("123456789012345,-.123456789012345\n") << true;

    QTest::newRow("carriage return alone handed back") << QByteArray("3,4\r5,6\n") << false;
    QTest::newRow("carriage return twice handed back") << QByteArray("3,4\r\r\n") << false;
    // The second field ends at a comma where the line should end, so the whole line is refused
    // even though each field is plain.
    QTest::newRow("third field handed back") << QByteArray("3,4,5\n") << false;
    QTest::newRow("comment handed back") << QByteArray("#3,4\n") << false;
    QTest::newRow("no comma handed back") << QByteArray("34\n") << false;
    QTest::newRow("empty line handed back") << QByteArray("\n") << false;
    QTest::newRow("empty x handed back") << QByteArray(",4\n") << false;
    QTest::newRow("empty y handed back") << QByteArray("3,\n") << false;
    QTest::newRow("space after the comma handed back") << QByteArray("3, 4\n") << false;
    QTest::newRow("space before the line end handed back") << QByteArray("3,4 \n") << false;
    QTest::newRow("fraction handed back") << QByteArray("1/2,3\n") << false;
    // The field scan stops after the 1, and the line fails because the next byte is no comma.
    QTest::newRow("exponent in x handed back") << QByteArray("1e3,4\n") << false;
    QTest::newRow("exponent in y handed back") << QByteArray("3,4e1\n") << false;
    QTest::newRow("word handed back") << QByteArray("inf,4\n") << false;
    QTest::newRow("sixteen digits in y handed back") << QByteArray("3,1234567890123456\n") << false;
    // The literal is split because a hex escape takes in every hex digit that follows, so the 3
    // would otherwise become part of \x92.
    QTest::newRow("minus sign U+2212 handed back") << QByteArray("\xE2\x88\x92" "3,4\n") << false;
}

// A line taken gives the point the straightforward reader gives for it.
void TestPlainField::line()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);

    const std::unique_ptr<char[]> bytes = scannable(line);
    // No line that is taken holds a -1, so a coordinate left unwritten shows up in the comparison.
    DataPoint point {-1, -1};
    QCOMPARE(scanPlainLine(bytes.get(), &point), taken);
    // For a line handed back only the verdict is checked, not what the point holds afterwards.
    if (!taken)
        return;
    const std::vector<DataPoint> expected = PointReadings::readReference(line);
    // The reader returns a list of points; exactly one has to come from the line before
    // expected[0] may be used.
    QCOMPARE(expected.size(), size_t(1));
    QVERIFY2(sameBits(point.x, expected[0].x) && sameBits(point.y, expected[0].y),
             qPrintable(QStringLiteral("(%1, %2), the straightforward reader gives (%3, %4)")
                            .arg(double(point.x), 0, 'g', 17).arg(double(point.y), 0, 'g', 17)
                            .arg(double(expected[0].x), 0, 'g', 17).arg(double(expected[0].y), 0, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestPlainField)

#include "tst_plainfield.moc"
