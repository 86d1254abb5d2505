/*
 * Looks up one tuning integer afresh on each call, caching nothing: the debug switch is tested
 * before the file is read, then the text is parsed and clamped.
 */
#include "imaging/filters/adjust/LCETuning.h"

#include "core/IniFile.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orquil::lce {

namespace {

bool DebuggingOn()
{
    const char* value = std::getenv("ORQUIL_DEBUG");
    // Only the exact text "0" counts as off, so "00" or "false" turns debugging on.
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

std::filesystem::path TuningFilePath() { return orquil::store::DataFolder() / "Orquil.ini"; }

// The fallback is returned unclamped, so callers must pass one that already suits them.
int ReadTuningInt(const char16_t* section, const char16_t* key, int fallback, int lo, int hi)
{
    if (!DebuggingOn())
        return fallback;
    const std::u16string path = text::Utf8ToUtf16(TuningFilePath().string());
    const auto value = orquil::ini::ReadString(section, key, path);
    if (!value)
        return fallback;
    const std::string digits = text::Utf16ToUtf8(*value);
    long long number = 0;
    const char* first = digits.data();
    const char* last = first + digits.size();
    // from_chars accepts a leading minus but no plus.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    // Trailing text is ignored: "12abc" gives 12, "abc" the fallback.
    if (end == first)
        return fallback;
    // On overflow from_chars leaves number at 0, so the sign picks the bound.
    if (error == std::errc::result_out_of_range)
        number = digits.find('-') == 0 ? static_cast<long long>(lo) : static_cast<long long>(hi);
    return static_cast<int>(std::clamp<long long>(number, lo, hi));
}

} // namespace orquil::lce
