#include "objects/csv/numbertext.h"

#include "objects/csv/asciidecimal.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isTrimmedSpace(char c)
{
    // The ASCII characters that QString::toFloat trims.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The float that QString::toFloat makes of the double it parsed: beyond the
// float range it is an infinity, and a value that would round to zero
// becomes a positive zero.
float narrowToFloat(double d)
{
    if (std::isinf(d))
        return float(d);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (d != 0 && float(d) == 0)
        return 0.0f;
    return float(d);
}

} // namespace

float NumberText::asciiToFloat(const char *begin, const char *end)
{
    const char *first = begin;
    const char *last = end;
    while (first != last && isTrimmedSpace(*first))
        ++first;
    while (last != first && isTrimmedSpace(last[-1]))
        --last;
    // A plain decimal's correctly rounded double narrows to the float as
    // QString::toFloat narrows it.
    double value;
    if (first != last && readAsciiDecimal(first, last, &value))
        return narrowToFloat(value);
    // Empty text, words, "inf" and "nan", and numbers beyond the double range.
    return QString::fromLatin1(begin, int(end - begin)).toFloat();
}

void NumberText::add(char c)
{
    if (c == BlankCharacter) {
        trailingBlank = length > 0;
        return;
    }
    // A character that never stands in a number, or any character after
    // white space that followed the text, makes it no number.
    if (c == ForeignCharacter || trailingBlank) {
        broken = true;
        return;
    }
    if (length < ShortNumber)
        head[length] = c;
    ++length;
    if (decimal)
        step(c);
    // Text that is no decimal number and longer than "+inf" is no number at all.
    if (!decimal && length > 4)
        broken = true;
}

float NumberText::value() const
{
    if (broken)
        return 0.0f;
    if (!decimal || !(phase == Phase::Integer || phase == Phase::Fraction || phase == Phase::Exponent
                      || (phase == Phase::Point && integerDigits))) {
        // No decimal number, so 0, but for the few words QString::toFloat knows.
        for (const char *word : {"nan", "inf", "+inf", "-inf"}) {
            if (length == qint64(std::strlen(word)) && std::memcmp(head, word, size_t(length)) == 0)
                return QString::fromLatin1(head, int(length)).toFloat();
        }
        return 0.0f;
    }
    if (length <= ShortNumber)
        return asciiToFloat(head, head + length);
    if (digitCount == 0)
        return negative ? -0.0f : 0.0f;
    // The kept digits as an integer, a 1 after them for the dropped ones,
    // and the exponent that puts the point back.
    char text[KeptDigits + 32];
    char *p = text;
    if (negative)
        *p++ = '-';
    p = std::copy(digits, digits + digitCount, p);
    qint64 power = scale + (negativeExponent ? -exponent : exponent);
    if (droppedNonZero) {
        *p++ = '1';
        --power;
    }
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, qBound(-ExponentLimit, power, ExponentLimit)).ptr;
    return QString::fromLatin1(text, int(p - text)).toFloat();
}

// The decimal forms double-conversion takes: a sign, digits with an optional
// point (at least one digit on either side of it), then an optional exponent
// with a sign of its own.
void NumberText::step(char c)
{
    const bool digit = isAsciiDigit(c);
    switch (phase) {
    case Phase::Start:
        if (c == '+' || c == '-') {
            negative = c == '-';
            phase = Phase::Sign;
            return;
        }
        [[fallthrough]];
    case Phase::Sign:
    case Phase::Integer:
        if (digit) {
            integerDigits = true;
            addDigit(c, false);
            phase = Phase::Integer;
            return;
        }
        if (c == '.') {
            phase = Phase::Point;
            return;
        }
        if (c == 'e' && phase == Phase::Integer) {
            phase = Phase::ExponentMark;
            return;
        }
        break;
    case Phase::Point:
    case Phase::Fraction:
        if (digit) {
            addDigit(c, true);
            phase = Phase::Fraction;
            return;
        }
        if (c == 'e' && (phase == Phase::Fraction || integerDigits)) {
            phase = Phase::ExponentMark;
            return;
        }
        break;
    case Phase::ExponentMark:
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            phase = Phase::ExponentSign;
            return;
        }
        [[fallthrough]];
    case Phase::ExponentSign:
    case Phase::Exponent:
        if (digit) {
            exponent = std::min(exponent * 10 + (c - '0'), ExponentLimit);
            phase = Phase::Exponent;
            return;
        }
        break;
    }
    decimal = false;
}

void NumberText::addDigit(char c, bool fraction)
{
    // Leading zeros only move the point.
    if (digitCount == 0 && c == '0') {
        scale -= fraction;
        return;
    }
    if (digitCount < KeptDigits) {
        digits[digitCount++] = c;
        scale -= fraction;
        return;
    }
    scale += !fraction;
    droppedNonZero = droppedNonZero || c != '0';
}
