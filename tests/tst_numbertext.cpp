// The number text against QString::toFloat, bit for bit: the reduction of
// text of any length, fed a character at a time and in runs cut anywhere,
// and the conversion of short ASCII text with its own decimal parser.

#include "objects/csv/numbertext.h"
#include "pointreadings.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

using PointReadings::sameBits;

// 1 + 2^-24 + 2^-53: halfway between the double 1 + 2^-24, itself halfway
// between two floats, and the next double up. Exactly this gives 1; any
// nonzero digit after it, however far, gives the double above and so the
// float above 1.
const QString Halfway = QStringLiteral("1.00000005960464488641292746251565404236316680908203125");

// The digits of pi, as many as asked for.
QString piDigits(int count)
{
    static const QString digits = QStringLiteral("3141592653589793238462643383279502884197169399375105820974944592");
    QString text;
    while (text.size() < count)
        text += digits;
    text.truncate(count);
    return text;
}

QString mismatchText(const QString &text, float got, float expected)
{
    return QStringLiteral("%1 gives %2, QString::toFloat %3")
        .arg(text.size() > 80 ? text.left(40) + QStringLiteral("...") + text.right(40) : text)
        .arg(double(got), 0, 'g', 17)
        .arg(double(expected), 0, 'g', 17);
}

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void reduction_data();
    void reduction();
    void numbers_data();
    void numbers();
};

void TestNumberText::reduction_data()
{
    QTest::addColumn<QString>("text");

    // Forms a decimal number may take, and the ones just beside them.
    QTest::newRow("plain integer") << QStringLiteral("42");
    QTest::newRow("negative fraction") << QStringLiteral("-3.25");
    QTest::newRow("plus sign") << QStringLiteral("+7");
    QTest::newRow("exponent in capitals") << QStringLiteral("1E5");
    QTest::newRow("point without fraction digits") << QStringLiteral("5.");
    QTest::newRow("fraction without integer digits") << QStringLiteral(".5");
    QTest::newRow("exponent after a point without fraction digits") << QStringLiteral("5.e3");
    QTest::newRow("point alone is no number") << QStringLiteral(".");
    QTest::newRow("sign alone is no number") << QStringLiteral("-");
    QTest::newRow("two signs are no number") << QStringLiteral("--1");
    QTest::newRow("exponent without digits is no number") << QStringLiteral("1e");
    QTest::newRow("exponent sign without digits is no number") << QStringLiteral("1e+");
    QTest::newRow("exponent after a bare point is no number") << QStringLiteral(".e1");
    QTest::newRow("exponent without a mantissa is no number") << QStringLiteral("e5");
    QTest::newRow("second point is no number") << QStringLiteral("1.2.3");
    QTest::newRow("hexadecimal is no number") << QStringLiteral("0x1A");
    QTest::newRow("letters after digits are no number") << QStringLiteral("12abc");
    QTest::newRow("NUL after digits is no number") << QString::fromLatin1("1\0", 2);
    QTest::newRow("empty text") << QString();

    // White space is trimmed at either end, and nowhere else.
    QTest::newRow("ASCII white space around") << QStringLiteral(" \t12\r\v\f");
    QTest::newRow("white space inside is no number") << QStringLiteral("1 2");
    QTest::newRow("white space after the sign is no number") << QStringLiteral("- 1");
    QTest::newRow("white space only") << QStringLiteral(" \t ");
    QTest::newRow("no-break and ideographic spaces around") << QStringLiteral("\u00A05\u3000");
    QTest::newRow("line separator and next line around") << QStringLiteral("\u20285.5\u0085");
    QTest::newRow("zero-width space is no white space") << QStringLiteral("\u200B5");
    QTest::newRow("byte-order mark is no white space") << QStringLiteral("\uFEFF5");
    QTest::newRow("minus sign U+2212") << QStringLiteral("\u22125");
    QTest::newRow("minus sign in the exponent") << QStringLiteral("1e\u22122");
    QTest::newRow("two minus signs are no number") << QStringLiteral("\u2212\u22121");
    QTest::newRow("replacement character is no number") << QStringLiteral("5\uFFFD");

    // The words QString::toFloat knows, in any case, and the ones it does not.
    for (const char *word : {"nan", "NaN", "NAN", "inf", "INF", "iNf", "+inf", "-inf", "-INF", "infinity",
                             "-Infinity", "+nan", "-nan", "infx", "nana", "1inf", "in", "+in"})
        QTest::newRow(qPrintable(QStringLiteral("word %1").arg(QLatin1String(word)))) << QString::fromLatin1(word);
    QTest::newRow("word in white space") << QStringLiteral("  -inf\t");
    QTest::newRow("word in long white space") << QString(3000, QLatin1Char(' ')) + QStringLiteral("nan")
                                                       + QString(3000, QLatin1Char('\t'));
    QTest::newRow("word after a minus sign U+2212") << QStringLiteral("\u2212inf");

    // Text up to ShortNumber characters is converted whole, longer text reduced.
    for (int length = NumberText::ShortNumber - 2; length <= NumberText::ShortNumber + 2; ++length) {
        QTest::newRow(qPrintable(QStringLiteral("integer of %1 digits").arg(length)))
            << QString(length - 1, QLatin1Char('7')) + QLatin1Char('5');
        QTest::newRow(qPrintable(QStringLiteral("fraction of %1 characters").arg(length)))
            << QStringLiteral("-0.") + QString(length - 4, QLatin1Char('0')) + QLatin1Char('1');
        QTest::newRow(qPrintable(QStringLiteral("exponent of %1 characters").arg(length)))
            << QStringLiteral("1e") + QString(length - 3, QLatin1Char('0')) + QLatin1Char('7');
        QTest::newRow(qPrintable(QStringLiteral("points of %1 characters").arg(length)))
            << QString(length, QLatin1Char('.'));
        QTest::newRow(qPrintable(QStringLiteral("signs of %1 characters").arg(length)))
            << QString(length - 1, QLatin1Char('+')) + QLatin1Char('1');
    }
    QTest::newRow("white space does not count toward the length")
        << QString(40, QLatin1Char(' ')) + QStringLiteral("1.5") + QString(40, QLatin1Char(' '));

    // Long digit strings: the first KeptDigits significant digits decide,
    // with a stand-in for any nonzero digit after them.
    const QString halfwayDigits = QString(Halfway).remove(1, 1);
    for (int n : {771, 772, 773, 780, 781, 799, 800, 801, 802, 5000}) {
        const QString zeros(n - halfwayDigits.size() - 1, QLatin1Char('0'));
        QTest::newRow(qPrintable(QStringLiteral("halfway decided by significant digit %1").arg(n)))
            << Halfway + zeros + QLatin1Char('1');
        QTest::newRow(qPrintable(QStringLiteral("halfway kept by a zero at digit %1").arg(n)))
            << Halfway + zeros + QLatin1Char('0');
        QTest::newRow(qPrintable(QStringLiteral("halfway as an integer decided by digit %1").arg(n)))
            << halfwayDigits + zeros + QStringLiteral("1e-") + QString::number(n - 1);
    }
    // The same at the other end of the float range, where a halfway point
    // takes many more digits: 2^-150 + 2^-203, halfway between the double
    // 2^-150, itself halfway between 0 and the smallest float, and the next
    // double up, is these 158 digits times 10^-203. Exactly this gives 0; any
    // nonzero digit after it gives the smallest float.
    const QString tinyHalfway = QStringLiteral(
        "70064923216240861324955576490922940494093164318981089325668625095948470510688798561455451962335380581493"
        "528907142021196208236943903102655895054340362548828125");
    QTest::newRow("halfway below the smallest float, exactly") << tinyHalfway + QStringLiteral("e-203");
    for (int n : {159, 160, 200, 800, 801, 5000}) {
        const QString exponent = QStringLiteral("e-") + QString::number(203 + n - tinyHalfway.size());
        QTest::newRow(qPrintable(QStringLiteral("halfway below the smallest float decided by significant digit %1").arg(n)))
            << tinyHalfway + QString(n - tinyHalfway.size() - 1, QLatin1Char('0')) + QLatin1Char('1') + exponent;
        QTest::newRow(qPrintable(QStringLiteral("halfway below the smallest float kept by a zero at digit %1").arg(n)))
            << tinyHalfway + QString(n - tinyHalfway.size(), QLatin1Char('0')) + exponent;
    }
    QTest::newRow("leading zeros are no kept digits") << QString(5000, QLatin1Char('0')) + QLatin1Char('5');
    QTest::newRow("leading zeros of a fraction")
        << QStringLiteral("0.") + QString(5000, QLatin1Char('0')) + QStringLiteral("1e5001");
    QTest::newRow("long fraction of zeros only") << QStringLiteral("-.") + QString(5000, QLatin1Char('0'));
    QTest::newRow("long digits beyond the float range") << piDigits(5000);
    QTest::newRow("long fraction") << QStringLiteral("0.") + piDigits(5000);
    QTest::newRow("long digits with a point far in") << piDigits(2500) + QLatin1Char('.') + piDigits(2500) + QStringLiteral("e-2470");
    QTest::newRow("long digits, then a letter") << piDigits(3000) + QLatin1Char('x');
    QTest::newRow("long digits, then white space and a digit") << piDigits(3000) + QStringLiteral(" 1");
    QTest::newRow("long digits, then white space") << piDigits(3000) + QStringLiteral("   ");
    QTest::newRow("long digits after a minus sign U+2212") << QStringLiteral("\u2212") + piDigits(3000) + QStringLiteral("e-2990");

    // Exponents saturate at ExponentLimit, where any number of kept digits
    // gives an infinity or a zero.
    QTest::newRow("exponent beyond any int") << QStringLiteral("1e99999999999999999999");
    QTest::newRow("negative exponent beyond any int") << QStringLiteral("1e-99999999999999999999");
    QTest::newRow("zero with an exponent beyond any int") << QStringLiteral("0e99999999999999999999");
    QTest::newRow("exponent at the limit") << QStringLiteral("1e1000000000");
    QTest::newRow("negative exponent at the limit") << QStringLiteral("1e-1000000000");
    QTest::newRow("exponent with many leading zeros") << QStringLiteral("1e") + QString(3000, QLatin1Char('0')) + QStringLiteral("38");
    QTest::newRow("long digits with an exponent beyond any int")
        << piDigits(2000) + QStringLiteral("e") + QString(40, QLatin1Char('9'));
    QTest::newRow("long digits with a negative exponent beyond any int")
        << piDigits(2000) + QStringLiteral("e-") + QString(40, QLatin1Char('9'));
    QTest::newRow("long digits brought back by a saturated exponent")
        << QLatin1Char('1') + QString(5000, QLatin1Char('0')) + QStringLiteral("e-1000000000");
    QTest::newRow("long fraction brought back by an exponent")
        << QStringLiteral("0.") + QString(3000, QLatin1Char('0')) + piDigits(900) + QStringLiteral("e3001");
    QTest::newRow("long exponent digits") << QStringLiteral("1e") + piDigits(5000);
    QTest::newRow("long negative exponent digits") << QStringLiteral("1e-") + piDigits(5000);
}

namespace {

// The units fed to the number text in runs of the given length, as the line
// reader hands on the text of a field. No character of these texts ends a
// run early, so a run stops short only where the text breaks: false when one
// does otherwise.
template <typename Unit>
bool addInRuns(NumberText *text, const Unit *begin, const Unit *end, int run)
{
    text->clear();
    for (const Unit *p = begin; p != end && !text->isBroken();) {
        const Unit *runEnd = p + std::min<qint64>(run, end - p);
        p = text->add(p, runEnd);
        if (p != runEnd && !text->isBroken())
            return false;
    }
    return true;
}

} // namespace

// The text given three ways: a character at a time as numberCharacter
// gives it, in runs cut every few characters, and, when it is ASCII, as
// bytes in runs. Each must give what QString::toFloat gives.
void TestNumberText::reduction()
{
    QFETCH(QString, text);
    const float expected = text.toFloat();

    NumberText byCharacter;
    byCharacter.clear();
    for (QChar c : text)
        byCharacter.add(numberCharacter(c.unicode()));
    QVERIFY2(sameBits(byCharacter.value(), expected), qPrintable(mismatchText(text, byCharacter.value(), expected)));

    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray bytes = text.toLatin1();
    for (int run : {1, 7, 64, int(text.size()) + 1}) {
        NumberText characters;
        QVERIFY(addInRuns(&characters, text.constBegin(), text.constEnd(), run));
        QVERIFY2(sameBits(characters.value(), expected),
                 qPrintable(mismatchText(text, characters.value(), expected) + QStringLiteral(" in runs of %1").arg(run)));
        if (!ascii)
            continue;
        NumberText asciiBytes;
        QVERIFY(addInRuns(&asciiBytes, bytes.constBegin(), bytes.constEnd(), run));
        QVERIFY2(sameBits(asciiBytes.value(), expected),
                 qPrintable(mismatchText(text, asciiBytes.value(), expected) + QStringLiteral(" in byte runs of %1").arg(run)));
    }
}

void TestNumberText::numbers_data()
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

void TestNumberText::numbers()
{
    QFETCH(QByteArray, text);
    const float fast = NumberText::asciiToFloat(text.constData(), text.constData() + text.size());
    const float reference = QString::fromLatin1(text).toFloat();
    QVERIFY2(sameBits(fast, reference), qPrintable(QStringLiteral("%1 gives %2, expected %3")
                                                       .arg(QString::fromLatin1(text)).arg(double(fast), 0, 'g', 17)
                                                       .arg(double(reference), 0, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestNumberText)

#include "tst_numbertext.moc"
