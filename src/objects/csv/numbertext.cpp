#include "objects/csv/numbertext.h"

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

// The decimal number [begin, end) (optional sign, digits with an optional
// point, optional exponent, nothing else) as a correctly rounded double; false
// when the text has another form or lies beyond the double range, which the
// caller leaves to QString.
bool parseDecimal(const char *begin, const char *end, double *result)
{
    const char *p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char *number = p;

    // Up to 19 significant digits fit a 64-bit mantissa.
    quint64 mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool exact = true;
    const auto takeDigits = [&](bool fraction) {
        const char *start = p;
        for (; p != end && isAsciiDigit(*p); ++p) {
            if (mantissa == 0 && *p == '0') {
                scale -= fraction;
                continue;
            }
            if (digits < 19) {
                mantissa = mantissa * 10 + quint64(*p - '0');
                ++digits;
                scale -= fraction;
            } else {
                exact = false;
            }
        }
        return p - start;
    };
    auto count = takeDigits(false);
    if (p != end && *p == '.') {
        ++p;
        count += takeDigits(true);
    }
    if (count == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        if (p == end || !isAsciiDigit(*p))
            return false;
        int exponent = 0;
        for (; p != end && isAsciiDigit(*p); ++p) {
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (p != end)
        return false;

    // Exact mantissa and power of ten: one IEEE operation rounds correctly.
    if (exact && mantissa < (quint64(1) << 53) && scale >= -LargestExactPowerOfTen && scale <= LargestExactPowerOfTen) {
        const double m = double(mantissa);
        const double value = scale < 0 ? m / PowersOfTen[-scale] : m * PowersOfTen[scale];
        *result = negative ? -value : value;
        return true;
    }
    const auto parsed = std::from_chars(number, end, *result);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return false;
    if (negative)
        *result = -*result;
    return true;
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
    double value;
    if (first != last && parseDecimal(first, last, &value))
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
