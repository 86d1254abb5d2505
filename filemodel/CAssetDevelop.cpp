// The develop state of an asset: its XMP sidecars, where develop settings are kept (the item's
// own file or sidecar, or the sidecar of a kept original) and the four catalogue flags that
// describe it.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/DevelopSettingsText.h"

#include "core/CParameterText.h"
#include "core/SidecarPath.h"
#include "imageio/CMetadataLibWrapper.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "imageio/OwnFieldsHandler.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace {

// The system's limits: a path of at most 4095 characters, names of at most 255 bytes.
constexpr std::size_t kMaxSidecarPathChars = 4095;
constexpr std::size_t kMaxSidecarNameBytes = 255;

// The path is measured in UTF-16 units but the name in UTF-8 bytes, since the file system counts
// bytes: a name of 100 characters at three bytes each is 300 bytes and fails, short as it looks.
// An empty path passes, so callers test for it themselves.
bool FitsSystemLimits(const std::u16string& path)
{
    if (path.size() > kMaxSidecarPathChars)
        return false;
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string_view name =
        slash == std::u16string::npos ? std::u16string_view(path) : std::u16string_view(path).substr(slash + 1);
    return orquil::text::Utf16ToUtf8(name).size() <= kMaxSidecarNameBytes;
}

/// The sidecar of a kept original (its full name with ".xmp"); empty when it would not fit.
std::u16string OriginalSidecarPath(const std::u16string& original)
{
    // Callers take an empty answer as "no sidecar to read, write or delete", so the missing
    // original and the oversized name end the same way.
    if (original.empty())
        return {};
    std::u16string sidecar = GetSidecarPath(original, false);
    return FitsSystemLimits(sidecar) ? sidecar : std::u16string();
}

// A file that is already gone counts as deleted, so deleting twice succeeds; any other error
// answers false.
bool DeleteFileOnDisk(const std::u16string& path)
{
    return ::unlink(orquil::text::Utf16ToUtf8(path).c_str()) == 0 || errno == ENOENT;
}

// A dot before the last slash belongs to a folder: "/a.b/c" gives an empty extension, "/a.b/c.XMP"
// gives "XMP". The case is kept, so comparisons have to ignore it.
std::u16string ItemExtensionOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

} // namespace

// An XMP file is its own sidecar and gets its own path back. An empty answer means the item has no
// path or the sidecar's name would be too long; callers must test for it before touching the disk.
std::u16string CAsset::GetXmpSidecarPath()
{
    const std::u16string path = GetPath();
    if (path.empty() || IsXmpFile())
        return path;
    std::u16string sidecar = GetSidecarPath(path, IsRAW());
    // A name past the system's limits cannot be made; answering the item's own path instead
    // would let a move or delete of "the sidecar" hit the item.
    return FitsSystemLimits(sidecar) ? sidecar : std::u16string();
}

// Answers a null entry when there is no usable sidecar path or no data manager. The disk is not
// asked here, so an entry does not prove that the sidecar exists; HasXmpSidecar tells that.
DirEntryRefCountPtr CAsset::GetXmpSidecarEntry()
{
    const std::u16string sidecar = GetXmpSidecarPath();
    if (sidecar.empty() || m_dataManager == nullptr)
        return {};
    return m_dataManager->GetDirEntryFromPathString(sidecar, {});
}

// The extension is examined once and the answer kept in m_xmpFile, so a later change of the path
// is not noticed until that value is set back to unknown.
bool CAsset::IsXmpFile()
{
    TriState known = m_xmpFile.load();
    if (IsTriUnknown(known)) {
        known = ToTri(orquil::text::EqualsNoCase(ItemExtensionOf(GetPath()), u"xmp"));
        m_xmpFile.store(known);
    }
    return IsTriYes(known);
}

// The disk is asked on the first call and then just on refresh. A caller that has created or
// removed the sidecar must pass true, or it gets the old answer.
bool CAsset::HasXmpSidecar(bool refresh)
{
    std::lock_guard guard(m_lock);
    if (!IsTriUnknown(m_hasXmpSidecar.load()) && !refresh)
        return IsTriYes(m_hasXmpSidecar.load());
    const std::u16string sidecar = GetXmpSidecarPath();
    m_hasXmpSidecar.store(ToTri(!sidecar.empty() && orquil::saving::PathExists(sidecar)));
    return IsTriYes(m_hasXmpSidecar.load());
}

bool CAsset::Exists(bool refresh)
{
    {
        // A record whose ZELONLINE is neither unknown nor no answers false at once, whatever
        // m_exists holds and even on refresh. The inner block releases the lock before the folder
        // or the disk is asked.
        std::lock_guard guard(m_lock);
        if (m_record.ZELONLINE != kTriUnknown && m_record.ZELONLINE != kTriNo)
            return false;
    }
    if (IsTriUnknown(m_exists.load()) || refresh) {
        const std::u16string path = GetPath();
        DirEntryRefCountPtr parent = GetParent();
        bool exists = false;
        // The folder object decides what it holds; without one the disk answers.
        if (!parent.IsNull() && parent->HasFolderObject())
            exists = parent->FolderItemExists(path);
        else
            exists = orquil::saving::PathExists(path);
        m_exists.store(ToTri(exists));
    }
    return IsTriYes(m_exists.load());
}

namespace {

/// The first text of a program item; false when the item is absent.
bool ProgramItemText(const CMetadataLibWrapper::ProgramItems& items, std::int32_t key, std::u16string& out)
{
    // An item that is present without values gives an empty text and true, while an absent one
    // leaves the output untouched. ScanProgramFields relies on this difference.
    const auto found = items.find(key);
    if (found == items.end())
        return false;
    out = found->second.empty() ? std::u16string() : orquil::text::Utf8ToUtf16(found->second.front());
    return true;
}

} // namespace

// Slot 25 fills both the settings and the used flag, slot 30 the flag alone, and -1 both. The file
// is read before the lock is taken, and a failed read leaves the record as it was. Callers such as
// GetDevelopSettings already hold m_lock, so the lock has to allow the same thread to take it
// again.
bool CAsset::ScanProgramFields(int slot)
{
    CMetadataLibWrapper::ProgramItems items;
    if (!CMetadataLibWrapper::ReadProgramItems(GetPath(), IsRAW(), false, items))
        return false;
    std::lock_guard guard(m_lock);
    const auto text = [&](std::int32_t key, std::u16string& out) { return ProgramItemText(items, key, out); };
    std::u16string value;
    if (slot == 25 || slot == -1) {
        // Settings missing from the file clear the text in the record, so an older text cannot
        // outlive its removal from the file. The used flag below is treated differently: when
        // missing, it keeps its present value.
        m_record.RPP = text(ZEL_DEVELOP_SETTINGS, value) ? value : std::u16string();
        m_record.MarkChanged(kFieldRpp);
    }
    if ((slot == 30 || slot == -1 || slot == 25) && text(ZEL_RAW_SETTINGS_USED, value)) {
        // The comparison is exact: "True" and "1" mean used, and any other text, "true" included,
        // means not used.
        m_record.RPPUSED = ToTri(value == u"True" || value == u"1");
        m_record.MarkChanged(kFieldRppUsed);
    }
    return true;
}

namespace {

/// The data manager's handler; without one, the handler of the program's own fields.
CMetadataHandler& DevelopHandler(IEntryDataManager* manager)
{
    CMetadataHandler* handler = manager != nullptr ? manager->GetMetadataHandler() : nullptr;
    return handler != nullptr ? *handler : OwnFieldsMetadataHandler();
}

/// Develop fields (settings, edited and used flags) written as program fields.
struct DevelopFields {
    explicit DevelopFields(CMetadataHandler& handler) : handler(handler) {}
    // Both vectors grow together, so values[i] belongs to slots[i]; a new kind of field has to
    // push to both. The value is built from a view of the text, and the callers keep that text
    // alive until Write has run.
    DevelopFields& Text(std::uint32_t slot, const std::u16string& text)
    {
        slots.push_back(slot);
        values.emplace_back(handler.GetField(static_cast<METADATA_TAG>(slot)), std::u16string_view(text));
        return *this;
    }
    DevelopFields& Flag(std::uint32_t slot, bool on)
    {
        slots.push_back(slot);
        values.push_back(ProgramFlagValue(handler.GetField(static_cast<METADATA_TAG>(slot)), on));
        return *this;
    }
    // Callers take zero as failure. The detailed error code stays local. toSidecar is true for
    // settings kept beside an original and false for the item's own file or sidecar.
    int Write(const std::u16string& path, bool isRaw, bool isXmpFile, bool toSidecar) const
    {
        int error = 0;
        return CMetadataLibWrapper().SetProgramMetadata(path, slots, values, handler, isRaw, isXmpFile, error,
                                                        toSidecar);
    }

    CMetadataHandler& handler;
    std::vector<std::uint32_t> slots;
    std::vector<MetadataValue> values;
};

} // namespace

// The return value is true on every path, so an empty text is the sign for "no settings". For a
// format with an encoder plug-in no file is read, and the answer is what the record or the
// catalogue holds.
bool CAsset::GetDevelopSettings(std::u16string& text, int mode, int /*scanArgument*/)
{
    std::lock_guard guard(m_lock);
    const bool outside = IsOutsideCatalog(0);
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        // A loaded field or a successful catalogue load ends the search, even with an empty text.
        // Otherwise kReadCatalogOnly stops here and kReadCatalogThenFile falls through to the
        // file.
        if (m_record.IsLoaded(kFieldRpp) || (!outside && LoadFromCatalog({}, kFieldRpp)))
            break;
        if (mode == kReadCatalogOnly)
            break;
        [[fallthrough]];
    case kReadFileThenStore:
    case kReadFileOnly:
        // A writable format keeps its settings with its original, not in the file.
        if (!HasEncoderPlugIn()) {
            // A failed scan marks nothing itself. If the text is still empty and the field was not
            // loaded before, it is marked all the same, so "no settings" is recorded as an answer.
            const bool wasLoaded = m_record.IsLoaded(kFieldRpp);
            ScanProgramFields(25);
            if (m_record.RPP.empty() && !wasLoaded)
                m_record.MarkChanged(kFieldRpp);
            // Settings found by way of kReadCatalogThenFile or kReadFileOnly stay in the record;
            // just kReadFileThenStore passes them on, and not for an item outside the catalogue.
            if (mode == kReadFileThenStore && !outside)
                StoreRecord(true, true);
        }
        break;
    case kReadReloadCatalog:
        if (!outside)
            LoadFromCatalog({}, kFieldRpp);
        break;
    default: break;
    }
    text = m_record.RPP;
    return true;
}

// There are two roads. A format with an encoder plug-in has its settings written to the sidecar of
// the kept original, and the picture's own record of the text is not touched; other formats have
// them written through their own path and kept in RPP. An empty text removes the settings. The
// developed copy and the thumbnail are dropped after success, as both show the old state.
bool CAsset::SaveDevelopSettings(const std::u16string& text, DirEntryRefCountPtr entry, IAssetThumbnailCache* cache,
                                 bool dropDeveloped)
{
    bool result = false;
    const bool writable = HasEncoderPlugIn();
    {
        std::lock_guard guard(m_lock);
        const bool outside = IsOutsideCatalog(0);
        if (writable) {
            const std::u16string original = GetOriginalsPath(GetPath());
            if (text.empty()) {
                const std::u16string sidecar = OriginalSidecarPath(original);
                // A missing sidecar is fine, but one that cannot be deleted ends the call before
                // the record changes, so the flags still agree with the disk.
                if (!sidecar.empty() && orquil::saving::PathExists(sidecar) && !DeleteFileOnDisk(sidecar))
                    return false;
                m_record.RPPUSED = kTriUnknown;
                m_record.MarkChanged(kFieldRppUsed);
                m_record.DEVELOPED = kTriNo;
                m_record.MarkChanged(kFieldDeveloped);
                if (!outside)
                    SyncWithCatalog(true);
                result = true;
            } else if (!original.empty() && !OriginalSidecarPath(original).empty()) {
                // The settings live beside the kept original; a picture never developed or
                // edited has none yet, so it is kept first (as the develop and edit roads do).
                const bool keptNow = !orquil::saving::PathExists(original);
                // KeepOriginal runs just when no original exists yet. An original kept earlier
                // stays as it is and is not replaced by the present picture.
                result = !keptNow || COriginalsController(dynamic_cast<ISaverDataManager*>(m_dataManager))
                                            .KeepOriginal(GetPath(), nullptr, 1) != 0;
                // The settings are written after the original is in place, and not at all if
                // keeping it failed: IsDeveloped needs both files to answer yes.
                result = result && DevelopFields(DevelopHandler(m_dataManager))
                                           .Text(25, text)
                                           .Write(original, false, IsXmpFile(), true) != 0;
                if (!result && keptNow && orquil::saving::PathExists(original)) {
                    // The copy made for a store that failed goes again, so nothing says the
                    // picture was developed or edited.
                    std::error_code error;
                    // The overload with an error code does not throw, so the deletion is tried
                    // even when the permission cannot be changed.
                    std::filesystem::permissions(std::filesystem::path(orquil::text::Utf16ToUtf8(original)),
                                                 std::filesystem::perms::owner_write,
                                                 std::filesystem::perm_options::add, error);
                    // The rmdir that follows removes an empty folder and fails on any other, so a
                    // folder that still holds other originals stays.
                    DeleteFileOnDisk(original);
                    ::rmdir(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(GetPath())).c_str());
                }
                if (result) {
                    m_record.RPPUSED = kTriUnknown;
                    m_record.MarkChanged(kFieldRppUsed);
                    m_record.DEVELOPED = kTriYes;
                    m_record.MarkChanged(kFieldDeveloped);
                    // This has to follow the write above, because SetImageEdited skips the file
                    // when the sidecar does not exist. It also makes the one QuickStore call of
                    // this branch, after both fields above have been marked.
                    SetImageEdited(false, kUpdateFileFirst);
                }
            }
        } else {
            // The new text goes into the record before the file is written, so the old text and
            // its two mask bits are saved for the case that the write fails.
            const std::u16string oldText = m_record.RPP;
            const std::uint64_t oldLoaded = m_record.loadedMask & kFieldRpp;
            const std::uint64_t oldChanged = m_record.changedMask & kFieldRpp;
            // The work is done on a copy, as ApplyDevelopSettingsText may write the developed size
            // into it. What is stored can therefore differ from the text the caller passed.
            std::u16string applied = text;
            ApplyDevelopSettingsText(applied);
            m_record.RPP = std::move(applied);
            m_record.MarkChanged(kFieldRpp);
            // The flag is written together with the settings. It stays on if the record already
            // says yes and dropDeveloped is false; an unknown state is written as not used.
            const bool used = !dropDeveloped && m_record.RPPUSED == kTriYes;
            result = DevelopFields(DevelopHandler(m_dataManager))
                         .Text(25, m_record.RPP)
                         .Flag(30, used)
                         .Write(GetPath(), IsRAW(), IsXmpFile(), false) != 0;
            if (!result) {
                m_record.RPP = oldText;
                // Just the bit of this field is put back and the other bits keep their present
                // state. If the bit was clear before, clearing it and adding zero leaves it clear;
                // if it was set, it is set again.
                m_record.loadedMask = (m_record.loadedMask & ~static_cast<std::uint64_t>(kFieldRpp)) | oldLoaded;
                m_record.changedMask = (m_record.changedMask & ~static_cast<std::uint64_t>(kFieldRpp)) | oldChanged;
            } else {
                if (dropDeveloped) {
                    m_record.RPPUSED = kTriNo;
                    m_record.MarkChanged(kFieldRppUsed);
                }
                if (m_dataManager != nullptr)
                    m_dataManager->DeleteCachedProfile(GetPath(), dropDeveloped);
                // The record's text decides here, since that is what was written. Empty settings
                // leave the picture undeveloped and go through SyncWithCatalog, others through
                // QuickStore.
                if (m_record.RPP.empty()) {
                    m_record.DEVELOPED = kTriNo;
                    m_record.MarkChanged(kFieldDeveloped);
                    if (!outside)
                        SyncWithCatalog(true);
                } else {
                    m_record.DEVELOPED = kTriYes;
                    m_record.MarkChanged(kFieldDeveloped);
                    QuickStore();
                }
            }
        }
        if (result && dropDeveloped && m_dataManager != nullptr)
            m_dataManager->RemoveDevelopedCopy(entry, writable);
    }
    // The thumbnail goes after the lock has been released, so the cache is not called with m_lock
    // held. A failed save leaves it in place.
    if (result && cache != nullptr && !entry.IsNull())
        cache->RemoveEntry(entry);
    return result;
}

// True with an empty text means that the original exists but carries no settings. False means that
// the format has no encoder plug-in, no original is kept, or its items could not be read.
bool CAsset::GetOriginalDevelopSettings(std::u16string& text)
{
    text.clear();
    if (!HasEncoderPlugIn())
        return false;
    const std::u16string original = GetOriginalsPath(GetPath());
    if (original.empty() || !orquil::saving::PathExists(original))
        return false;
    CMetadataLibWrapper::ProgramItems items;
    if (!CMetadataLibWrapper::ReadProgramItems(original, false, true, items))
        return false;
    ProgramItemText(items, ZEL_DEVELOP_SETTINGS, text);
    return true;
}

// The return value is true on every path and the answer is in yes; an unknown flag that was not
// settled reads as no.
bool CAsset::IsDevelopSettingsUsed(bool& yes, int mode)
{
    std::lock_guard guard(m_lock);
    const bool outside = IsOutsideCatalog(0);
    bool done = false;
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        // Being loaded is not enough: a loaded flag that is unknown still sends
        // kReadCatalogThenFile on to the file.
        if (m_record.IsLoaded(kFieldRppUsed))
            done = m_record.RPPUSED != kTriUnknown;
        else if (!outside)
            done = LoadFromCatalog({}, kFieldRppUsed) && m_record.RPPUSED != kTriUnknown;
        if (done || mode == kReadCatalogOnly)
            break;
        [[fallthrough]];
    case kReadFileThenStore:
    case kReadFileOnly:
        if (!HasEncoderPlugIn()) {
            DirEntryRefCountPtr parent = GetParent();
            const bool inArchive = !parent.IsNull() && parent->HasFolderObject() &&
                                   (parent->GetFolderKind() == kFolderArchive ||
                                    parent->GetFolderKind() == kFolderPrivateArchive);
            // A raw picture inside an archive is not scanned for the flag; an unknown flag then
            // becomes no just below.
            if (!(IsRAW() && inArchive))
                ScanProgramFields(30);
        }
        // Unknown does not count as an answer above, so leaving it would send the next
        // kReadCatalogThenFile call back to the file.
        if (m_record.RPPUSED == kTriUnknown) {
            m_record.RPPUSED = kTriNo;
            m_record.MarkChanged(kFieldRppUsed);
        }
        if (mode == kReadFileThenStore && !outside)
            StoreRecord(true, false);
        break;
    case kReadReloadCatalog:
        if (!outside)
            LoadFromCatalog({}, kFieldRppUsed);
        break;
    default: break;
    }
    yes = m_record.RPPUSED == kTriYes;
    return true;
}

// With kUpdateFileFirst the file is written before the record, and a failed write leaves the
// record unchanged. The other modes, and formats with an encoder plug-in, leave the file alone.
bool CAsset::SetDevelopSettingsUsed(bool used, int mode)
{
    std::lock_guard guard(m_lock);
    if (mode == kUpdateFileFirst && !HasEncoderPlugIn()) {
        if (DevelopFields(DevelopHandler(m_dataManager)).Flag(30, used).Write(GetPath(), IsRAW(), IsXmpFile(), false) ==
            0)
            return false;
    }
    // The test relies on the order of the mode values, from kUpdateFileFirst up to
    // kUpdateRecordOnly. It may follow the file write because that write takes kUpdateFileFirst
    // alone, so a refused mode has changed nothing.
    if (mode < kUpdateFileFirst || mode > kUpdateRecordOnly)
        return false;
    m_record.RPPUSED = ToTri(used);
    m_record.MarkChanged(kFieldRppUsed);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

// With cleanUp the given mode is ignored and the state is worked out anew, as the leftovers can be
// seen on the disk alone. False means that no state could be settled; yes is still filled from the
// record.
bool CAsset::IsDeveloped(bool& yes, int mode, bool cleanUp)
{
    std::lock_guard guard(m_lock);
    if (cleanUp)
        mode = kReadFileThenStore;
    const bool outside = IsOutsideCatalog(0);
    bool result = false;
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        if (m_record.IsLoaded(kFieldDeveloped))
            result = m_record.DEVELOPED != kTriUnknown;
        else if (!outside)
            result = LoadFromCatalog({}, kFieldDeveloped) && m_record.DEVELOPED != kTriUnknown;
        if (result || mode == kReadCatalogOnly)
            break;
        [[fallthrough]];
    case kReadFileThenStore:
    case kReadFileOnly:
        if (HasEncoderPlugIn()) {
            const std::u16string original = GetOriginalsPath(GetPath());
            const std::u16string sidecar = OriginalSidecarPath(original);
            const bool sidecarExists = !sidecar.empty() && orquil::saving::PathExists(sidecar);
            const bool originalExists = !original.empty() && orquil::saving::PathExists(original);
            // A sidecar whose original is gone describes nothing any more. It counts as not
            // developed whether or not it is deleted here.
            if (sidecarExists && !originalExists && cleanUp)
                DeleteFileOnDisk(sidecar);
            // Both files are needed. An original without a sidecar gives no here, while
            // IsImageEdited takes the same pair of facts as edited.
            m_record.DEVELOPED = ToTri(sidecarExists && originalExists);
            m_record.MarkChanged(kFieldDeveloped);
            result = true;
        } else {
            std::u16string settings;
            // The mode is passed on, so kReadCatalogThenFile may take the text from the record or
            // the catalogue without opening the file. Any settings text that is not empty counts
            // as developed.
            if (GetDevelopSettings(settings, mode, 0)) {
                m_record.DEVELOPED = ToTri(!settings.empty());
                m_record.MarkChanged(kFieldDeveloped);
                result = true;
            }
        }
        if (result && mode == kReadFileThenStore && !outside)
            StoreRecord(true, false);
        break;
    case kReadReloadCatalog: result = !outside && LoadFromCatalog({}, kFieldDeveloped); break;
    case kReadRecordOnly: result = true; break;
    default: break;
    }
    yes = m_record.DEVELOPED == kTriYes;
    return result;
}

// No file is written in any mode. kUpdateFileFirst and kUpdateStore both bring the catalogue up to
// date, and the other modes change the record alone.
bool CAsset::SetDeveloped(bool developed, int mode)
{
    std::lock_guard guard(m_lock);
    m_record.DEVELOPED = ToTri(developed);
    m_record.MarkChanged(kFieldDeveloped);
    if ((mode == kUpdateFileFirst || mode == kUpdateStore) && !IsOutsideCatalog(0))
        SyncWithCatalog(true);
    return true;
}

bool CAsset::IsImageEdited(bool& yes, int mode)
{
    yes = false;
    // A format without an encoder plug-in answers a definite no: yes is false and the call
    // succeeds without looking at the record.
    if (!HasEncoderPlugIn())
        return true;
    std::lock_guard guard(m_lock);
    const bool outside = IsOutsideCatalog(0);
    bool result = false;
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        if (m_record.IsLoaded(kFieldImgEdited))
            result = m_record.IMGEDITED != kTriUnknown;
        else if (!outside)
            result = LoadFromCatalog({}, kFieldImgEdited) && m_record.IMGEDITED != kTriUnknown;
        if (result || mode == kReadCatalogOnly)
            break;
        [[fallthrough]];
    case kReadFileThenStore:
    case kReadFileOnly: {
        const std::u16string original = GetOriginalsPath(GetPath());
        // Without a path for the original nothing can be settled: the call answers false, and yes
        // shows what the record held before.
        if (original.empty())
            break;
        if (orquil::saving::PathExists(original)) {
            const std::u16string sidecar = OriginalSidecarPath(original);
            if (sidecar.empty() || !orquil::saving::PathExists(sidecar)) {
                // An original kept without a sidecar was edited, not developed.
                m_record.IMGEDITED = kTriYes;
            } else {
                // With a sidecar present its flag decides. A sidecar that cannot be read, or one
                // without the flag, counts as not edited.
                CMetadataLibWrapper::ProgramItems items;
                std::u16string flag;
                const bool edited = CMetadataLibWrapper::ReadProgramItems(original, false, true, items) &&
                                    ProgramItemText(items, ZEL_IMAGE_EDITED, flag) && (flag == u"True" || flag == u"1");
                m_record.IMGEDITED = ToTri(edited);
            }
        } else {
            m_record.IMGEDITED = kTriNo;
        }
        m_record.MarkChanged(kFieldImgEdited);
        result = true;
        if (mode == kReadFileThenStore && !outside)
            StoreRecord(true, false);
        break;
    }
    case kReadReloadCatalog: result = !outside && LoadFromCatalog({}, kFieldImgEdited); break;
    case kReadRecordOnly: result = true; break;
    default: break;
    }
    yes = m_record.IMGEDITED == kTriYes;
    return result;
}

bool CAsset::SetImageEdited(bool edited, int mode)
{
    if (!HasEncoderPlugIn())
        return true;
    std::lock_guard guard(m_lock);
    if (mode == kUpdateFileFirst) {
        const std::u16string original = GetOriginalsPath(GetPath());
        // Creating a sidecar just for this flag would make IsDeveloped answer yes, since it takes
        // an original with a sidecar as developed. Without one the update goes on with the record
        // alone, and IsImageEdited reads that state of the disk as edited.
        const std::u16string sidecar = OriginalSidecarPath(original);
        // A missing sidecar is not created.
        if (!sidecar.empty() && orquil::saving::PathExists(sidecar)) {
            if (DevelopFields(DevelopHandler(m_dataManager)).Flag(27, edited).Write(original, false, false, true) == 0)
                return false;
        }
    }
    if (mode < kUpdateFileFirst || mode > kUpdateRecordOnly)
        return false;
    m_record.IMGEDITED = ToTri(edited);
    m_record.MarkChanged(kFieldImgEdited);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

// The flag tested first belongs to this item, so path has to be the item's own. Unlike Exists,
// nothing is cached and the disk is asked on each call that gets past the flag.
bool CAsset::IsOffDisk(const std::u16string& path)
{
    {
        std::lock_guard guard(m_lock);
        if (m_record.ZELONLINE != kTriUnknown && m_record.ZELONLINE != kTriNo)
            return true;
    }
    return !orquil::saving::PathExists(path);
}

// A file on disk is read by its path; an item off the disk has to be opened first, through its
// folder where possible. OpenImage gets false for applyDevelop, so the item's stored settings stay
// out and just those passed in can affect the result.
bool CAsset::ReadOwnImageInfo(const std::u16string& developSettings, AssetImageInfo& info)
{
    if (m_dataManager == nullptr)
        return false;
    IAssetFormatHost& host = m_dataManager->GetFormatHost();
    const std::u16string path = GetPath();
    if (path.empty() || !IsOffDisk(path))
        return host.ReadImageInfo(path, developSettings, info);
    std::unique_ptr<Image> image = OpenImage(2, false);
    if (!image)
        return false;
    // The settings are handed over while the image is still unopened; one that is already open is
    // described as it stands.
    if (!developSettings.empty() && !image->IsOpen())
        image->SetDevelopSettings(developSettings.c_str(), static_cast<std::int32_t>(developSettings.size()));
    return host.ReadImageInfoOf(*image, info);
}

// Answers null when the item has no path or the image has no known format code; otherwise the
// caller owns the image. A failed Open does not by itself give null, so callers that need an open
// document must check it.
std::unique_ptr<Image> CAsset::OpenImage(int openMode, bool applyDevelop, bool keepOpen)
{
    const std::u16string path = GetPath();
    if (path.empty())
        return nullptr;
    std::unique_ptr<Image> image;
    // An item that is no file on disk (an archive member) is opened by the folder that lists it.
    if (IsOffDisk(path)) {
        DirEntryRefCountPtr parent = GetParent();
        if (!parent.IsNull())
            image = parent->OpenChildImageByName(path, openMode);
    }
    // This also serves an item off the disk whose parent is missing or could not open it. The
    // format test below then decides whether the result is usable.
    if (!image)
        image = std::make_unique<Image>(path.c_str(), 0);
    // A failed opening is closed again: the document then answers as one opened lazily.
    if (keepOpen && image->Open() != IMAGE_OK)
        image->Close();
    if (image->GetFormatCode() == 0)
        return nullptr;
    if (applyDevelop && !HasEncoderPlugIn()) {
        std::u16string settings;
        GetDevelopSettings(settings, kReadCatalogThenFile, 0);
        if (!settings.empty())
            image->SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    }
    return image;
}

// Records in the text the size the picture has after rotation and crop. The text stays unchanged
// if it is empty, cannot be parsed, has neither rotation nor crop active, or if the picture's size
// cannot be read.
void CAsset::ApplyDevelopSettingsText(std::u16string& text)
{
    if (text.empty())
        return;
    CDevelopParams params(0);
    DevelopGroupMask groups;
    if (!ParseDevelopSettingsGroups(text, params, groups) || (!params.Rotation.Active && !params.Crop.Active))
        return;
    // The native size as the decoder reports it, without the developed-size substitution.
    AssetImageInfo info;
    // The empty settings matter: with the settings passed in, the size could already be the
    // cropped one, and the geometry below would be applied to it a second time.
    if (!ReadOwnImageInfo({}, info))
        return;
    // The geometry alone of the develop pipeline, so the size recorded is the developed picture's.
    DevelopRequest request;
    request.mode = 3;
    // The orientation goes into the request just for pictures decoded by the raw plug-in, and as 0
    // when it is not known.
    if (info.decodedByRawPlugIn) {
        request.isRaw = 1;
        request.rawSettings.orientation = info.orientationKnown ? info.orientation : 0;
    }
    CDevelopProcessor processor;
    processor.SetRequest(request);
    SIZE size = processor.GetOutputSize(SIZE{info.width, info.height}, params);
    // Settings from outside files may hold any numbers: a size that makes no sense keeps the picture's.
    if (size.cx <= 0 || size.cy <= 0)
        size = SIZE{info.width, info.height};
    CParameterText parameters(text.c_str());
    parameters.SetCroppedRotatedSize(size.cx, size.cy);
    text = parameters.Text();
}
