#pragma once

namespace zv::Grelm2
{
/** The largest magnitude a stage keeps in its state: 60 dB above full scale. No real signal comes
    near it, while squares and sums of it stay far inside the float range (1e20 squared does not). */
constexpr float inputLimit = 1000.0f;
} // namespace zv::Grelm2
