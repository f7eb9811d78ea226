// The kernels for any x86-64 (SSE2), or plain C++ with GRELM2_SCALAR_MATH.

#include "engine/Kernels.h"
#include "engine/VectorMath.h"

#include <cmath>
#include <type_traits>

#define ZV_GRELM2_KERNEL_BUILD 1

namespace zv::Grelm2::kernels
{
namespace
{
constexpr const char* tableName = "baseline";

#include "engine/KernelBodies.h"
} // namespace

const Table& baselineTable() noexcept
{
    return table;
}
} // namespace zv::Grelm2::kernels
