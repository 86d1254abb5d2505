#pragma once
// A data manager without catalogue for the entry benchmarks: entries and what their records hold.

#include "filemodel/CDirEntry.h"

namespace orquil::bench {

class BenchDataManager : public IEntryDataManager {
public:
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string&, const DirEntryRefCountPtr&) override
    {
        return {};
    }
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    VirtualFolderPtr CreateFolderObject(const std::u16string&, const std::u16string&, const CPidlHolder&,
                                        const DirEntryRefCountPtr&, bool, std::int32_t,
                                        const DirEntryRefCountPtr&) override
    {
        return nullptr;
    }
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }
};

} // namespace orquil::bench
