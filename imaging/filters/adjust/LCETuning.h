#pragma once
// Developer tuning of the local contrast code: integer overrides read from "Orquil.ini" in the
// user's own data folder, and only while ORQUIL_DEBUG is set, so a stray file never changes what a
// user gets. Every value is clamped into the range in which the code that reads it works.

#include <filesystem>

namespace orquil::lce {

/// The value of the key, clamped to lo .. hi; the default when debugging is off or the file,
/// section or key is missing or holds no number.
int ReadTuningInt(const char16_t* section, const char16_t* key, int fallback, int lo, int hi);
/// Where the tuning file is looked for.
std::filesystem::path TuningFilePath();

} // namespace orquil::lce
