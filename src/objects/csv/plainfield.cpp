#include "objects/csv/plainfield.h"

#include "objects/csv/asciidecimal.h"

#include <QtAlgorithms>

#include <cstring>

namespace {

// The run of up to eight digits at p, read as one word (the first byte in
// the lowest place): how many there are, and their value.
Q_ALWAYS_INLINE int eightDigits(const char *p, quint64 *value)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    // A byte is a digit when its high nibble is 3 and its low nibble below
    // 10; no step carries from one byte into the next.
    const quint64 notDigit = ((word & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u)
                             | (((word & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u);
    const int count = int(qCountTrailingZeroBits(notDigit)) / 8; // 8 where all are digits
    if (count == 0) {
        *value = 0;
        return 0;
    }
    // The digits moved to the top places, zeros below them, then combined
    // pairwise: two digits per 16 bits, four per 32, eight in all.
    quint64 digits = (word - 0x3030303030303030u) << (8 * (8 - count));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    *value = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
    return count;
}

// The run of digits at p, at most 16 of them counted exactly: how many there
// are (17 standing for more) and the value of the first ones.
Q_ALWAYS_INLINE int digitRun(const char *p, quint64 *value)
{
    int count = eightDigits(p, value);
    if (count < 8)
        return count;
    quint64 rest;
    const int more = eightDigits(p + 8, &rest);
    *value = *value * integerPowerOfTen(more) + rest;
    return more < 8 ? 8 + more : 17;
}

} // namespace

const char *scanPlainField(const char *p, float *value)
{
    const bool negative = *p == '-';
    p += negative;
    quint64 mantissa;
    const int whole = digitRun(p, &mantissa);
    if (whole > 15)
        return nullptr;
    p += whole;
    int fraction = 0;
    if (*p == '.') {
        quint64 fractionDigits;
        fraction = digitRun(++p, &fractionDigits);
        if (fraction > 15)
            return nullptr;
        mantissa = mantissa * integerPowerOfTen(fraction) + fractionDigits;
        p += fraction;
    }
    const int digits = whole + fraction;
    if (digits == 0 || digits > 15)
        return nullptr;
    // Both the mantissa and the power of ten are exact, so one division
    // rounds correctly; a value of at most 15 digits lies well inside the
    // float range, where narrowing is plain rounding.
    const double magnitude = double(mantissa) / PowersOfTen[fraction];
    *value = float(negative ? -magnitude : magnitude);
    return p;
}

bool scanPlainLine(const char *p, DataPoint *point)
{
    if (*p == '#')
        return false;
    const char *comma = scanPlainField(p, &point->x);
    if (!comma || *comma != ',')
        return false;
    const char *end = scanPlainField(comma + 1, &point->y);
    return end && (*end == '\n' || (*end == '\r' && end[1] == '\n'));
}
