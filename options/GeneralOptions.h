#pragma once
// The general option group (context lock, wallpaper, shell menu, rotation warnings, colour scheme
// and the customisable property list) and the properties-pane group.

#include "options/COptionsTemplate.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// One row of the customisable property list: a title row, or a metadata field (tag, group).
struct CCustomPropertyData {
    bool IsTitle = false;
    std::u16string Title;
    bool IsCollapsed = false;
    std::int32_t Tag = -1;
    std::int32_t Group = -1;

    bool operator==(const CCustomPropertyData&) const = default;
};

class CGenericOptions : public COptionsTemplate {
public:
    /// Stored rows beyond this are not read: a hand-edited count never sizes the table.
    static constexpr std::int32_t kMaxPropertyRows = 1000;
    static constexpr std::int32_t kBuiltInRowCount = 30;
    /// Texts of the language bundle: the list's title and the four built-in title rows.
    static constexpr unsigned kPropertyPaneTitleText = 21470;
    static constexpr unsigned kFirstBuiltInTitleText = 21471;

    explicit CGenericOptions(std::u16string keyPath);
    ~CGenericOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD LockContext = 1;
    DWORD StretchWallpaper = 1;
    DWORD ShowShellContextAsDefault = 0;
    DWORD AutoRotateBrowserWarning = 1;
    DWORD AutoRotateViewerWarning = 1;
    /// 0 light, 1 medium, 2 dark as stored; SchemeInUse maps anything else to 2.
    DWORD ColorScheme = 2;
    DWORD PropertyPaneHeaderRow1 = 1;
    DWORD PropertyPaneHeaderRow2 = 1;
    /// Below 1 means the built-in list.
    std::int32_t PropertyPaneInfoCount = -1;
    std::u16string PropertyPaneTitle;

    /// Copies of all rows into the caller's table (replacing what it held).
    void GetRows(std::vector<CCustomPropertyData>& rows) const { rows = m_rows; }
    /// Replaces the rows by copies; the stored count becomes the table's size.
    void SetRows(const std::vector<CCustomPropertyData>& rows);

    /// The scheme a frame installs for a stored value: 0, 1 or 2 as they are, 2 for anything else.
    static int SchemeInUse(DWORD stored) { return stored <= 2 ? static_cast<int>(stored) : 2; }

    /// The 30 rows of the built-in list, titles from the language bundle.
    static std::vector<CCustomPropertyData> BuiltInRows();

private:
    std::vector<CCustomPropertyData> m_rows;
};

/// One (group id, state) pair of the properties pane's collapsed-group blocks, as stored.
struct PropertyGroupState {
    std::int32_t GroupId = 0;
    std::int32_t State = 0;
};
static_assert(sizeof(PropertyGroupState) == 8);

class CPropertiesOptions : public COptionsTemplate {
public:
    static constexpr int kExifGroupCount = 18;
    static constexpr int kIptcGroupCount = 6;
    /// Tab kinds and IPTC fields the keyed accessors take.
    static constexpr int kExifKind = 4;
    static constexpr int kIptcKind = 24;
    static constexpr int kCustomKind = -1;
    static constexpr int kSupplementalCategoriesField = 486;
    static constexpr int kKeywordsField = 488;
    /// The setters' "no field": both IPTC fields.
    static constexpr int kBothFields = 0;

    explicit CPropertiesOptions(std::u16string keyPath);
    ~CPropertiesOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD DefaultPropertyTab = 0;
    std::array<PropertyGroupState, kExifGroupCount> ExifGroupPropertyStates{};
    std::array<PropertyGroupState, kIptcGroupCount> IptcGroupPropertyStates{};
    DWORD ExifLabelWidth = 0;
    DWORD IptcLabelWidth = 0;
    DWORD CustomLabelWidth = 0;
    DWORD ExifSummaryLabelWidth = 0;
    DWORD IptcConflictKeywordsAction = 0;
    DWORD IptcConflictSuppCatsAction = 0;
    DWORD IptcConflictKeywordsDontAskAgain = 0;
    DWORD IptcConflictSuppCatsDontAskAgain = 0;
    DWORD IptcConflictApplyToAll = 1;
    DWORD IptcConflictKeywordsReplaceChar = u'_';
    DWORD IptcConflictSuppCatsReplaceChar = u'_';

    DWORD GetConflictAction(int field) const;
    void SetConflictAction(int field, DWORD action);
    DWORD GetDontAskAgain(int field) const;
    void SetDontAskAgain(int field, DWORD value);
    char16_t GetReplaceChar(int field) const;
    void SetReplaceChar(int field, char16_t c);

    DWORD GetLabelWidth(int kind) const;
    void SetLabelWidth(int kind, DWORD width);
    DWORD GetSummaryLabelWidth(int kind) const { return kind == kExifKind ? ExifSummaryLabelWidth : 0; }
    void SetSummaryLabelWidth(int kind, DWORD width)
    {
        if (kind == kExifKind)
            ExifSummaryLabelWidth = width;
    }

    /// Empties the table and appends the 18 EXIF (kind 4) or 6 IPTC (kind 24) entries.
    void GetGroupStates(int kind, std::vector<PropertyGroupState>& states) const;
    /// Copies the first 18 or 6 entries into the block; a shorter table or another kind changes nothing.
    void SetGroupStates(int kind, const std::vector<PropertyGroupState>& states);
};
