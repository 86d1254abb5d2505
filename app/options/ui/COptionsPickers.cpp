/*
 * Holds one process-wide factory pointer in an atomic, so getter and setter can run on different
 * threads without a lock.
 */
#include "app/options/ui/COptionsPickers.h"

#include <atomic>

namespace orquil::options {

namespace {
std::atomic<IOptionsPickerFactory*> g_optionsPickerFactory{nullptr};
}

IOptionsPickerFactory* GetOptionsPickerFactory()
{
    return g_optionsPickerFactory.load();
}

void SetOptionsPickerFactory(IOptionsPickerFactory* factory)
{
    g_optionsPickerFactory.store(factory);
}

} // namespace orquil::options
