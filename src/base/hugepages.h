#ifndef HUGEPAGES_H
#define HUGEPAGES_H

// The huge-page hint of the Linux kernel, with blocks and an allocator that
// take it.

#include <QtGlobal>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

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

#endif // HUGEPAGES_H
