/*
 * Puts real folders and files into a temporary directory and returns each one as an entry of the
 * fake data manager, so tests work with paths that exist on disk. The free builders make
 * categories, keywords and date ranges for a scope selection and need none of that shared state.
 */
#pragma once
// Folders and files on disk as entries of the fake data manager, and small builders of scope
// selections, for the scope's tests.

#include "FakeEntryServices.h"
#include "browser/scope/ScopeTypes.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace orquil::test {

class ScopeEntries {
public:
    std::u16string Path(const std::string& name) const
    {
        return orquil::text::Utf8ToUtf16((root.path() / name).string());
    }
    DirEntryRefCountPtr Folder(const std::string& name)
    {
        std::filesystem::create_directories(root.path() / name);
        return data.GetDirEntryFromPathString(Path(name), {});
    }
    DirEntryRefCountPtr File(const std::string& name)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its entry is looked up. Its folder must exist already, since a stream creates no
        // directories.
        std::ofstream(root.path() / name) << "x";
        return data.GetDirEntryFromPathString(Path(name), {});
    }
    CDirRefTable Files(std::initializer_list<const char*> names)
    {
        CDirRefTable table;
        for (const char* name : names)
            table.Add(File(name));
        return table;
    }

    ScopedTempDir root;
    FakeDataManager data;
};

inline CCategory Category(std::int64_t id, const char16_t* name)
{
    return CCategory(name, 1, id, 0);
}

inline CKeyword Keyword(std::int64_t id, const char16_t* name)
{
    return CKeyword(name, id, 0);
}

// Minute 59 also gives second 59: an end of 23, 59 is 23:59:59, while an end of 23, 30 is
// 23:30:00.
inline CCalendarDateRange Range(int y1, int m1, int d1, int h1, int y2, int m2, int d2, int h2, int min2)
{
    SYSTEMTIME s{};
    s.wYear = static_cast<WORD>(y1);
    s.wMonth = static_cast<WORD>(m1);
    s.wDay = static_cast<WORD>(d1);
    s.wHour = static_cast<WORD>(h1);
    SYSTEMTIME e{};
    e.wYear = static_cast<WORD>(y2);
    e.wMonth = static_cast<WORD>(m2);
    e.wDay = static_cast<WORD>(d2);
    e.wHour = static_cast<WORD>(h2);
    e.wMinute = static_cast<WORD>(min2);
    e.wSecond = static_cast<WORD>(min2 == 59 ? 59 : 0);
    FILETIME start{};
    FILETIME end{};
    SystemTimeToFileTime(&s, &start);
    SystemTimeToFileTime(&e, &end);
    CCalendarDateRange range;
    range.SetStart(start);
    range.SetEnd(end);
    return range;
}

} // namespace orquil::test
