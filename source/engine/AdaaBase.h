#pragma once

namespace zv::Grelm2
{
/** First-order antiderivative antialiasing (ADAA1) around a static curve f with antiderivative F.
    y[n] = (F(x[n]) - F(x[n-1])) / (x[n] - x[n-1]), or f at the midpoint when the step is tiny.
    One object per channel; state carries over between blocks until reset. Latency: half a sample
    (inherent to ADAA1), reported as 0. Owners hold the concrete type (no virtual destructor here). */
class AdaaBase
{
public:
    virtual void nonlinearityBlock (double* out, const double* in, int numSamples) const noexcept = 0;
    virtual double nonlinearity (double x) const noexcept = 0;
    virtual void antiderivativeBlock (double* out, const double* in, int numSamples) const noexcept = 0;
    virtual double antiderivative (double x) const noexcept = 0;
    virtual void prepare (int maxBlockSize) noexcept;
    virtual void reset() noexcept;

    /** In place over one channel. Non-finite inputs are taken as 0 so they cannot latch in the state. */
    void process (float* data, int numSamples) noexcept;

protected:
    AdaaBase() = default;
    ~AdaaBase() = default;
    AdaaBase (const AdaaBase&) = default;
    AdaaBase& operator= (const AdaaBase&) = default;

private:
    double x1 = 0.0;
    double F1 = 0.0;
};
} // namespace zv::Grelm2
