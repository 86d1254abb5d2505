// A visual-styles library with only two entry points, for the loader tests. The theme handle it
// hands out is its own pair of counters, so a test reads them through the handle; they start over
// each time the library is loaded afresh.

#include <cstdint>

namespace {
struct TestThemeCounters {
    std::int32_t opens = 0;
    std::int32_t closes = 0;
};
TestThemeCounters g_counters;
} // namespace

extern "C" {

__attribute__((visibility("default"))) void* OpenThemeData(void*, const char16_t*)
{
    ++g_counters.opens;
    return &g_counters;
}

__attribute__((visibility("default"))) std::int32_t CloseThemeData(void* theme)
{
    ++static_cast<TestThemeCounters*>(theme)->closes;
    return 0;
}
}
