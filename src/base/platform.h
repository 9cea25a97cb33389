#ifndef PLATFORM_H
#define PLATFORM_H

// The few things the program uses beyond standard C++, each behind a name of
// its own so that another platform has one place to change: two byte
// searches that glibc offers on Linux, the huge-page hint of the Linux
// kernel with blocks and an allocator that take it, a bit count, a prefetch and a
// 128-bit integer that GCC and clang both know, and the clearing of the
// x86 vector registers' upper halves.
// The GNU declarations in <cstring> come with _GNU_SOURCE, which both
// compilers define for C++ on Linux.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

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

// The size of a huge page, on the processors that the kernel hint serves.
constexpr std::size_t HugePageSize = std::size_t(2) << 20;

// Asks the kernel to back the size bytes at begin (on a page boundary) with
// huge pages once they are touched. Only a hint: the kernel may ignore it,
// and nothing else changes either way.
inline void adviseHugePages(void *begin, std::size_t size)
{
    madvise(begin, size, MADV_HUGEPAGE);
}

// The same hint for the huge pages that lie wholly within the size bytes at
// begin, wherever those start.
inline void adviseHugePagesWithin(const void *begin, std::size_t size)
{
    const auto first = (reinterpret_cast<quintptr>(begin) + HugePageSize - 1) & ~quintptr(HugePageSize - 1);
    const auto end = (reinterpret_cast<quintptr>(begin) + size) & ~quintptr(HugePageSize - 1);
    if (end > first)
        adviseHugePages(reinterpret_cast<void *>(first), end - first);
}

// A block of at least size bytes that starts on a huge-page boundary and is
// advised to be backed by huge pages, or null when there is no room; freed
// with std::free.
inline void *allocateHugePages(std::size_t size)
{
    const std::size_t whole = (size + HugePageSize - 1) & ~(HugePageSize - 1);
    void *block = std::aligned_alloc(HugePageSize, whole);
    if (block)
        adviseHugePages(block, whole);
    return block;
}

// An allocator for the large buffers that a load or an index fills once:
// blocks of a huge page or more start on a huge-page boundary and are
// advised to be backed by huge pages, so that their first touch faults in a
// few large pages rather than many small ones, which on some virtual
// machines cost several times the stores that fill them. Smaller blocks come
// from the usual heap. Elements made without a value (by resize(n)) are left
// uninitialised, as a buffer is, for the code that fills them.
template <typename T>
struct HugePageAllocator
{
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U> &)
    {
    }

    T *allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < HugePageSize)
            return static_cast<T *>(::operator new(bytes));
        const std::size_t whole = (bytes + HugePageSize - 1) & ~(HugePageSize - 1);
        void *block = ::operator new(whole, std::align_val_t(HugePageSize));
        adviseHugePages(block, whole);
        return static_cast<T *>(block);
    }
    template <typename U>
    void construct(U *element)
    {
        ::new (static_cast<void *>(element)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U *element, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(element)) U(std::forward<Arguments>(arguments)...);
    }
    void deallocate(T *block, std::size_t count)
    {
        if (count * sizeof(T) < HugePageSize)
            ::operator delete(block);
        else
            ::operator delete(block, std::align_val_t(HugePageSize));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U> &) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const HugePageAllocator<U> &) const
    {
        return false;
    }
};

#endif // PLATFORM_H
