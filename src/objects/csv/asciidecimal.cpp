#include "objects/csv/asciidecimal.h"

#include <charconv>

namespace {

// A plain decimal number as the parse finds it: the number is
// mantissa * 10^scale, with the sign apart, while exact holds; past the
// significant digits the mantissa holds, only the text can tell its value.
struct AsciiDecimal
{
    // The text of the number after its sign, which the conversion reads
    // again where the fast path cannot take it.
    const char *unsignedBegin = nullptr;
    const char *end = nullptr;
    // The first significant digits, up to as many as always fit 64 bits.
    quint64 mantissa = 0;
    int scale = 0;
    bool negative = false;
    // Whether the mantissa holds every significant digit.
    bool exact = true;
};

// Significant digits that fit a 64-bit mantissa whatever they are.
constexpr int MantissaDigits = 19;
// Exponent digits stop adding up once the exponent reaches this, so that
// the int never overflows. With fewer digits than that in the text, a
// saturated exponent lies far beyond the fast path, and std::from_chars
// reads the text itself.
constexpr int ExponentSaturation = 100000;

// The steps of the parse are inlined into it, so that what it has found so
// far stays in registers.

// The sign at p, if any; returns where the number after it starts.
Q_ALWAYS_INLINE const char *parseSign(const char *p, const char *end, bool *negative)
{
    *negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    return p;
}

// The run of digits at p, after the point when fraction is set, taken into
// the mantissa; significant counts the digits it holds. Leading zeros only
// move the point, and digits past those the mantissa holds make it inexact,
// where the scale no longer matters. Returns where the digits end.
Q_ALWAYS_INLINE const char *parseDigits(const char *p, const char *end, bool fraction, AsciiDecimal *decimal,
                                        int *significant)
{
    for (; p != end && isAsciiDigit(*p); ++p) {
        if (decimal->mantissa == 0 && *p == '0') {
            decimal->scale -= fraction;
            continue;
        }
        if (*significant < MantissaDigits) {
            decimal->mantissa = decimal->mantissa * 10 + quint64(*p - '0');
            ++*significant;
            decimal->scale -= fraction;
        } else {
            decimal->exact = false;
        }
    }
    return p;
}

// The exponent after its mark at p, with its sign, added to the scale;
// returns where it ends, or null where it has no digits.
Q_ALWAYS_INLINE const char *parseExponent(const char *p, const char *end, int *scale)
{
    bool negative;
    p = parseSign(p, end, &negative);
    if (p == end || !isAsciiDigit(*p))
        return nullptr;
    int exponent = 0;
    for (; p != end && isAsciiDigit(*p); ++p) {
        if (exponent < ExponentSaturation)
            exponent = exponent * 10 + (*p - '0');
    }
    *scale += negative ? -exponent : exponent;
    return p;
}

// Whether the mantissa and the power of ten are both exact doubles, so that
// one IEEE operation rounds their product or quotient correctly.
bool fitsFastPath(const AsciiDecimal &decimal)
{
    return decimal.exact && decimal.mantissa < (quint64(1) << 53) && decimal.scale >= -LargestExactPowerOfTen
           && decimal.scale <= LargestExactPowerOfTen;
}

double fastPathValue(const AsciiDecimal &decimal)
{
    const double m = double(decimal.mantissa);
    const double value = decimal.scale < 0 ? m / PowersOfTen[-decimal.scale] : m * PowersOfTen[decimal.scale];
    return decimal.negative ? -value : value;
}

// The correctly rounded double of the text after the sign, which
// std::from_chars reads in full; false beyond the double range.
bool fromCharsValue(const AsciiDecimal &decimal, double *result)
{
    const auto parsed = std::from_chars(decimal.unsignedBegin, decimal.end, *result);
    if (parsed.ec != std::errc() || parsed.ptr != decimal.end)
        return false;
    if (decimal.negative)
        *result = -*result;
    return true;
}

// The parse: the text's sign, mantissa and scale, or false when the text
// has another form. The number is taken apart in a value of its own, which
// no byte of the text can alias, so that its digits add up in registers.
bool parseAsciiDecimal(const char *begin, const char *end, AsciiDecimal *decimal)
{
    AsciiDecimal parsed;
    const char *p = parseSign(begin, end, &parsed.negative);
    parsed.unsignedBegin = p;
    parsed.end = end;
    int significant = 0;
    p = parseDigits(p, end, false, &parsed, &significant);
    qint64 digitCount = p - parsed.unsignedBegin;
    if (p != end && *p == '.') {
        const char *fraction = ++p;
        p = parseDigits(p, end, true, &parsed, &significant);
        digitCount += p - fraction;
    }
    if (digitCount == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        p = parseExponent(p + 1, end, &parsed.scale);
        if (!p)
            return false;
    }
    *decimal = parsed;
    return p == end;
}

// The conversion: the parsed number as a correctly rounded double, or false
// where it lies beyond the double range.
bool asciiDecimalToDouble(const AsciiDecimal &decimal, double *result)
{
    if (fitsFastPath(decimal)) {
        *result = fastPathValue(decimal);
        return true;
    }
    return fromCharsValue(decimal, result);
}

} // namespace

bool readAsciiDecimal(const char *begin, const char *end, double *result)
{
    AsciiDecimal decimal;
    return parseAsciiDecimal(begin, end, &decimal) && asciiDecimalToDouble(decimal, result);
}
