#ifndef FLOATKEY_H
#define FLOATKEY_H

#include <QtGlobal>

#include <cstring>

// The order-preserving key of a float: its bits read as an unsigned integer
// that rises with the float's value (the sign bit flipped for the positive
// floats, every bit for the negative ones), so that whole-number arithmetic,
// offsets and bisection, works on floats. -0 lies just below +0, the
// infinities are the keys LowestFloatKey and HighestFloatKey, and every key
// beyond them is a NaN, which compares within no interval.
inline quint32 floatKey(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

inline float floatOfKey(quint32 key)
{
    const quint32 bits = key & 0x80000000u ? key & 0x7FFFFFFFu : ~key;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr quint32 LowestFloatKey = 0x007FFFFFu;
constexpr quint32 HighestFloatKey = 0xFF800000u;

#endif // FLOATKEY_H
