#pragma once

namespace zv::pluginCore
{
/** An editor that needs one more step once the product's constructor has returned (restoring its
    size, starting the update check). The processor's createEditor runs it; the editor base lives in a
    layer above the processor, so the processor knows it only through this. */
class FinishableEditor
{
public:
    virtual ~FinishableEditor() = default;
    virtual void finishCreation() = 0;
};
} // namespace zv::pluginCore
