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
    bool trapping = false;
};
} // namespace zv::test
