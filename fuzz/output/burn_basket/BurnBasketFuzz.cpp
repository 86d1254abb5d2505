// Feeds arbitrary bytes to the burn basket reader. Truncated XML, foreign roots, hostile Pidl
// sizes and odd names must end in one of the reader's codes with no model half-built, never in
// a crash or a read past the text.

#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "output/burn/BurnBasketFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// An entry with nothing but its path behind it. The asset ID is the path's length, so different
// paths can share one: "/a" and "/b" both give 2.
class PathEntry final : public CDirEntry {
public:
    explicit PathEntry(std::u16string path)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr),
          m_path(std::move(path))
    {
    }
    std::u16string GetPath(bool = false) override { return m_path; }
    std::uint32_t GetAssetUniqueID() override { return static_cast<std::uint32_t>(m_path.size()); }
    const CPidlHolder& GetPIDL(bool = false) override { return m_list; }
    bool IsFolder(int, bool = false, bool = true) override { return false; }

private:
    std::u16string m_path;
    CPidlHolder m_list;
};

// Resolves without looking at a disk: any non-empty path gives an entry, while an empty path, a
// Pidl or a folder request gives null. One input can so meet both found and unresolved items.
class AnyPathData final : public IEntryDataManager {
public:
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr&) override
    {
        if (path.empty())
            return {};
        DirEntryRefCountPtr entry;
        entry.AttachNew(new PathEntry(path));
        return entry;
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

// Never cancels and answers yes to the question, so a load is not cut short from this side.
class Progress final : public CBurnPersistenceEngine::IProgress {
public:
    void Step(const std::u16string&) override {}
    bool IsCancelled() override { return false; }
    bool AskContinueWithoutMissing() override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The view copies nothing and has no terminating zero, so the reader must go by its length.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AnyPathData entries;
    Progress progress;
    CBurnPersistenceEngine engine(nullptr);
    std::unique_ptr<CBurnModel> model;
    const int code = engine.LoadText(u"1.0", model, text, entries, progress);
    // Checked both ways: kLoadDone without a model aborts, and so does a model returned with any
    // other code.
    if ((code == CBurnPersistenceEngine::kLoadDone) != (model != nullptr))
        std::abort();
    if (model)
        CBurnPersistenceEngine::Serialize(u"1.0", *model);
    // The decoder also gets the raw bytes directly, so it runs even when the XML is refused. At
    // most 64 are taken, fewer when the input is shorter. Where char is signed, byte 0xE9 widens
    // to 0xFFE9.
    std::u16string pidl(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 64)));
    DecodeBasketPidl(pidl);
    return 0;
}
