#include "engine/LadderLowPass.h"

namespace zv::Grelm2
{
// Starts at cutoff 0 and resonance 0: k = 0, gains 1, G = 0, B = -1, normaliser 1.
LadderLowPass::LadderLowPass()
{
    setCutoff (0.0f, false);
    setResonance (0.0f);
}
} // namespace zv::Grelm2
