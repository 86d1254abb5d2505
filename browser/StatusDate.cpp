/*
 * Reads one date of a folder entry and turns it into the status bar's text. ReadStatusDate answers
 * nothing both for a failed read and for a zero time, and StatusDateText shows that nothing as a
 * fallback string, so the result of the first can go straight into the second with the same kind.
 */
#include "browser/StatusDate.h"

#include "core/LocaleFormat.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cstdint>

namespace orquil::browser {

namespace {

constexpr UINT kNoDateText = 860;
constexpr UINT kDateTakenLabel = 861;
constexpr UINT kDateLabels[] = {17059, 17060, 17061, 17074};

bool IsSet(const FILETIME& time)
{
    return time.dwLowDateTime != 0 || time.dwHighDateTime != 0;
}

} // namespace

std::optional<FILETIME> ReadStatusDate(CDirEntry& entry, int kind)
{
    FILETIME time{};
    bool read = false;
    const auto metadataTime = [&entry, &time](int tag) {
        MetadataValue value;
        std::int64_t stamp = 0;
        if (!entry.GetMetadata(tag, value, kReadCatalogThenFile, true) || !value.GetInt64(stamp))
            return false;
        // Splits the 64-bit stamp into halves: 0x0000000200000005 gives low 5 and high 2.
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(stamp) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(stamp) >> 32);
        return true;
    };
    switch (kind) {
    case 0: read = entry.GetModifiedTime(time, kReadCatalogThenFile); break;
    case 1: read = entry.GetCreatedTime(time, kReadCatalogThenFile); break;
    case 2: read = metadataTime(12); break;
    case 3: read = metadataTime(18); break;
    default: read = entry.GetExifDate(time, kReadCatalogThenFile); break;
    }
    if (!read || !IsSet(time))
        return std::nullopt;
    return time;
}

std::u16string StatusDateText(int kind, const std::optional<FILETIME>& date)
{
    // Keeps the table index from going below 0; kinds of 4 and above take the label outside the
    // table.
    kind = std::max(kind, 0);
    const UINT label = kind < 4 ? kDateLabels[static_cast<std::size_t>(kind)] : kDateTakenLabel;
    std::u16string text = orquil::lang::LoadString(label) + u": ";
    const std::u16string shown = date ? FormatFileTimeLocal(*date, true, true) : std::u16string();
    // An empty result from the formatter gets the no-date text too.
    text += shown.empty() ? orquil::lang::LoadString(kNoDateText) : shown;
    return text;
}

} // namespace orquil::browser
