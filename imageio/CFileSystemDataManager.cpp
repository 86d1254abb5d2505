/*
 * Answers the savers' questions about files straight from the disk. An entry is a path plus a
 * pointer to the manager, made anew for each lookup; what the disk itself tells is asked each
 * time, while flags, metadata texts and cached develop settings sit in the manager's maps under
 * the path text, behind one lock. Setting develop settings writes the XMP first and the map
 * second; reading them tries the map first and the XMP second. The free functions further down
 * choose the file that carries the XMP, and both directions make that choice with CanEncodeFile.
 */
#include "imageio/CFileSystemDataManager.h"

#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/CMetadataLibWrapper.h"
#include "imageio/OwnFieldsHandler.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "metadata/ZelMetadata.h"
#include "plugins/PlugInManager.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace orquil::saving;

namespace {

// Two lookups of one path give two objects, so compare entries by path and not by pointer; they
// still share their state, since it lives in the manager. The manager is held as a plain pointer
// and has to outlive its entries.
class CFileSystemEntry final : public ISaverEntry {
public:
    CFileSystemEntry(CFileSystemDataManager* manager, std::u16string path) : m_manager(manager), m_path(std::move(path))
    {
        // The path is the key of the manager's maps, so "/a/b/" is cut to "/a/b" to reach the same
        // flags and settings. The size test leaves the root "/" as it is.
        while (m_path.size() > 1 && m_path.back() == u'/')
            m_path.pop_back();
    }

    std::u16string GetPath() override { return m_path; }
    SaverEntryPtr GetParent() override
    {
        const std::u16string folder = FolderOf(m_path);
        return folder.empty() ? nullptr : m_manager->GetDirEntryFromPath(folder);
    }
    ISaverDataManager* GetDataManager() override { return m_manager; }
    bool IsShortcut() override
    {
        std::error_code error;
        return fs::is_symlink(NativePath(m_path), error);
    }
    SaverEntryPtr GetShortcutTarget() override
    {
        std::error_code error;
        // Follows the whole chain of links to its end, links in parent folders included. The
        // target has to exist: a dangling link sets the error and gives null.
        const fs::path target = fs::canonical(NativePath(m_path), error);
        return error ? nullptr : m_manager->GetDirEntryFromPath(WidePath(target));
    }
    bool Exists() override
    {
        std::error_code error;
        // Looks through links, so a dangling link does not exist here although IsShortcut says
        // true for it. With the error code argument a failed query answers false and does not
        // throw.
        return fs::exists(NativePath(m_path), error);
    }
    bool IsRawFile() override { return IsRawFileByExtension(m_path); }
    bool CanEncode() override { return CanEncodeFile(m_path); }
    bool IsMediaFile() override
    {
        // Goes by which plug-in library is registered for the extension, not by the content; an
        // extension without a decoder is no media file.
        const ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(ExtensionOf(m_path));
        return decoder != nullptr && (orquil::text::EqualsNoCase(decoder->GetFileName(), u"ID_MEDIA.qxm") ||
                                      orquil::text::EqualsNoCase(decoder->GetFileName(), u"ID_MEDIA2.qxm"));
    }
    bool IsFolder() override
    {
        std::error_code error;
        // A link to a folder counts as a folder too, because the query follows links.
        return fs::is_directory(NativePath(m_path), error);
    }
    bool IsFileSystemFolder() override { return IsFolder(); }

    std::u16string GetDevelopSettings() override { return m_manager->GetDevelopSettings(m_path); }
    int SetDevelopSettings(const std::u16string& text, void*, int) override
    {
        // The XMP is written before the map is touched, so a refused write returns 0 and leaves
        // the old cached text in force.
        if (m_manager->DevelopSettingsFail(m_path) || !StoreDevelopSettingsInXmp(m_path, text))
            return 0;
        // For a writable file whose original is not kept yet, the store above succeeds without
        // writing anything; this map entry is then the one place that holds the text.
        m_manager->SetDevelopSettings(m_path, text);
        return 1;
    }
    int SetHasOriginal(int value, int mode) override
    {
        // A file that is never written back in place gets no flag, and this counts as success.
        if (!CanEncode())
            return 1;
        // Mode 0 also records the flag in the XMP; other modes change the flag in memory alone.
        // When the write fails, the flag in memory keeps its old value.
        if (mode == 0 && !StoreEditedFlagInXmp(m_path, value != 0))
            return 0;
        m_manager->SetFlag(m_path, CFileSystemDataManager::HasOriginalFlag, value != 0);
        return 1;
    }
    bool GetHasDevelopedVersion() override
    {
        return m_manager->GetFlag(m_path, CFileSystemDataManager::HasDevelopedFlag);
    }
    void SetHasDevelopedVersion(bool value) override
    {
        m_manager->SetFlag(m_path, CFileSystemDataManager::HasDevelopedFlag, value);
    }
    bool GetMetadataText(int field, std::u16string& value) override
    {
        return m_manager->GetMetadataText(m_path, field, value);
    }

    int CreateFolder(const std::u16string& path, bool& alreadyExists) override
    {
        return CreateFolderOnDisk(path, alreadyExists);
    }
    void SetHiddenAttribute(bool on, int mode) override
    {
        // Modes other than 0 do nothing. The present mark is compared first so that an unchanged
        // one is not written again.
        if (mode == 0 && HasHiddenMark(m_path) != on)
            SetHiddenMark(m_path, on);
    }
    bool IsExcludedFolder() override { return m_manager->GetFlag(m_path, CFileSystemDataManager::ExcludedFlag); }
    void SetExcludedFolder() override { m_manager->SetFlag(m_path, CFileSystemDataManager::ExcludedFlag, true); }
    std::unique_ptr<ISaverDocument> OpenImage() override { return OpenSaverDocument(m_path); }

private:
    CFileSystemDataManager* m_manager;
    std::u16string m_path;
};

} // namespace

// Callbacks() dereferences this pointer unchecked, so it must hold an object from the start; the
// base class supplies the default answers.
CFileSystemDataManager::CFileSystemDataManager() : m_callbacks(std::make_unique<ISaverCallbacks>()) {}

CFileSystemDataManager::~CFileSystemDataManager() = default;

void CFileSystemDataManager::SetCallbacks(std::unique_ptr<ISaverCallbacks> callbacks)
{
    // Null becomes a fresh default object to keep the pointer filled. The previous object is
    // destroyed here, so a reference taken earlier from Callbacks() must not be used afterwards.
    m_callbacks = callbacks ? std::move(callbacks) : std::make_unique<ISaverCallbacks>();
}

// Does not look at the disk: a path that is yet to be created gives an entry too, whose Exists()
// is false. Null comes back just for an empty path.
SaverEntryPtr CFileSystemDataManager::GetDirEntryFromPath(const std::u16string& path)
{
    if (path.empty())
        return nullptr;
    return std::make_shared<CFileSystemEntry>(this, path);
}

// Returns 1 when the folder was read to its end, also when it is empty, and 0 on an error. After
// an error midway the entries read so far stay in the list, so check the result before using them.
// The order is whatever the file system delivers.
int CFileSystemDataManager::ListFolderByPath(const std::u16string& path, std::vector<SaverEntryPtr>& entries)
{
    entries.clear();
    std::error_code error;
    for (fs::directory_iterator it(NativePath(path), error), end; !error && it != end; it.increment(error))
        entries.push_back(GetDirEntryFromPath(WidePath(it->path())));
    return error ? 0 : 1;
}

std::u16string CFileSystemDataManager::GetDevelopSettings(const std::u16string& path)
{
    {
        // The inner scope frees the lock before the XMP is read, so a slow disk does not hold up
        // other threads. Text found in the XMP is not put into the map; each further call reads it
        // again until settings are set.
        std::lock_guard lock(m_stateLock);
        const auto found = m_developSettings.find(path);
        if (found != m_developSettings.end())
            return found->second;
    }
    // Settings stored by an earlier run are read back from their XMP.
    return ReadDevelopSettingsFromXmp(path);
}

void CFileSystemDataManager::SetDevelopSettings(const std::u16string& path, const std::u16string& text)
{
    std::lock_guard lock(m_stateLock);
    // Empty text is not stored as a value: with the entry erased, the next get asks the XMP again.
    if (text.empty())
        m_developSettings.erase(path);
    else
        m_developSettings[path] = text;
}

bool CFileSystemDataManager::GetFlag(const std::u16string& path, int flag)
{
    std::lock_guard lock(m_stateLock);
    const auto found = m_flags.find(path);
    return found != m_flags.end() && (found->second & flag) != 0;
}

void CFileSystemDataManager::SetFlag(const std::u16string& path, int flag, bool value)
{
    std::lock_guard lock(m_stateLock);
    // A path's first use creates its entry with 0. The flags are bits of one number:
    // HasOriginalFlag and ExcludedFlag give 1 | 4 = 5, and clearing HasOriginalFlag leaves 4.
    int& flags = m_flags[path];
    flags = value ? (flags | flag) : (flags & ~flag);
}

bool CFileSystemDataManager::GetMetadataText(const std::u16string& path, int field, std::u16string& value)
{
    std::lock_guard lock(m_stateLock);
    // The key is the path together with the field number. On a miss the caller's value stays
    // untouched; a stored empty text is a hit, so callers test for emptiness themselves.
    const auto found = m_metadataTexts.find({path, field});
    if (found == m_metadataTexts.end())
        return false;
    value = found->second;
    return true;
}

void CFileSystemDataManager::SetMetadataText(const std::u16string& path, int field, const std::u16string& value)
{
    std::lock_guard lock(m_stateLock);
    m_metadataTexts[{path, field}] = value;
}

bool IsRawFileByExtension(const std::u16string& path)
{
    const std::u16string extension = ExtensionOf(path);
    if (extension.empty())
        return false;
    // A registered decoder has the last word: if a decoder other than the RAW one takes "dng", the
    // answer is false although the list below names it.
    if (const ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(extension))
        return IsRawDecoderPlugIn(decoder);
    static constexpr std::array<std::u16string_view, 20> kRawExtensions{
        u"cr2", u"cr3", u"crw", u"nef", u"nrw", u"arw", u"srf", u"sr2", u"orf", u"rw2",
        u"raf", u"pef", u"dng", u"3fr", u"erf", u"kdc", u"mrw", u"rwl", u"srw", u"x3f"};
    // The list is in lower case, so the extension is lowered to let "CR2" match "cr2".
    const std::u16string lower = orquil::text::ToLower(extension);
    for (std::u16string_view raw : kRawExtensions) {
        if (lower == raw)
            return true;
    }
    return false;
}

// StoreDevelopSettingsInXmp and ReadDevelopSettingsFromXmp both branch on this answer. If it
// changes for a file between the two, for instance through another set of plug-ins, settings are
// looked for in a different place from where they were written.
bool CanEncodeFile(const std::u16string& path)
{
    const std::u16string extension = ExtensionOf(path);
    if (extension.empty())
        return false;
    const IE_PlugIn* encoder = ThePlugInManager().FindEncoderForExtension(extension);
    // A camera's RAW file is never written over, even where an encoder writes its format (a DNG):
    // its developed picture is kept beside it.
    return encoder != nullptr && !IsRawDecoderPlugIn(encoder) && !IsRawFileByExtension(path);
}

namespace {

bool PathNamesXmpFile(const std::u16string& path)
{
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u'/');
    // The dot must come after the last slash: "/a/b.xmp" matches, while in "/a.xmp/b" the dot
    // belongs to a folder.
    return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) &&
           orquil::text::EqualsNoCase(std::u16string_view(path).substr(dot + 1), u"xmp");
}

/// Program fields of the saver's entries, through the handler of the program's own fields.
int WriteSaverProgramFields(const std::u16string& path, std::initializer_list<std::uint32_t> slots,
                            std::initializer_list<MetadataValue> values, bool isRaw, bool isXmpFile, bool toSidecar)
{
    // Slots and values are given in the same order, one value for each slot. The error detail is
    // dropped; callers treat a nonzero result as success.
    CMetadataHandler& handler = OwnFieldsMetadataHandler();
    const std::vector<std::uint32_t> slotList(slots);
    const std::vector<MetadataValue> valueList(values);
    int error = 0;
    return CMetadataLibWrapper().SetProgramMetadata(path, slotList, valueList, handler, isRaw, isXmpFile, error,
                                                    toSidecar);
}

MetadataValue SaverSettingsValue(const std::u16string& text)
{
    // Field 25 must agree with the slot number that the callers list beside this value.
    return MetadataValue(OwnFieldsMetadataHandler().GetField(25), std::u16string_view(text));
}

MetadataValue SaverFlagValue(std::uint32_t slot, bool on)
{
    return ProgramFlagValue(OwnFieldsMetadataHandler().GetField(static_cast<METADATA_TAG>(slot)), on);
}

} // namespace

bool StoreDevelopSettingsInXmp(const std::u16string& path, const std::u16string& text)
{
    if (CanEncodeFile(path)) {
        // A file written back in place keeps its settings with its kept original.
        const std::u16string original = GetOriginalsPath(path);
        if (original.empty())
            return false;
        const std::u16string sidecar = original + u".xmp";
        if (text.empty()) {
            std::error_code failure;
            const fs::path native = NativePath(sidecar);
            // Removing the settings deletes the whole sidecar, and with it the edited flag that
            // StoreEditedFlagInXmp keeps there. A sidecar that is already gone counts as success.
            return !fs::exists(native, failure) || fs::remove(native, failure);
        }
        // Until the original is kept (the replacement keeps it and stores the settings again)
        // there is no sidecar to hold them.
        if (!PathExists(original))
            return true;
        return WriteSaverProgramFields(original, {25}, {SaverSettingsValue(text)}, false, false, true) != 0;
    }
    // Files that are not written back carry the settings themselves or in their own sidecar. Empty
    // text takes this same write, with no file deleted, and slot 30 is switched off along with it.
    return WriteSaverProgramFields(path, {25, 30}, {SaverSettingsValue(text), SaverFlagValue(30, false)},
                                   IsRawFileByExtension(path), PathNamesXmpFile(path), false) != 0;
}

// True also means that there was nothing to write, so that SetHasOriginal goes on to set the flag
// in memory.
bool StoreEditedFlagInXmp(const std::u16string& path, bool edited)
{
    const std::u16string original = GetOriginalsPath(path);
    // A missing sidecar is not created.
    if (original.empty() || !PathExists(original + u".xmp"))
        return true;
    return WriteSaverProgramFields(original, {27}, {SaverFlagValue(27, edited)}, false, false, true) != 0;
}

std::u16string ReadDevelopSettingsFromXmp(const std::u16string& path)
{
    CMetadataLibWrapper::ProgramItems items;
    const bool writable = CanEncodeFile(path);
    // Mirrors the choice in StoreDevelopSettingsInXmp: the kept original for a writable file, the
    // file itself otherwise. The RAW test is made just for the second case, as the store does.
    const std::u16string source = writable ? GetOriginalsPath(path) : path;
    if (source.empty() ||
        !CMetadataLibWrapper::ReadProgramItems(source, !writable && IsRawFileByExtension(path), writable, items))
        return {};
    // A missing item, an item without values and an empty first value all come out as empty text,
    // which means no settings.
    const auto found = items.find(ZEL_DEVELOP_SETTINGS);
    return found == items.end() || found->second.empty() ? std::u16string()
                                                         : orquil::text::Utf8ToUtf16(found->second.front());
}
