/*
 * Keeps metadata views in the current user's registry settings. Each view is a subkey of one Views
 * key and holds the maker-note switch, a row count and five values per row, whose names carry the
 * row's index. Loading walks the indexes up to the stored count and drops rows that are absent or
 * out of range. The name of the current view is a value of the Views key itself, so choosing a
 * view leaves the stored views untouched.
 */
#include "properties/CPropsMetadataView.h"

#include "core/RegistrySettings.h"
#include "core/Table.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Highest tag a field row may have when it is loaded; 519 is kept, 520 is dropped.
constexpr int kLastMetadataTag = 519;
constexpr const char16_t* kRowValueSuffixes[] = {u"IsTitle", u"Title", u"IsCollapsed", u"Tag", u"Group"};

// Pads the index to at least four digits: row 7 gives Property0007Tag, row 12345 gives
// Property12345Tag. Saving and loading both build their names here, so a change of the pattern
// would hide views already stored.
std::u16string RowValueName(int row, const char16_t* suffix)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", row);
    return u"Property" + orquil::text::Utf8ToUtf16(digits) + suffix;
}

std::u16string ViewKey(const std::u16string& programKey, const std::u16string& name)
{
    return CPropsMetadataView::ViewsRoot(programKey) + u"\\" + name;
}

} // namespace

std::u16string CPropsMetadataView::ViewsRoot(const std::u16string& programKey)
{
    return programKey + u"\\PropertiesPane\\Metadata\\Views";
}

void CPropsMetadataView::SaveView(const std::u16string& programKey, const std::u16string& name) const
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, ViewKey(programKey, name).c_str());
    key.WriteInt(u"ShowMakerNotes", ShowMakerNotes);
    // The count decides what is read back. Saving six rows over ten leaves the values of rows 6 to
    // 9 in the key, but loading stops before them.
    key.WriteInt(u"MetadataPaneInfoCount", static_cast<std::int32_t>(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const CCustomPropertyData& row = m_rows[i];
        const int index = static_cast<int>(i);
        key.WriteInt(RowValueName(index, u"IsTitle").c_str(), row.IsTitle ? 1 : 0);
        key.WriteString(RowValueName(index, u"Title").c_str(), row.Title.c_str());
        key.WriteInt(RowValueName(index, u"IsCollapsed").c_str(), row.IsCollapsed ? 1 : 0);
        key.WriteInt(RowValueName(index, u"Tag").c_str(), row.Tag);
        key.WriteInt(RowValueName(index, u"Group").c_str(), row.Group);
    }
}

void CPropsMetadataView::LoadMetadataView(CPropsMetadataView& view, const std::u16string& programKey,
                                          const std::u16string& name)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, ViewKey(programKey, name).c_str());
    const std::int32_t count = key.ReadInt(u"MetadataPaneInfoCount", -1);
    // No stored count means no such view: the caller's rows and maker-note switch stay as they
    // were. A count of 0 is a valid view and empties the rows.
    if (count < 0)
        return;
    view.ShowMakerNotes = key.ReadInt(u"ShowMakerNotes", 1);
    view.m_rows.clear();
    // A stored count may run past the rows there are: after this many rows in a row with nothing
    // stored the reading stops, whatever the count says.
    constexpr int kAbsentRowsToStop = 1000;
    // Counts consecutive gaps only. With 12 rows stored and a count of 2000000, the loop ends
    // after index 1011.
    int absentInARow = 0;
    for (int i = 0; i < count && absentInARow < kAbsentRowsToStop; ++i) {
        DWORD type = 0;
        DWORD size = 0;
        bool stored = false;
        // One value found is enough for the row to count as stored; the others then take their
        // defaults below.
        for (const char16_t* suffix : kRowValueSuffixes)
            stored = stored || key.ReadTyped(RowValueName(i, suffix).c_str(), &type, nullptr, &size) == ERROR_SUCCESS;
        if (!stored) {
            ++absentInARow;
            // A gap leaves no placeholder, so later rows move up: stored rows 0, 1 and 3 become 0,
            // 1 and 2.
            continue;
        }
        absentInARow = 0;
        CCustomPropertyData row;
        row.Group = key.ReadInt(RowValueName(i, u"Group").c_str(), 0);
        row.IsTitle = key.ReadInt(RowValueName(i, u"IsTitle").c_str(), 0) != 0;
        row.IsCollapsed = key.ReadInt(RowValueName(i, u"IsCollapsed").c_str(), 0) != 0;
        // ReadString hands over an array that must be released with delete[]; on null the title
        // stays empty.
        if (char16_t* title = key.ReadString(RowValueName(i, u"Title").c_str())) {
            row.Title = title;
            delete[] title;
        }
        row.Tag = key.ReadInt(RowValueName(i, u"Tag").c_str(), 0);
        // Title rows are kept whatever their tag, since only field rows need one in range.
        if (!row.IsTitle && (row.Tag < 0 || row.Tag > kLastMetadataTag))
            continue;
        view.m_rows.push_back(std::move(row));
    }
}

// Appends to names without clearing it. FALSE means the Views key could not be read; TRUE with
// nothing added means it has no views.
BOOL CPropsMetadataView::EnumMetadataViews(const std::u16string& programKey, std::vector<std::u16string>& names)
{
    CRegistrySettings views;
    views.Open(HKEY_CURRENT_USER, ViewsRoot(programKey).c_str());
    if (!views.GetReadKey())
        return FALSE;
    StringTable found;
    found.SetOwnsItems(true);
    views.EnumSubKeyNames(found);
    for (int i = 0; i < found.GetCount(); ++i)
        if (found.GetAt(i))
            names.emplace_back(found.GetAt(i));
    return TRUE;
}

BOOL CPropsMetadataView::MetadataViewExists(const std::u16string& programKey, const std::u16string& name)
{
    std::vector<std::u16string> names;
    // The result can be ignored: on failure the list stays empty and the answer is FALSE. Case is
    // ignored in the comparison, as registry key names ignore it too.
    EnumMetadataViews(programKey, names);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::u16string& saved) { return orquil::text::EqualsNoCase(saved, name); })
               ? TRUE
               : FALSE;
}

void CPropsMetadataView::DeleteMetadataView(const std::u16string& programKey, const std::u16string& name)
{
    // An empty name would give a path that ends right after Views and names no single view, so
    // nothing is deleted.
    if (name.empty())
        return;
    RegDeleteKeyTree(HKEY_CURRENT_USER, ViewKey(programKey, name).c_str());
}

void CPropsMetadataView::GetCurrentMetadataViewName(const std::u16string& programKey, std::u16string& name)
{
    CRegistrySettings views;
    views.Open(HKEY_CURRENT_USER, ViewsRoot(programKey).c_str());
    // With nothing stored, name keeps what the caller put there, which can serve as a default.
    if (char16_t* stored = views.ReadString(u"")) {
        name = stored;
        delete[] stored;
    }
}

void CPropsMetadataView::SetCurrentMetadataViewName(const std::u16string& programKey, const std::u16string& name)
{
    CRegistrySettings views;
    views.Open(HKEY_CURRENT_USER, ViewsRoot(programKey).c_str());
    views.WriteString(u"", name.c_str());
}
