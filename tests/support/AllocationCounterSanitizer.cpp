// The allocation counter for builds with AddressSanitizer, which owns malloc and operator new itself:
// it counts through the sanitizer's allocation hooks instead of replacing the allocator.

#include "support/AllocationCounter.h"

#include <sanitizer/allocator_interface.h>

#include <cstdlib>

namespace
{
thread_local std::size_t allocationsOnThisThread = 0;
thread_local std::size_t largestOnThisThread = 0;

void onAllocation (const volatile void*, std::size_t size)
{
    ++allocationsOnThisThread;
    if (size > largestOnThisThread)
        largestOnThisThread = size;
}

void onFree (const volatile void*) {}

[[maybe_unused]] const int installed = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
} // namespace

namespace zv::test
{
ScopedAllocationCount::ScopedAllocationCount() noexcept : start (allocationsOnThisThread) {}
ScopedAllocationCount::~ScopedAllocationCount() = default;
std::size_t ScopedAllocationCount::count() const noexcept { return allocationsOnThisThread - start; }

ScopedLargestAllocation::ScopedLargestAllocation() noexcept : outer (largestOnThisThread)
{
    largestOnThisThread = 0;
}

ScopedLargestAllocation::~ScopedLargestAllocation()
{
    if (outer > largestOnThisThread)
        largestOnThisThread = outer;
}

std::size_t ScopedLargestAllocation::bytes() const noexcept { return largestOnThisThread; }
} // namespace zv::test
