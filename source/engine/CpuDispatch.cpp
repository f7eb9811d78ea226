#include "engine/CpuDispatch.h"

#include <cstdlib>
#include <cstring>

namespace zv::Grelm2::kernels
{
namespace
{
    bool cpuHasV3() noexcept
    {
       #if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        // x86-64-v3 also has BMI1/2, LZCNT, MOVBE and F16C; the kernels' code needs AVX2 and FMA,
        // which no CPU has without the rest.
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
       #else
        return false;
       #endif
    }

    const Table& choose() noexcept
    {
        const auto* forced = std::getenv ("GRELM2_KERNELS");

        if (forced != nullptr && std::strcmp (forced, "baseline") == 0)
            return baselineTable();

        return v3Available() ? *v3Table() : baselineTable();
    }
} // namespace

bool v3Available() noexcept
{
    static const bool available = v3Table() != nullptr && cpuHasV3();
    return available;
}

const Table& active() noexcept
{
    static const Table& table = choose();
    return table;
}
} // namespace zv::Grelm2::kernels
