/*
 * Loads and stores the file list's settings and answers index lookups on its columns and field
 * lists. Flat integers travel through one table in the group's own key, the three field lists sit
 * beside them under numbered names, and the columns live in the Columns and TPColumns sub-keys.
 * Columns, sort positions and both width lists are parallel vectors, so code that changes the
 * length of one must keep the others in step. The sort column is held as a field tag and turned
 * into an index on demand; that cached index is dropped when the tag or the columns change.
 */
#include "options/FileListOptions.h"

#include "options/OptionValueTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <numeric>
#include <utility>

using orquil::options::IntOption;
using orquil::options::kMaxStoredListItems;

namespace {

using FileListOption = IntOption<CFileListOptions>;
// The two numbers of a row are independent: AutoRefresh has 1 and then 0, and rows such as
// SortReverse leave the second one empty. Load, Save and SetDefaults all work from this table.
const std::array kFileListValues{
    FileListOption{u"HighlightSortColumn", &CFileListOptions::HighlightSortColumn, 1, 1},
    FileListOption{u"SortReverse", &CFileListOptions::SortReverse, 0, {}},
    FileListOption{u"ShowInfoTips", &CFileListOptions::ShowInfoTips, 1, 1},
    FileListOption{u"ShowPopupsWithShift", &CFileListOptions::ShowPopupsWithShift, 0, 0},
    FileListOption{u"AutoHideInfoTips", &CFileListOptions::AutoHideInfoTips, 0, 0},
    FileListOption{u"ShowTextInfoTips", &CFileListOptions::ShowTextInfoTips, 0, 0},
    FileListOption{u"ShowTipThumbs", &CFileListOptions::ShowTipThumbs, 1, 1},
    FileListOption{u"ShowGrid", &CFileListOptions::ShowGrid, 0, 0},
    FileListOption{u"FullRowSelect", &CFileListOptions::FullRowSelect, 1, 1},
    // Value names compare without case: this is the value once written as "FilmstripMode".
    FileListOption{u"FilmStripMode", &CFileListOptions::FilmstripMode, 0, {}},
    FileListOption{u"GroupArchives", &CFileListOptions::GroupArchives, 0, 0},
    FileListOption{u"AutoSelectNewFiles", &CFileListOptions::AutoSelectNewFiles, 1, 1},
    FileListOption{u"AutoRefresh", &CFileListOptions::AutoRefresh, 1, 0},
    FileListOption{u"FLStyle", &CFileListOptions::FLStyle, 0, {}},
    FileListOption{u"UseAnimations", &CFileListOptions::UseAnimations, 1, 1},
    FileListOption{u"ClickToRename", &CFileListOptions::ClickToRename, 1, 1},
    FileListOption{u"UseEmbeddedThumbnails", &CFileListOptions::UseEmbeddedThumbnails, 1, 1},
    FileListOption{u"GenerateHighQualityThumb", &CFileListOptions::GenerateHighQualityThumb, 1, 1},
    FileListOption{u"UseSmartCompare", &CFileListOptions::UseSmartCompare, 1, 1},
    FileListOption{u"ShowFilelistToolbar", &CFileListOptions::ShowFilelistToolbar, 1, {}},
    FileListOption{u"ShowFilelistBottomToolbar", &CFileListOptions::ShowFilelistBottomToolbar, 1, {}},
    FileListOption{u"HighlightStyle", &CFileListOptions::HighlightStyle, 2, 2},
    FileListOption{u"RememberFolderSort", &CFileListOptions::RememberFolderSort, 1, 1},
    FileListOption{u"ViewByRating", &CFileListOptions::ViewByRating, -1, {}},
    FileListOption{u"ViewByCategory", &CFileListOptions::ViewByCategory, -1, {}},
    FileListOption{u"ViewByCategoryID", &CFileListOptions::ViewByCategoryID, -1, {}},
    FileListOption{u"ColumnAutoWidth", &CFileListOptions::ColumnAutoWidth, 0, 0},
    FileListOption{u"ShowAllFiles", &CFileListOptions::ShowAllFiles, 1, 1},
    FileListOption{u"ShowImageFiles", &CFileListOptions::ShowImageFiles, 1, 1},
    FileListOption{u"ShowMediaFiles", &CFileListOptions::ShowMediaFiles, 1, 1},
    FileListOption{u"ShowArchiveFiles", &CFileListOptions::ShowArchiveFiles, 1, 1},
    FileListOption{u"ShowFolders", &CFileListOptions::ShowFolders, 1, 1},
    FileListOption{u"ShowHiddenFiles", &CFileListOptions::ShowHiddenFiles, 0, 0},
    FileListOption{u"ShowThmFiles", &CFileListOptions::ShowThmFiles, 0, 0},
    FileListOption{u"ShowXmpFiles", &CFileListOptions::ShowXmpFiles, 0, 0},
    FileListOption{u"GroupByID", &CFileListOptions::GroupByID, 0, {}},
    FileListOption{u"GroupReverse", &CFileListOptions::GroupReverse, 0, {}},
    FileListOption{u"GroupingFieldTag", &CFileListOptions::GroupingFieldTag, -1, {}},
    FileListOption{u"ImportExifMetadata", &CFileListOptions::ImportExifMetadata, 1, 1},
    FileListOption{u"DBDateMode", &CFileListOptions::DBDateMode, 1, 1},
    FileListOption{u"AlwaysExcludeRemovableDrives", &CFileListOptions::AlwaysExcludeRemovableDrives, 1, 1},
    FileListOption{u"AlwaysExcludeCDDrives", &CFileListOptions::AlwaysExcludeCDDrives, 1, 1},
    FileListOption{u"EmbedPendingForTagged", &CFileListOptions::EmbedPendingForTagged, 0, 0},
};

// Indexed by the FieldList value, so the order must follow that enum. The texts are part of the
// stored value names; changing one would make lists already stored unreachable.
constexpr std::array<const char16_t*, 3> kFieldListPrefixes{u"Tiles", u"Thumbs", u"InfoTips"};

std::u16string FieldListCountName(int list)
{
    return std::u16string(kFieldListPrefixes[std::size_t(list)]) + u"ModeItemCount";
}

/// prefix + two-digit index + suffix ("Tiles03Tag", "Column12Width", "Sort07").
std::u16string NumberedName(std::u16string_view prefix, int index, std::u16string_view suffix)
{
    // Two digits is a minimum, not a limit: 7 gives "07" and 123 gives "123". The longest int,
    // "-2147483648", takes 12 bytes with its terminator, so 16 are enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", index);
    std::u16string name(prefix);
    for (const char* p = digits; *p; ++p)
        name += char16_t(*p);
    name += suffix;
    return name;
}

// Asks for the size alone, without a buffer. ReadInt can't serve here, because a missing value and
// a stored value equal to the default would look the same.
bool HasStoredValue(CRegistrySettings& settings, const std::u16string& name)
{
    DWORD size = 0;
    return settings.ReadValue(name.c_str(), nullptr, &size) == ERROR_SUCCESS;
}

// Callers add up in 64 bits and narrow only here, so a large total stops at the limit instead of
// wrapping: two counts of 2000000000 make 4000000000, which becomes 2147483647.
std::int32_t ClampedSum(std::int64_t sum)
{
    return std::int32_t(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CFileListOptions::CFileListOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CFileListOptions::~CFileListOptions()
{
    Save();
}

void CFileListOptions::Load()
{
    {
        CRegistrySettings settings;
        settings.Open(GetRootKey(), GetKeyPath().c_str());
        orquil::options::LoadIntOptions<CFileListOptions>(settings, *this, kFileListValues);
        LoadFieldLists(settings);
    }
    // Needs nothing from the block above: it opens its own registry objects on the two sub-keys.
    LoadColumns();
}

void CFileListOptions::LoadFieldLists(CRegistrySettings& settings)
{
    for (int list = kTilesList; list <= kInfoTipsList; ++list) {
        const std::u16string prefix = kFieldListPrefixes[std::size_t(list)];
        // The fallback -1 keeps "never stored" apart from a stored count of 0. Either way the item
        // loop below runs zero times.
        const std::int32_t stored = settings.ReadInt(FieldListCountName(list).c_str(), -1);
        std::vector<CTilesInfo>& fields = m_fields[std::size_t(list)];
        fields.clear();
        std::int64_t sum = 0;
        // A hand-edited count never drives the loop past the items actually stored.
        const std::int32_t limit = std::min(stored, kMaxStoredListItems);
        for (int n = 0; n < limit; ++n) {
            // The Tag value marks an item as present, and the first gap ends the list. With a
            // count of 5 and tags 00, 01 and 03 stored, two fields are loaded and the count
            // becomes 2.
            const std::u16string tagName = NumberedName(prefix, n, u"Tag");
            if (!HasStoredValue(settings, tagName))
                break;
            CTilesInfo item;
            item.group = settings.ReadInt(NumberedName(prefix, n, u"Group").c_str(), 0);
            item.count = settings.ReadInt(NumberedName(prefix, n, u"Count").c_str(), 1);
            item.tag = settings.ReadInt(tagName.c_str(), 0);
            fields.push_back(item);
            // The tile list's sum stays 0; SetFields keeps the same rule.
            if (list != kTilesList)
                sum += item.count;
        }
        m_fieldSums[std::size_t(list)] = ClampedSum(sum);
        // An info-tip list never stored keeps its count -1, and is written back so.
        if (list == kInfoTipsList && stored <= 0)
            m_fieldCounts[std::size_t(list)] = stored;
        else
            m_fieldCounts[std::size_t(list)] = std::int32_t(fields.size());
    }
}

// Everything indexed by column is emptied first, so a reload replaces the old columns instead of
// appending to them, and an early return leaves all four vectors empty together.
void CFileListOptions::LoadColumns()
{
    m_noColumnSort = false;
    m_sortIndexValid = false;
    m_columns.clear();
    m_sortPositions.clear();
    m_widths.clear();
    m_tpWidths.clear();

    // Read-only: loading never creates the sub-keys.
    CRegistrySettings columns;
    columns.SetReadKey(HKEY_CURRENT_USER, (GetKeyPath() + u"\\Columns").c_str());
    const std::int32_t count = columns.ReadInt(u"ColCount", 0);
    // Returns before the sort tags are read, so without stored columns both tags keep the values
    // they had.
    if (count <= 0)
        return;
    // A missing sort tag keeps the current one, whereas a missing user tag becomes -1, which the
    // next lines take as "none set".
    m_sortFieldTag = columns.ReadInt(u"SortFieldTag", m_sortFieldTag);
    m_userSortFieldTag = columns.ReadInt(u"UserSortFieldTag", -1);
    m_hasUserSortFieldTag = m_userSortFieldTag != -1;
    const std::int32_t limit = std::min(count, kMaxStoredListItems);
    for (int n = 0; n < limit; ++n) {
        const std::u16string tagName = NumberedName(u"Column", n, u"Tag");
        if (!HasStoredValue(columns, tagName))
            break;
        FileListColumnInfo column;
        column.group = columns.ReadInt(NumberedName(u"Column", n, u"Group").c_str(), -1);
        // Each pass adds one entry to the columns, the positions and the widths; a way out of the
        // loop between these pushes would leave them with different lengths.
        m_sortPositions.push_back(columns.ReadInt(NumberedName(u"Sort", n, u"").c_str(), 0));
        m_widths.push_back(columns.ReadInt(NumberedName(u"Column", n, u"Width").c_str(), 0));
        column.tag = columns.ReadInt(tagName.c_str(), -1);
        m_columns.push_back(column);
    }
    // The positions are an order of the columns; repeats or strays from a hand edit give the plain order.
    if (!orquil::options::IsPermutation(m_sortPositions))
        std::iota(m_sortPositions.begin(), m_sortPositions.end(), 0);

    // There is no count of its own here: the loop follows the columns just loaded, so m_tpWidths
    // gets one entry for each of them.
    CRegistrySettings tpColumns;
    tpColumns.SetReadKey(HKEY_CURRENT_USER, (GetKeyPath() + u"\\TPColumns").c_str());
    for (std::size_t n = 0; n < m_columns.size(); ++n)
        m_tpWidths.push_back(tpColumns.ReadInt(NumberedName(u"Column", int(n), u"Width").c_str(), 0));
}

void CFileListOptions::Save()
{
    SaveColumns();
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CFileListOptions>(settings, *this, kFileListValues);
    SaveFieldLists(settings);
}

void CFileListOptions::SaveColumns() const
{
    CRegistrySettings columns;
    columns.Open(HKEY_CURRENT_USER, (GetKeyPath() + u"\\Columns").c_str());
    columns.SkipUnchangedWrites();
    // Values beyond the count aren't deleted. Going from five columns to three leaves those
    // numbered 03 and 04 in the key, and LoadColumns ignores them because it stops at ColCount.
    columns.WriteInt(u"ColCount", std::int32_t(m_columns.size()));
    columns.WriteInt(u"SortFieldTag", m_sortFieldTag);
    if (m_hasUserSortFieldTag)
        columns.WriteInt(u"UserSortFieldTag", m_userSortFieldTag);
    for (std::size_t n = 0; n < m_columns.size(); ++n) {
        const int i = int(n);
        // A column without a position falls back to its own index, and the width getters likewise
        // supply the default width when their vector is shorter.
        columns.WriteInt(NumberedName(u"Sort", i, u"").c_str(), n < m_sortPositions.size() ? m_sortPositions[n] : i);
        columns.WriteInt(NumberedName(u"Column", i, u"Tag").c_str(), m_columns[n].tag);
        columns.WriteInt(NumberedName(u"Column", i, u"Group").c_str(), m_columns[n].group);
        columns.WriteInt(NumberedName(u"Column", i, u"Width").c_str(), GetColumnWidth(i));
    }
    columns.Close();

    // Both sub-keys use the same names, such as "Column03Width", so the second set of widths needs
    // a key of its own.
    CRegistrySettings tpColumns;
    tpColumns.Open(HKEY_CURRENT_USER, (GetKeyPath() + u"\\TPColumns").c_str());
    tpColumns.SkipUnchangedWrites();
    for (std::size_t n = 0; n < m_columns.size(); ++n)
        tpColumns.WriteInt(NumberedName(u"Column", int(n), u"Width").c_str(), GetTPColumnWidth(int(n)));
}

void CFileListOptions::SaveFieldLists(CRegistrySettings& settings) const
{
    for (int list = kTilesList; list <= kInfoTipsList; ++list) {
        const std::u16string prefix = kFieldListPrefixes[std::size_t(list)];
        // Writes the kept count and not fields.size(), so the -1 of an info-tip list that was
        // never stored survives a round of Load and Save.
        settings.WriteInt(FieldListCountName(list).c_str(), m_fieldCounts[std::size_t(list)]);
        const std::vector<CTilesInfo>& fields = m_fields[std::size_t(list)];
        for (std::size_t n = 0; n < fields.size(); ++n) {
            settings.WriteInt(NumberedName(prefix, int(n), u"Count").c_str(), fields[n].count);
            settings.WriteInt(NumberedName(prefix, int(n), u"Tag").c_str(), fields[n].tag);
            settings.WriteInt(NumberedName(prefix, int(n), u"Group").c_str(), fields[n].group);
        }
    }
}

// Resets just the options in the table. Columns, widths, field lists and sort tags stay as they
// are, and nothing is stored until Save.
void CFileListOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CFileListOptions>(*this, kFileListValues);
}

std::optional<FileListColumnInfo> CFileListOptions::GetColumn(int index) const
{
    // The sign is tested before the cast, since -1 as a size_t would be a huge number. The caller
    // gets a copy, which later column changes don't touch.
    if (index < 0 || std::size_t(index) >= m_columns.size())
        return std::nullopt;
    return m_columns[std::size_t(index)];
}

// Puts the order back to 0, 1, 2 and so on and both width lists to the default, so a caller who
// wants to keep positions or widths must set them again afterwards. The sort tag survives; only
// its cached index is dropped, as the tag may now sit elsewhere.
void CFileListOptions::SetColumns(const std::vector<FileListColumnInfo>& columns)
{
    m_sortIndexValid = false;
    m_columns = columns;
    m_sortPositions.resize(columns.size());
    std::iota(m_sortPositions.begin(), m_sortPositions.end(), 0);
    m_widths.assign(columns.size(), kDefaultColumnWidth);
    m_tpWidths.assign(columns.size(), kDefaultColumnWidth);
}

// Checks the length alone, so the caller must pass each column index exactly once. The check for a
// permutation is in LoadColumns: a stored {0, 0, 2} comes back as {0, 1, 2}.
bool CFileListOptions::SetSortPositions(const std::vector<std::int32_t>& positions)
{
    if (positions.size() != m_columns.size())
        return false;
    m_sortPositions = positions;
    return true;
}

// An index out of range gives the default width instead of an error; SetColumnWidth ignores such
// an index without a word.
std::int32_t CFileListOptions::GetColumnWidth(int index) const
{
    if (index < 0 || std::size_t(index) >= m_columns.size() || std::size_t(index) >= m_widths.size())
        return kDefaultColumnWidth;
    return m_widths[std::size_t(index)];
}

void CFileListOptions::SetColumnWidth(int index, std::int32_t width)
{
    if (index >= 0 && std::size_t(index) < m_columns.size() && std::size_t(index) < m_widths.size())
        m_widths[std::size_t(index)] = width;
}

std::int32_t CFileListOptions::GetTPColumnWidth(int index) const
{
    if (index < 0 || std::size_t(index) >= m_columns.size() || std::size_t(index) >= m_tpWidths.size())
        return kDefaultColumnWidth;
    return m_tpWidths[std::size_t(index)];
}

void CFileListOptions::SetTPColumnWidth(int index, std::int32_t width)
{
    if (index >= 0 && std::size_t(index) < m_columns.size() && std::size_t(index) < m_tpWidths.size())
        m_tpWidths[std::size_t(index)] = width;
}

// The tag needn't belong to a present column; GetSortColumnIndex then reports false until a column
// with it is set.
void CFileListOptions::SetSortFieldTag(METADATA_TAG tag)
{
    m_sortFieldTag = tag;
    m_sortIndexValid = false;
}

// Not const, because it fills the cache. With column tags {10, 20, 30} and sort tag 20 it gives 1;
// if a tag occurs twice, the first column wins. On false, index is left untouched.
bool CFileListOptions::GetSortColumnIndex(int& index)
{
    if (!m_sortIndexValid) {
        m_sortIndex = -1;
        for (std::size_t n = 0; n < m_columns.size(); ++n) {
            if (m_columns[n].tag == m_sortFieldTag) {
                m_sortIndex = int(n);
                break;
            }
        }
        // Set after a failed search too, so -1 is remembered and a missing tag isn't looked for
        // again on each call.
        m_sortIndexValid = true;
    }
    // m_noColumnSort is tested outside the cache, so changing it doesn't require a new search.
    if (m_sortIndex == -1 || m_noColumnSort)
        return false;
    index = m_sortIndex;
    return true;
}

// The flag, not the tag's value, tells GetUserSortFieldTag and SaveColumns that a tag is there.
void CFileListOptions::SetUserSortFieldTag(METADATA_TAG tag)
{
    m_userSortFieldTag = tag;
    m_hasUserSortFieldTag = true;
}

bool CFileListOptions::GetUserSortFieldTag(METADATA_TAG& tag) const
{
    if (!m_hasUserSortFieldTag)
        return false;
    tag = m_userSortFieldTag;
    return true;
}

// Only index is checked; list goes straight into the array and must be a valid FieldList value.
std::optional<CTilesInfo> CFileListOptions::GetField(FieldList list, int index) const
{
    const std::vector<CTilesInfo>& fields = m_fields[list];
    if (index < 0 || std::size_t(index) >= fields.size())
        return std::nullopt;
    return fields[std::size_t(index)];
}

// Replaces the fields, their count and their sum together, since each is stored separately. Items
// counting 1, 2 and 3 give a sum of 6, or 0 for the tile list. An empty vector sets the count to
// 0, not to the -1 of a list never stored.
void CFileListOptions::SetFields(FieldList list, const std::vector<CTilesInfo>& fields)
{
    m_fields[list] = fields;
    m_fieldCounts[list] = std::int32_t(fields.size());
    std::int64_t sum = 0;
    if (list != kTilesList)
        for (const CTilesInfo& item : fields)
            sum += item.count;
    m_fieldSums[list] = ClampedSum(sum);
}
