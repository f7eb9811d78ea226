#include "framework/KeepLoaded.h"

#include <dlfcn.h>
#include <link.h>

namespace zv::pluginCore
{
bool keepLoadedUntilExit (const void* address) noexcept
{
    Dl_info info {};
    link_map* object = nullptr;
    if (::dladdr1 (address, &info, reinterpret_cast<void**> (&object), RTLD_DL_LINKMAP) == 0 || object == nullptr)
        return false;

    // The main program (whose name is empty) is never unloaded.
    if (object->l_name == nullptr || object->l_name[0] == '\0')
        return true;

    // A reference never given back, and RTLD_NODELETE to say so for good.
    return ::dlopen (object->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
} // namespace zv::pluginCore
