#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// The bytes rounded up to whole huge pages; of an address, the first huge
// page's start at or after it.
constexpr std::size_t WholeHugePages(std::size_t bytes)
{
    return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

// A list read from a folder of 100,000 names fills some megabytes at once,
// and each page of them costs a fault on its first use: thousands of faults,
// most of the read's time where faults are dear (in a virtual machine), unless
// the memory comes in huge pages. Asks for those over the whole 2 MB blocks of
// a buffer not yet touched; a system that gives none changes nothing.
inline void AdviseHugePages(const void* data, std::size_t bytes)
{
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = WholeHugePages(first);
    const std::uintptr_t end = (first + bytes) & ~(kHugePageBytes - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reserves room for n elements, in huge pages where the room takes whole ones.
template <typename Vector> void ReserveHuge(Vector& vector, std::size_t n)
{
    vector.reserve(n);
    AdviseHugePages(vector.data(), vector.capacity() * sizeof(typename Vector::value_type));
}

// Maps length bytes (whole huge pages) of memory of their own, starting on a
// huge page and asked for in huge pages: mapped a huge page longer, the rest
// given back. Throws std::bad_alloc; munmap(memory, length) gives it back.
inline void* MapHugePages(std::size_t length)
{
    void* mapped = ::mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = WholeHugePages(first);
    if (start > first)
        ::munmap(mapped, start - first);
    if (const std::uintptr_t tail = first + kHugePageBytes - start)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
    void* memory = reinterpret_cast<void*>(start);
    ::madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

// An allocator for large buffers of the program's own: one of a megabyte or
// more is mapped on its own (MapHugePages), in huge pages from its first
// byte to its last. (A buffer from malloc has malloc's header in its first
// page, written before any advice can come: the first 2 MB of it never get a
// huge page.)
template <typename T> struct HugePageAllocator
{
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kWorthIt)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(MapHugePages(WholeHugePages(bytes)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kWorthIt)
            std::allocator<T>().deallocate(p, n);
        else
            ::munmap(p, WholeHugePages(bytes));
    }

    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }

private:
    static constexpr std::size_t kWorthIt = std::size_t(1) << 20;
};

template <typename T> using HugeVector = std::vector<T, HugePageAllocator<T>>;
