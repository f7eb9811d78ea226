#include "update/UpdateCheckGate.h"

namespace zv::pluginCore
{
UpdateCheckGate::Ticket::Ticket (Ticket&& other) noexcept : gate (std::exchange (other.gate, nullptr))
{
}

UpdateCheckGate::Ticket& UpdateCheckGate::Ticket::operator= (Ticket&& other) noexcept
{
    if (this != &other)
    {
        release();
        gate = std::exchange (other.gate, nullptr);
    }
    return *this;
}

UpdateCheckGate::Ticket::~Ticket()
{
    release();
}

void UpdateCheckGate::Ticket::release() noexcept
{
    if (auto* owner = std::exchange (gate, nullptr))
        owner->endCheck();
}

//==============================================================================
UpdateCheckGate::UpdateCheckGate() : UpdateCheckGate (Config {})
{
}

UpdateCheckGate::UpdateCheckGate (Config configToUse) : config (std::move (configToUse))
{
}

UpdateCheckGate::~UpdateCheckGate() = default;

std::shared_ptr<UpdateCheckGate> UpdateCheckGate::getSharedInstance()
{
    static juce::SpinLock lock;
    static std::weak_ptr<UpdateCheckGate> instance;

    const juce::SpinLock::ScopedLockType scope (lock);

    if (auto existing = instance.lock())
        return existing;

    auto created = std::make_shared<UpdateCheckGate>();
    instance = created;
    return created;
}

std::optional<UpdateCheckGate::Ticket> UpdateCheckGate::tryBeginCheck()
{
    return std::nullopt;
}

bool UpdateCheckGate::isCheckRunning() const
{
    const juce::ScopedLock scope (lock);
    return checkRunning;
}

std::optional<UpdateCheckGate::Ticket> UpdateCheckGate::beginCheck()
{
    const juce::ScopedLock scope (lock);

    if (checkRunning)
        return std::nullopt;

    checkRunning = true;
    return Ticket (*this);
}

void UpdateCheckGate::endCheck() noexcept
{
    const juce::ScopedLock scope (lock);
    checkRunning = false;
}
} // namespace zv::pluginCore
