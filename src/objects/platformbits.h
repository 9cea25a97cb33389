#ifndef PLATFORMBITS_H
#define PLATFORMBITS_H

// The few things the program uses beyond standard C++, each behind a name of
// its own so that another platform has one place to change: two byte
// searches that glibc offers on Linux, the huge-page hint of the Linux
// kernel, and a bit count and a 128-bit integer that GCC and clang both know.
// The GNU declarations in <cstring> come with _GNU_SOURCE, which both
// compilers define for C++ on Linux.

#include <QtGlobal>

#include <cstddef>
#include <cstring>

#include <sys/mman.h>

// The first byte c at or after p. There must be one: the search then needs
// no length, and checks nothing but the bytes themselves.
inline const char *findByteAhead(const char *p, char c)
{
    return static_cast<const char *>(rawmemchr(p, c));
}

// The last byte c of the size bytes at begin, or null when there is none.
inline const char *findLastByte(const char *begin, std::size_t size, char c)
{
    return static_cast<const char *>(memrchr(begin, c, size));
}

// The number of zero bits below the lowest one bit of a word that is not 0.
inline int trailingZeroBits(quint64 word)
{
    return __builtin_ctzll(word);
}

// A signed integer of 128 bits, wide enough for the product of two 64-bit
// values and a sum of a few of them.
using Int128 = __int128;

// Asks the kernel to back the size bytes at begin (on a page boundary) with
// huge pages once they are touched. Only a hint: the kernel may ignore it,
// and nothing else changes either way.
inline void adviseHugePages(void *begin, std::size_t size)
{
    madvise(begin, size, MADV_HUGEPAGE);
}

#endif // PLATFORMBITS_H
