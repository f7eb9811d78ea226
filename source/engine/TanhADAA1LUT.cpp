/*
 * Explicitly instantiates the 262144-point table shaper, the size TanhAdaaChannel uses.
 */
#include "engine/TanhADAA1LUT.h"

namespace zv::Grelm2
{
template class TanhADAA1LUT<262144>;
} // namespace zv::Grelm2
