#pragma once

#include <cstddef>

namespace zv::test
{
/** Heap allocations made on the calling thread since construction.
    The test binary replaces the global operator new to count them. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::size_t count() const noexcept;

private:
    std::size_t start;
};
} // namespace zv::test
