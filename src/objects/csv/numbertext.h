#ifndef NUMBERTEXT_H
#define NUMBERTEXT_H

// The text of one number, read exactly as QString::toFloat reads it: what
// each character stands for in a number; a reduction that takes text of any
// length, a character or a run at a time, and keeps under a kilobyte of it,
// enough to decide the float (NumberText); and the conversion of short ASCII
// text, which reads plain decimals itself through asciidecimal.h, correctly
// rounded, and leaves every other form to QString (NumberText::asciiToFloat).
// Whatever the text, the float is the one that QString::toFloat gives for
// it, bit for bit.

#include "objects/csv/asciidecimal.h"

#include <QChar>
#include <QtGlobal>

#include <array>

// What a character stands for in the text of a number as QString::toFloat
// reads it: white space (trimmed at either end), a character that makes the
// text no number at all, or else its C-locale form.
constexpr char BlankCharacter = ' ';
constexpr char ForeignCharacter = '\0';

constexpr char numberCharacter(char32_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+' || c == '-' || c == '.')
        return char(c);
    // Letters count in lower case, so "E" is an exponent and "INF" infinity.
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    // The minus sign, which QLocale takes for '-'.
    if (c == 0x2212)
        return '-';
    if (QChar::isSpace(c))
        return BlankCharacter;
    return ForeignCharacter;
}

// Ends a run of characters that NumberText takes at once: the separators of
// the line reader (a line feed, a comma, a slash), and in UTF-8 text any byte
// of 0x80 and above, which the line reader decodes first.
constexpr char StopCharacter = '\x01';

// numberCharacter of each byte, or StopCharacter. Like PowersOfTen (in
// asciidecimal.h) it is a constant of each file that uses it, which
// position-independent code then reaches directly rather than through the
// table of shared symbols.
constexpr std::array<char, 256> RunCharacters = [] {
    std::array<char, 256> table {};
    for (char32_t c = 0; c < 256; ++c)
        table[c] = c >= 0x80 || c == '\n' || c == ',' || c == '/' ? StopCharacter : numberCharacter(c);
    return table;
}();

inline char runCharacter(char c)
{
    return RunCharacters[uchar(c)];
}

inline char runCharacter(QChar c)
{
    return c.unicode() < 0x80 ? RunCharacters[c.unicode()] : numberCharacter(c.unicode());
}

// The text of one number, given a character at a time (as numberCharacter
// gives it) or a run at a time, reduced to what QString::toFloat can still
// tell apart. The text is followed through the forms of a decimal number;
// what is no such number counts as 0, but for the words "nan", "inf", "+inf"
// and "-inf". Numbers of up to ShortNumber characters are kept whole, trimmed
// and in their C-locale form. Of a longer number the sign, the first
// KeptDigits significant digits, whether a nonzero digit was dropped after
// them and the power of ten of the last kept digit are kept, which give the
// same float.
class NumberText
{
public:
    // Number text up to this length is kept as it is and converted whole.
    static constexpr int ShortNumber = 32;
    // Significant digits kept of a longer number. QString::toFloat converts
    // through double-conversion, which keeps 772 (780 in older releases) and
    // stands in a 1 for any nonzero digit it drops; keeping more, with the
    // same stand-in, hands it the very same digits.
    static constexpr int KeptDigits = 800;
    // Exponents saturate here: beyond it any number of kept digits gives an
    // infinity or a zero, and double-conversion still adds it up in an int.
    static constexpr qint64 ExponentLimit = 1000000000;

    // QString::toFloat of the ASCII text [begin, end), without building a
    // QString for plain decimal numbers.
    static float asciiToFloat(const char *begin, const char *end);

    // Empties the text, for the next number.
    void clear()
    {
        length = 0;
        scale = 0;
        exponent = 0;
        digitCount = 0;
        phase = Phase::Start;
        broken = false;
        trailingBlank = false;
        negative = false;
        negativeExponent = false;
        integerDigits = false;
        droppedNonZero = false;
        decimal = true;
    }

    // Whether the text can no longer be a number, so that it counts as 0.
    bool isBroken() const { return broken; }

    // One more character, as numberCharacter gives it.
    void add(char c);

    // The characters from p up to the end of the run, or up to the one that
    // breaks the text or that runCharacter makes StopCharacter; returns
    // where it stopped.
    template <typename Unit>
    const Unit *add(const Unit *p, const Unit *end)
    {
        while (p != end) {
            const char c = runCharacter(*p);
            if (c == StopCharacter)
                break;
            ++p;
            if (c == BlankCharacter) {
                while (p != end && runCharacter(*p) == BlankCharacter)
                    ++p;
            }
            add(c);
            if (broken)
                break;
            // A run of digits past the kept ones only moves the point.
            if (digitCount == KeptDigits && !trailingBlank && (phase == Phase::Integer || phase == Phase::Fraction)) {
                const Unit *run = p;
                for (; p != end && isAsciiDigit(runCharacter(*p)); ++p)
                    droppedNonZero = droppedNonZero || runCharacter(*p) != '0';
                length += p - run;
                if (phase == Phase::Integer)
                    scale += p - run;
            }
        }
        return p;
    }

    // QString::toFloat of the text so far.
    float value() const;

private:
    enum class Phase : quint8 { Start, Sign, Integer, Point, Fraction, ExponentMark, ExponentSign, Exponent };

    void step(char c);
    void addDigit(char c, bool fraction);

    char head[ShortNumber];
    char digits[KeptDigits];
    // Characters of the text, white space at either end left out.
    qint64 length = 0;
    // The number is digits * 10^(scale + exponent).
    qint64 scale = 0;
    qint64 exponent = 0;
    int digitCount = 0;
    Phase phase = Phase::Start;
    bool broken = false;
    bool trailingBlank = false;
    bool negative = false;
    bool negativeExponent = false;
    bool integerDigits = false;
    bool droppedNonZero = false;
    // Whether the text is still a decimal number, or the start of one.
    bool decimal = true;
};

#endif // NUMBERTEXT_H
