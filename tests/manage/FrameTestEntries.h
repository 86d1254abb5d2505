/*
 * Builds directory entries for tests and turns them back into the names they were made with. A map
 * shared by everything that includes this header, keyed by an entry's unique ID, carries the
 * names: making an entry records its name there and the lookups read it. An entry made in another
 * way has no record and shows as a placeholder.
 */
#pragma once
// Entries for the frame's tests, each with a name the tests compare by.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace orquil::test {

inline std::map<std::int32_t, std::string>& FrameEntryNames()
{
    static std::map<std::int32_t, std::string> names;
    return names;
}

inline DirEntryRefCountPtr MakeNamedEntry(const std::string& name)
{
    DirEntryRefCountPtr entry =
        MakeDirEntry(std::make_shared<CAsset>(u"/frame-test/" + std::u16string(name.begin(), name.end()),
                                              DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                     DirEntryRefCountPtr(), nullptr);
    FrameEntryNames()[entry->GetUniqueID()] = name;
    return entry;
}

inline std::string NameOf(const DirEntryRefCountPtr& entry)
{
    // A null entry gives "-" and an unrecorded one "?"; find, unlike operator[], adds nothing.
    if (entry.IsNull())
        return "-";
    const auto found = FrameEntryNames().find(entry->GetUniqueID());
    return found == FrameEntryNames().end() ? "?" : found->second;
}

/// The names of the entries, joined with commas.
inline std::string NamesOf(const CDirRefTable& entries)
{
    std::string names;
    for (int i = 0; i < entries.GetCount(); ++i) {
        if (i != 0)
            names += ',';
        names += NameOf(entries.GetAt(i));
    }
    return names;
}

} // namespace orquil::test
