#pragma once
// Helpers shared by the local contrast tests: a clock that makes every throttled report due, a
// call-back that stops, and the developer tuning file.

#include "imaging/filters/adjust/LCETuning.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace orquil::test::lce {

inline std::atomic<LONGLONG> g_now{0};
/// Every reading moves the clock on by 40 ms.
inline LONGLONG SteppingClock() { return g_now.fetch_add(40'000'000) + 40'000'000; }
inline int Refuse(void*, int, int) { return 0; }

inline void WriteTuning(const std::string& text)
{
    const auto path = orquil::lce::TuningFilePath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace orquil::test::lce
