#ifndef ASCIIDECIMAL_H
#define ASCIIDECIMAL_H

// Plain decimal numbers in ASCII text, read in two steps: the parse takes
// the text apart into a sign, the first significant digits as a whole
// number and the power of ten that scales them; the conversion makes the
// correctly rounded double of those, with one IEEE operation where the whole
// number and the power of ten are both exact (Clinger's fast path), and
// through std::from_chars otherwise. The powers of ten that the fast path
// uses serve the plain-field scan too.

#include <QtGlobal>

#include <iterator>

constexpr bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 10^0 to 10^22, every power of ten that a double holds exactly. A whole
// number below 2^53 times or divided by one of them is rounded correctly by
// that one operation: both fast decimal paths, readAsciiDecimal and the
// plain-field scan, read their numbers that way.
constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int LargestExactPowerOfTen = 22;
static_assert(std::size(PowersOfTen) == LargestExactPowerOfTen + 1);

// 10^n as an integer, for n up to 18, where it converts exactly.
inline quint64 integerPowerOfTen(int n)
{
    return quint64(qint64(PowersOfTen[n]));
}

// The decimal number [begin, end) as a correctly rounded double: an
// optional sign, digits with an optional point (at least one digit in all),
// an optional exponent with a sign of its own, and nothing else. False when
// the text has another form or lies beyond the double range.
bool readAsciiDecimal(const char *begin, const char *end, double *result);

#endif // ASCIIDECIMAL_H
