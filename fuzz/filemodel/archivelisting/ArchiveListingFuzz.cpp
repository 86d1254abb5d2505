// Feeds arbitrary bytes to an archive folder as an archive file: the first byte picks the format
// (zip, tar or 7z), the rest is the file. The folder opens it through the plug-in, lists each
// level, asks about every member, and reads and extracts the first few.

#include "filemodel/folders/CArchiveFolder.h"
#include "fuzz/support/ScratchFolder.h"
#include "platform/base/Text.h"
#include "plugins/AM_PlugIn.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

/// The build's archive plug-ins, by extension.
class FuzzPlugIns final : public IArchivePlugInHost {
public:
    // Both plug-ins load when the static Setup is built, from paths fixed at build time, and then
    // serve each later input.
    FuzzPlugIns()
    {
        m_zip.SetPath(orquil::text::Utf8ToUtf16(AM_ZIP_PATH));
        m_archive.SetPath(orquil::text::Utf8ToUtf16(AM_ARCHIVE_PATH));
        m_zip.Load();
        m_archive.Load();
    }
    // The match is case-sensitive. The length test comes first so that the start index passed to
    // compare cannot wrap below zero, and it also asks for a character before the extension:
    // "a.7z" has 4 characters and passes, ".zip" alone does not. The pointer returned belongs to
    // this object.
    AM_PlugIn* FindArchiver(const std::u16string& path) override
    {
        if (path.size() > 4 && path.compare(path.size() - 4, 4, u".zip") == 0)
            return &m_zip;
        if ((path.size() > 4 && path.compare(path.size() - 4, 4, u".tar") == 0) ||
            (path.size() > 3 && path.compare(path.size() - 3, 3, u".7z") == 0))
            return &m_archive;
        return nullptr;
    }

private:
    AM_PlugIn m_zip;
    AM_PlugIn m_archive;
};

/// A data manager that makes no entries: the listing's own work still runs.
class NoEntries final : public IFolderDataManager {
public:
    // No entry is ever handed out by this class, so a release has nothing to undo.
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
        return {};
    }
    // Null tables and zero IDs keep the folder code running without a catalogue behind it.
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }
    std::int64_t GetFolderRootID(const std::u16string&, const std::u16string&, LPCITEMIDLIST, FolderKind, bool,
                                 bool&) override
    {
        return 0;
    }
    IFolderCatalog* GetFolderCatalog() override { return nullptr; }
    DirEntryRefCountPtr GetDirEntryForFindRecord(const WIN32_FIND_DATAW&, const DirEntryRefCountPtr&) override
    {
        return {};
    }
};

// The members are built before the constructor's body runs, so the folder exists when ORQUIL_HOME
// is set and the plug-ins are loaded when they are registered.
struct Setup {
    Setup()
    {
        ::setenv("ORQUIL_HOME", (folder / "home").c_str(), 1);
        // The host is registered by address, so this object has to outlive the archive folders;
        // the static in the entry point sees to that.
        SetArchivePlugInHost(&plugIns);
    }
    fs::path folder = orquil::fuzz::ScratchFolder("archivelisting");
    FuzzPlugIns plugIns;
    NoEntries manager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"a.zip", "a.tar", "a.7z"};
    // The name picks the format: a first byte of 4 gives 4 % 3 = 1, "a.tar", which FindArchiver
    // hands to m_archive.
    const std::string name = kNames[data[0] % 3];
    const fs::path file = setup.folder / name;
    // "wb" truncates, so a short input keeps no tail of a longer one before it. A one-byte input
    // makes an empty archive file.
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    }
    const std::u16string root = orquil::text::Utf8ToUtf16(setup.folder.string());
    auto archive =
        std::make_shared<CArchiveFolder>(&setup.manager, root, orquil::text::Utf8ToUtf16(name), DirEntryRefCountPtr());
    // A null listing ends the input here; the member queries below run only after a listing came
    // back.
    auto listing = archive->GetListing(false, false, true);
    if (!listing)
        return 0;
    (void)archive->HasSubfolders({}, false, false, false);
    // Members are addressed as if the archive were a directory, for example root/a.zip/dir/x.jpg.
    const std::u16string base = root + u"/" + orquil::text::Utf8ToUtf16(name);
    // The four names are fixed, so they are asked for whether or not the archive holds them.
    for (const char16_t* member : {u"a", u"a/b", u"x.jpg", u"dir/x.jpg"}) {
        (void)archive->PathExists(base + u"/" + member);
        (void)archive->IsContainerItem(nullptr, nullptr, base + u"/" + member);
        std::string bytes;
        (void)archive->ReadMember(base + u"/" + member, bytes, false);
    }
    CArchiveFolder::ExtractAllResult result;
    std::error_code ec;
    // The output folder lives for one input only, so extracted files do not carry over. The
    // error_code forms keep a file system failure from throwing.
    fs::create_directories(setup.folder / "out", ec);
    (void)archive->ExtractAll(orquil::text::Utf8ToUtf16((setup.folder / "out").string()), result);
    fs::remove_all(setup.folder / "out", ec);
    return 0;
}
