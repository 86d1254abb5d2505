#include "app/StandInDevelopHook.h"

#include <atomic>

namespace {

std::atomic<DevelopPreparationHook> g_developPreparationHook{nullptr};

int PrepareDevelopSettings(CDevelopParams*, int)
{
    return 1;
}

} // namespace

DevelopPreparationHook GetDevelopPreparationHook()
{
    return g_developPreparationHook.load();
}

void InstallDevelopPreparationHook()
{
    g_developPreparationHook.store(&PrepareDevelopSettings);
}
