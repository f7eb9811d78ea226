/*
 * Replaces the C allocator and every global operator new and delete so that each heap request
 * bumps per-thread counters before going to glibc's internal __libc_ functions; frees pass through
 * uncounted. ScopedAllocationCount remembers the thread's running total at construction and
 * reports the difference, so it sees only requests made on its own thread. ScopedLargestAllocation
 * saves the running peak, zeroes it, and merges it back on destruction. With the trap variable
 * set, the outermost counting scope on a thread arms a countdown that countAllocation spends.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// JUCE's buffers allocate with malloc, not new, so the C allocator is counted too (glibc only).
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local std::size_t allocationsOnThisThread = 0;
thread_local int trapDepth = 0; // GRELM2_ALLOCATION_TRAP=N stops in the debugger at the Nth counted allocation
thread_local long trapCountdown = 0;

thread_local std::size_t largestOnThisThread = 0;

// Every counted path ends here. The countdown moves only while a trapping scope is alive: with
// N=3, the third counted request after the outermost scope began traps.
inline void countAllocation (std::size_t size)
{
    ++allocationsOnThisThread;
    if (size > largestOnThisThread)
        largestOnThisThread = size;
    if (trapDepth > 0 && --trapCountdown <= 0)
        __builtin_trap();
}

void* countedAllocate (std::size_t size)
{
    countAllocation (size);
    // A zero-byte new still asks for one byte, since operator new must return a non-null pointer
    // on success.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation (size);
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds the size up to a whole multiple of the alignment: 10 bytes at 16 gives (10+15)/16*16
    // = 16, and 0 bytes is taken as 1, giving 16 too.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = __libc_memalign (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    // Records count*size, or the largest size_t when that product would overflow, so the peak
    // tracker still sees the huge request; 3 of 4 bytes records 12.
    countAllocation (size != 0 && count > static_cast<std::size_t> (-1) / size ? static_cast<std::size_t> (-1) : count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    countAllocation (size);
    return __libc_realloc (p, size);
}

void free (void* p) { __libc_free (p); }
}

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation (size);
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation (size);
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }

void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }

namespace zv::test
{
ScopedAllocationCount::ScopedAllocationCount() noexcept : start (allocationsOnThisThread)
{
    // Read once per process; text atol cannot parse gives 0, which leaves trapping off.
    static const long trapAt = std::getenv ("GRELM2_ALLOCATION_TRAP") != nullptr ? std::atol (std::getenv ("GRELM2_ALLOCATION_TRAP")) : 0;
    trapping = trapAt > 0;
    // Only the outermost scope sets the countdown, so nested scopes keep counting from the outer
    // one's start.
    if (trapping && trapDepth++ == 0)
        trapCountdown = trapAt;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    if (trapping)
        --trapDepth;
}
std::size_t ScopedAllocationCount::count() const noexcept { return allocationsOnThisThread - start; }

// Nested scopes each see their own peak, while the outer one still gets the larger of both once
// the inner ends.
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
