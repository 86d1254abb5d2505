/*
 * Holds the out-of-line constructors and destructors of several notifications passed to observers.
 * Each constructor settles the code that receivers test and stores the payload it is handed:
 * tables taken by reference are copied, while strings and entries taken by value are moved in.
 */
#include "browser/UpdateTypes.h"

// Virtual, so deleting through the base runs the derived class's destructor.
UpdateType::~UpdateType() = default;

DirEntriesAddedUT::DirEntriesAddedUT(DirEntryRefCountPtr folder, const CDirRefTable& entries, bool select)
    : UpdateType(kCode), m_folder(std::move(folder)), m_entries(entries), m_select(select ? 1 : 0)
{
}

DirEntriesDeletedUT::DirEntriesDeletedUT(const CDirRefTable& entries) : UpdateType(kCode), m_entries(entries) {}

DirEntriesChangedUT::DirEntriesChangedUT(std::int32_t code, const CDirRefTable& entries)
    : UpdateType(code), m_entries(entries)
{
}

FoldersUpdatedUT::FoldersUpdatedUT(const CDirRefTable& folders, std::int32_t first, std::int32_t second)
    : UpdateType(kCode), m_folders(folders), m_first(first), m_second(second)
{
}

CategoriesUpdatedUT::CategoriesUpdatedUT(std::int32_t code, std::int32_t flag) : UpdateType(code), m_flag(flag) {}

// The request starts out with its member defaults; the sender fills the public fields before it
// notifies.
SearchUpdatedUT::SearchUpdatedUT() : UpdateType(kCode) {}

SimpleSearchUT::SimpleSearchUT(CString text, std::int32_t options)
    : UpdateType(kCode), m_text(std::move(text)), m_options(options)
{
}

SavedSearchUT::SavedSearchUT(CString name, CString newName, std::int32_t kind, std::int32_t fromTree)
    : UpdateType(kCode), m_name(std::move(name)), m_newName(std::move(newName)), m_kind(kind), m_fromTree(fromTree)
{
}

CalendarSelDateRangesUpdatedUT::CalendarSelDateRangesUpdatedUT(std::int32_t code,
                                                               const Table<CCalendarDateRange>& ranges,
                                                               const CCalendarDateRange& range)
    : UpdateType(code), m_ranges(ranges), m_range(range)
{
}

CrossModeUpdate::~CrossModeUpdate() = default;
