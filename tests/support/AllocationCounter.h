#pragma once

#include <cstddef>

namespace zv::test
{
/** Heap allocations made on the calling thread since construction.
    The test binary replaces the global operator new and the C allocator to count them.
    With GRELM2_ALLOCATION_TRAP=N, the Nth one stops in the debugger. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::size_t count() const noexcept;

private:
    std::size_t start;
    [[maybe_unused]] bool trapping = false; // unused where the sanitizer build counts allocations its own way
};

/** The largest single heap request (in bytes) made on the calling thread while it lives. */
class ScopedLargestAllocation
{
public:
    ScopedLargestAllocation() noexcept;
    ~ScopedLargestAllocation();

    std::size_t bytes() const noexcept;

private:
    std::size_t outer;
};
} // namespace zv::test
