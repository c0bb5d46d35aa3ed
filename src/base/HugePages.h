#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

// A list read from a folder of 100,000 names fills some megabytes at once,
// and each page of them costs a fault on its first use: thousands of faults,
// most of the read's time where faults are dear (in a virtual machine), unless
// the memory comes in huge pages. Asks for those over the whole 2 MB blocks of
// a buffer not yet touched; a system that gives none changes nothing.
inline void AdviseHugePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (first + bytes) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reserves room for n elements, in huge pages where the room takes whole ones.
template <typename Vector> void ReserveHuge(Vector& vector, std::size_t n)
{
    vector.reserve(n);
    AdviseHugePages(vector.data(), vector.capacity() * sizeof(typename Vector::value_type));
}
