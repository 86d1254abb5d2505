/*
 * Loads, saves and resets two groups of settings: general ones with the list of property pane
 * rows, and those of the properties view. Plain numbers go through tables, while the numbered
 * rows, the text and the binary group states are handled by hand around them. CGenericOptions
 * falls back to a built-in list when no rows are stored and keeps PropertyPaneInfoCount in step
 * with the rows it loads or is given. CPropertiesOptions has to set its defaults before loading,
 * because Load leaves a group state block alone when the stored one does not fit. Both load in the
 * constructor and save in the destructor.
 */
#include "options/GeneralOptions.h"

#include "core/ColorSchemeIndex.h"
#include "options/OptionValueTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using orquil::options::IntOption;

// LockContext has no fourth entry, so SetDefaults leaves it as it is; the other rows are reset to
// theirs.
constexpr std::array<IntOption<CGenericOptions>, 5> kGenericLeadRows{{
    {u"LockContext", &CGenericOptions::LockContext, 1},
    {u"StretchWallpaper", &CGenericOptions::StretchWallpaper, 1, 1},
    {u"ShowShellContextAsDefault", &CGenericOptions::ShowShellContextAsDefault, 0, 0},
    {u"AutoRotateBrowserWarning", &CGenericOptions::AutoRotateBrowserWarning, 1, 1},
    {u"AutoRotateViewerWarning", &CGenericOptions::AutoRotateViewerWarning, 1, 1},
}};
// Apart from the lead rows because Load and Save handle ColorScheme between the two tables.
constexpr std::array<IntOption<CGenericOptions>, 2> kGenericHeaderRows{{
    {u"PropertyPaneHeaderRow1", &CGenericOptions::PropertyPaneHeaderRow1, 1, 1},
    {u"PropertyPaneHeaderRow2", &CGenericOptions::PropertyPaneHeaderRow2, 1, 1},
}};

// The registry names of the five values that make up one stored row.
struct PropertyRowNames {
    std::u16string isTitle, title, isCollapsed, tag, group;
};

// Load and Save both take their names from here, so a stored row is found again. Row 3 gives
// "Property03IsTitle" and so on, row 12 "Property12IsTitle".
PropertyRowNames NamesOfPropertyRow(int n)
{
    // Two digits are the minimum width, not a limit: row 100 gives "100". Sixteen bytes hold any
    // 32-bit int with its sign and terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", n);
    std::u16string number;
    // The characters are ASCII digits, so each can be widened by a cast.
    for (const char* p = digits; *p; ++p)
        number += static_cast<char16_t>(*p);
    const std::u16string base = u"Property" + number;
    return {base + u"IsTitle", base + u"Title", base + u"IsCollapsed", base + u"Tag", base + u"Group"};
}

bool HasValue(CRegistrySettings& settings, const std::u16string& name)
{
    DWORD size = 0;
    // With no buffer, the call only asks for the size; success means that the value exists,
    // whatever its type.
    return settings.ReadValue(name.c_str(), nullptr, &size) == ERROR_SUCCESS;
}

// (tag, group) of the built-in list between its four title rows.
struct BuiltInField {
    std::int32_t tag, group;
};
// The four tables hold 3, 7, 10 and 6 fields, which with a title row each makes 30 rows. Load sets
// the count from kBuiltInRowCount, so a field added or removed here must be matched there.
constexpr BuiltInField kFileFields[] = {{19, 2}, {21, 2}, {22, 2}};
constexpr BuiltInField kImageFields[] = {{4, 1}, {7, 1}, {11, 1}, {10, 1}, {9, 1}, {49, 1}, {40, 1}};
constexpr BuiltInField kCameraFields[] = {{56, 7}, {62, 7}, {87, 8}, {88, 8}, {74, 8},
                                          {90, 8}, {93, 8}, {95, 8}, {96, 8}, {123, 8}};
constexpr BuiltInField kIptcFields[] = {{506, 24}, {507, 24}, {502, 24}, {488, 24}, {505, 24}, {494, 24}};

// Adds a title row and then its fields. Rows form one flat list, so a field belongs to the title
// before it only by its position.
template <std::size_t N>
void AppendSection(std::vector<CCustomPropertyData>& rows, unsigned titleText, const BuiltInField (&fields)[N])
{
    CCustomPropertyData title;
    title.IsTitle = true;
    title.Title = orquil::options::BundleText(titleText);
    rows.push_back(title);
    for (const BuiltInField& field : fields) {
        CCustomPropertyData row;
        row.Tag = field.tag;
        row.Group = field.group;
        rows.push_back(row);
    }
}

} // namespace

// ---- CGenericOptions

CGenericOptions::CGenericOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CGenericOptions::~CGenericOptions()
{
    // Writes the rows as well, so a built-in list taken by Load is stored as an ordinary one and
    // read back by the next Load.
    Save();
}

std::vector<CCustomPropertyData> CGenericOptions::BuiltInRows()
{
    std::vector<CCustomPropertyData> rows;
    // The title texts have consecutive numbers, so the order of these calls must follow the order
    // of the texts.
    AppendSection(rows, kFirstBuiltInTitleText, kFileFields);
    AppendSection(rows, kFirstBuiltInTitleText + 1, kImageFields);
    AppendSection(rows, kFirstBuiltInTitleText + 2, kCameraFields);
    AppendSection(rows, kFirstBuiltInTitleText + 3, kIptcFields);
    return rows;
}

void CGenericOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::LoadIntOptions<CGenericOptions>(settings, *this, kGenericLeadRows);
    ColorScheme = static_cast<DWORD>(settings.ReadInt(u"ColorScheme", 2));
    orquil::options::LoadIntOptions<CGenericOptions>(settings, *this, kGenericHeaderRows);
    // -1 stands for a missing count and is treated below like a stored 0.
    PropertyPaneInfoCount = settings.ReadInt(u"PropertyPaneInfoCount", -1);

    // Load can run again on a live object, and the loop below only appends.
    m_rows.clear();
    // Without a stored list, the title and the rows both come from the built-in set, and a stored
    // title is not read.
    if (PropertyPaneInfoCount < 1) {
        PropertyPaneTitle = orquil::options::BundleText(kPropertyPaneTitleText);
        m_rows = BuiltInRows();
        PropertyPaneInfoCount = kBuiltInRowCount;
        return;
    }
    PropertyPaneTitle = orquil::options::ReadText(settings, u"PropertyPaneTitle", std::u16string());
    // The count is only a bound: rows end at the first one with none of its values stored.
    const int count = std::min(PropertyPaneInfoCount, kMaxPropertyRows);
    // A stored count of 5 with values for rows 0 to 2 only gives three rows.
    for (int n = 0; n < count; ++n) {
        const PropertyRowNames names = NamesOfPropertyRow(n);
        // One stored value is enough to keep the row; its missing values then read as 0 or empty
        // text.
        if (!HasValue(settings, names.isTitle) && !HasValue(settings, names.title) &&
            !HasValue(settings, names.isCollapsed) && !HasValue(settings, names.tag) &&
            !HasValue(settings, names.group))
            break;
        CCustomPropertyData row;
        row.IsTitle = settings.ReadInt(names.isTitle.c_str(), 0) != 0;
        row.Title = orquil::options::ReadText(settings, names.title.c_str(), std::u16string());
        row.IsCollapsed = settings.ReadInt(names.isCollapsed.c_str(), 0) != 0;
        row.Tag = settings.ReadInt(names.tag.c_str(), 0);
        row.Group = settings.ReadInt(names.group.c_str(), 0);
        m_rows.push_back(std::move(row));
    }
    // Brings the count back to what was really read, since the stored one may be larger than the
    // rows found or than kMaxPropertyRows.
    PropertyPaneInfoCount = static_cast<std::int32_t>(m_rows.size());
}

void CGenericOptions::Save()
{
    // Declared before the batch that wraps it: locals are destroyed in reverse order, so the key
    // outlives the batch.
    CRegistrySettings key;
    key.Open(m_rootKey, m_keyPath.c_str());
    key.SkipUnchangedWrites();
    // About 160 values: one transaction, not one each.
    CRegistryWriteBatch settings(key);
    orquil::options::SaveIntOptions<CGenericOptions>(settings, *this, kGenericLeadRows);
    // The scheme the program is using, not the loaded member: the options page changes it.
    settings.WriteInt(u"ColorScheme", GetCurrentColorSchemeIndex());
    orquil::options::SaveIntOptions<CGenericOptions>(settings, *this, kGenericHeaderRows);
    settings.WriteInt(u"PropertyPaneInfoCount", PropertyPaneInfoCount);
    orquil::options::WriteText(settings, u"PropertyPaneTitle", PropertyPaneTitle);
    // Nothing is deleted here. After a change from five rows to three, the values of Property03
    // and Property04 stay in the key, and the count of 3 keeps Load from reading them.
    if (PropertyPaneInfoCount > 0) {
        for (std::size_t n = 0; n < m_rows.size(); ++n) {
            const CCustomPropertyData& row = m_rows[n];
            const PropertyRowNames names = NamesOfPropertyRow(static_cast<int>(n));
            settings.WriteInt(names.isTitle.c_str(), row.IsTitle ? 1 : 0);
            orquil::options::WriteText(settings, names.title.c_str(), row.Title);
            settings.WriteInt(names.isCollapsed.c_str(), row.IsCollapsed ? 1 : 0);
            settings.WriteInt(names.tag.c_str(), row.Tag);
            settings.WriteInt(names.group.c_str(), row.Group);
        }
    }
}

// Resets the table values only; the colour scheme, the pane title and the rows stay.
void CGenericOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CGenericOptions>(*this, kGenericLeadRows);
    orquil::options::ResetIntOptions<CGenericOptions>(*this, kGenericHeaderRows);
}

// Replaces the list and its count together. An empty list gives count 0, which Save stores and the
// next Load answers with the built-in rows.
void CGenericOptions::SetRows(const std::vector<CCustomPropertyData>& rows)
{
    m_rows = rows;
    PropertyPaneInfoCount = static_cast<std::int32_t>(m_rows.size());
}

// ---- CPropertiesOptions

namespace {

// DefaultPropertyTab must stay last: Load and Save pass only the first 11 rows and handle it by
// hand, while SetDefaults uses all 12. A new row goes before it, and both the array size and the
// two counts of 11 then rise by one.
constexpr std::array<IntOption<CPropertiesOptions>, 12> kPropertiesRows{{
    {u"ExifLabelWidth", &CPropertiesOptions::ExifLabelWidth, 0, 0},
    {u"IptcLabelWidth", &CPropertiesOptions::IptcLabelWidth, 0, 0},
    {u"CustomLabelWidth", &CPropertiesOptions::CustomLabelWidth, 0, 0},
    {u"ExifSummaryLabelWidth", &CPropertiesOptions::ExifSummaryLabelWidth, 0, 0},
    {u"IptcConflictKeywordsAction", &CPropertiesOptions::IptcConflictKeywordsAction, 0, 0},
    {u"IptcConflictSuppCatsAction", &CPropertiesOptions::IptcConflictSuppCatsAction, 0, 0},
    {u"IptcConflictKeywordsDontAskAgain", &CPropertiesOptions::IptcConflictKeywordsDontAskAgain, 0, 0},
    {u"IptcConflictSuppCatsDontAskAgain", &CPropertiesOptions::IptcConflictSuppCatsDontAskAgain, 0, 0},
    {u"IptcConflictApplyToAll", &CPropertiesOptions::IptcConflictApplyToAll, 1, 1},
    {u"IptcConflictKeywordsReplaceChar", &CPropertiesOptions::IptcConflictKeywordsReplaceChar, 95, 95},
    {u"IptcConflictSuppCatsReplaceChar", &CPropertiesOptions::IptcConflictSuppCatsReplaceChar, 95, 95},
    {u"DefaultPropertyTab", &CPropertiesOptions::DefaultPropertyTab, 0, 2},
}};

// A block is taken only when it has exactly its size; anything else keeps the defaults.
template <std::size_t N>
void ReadGroupStateBlock(CRegistrySettings& settings, const char16_t* name, std::array<PropertyGroupState, N>& block)
{
    DWORD size = 0;
    if (settings.ReadValue(name, nullptr, &size) != ERROR_SUCCESS || size != sizeof block)
        return;
    // Read into a local array first, so a failed read cannot leave the block half changed. The
    // size is checked again because the value may change between the two calls.
    std::array<PropertyGroupState, N> read{};
    size = sizeof read;
    if (settings.ReadBinary(name, read.data(), &size) == ERROR_SUCCESS && size == sizeof read)
        block = read;
}

} // namespace

CPropertiesOptions::CPropertiesOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    // Load keeps the group states when no fitting block is stored, so they need their values
    // first. The tab's reset value of 2 does not last: Load puts the stored number or 0 in its
    // place.
    SetDefaults();
    Load();
}

CPropertiesOptions::~CPropertiesOptions()
{
    Save();
}

void CPropertiesOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    DefaultPropertyTab = static_cast<DWORD>(settings.ReadInt(u"DefaultPropertyTab", 0));
    ReadGroupStateBlock(settings, u"ExifGroupPropertyStates", ExifGroupPropertyStates);
    ReadGroupStateBlock(settings, u"IptcGroupPropertyStates", IptcGroupPropertyStates);
    // Leaves out the last row, the tab already read above.
    orquil::options::LoadIntOptions<CPropertiesOptions>(settings, *this, std::span(kPropertiesRows).first(11));
}

void CPropertiesOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(u"DefaultPropertyTab", static_cast<std::int32_t>(DefaultPropertyTab));
    // The array's memory is stored as it is, so the layout of PropertyGroupState is the stored
    // format. If its size or the number of groups changes, blocks stored earlier no longer fit and
    // are passed over.
    settings.WriteBinary(u"ExifGroupPropertyStates", ExifGroupPropertyStates.data(), sizeof ExifGroupPropertyStates);
    settings.WriteBinary(u"IptcGroupPropertyStates", IptcGroupPropertyStates.data(), sizeof IptcGroupPropertyStates);
    orquil::options::SaveIntOptions<CPropertiesOptions>(settings, *this, std::span(kPropertiesRows).first(11));
}

void CPropertiesOptions::SetDefaults()
{
    // Exif entries are numbered from 6 and IPTC entries from 0: the first two are {6, 0} and {7,
    // 0} here, {0, 0} and {1, 0} below.
    for (int i = 0; i < kExifGroupCount; ++i)
        ExifGroupPropertyStates[i] = {6 + i, 0};
    for (int i = 0; i < kIptcGroupCount; ++i)
        IptcGroupPropertyStates[i] = {i, 0};
    orquil::options::ResetIntOptions<CPropertiesOptions>(*this, kPropertiesRows);
}

// Answers for a single field; kBothFields gives 0, since the two actions may differ.
DWORD CPropertiesOptions::GetConflictAction(int field) const
{
    if (field == kKeywordsField)
        return IptcConflictKeywordsAction;
    if (field == kSupplementalCategoriesField)
        return IptcConflictSuppCatsAction;
    return 0;
}

// Two separate tests, not an else, so that kBothFields sets both members.
void CPropertiesOptions::SetConflictAction(int field, DWORD action)
{
    if (field == kKeywordsField || field == kBothFields)
        IptcConflictKeywordsAction = action;
    if (field == kSupplementalCategoriesField || field == kBothFields)
        IptcConflictSuppCatsAction = action;
}

DWORD CPropertiesOptions::GetDontAskAgain(int field) const
{
    if (field == kKeywordsField)
        return IptcConflictKeywordsDontAskAgain;
    if (field == kSupplementalCategoriesField)
        return IptcConflictSuppCatsDontAskAgain;
    return 0;
}

void CPropertiesOptions::SetDontAskAgain(int field, DWORD value)
{
    if (field == kKeywordsField)
        IptcConflictKeywordsDontAskAgain = value;
    else if (field == kSupplementalCategoriesField)
        IptcConflictSuppCatsDontAskAgain = value;
}

// The stored number is cut to 16 bits. An unknown field gets the underscore, the same character as
// the table's default of 95.
char16_t CPropertiesOptions::GetReplaceChar(int field) const
{
    if (field == kKeywordsField)
        return static_cast<char16_t>(IptcConflictKeywordsReplaceChar);
    if (field == kSupplementalCategoriesField)
        return static_cast<char16_t>(IptcConflictSuppCatsReplaceChar);
    return u'_';
}

void CPropertiesOptions::SetReplaceChar(int field, char16_t c)
{
    if (field == kKeywordsField || field == kBothFields)
        IptcConflictKeywordsReplaceChar = c;
    if (field == kSupplementalCategoriesField || field == kBothFields)
        IptcConflictSuppCatsReplaceChar = c;
}

// An unknown kind gives 0, which is also the default width, so a caller cannot tell the two apart.
DWORD CPropertiesOptions::GetLabelWidth(int kind) const
{
    switch (kind) {
    case kExifKind: return ExifLabelWidth;
    case kIptcKind: return IptcLabelWidth;
    case kCustomKind: return CustomLabelWidth;
    default: return 0;
    }
}

void CPropertiesOptions::SetLabelWidth(int kind, DWORD width)
{
    switch (kind) {
    case kExifKind: ExifLabelWidth = width; break;
    case kIptcKind: IptcLabelWidth = width; break;
    case kCustomKind: CustomLabelWidth = width; break;
    default: break;
    }
}

// The caller's list is always emptied first, so a kind without group states, such as kCustomKind,
// returns an empty list and not old entries.
void CPropertiesOptions::GetGroupStates(int kind, std::vector<PropertyGroupState>& states) const
{
    states.clear();
    if (kind == kExifKind)
        states.assign(ExifGroupPropertyStates.begin(), ExifGroupPropertyStates.end());
    else if (kind == kIptcKind)
        states.assign(IptcGroupPropertyStates.begin(), IptcGroupPropertyStates.end());
}

// A list shorter than the array is ignored as a whole, so no mix of old and new states arises;
// entries beyond the array's length are dropped.
void CPropertiesOptions::SetGroupStates(int kind, const std::vector<PropertyGroupState>& states)
{
    if (kind == kExifKind && states.size() >= ExifGroupPropertyStates.size())
        std::copy_n(states.begin(), ExifGroupPropertyStates.size(), ExifGroupPropertyStates.begin());
    else if (kind == kIptcKind && states.size() >= IptcGroupPropertyStates.size())
        std::copy_n(states.begin(), IptcGroupPropertyStates.size(), IptcGroupPropertyStates.begin());
}
