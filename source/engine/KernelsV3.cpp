// The kernels for x86-64-v3 (AVX2, FMA): this file alone is compiled with -march=x86-64-v3 (see
// CMakeLists.txt), and only ever called on a CPU that has it (CpuDispatch.cpp).

#include "engine/Kernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include "engine/VectorMath.h"

#include <cmath>
#include <type_traits>

#define ZV_GRELM2_KERNEL_BUILD 1

namespace zv::Grelm2::kernels
{
namespace
{
constexpr const char* tableName = "x86-64-v3";

#include "engine/KernelBodies.h"
} // namespace

const Table* v3Table() noexcept
{
    return &table;
}
} // namespace zv::Grelm2::kernels

#else

namespace zv::Grelm2::kernels
{
const Table* v3Table() noexcept
{
    return nullptr;
}
} // namespace zv::Grelm2::kernels

#endif
