#ifndef PLATFORM_H
#define PLATFORM_H

// The few things the program uses beyond standard C++ and Qt, each behind a
// name of its own so that another platform has one place to change: two
// byte searches that glibc offers on Linux, the POSIX opening of a regular
// file and its reads at an offset, a prefetch and a 128-bit integer that
// GCC and clang both know, and the clearing of the x86 vector registers'
// upper halves. The huge-page hint has a header of its own, hugepages.h.
// The GNU declarations in <cstring> come with _GNU_SOURCE, which both
// compilers define for C++ on Linux.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <cerrno>
#include <unistd.h>

class QFile;
class QString;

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

// Opens the file for reading if the path names a regular file (or a link to
// one). Anything else fails like a file that cannot be opened: a device such
// as /dev/zero never ends, and a FIFO or a socket may block the program for
// good; opening a FIFO alone waits for a writer, hence O_NONBLOCK. The type is
// that of the file actually opened, so nothing can swap another in between.
bool openRegularFile(const QString &path, QFile *file);

// Reads up to size bytes, at most the buffer's, of the open file at the
// offset, leaving the file's own position alone, so that several threads
// can read one file at once: the count of bytes read, 0 at the end of the
// file, -1 on an error. The buffer's size is known to the checked read.
template <std::size_t Size>
qint64 readAt(int descriptor, char (&buffer)[Size], qint64 size, qint64 offset)
{
    for (;;) {
        const ssize_t n = ::pread(descriptor, buffer, std::min(std::size_t(size), Size), off_t(offset));
        if (n >= 0 || errno != EINTR)
            return qint64(n);
    }
}

// Asks for the cache line at p to be fetched ahead of its use: a hint that
// lets many scattered reads wait for memory at once.
inline void prefetch(const void *p)
{
    __builtin_prefetch(p);
}

// Clears the upper halves of the 256-bit vector registers, on processors
// that have them. Library code that runs 256-bit instructions and returns
// without clearing them (the raster fills of Qt's image code do) leaves
// every later 128-bit instruction, the whole of this program's arithmetic,
// waiting on those halves: several times slower until they are cleared.
// So each stretch of hot work begins here, on every thread it runs on.
inline void clearUpperVectorHalves()
{
#if defined(__x86_64__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        asm volatile("vzeroupper");
#endif
}

// A signed integer of 128 bits, wide enough for the product of two 64-bit
// values and a sum of a few of them.
using Int128 = __int128;

#endif // PLATFORM_H
