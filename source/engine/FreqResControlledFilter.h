#pragma once

namespace zv::Grelm2
{
/** Cutoff in Hz and resonance 0..1, set per sample by the filter stage. */
class FreqResControlledFilter
{
public:
    virtual ~FreqResControlledFilter() = default;
    virtual void setCutoff (float hz, bool force) = 0;
    virtual void setResonance (float amount) = 0;
};
} // namespace zv::Grelm2
