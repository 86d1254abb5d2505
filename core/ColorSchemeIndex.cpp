#include "core/ColorSchemeIndex.h"

#include <atomic>

namespace {

// Painting reads it on the user-interface thread; option groups may read it from workers.
std::atomic<int> g_currentColorSchemeIndex{2};

} // namespace

int GetCurrentColorSchemeIndex()
{
    return g_currentColorSchemeIndex.load(std::memory_order_relaxed);
}

void SetCurrentColorSchemeIndex(int scheme)
{
    const unsigned value = static_cast<unsigned>(scheme);
    g_currentColorSchemeIndex.store(value > 2 ? 2 : static_cast<int>(value), std::memory_order_relaxed);
}
