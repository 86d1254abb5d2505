// The kind tests of an asset and their caches.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

using orquil::text::EqualsNoCase;

namespace {

/// The parentless asset that is the top of the folder tree.
constexpr char16_t kTopRootName[] = u"zel root";

} // namespace

// Judged by the name's extension alone, without opening the file. The answer is kept in an atomic,
// so no lock is needed; two threads asking at once at worst both work it out.
bool CAsset::IsShortcut()
{
    const TriState known = m_shortcut.load();
    if (!IsTriUnknown(known))
        return IsTriYes(known);
    const std::u16string extension = ExtensionOfName();
    const bool yes = !extension.empty() && (EqualsNoCase(extension, u".lnk") || EqualsNoCase(extension, u".url"));
    m_shortcut.store(ToTri(yes));
    return yes;
}

bool CAsset::IsRootPath()
{
    if (IsTriUnknown(m_rootPath.load())) {
        // The native tree has one root; mount points are folders like any other.
        m_rootPath.store(ToTri(GetPath() == u"/"));
    }
    return IsTriYes(m_rootPath.load());
}

// These are hints to the processor: they change no state and take no lock, so dropping one costs
// time but not correctness.
void CAsset::Prefetch() const
{
    __builtin_prefetch(&m_dataManager); // asked first by every value read
    __builtin_prefetch(&m_lock, 1); // taken at once: asked for as a write
    __builtin_prefetch(&m_folder);
    __builtin_prefetch(&m_exifKind);
    __builtin_prefetch(&m_record.EXIFDATE);
    __builtin_prefetch(&m_record.loadedMask);
}

// The answer for a plain folder is cached in m_folder; archives are added on request through
// IsArchive. IsArchive calls back with false, which keeps the two from recursing without end.
bool CAsset::IsFolder(bool withArchives)
{
    if (IsTriUnknown(m_folder.load())) {
        // An asset without a parent is a folder only when it is the top of the tree; any other is
        // asked of its parent, by its item list and path.
        if (GetParent().IsNull()) {
            m_folder.store(ToTri(GetPath() == kTopRootName));
        } else {
            CDirEntry* owner = m_owner.load();
            DirEntryRefCountPtr parent = owner ? owner->GetParent(false) : DirEntryRefCountPtr();
            // With no owner or no parent at hand the question stays open: false is returned but
            // not cached, so a later call tries again.
            if (parent.IsNull())
                return false;
            CPidlHolder list;
            owner->CopyPIDL(list);
            m_folder.store(ToTri(parent->IsChildFolder(list.Get(), GetPath())));
        }
    }
    if (!withArchives || IsTriYes(m_folder.load()))
        return IsTriYes(m_folder.load());
    return IsArchive();
}

bool CAsset::IsArchive()
{
    if (IsTriUnknown(m_archive.load())) {
        const bool claimed = m_dataManager != nullptr && m_dataManager->GetFormatHost().IsArchiveExtension(GetName());
        // The extension alone is not enough, as a real folder may carry an archive's extension.
        // The folder test runs only for names the format host claims.
        m_archive.store(ToTri(claimed && !IsFolder(false)));
    }
    return IsTriYes(m_archive.load());
}

// Decides by the record's image type if that column is loaded, otherwise by the name's extension.
// Format codes 0 and 1 do not count as images on either route. Without a data manager the answer
// is false and is not cached.
bool CAsset::IsImage()
{
    const TriState known = m_image.load();
    if (!IsTriUnknown(known))
        return IsTriYes(known);
    if (m_dataManager == nullptr)
        return false;
    std::unique_lock guard(m_lock);
    if (!m_record.IsLoaded(kFieldImageType)) {
        const std::u16string name(NameInRecord());
        // The name is copied under the lock, so the format host can be asked after the release.
        // When the caller holds m_lock too, as GetImageInfoText does, this gives back only the
        // level taken here.
        guard.unlock();
        m_image.store(ToTri(m_dataManager->GetFormatHost().CheckFileExtension(name) >= 2));
        return IsTriYes(m_image.load());
    }
    bool justDetermined = false;
    // Until the metadata is scanned, the type is first derived from the file, and the lookup below
    // then uses the IMAGE_TYPE the record holds after that.
    if (!IsMetadataScanned()) {
        DeriveImageTypeFromFile();
        justDetermined = true;
    }
    ImageTypeItem item;
    IImageTypeTable* table = m_dataManager->GetImageTypeTable();
    const bool found = table != nullptr && table->FindFileTypeItemByID(m_record.IMAGE_TYPE, item);
    // A type determined just now also settles which metadata kinds the asset has, so those caches
    // are refilled while the lock is still held.
    if (justDetermined && found)
        SetMetadataKinds(item.FormatCode(), item.id);
    const std::u16string name(NameInRecord());
    guard.unlock();
    // A record without a catalogue image type (no catalogue, or a format it does not list) is an
    // image when a decoder reads its name's format, as before its type was loaded.
    const bool image = found ? item.FormatCode() > 1 : m_dataManager->GetFormatHost().CheckFileExtension(name) >= 2;
    m_image.store(ToTri(image));
    return IsTriYes(m_image.load());
}

// Fills the video, audio, combined and RAW caches in one pass, so the first question about one of
// them answers the others too. Each way out has to store all four, or FormatCapability would come
// back here on every call.
void CAsset::ReadFormatCapabilities()
{
    std::lock_guard guard(m_lock);
    std::uint32_t flags = 0;
    IAssetFormatHost* host = m_dataManager ? &m_dataManager->GetFormatHost() : nullptr;
    const std::u16string name(NameInRecord());
    // A missing host is given code 1, which leads into the branch for names without a usable
    // format.
    const std::uint32_t code = host ? host->CheckFileExtension(name) : 1;
    if (host == nullptr || code <= 1 || !host->GetFormatFlags(code, flags)) {
        for (AtomicTri* cache : {&m_videoOrAudio, &m_video, &m_audio})
            cache->store(kTriNo);
        // Without a catalogue a camera RAW file is still known by its extension, as the develop
        // settings store knows it, so both name its sidecar alike.
        m_raw.store(ToTri(host == nullptr && IsRawFileByExtension(name)));
        return;
    }
    m_video.store(ToTri(flags & 4));
    m_audio.store(ToTri(flags & 8));
    // 12 is 4 and 8 together, so this is yes when either the video or the audio flag is set.
    m_videoOrAudio.store(ToTri(flags & 12));
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos) {
        m_raw.store(kTriNo);
        return;
    }
    const std::u16string extension = name.substr(dot + 1);
    if (!EqualsNoCase(extension, u"TIF") && !EqualsNoCase(extension, u"TIFF")) {
        m_raw.store(ToTri(flags & 0x20));
        return;
    }
    // A TIFF is RAW only when the RAW plug-in takes it by its content.
    AssetImageInfo info;
    // This is the one case that looks into the file, which is why it comes last and other
    // extensions are settled by the flag.
    m_raw.store(ToTri(ReadOwnImageInfo({}, info) && info.decodedByRawPlugIn));
}

// The cache passed in must be one that ReadFormatCapabilities fills; another would remain unknown
// after the call.
bool CAsset::FormatCapability(AtomicTri& cache)
{
    if (IsTriUnknown(cache.load()))
        ReadFormatCapabilities();
    return IsTriYes(cache.load());
}

bool CAsset::IsVideo()
{
    return FormatCapability(m_video);
}

bool CAsset::IsAudio()
{
    return FormatCapability(m_audio);
}

bool CAsset::IsVideoOrAudio()
{
    return FormatCapability(m_videoOrAudio);
}

bool CAsset::IsRAW()
{
    return FormatCapability(m_raw);
}

bool CAsset::HasEncoderPlugIn()
{
    const TriState known = m_encodable.load();
    if (!IsTriUnknown(known))
        return IsTriYes(known);
    // RAW is ruled out before the extension is asked, so a TIFF with RAW content gets no for an
    // answer even if an encoder exists for its extension.
    if (IsRAW()) {
        m_encodable.store(kTriNo);
        return false;
    }
    const std::u16string extension = ExtensionOfName();
    // The extension comes with its dot: ".jpg" is asked as "jpg", and an empty one or a lone dot
    // gives no.
    const bool yes = extension.size() > 1 && m_dataManager != nullptr &&
                     m_dataManager->GetFormatHost().HasEncoderForExtension(extension.substr(1));
    m_encodable.store(ToTri(yes));
    return yes;
}

bool CAsset::IsShellLibrary()
{
    // There are no shell libraries on this system.
    m_shellLibrary.store(kTriNo);
    return false;
}

bool CAsset::SupportsColorProfile()
{
    if (m_dataManager == nullptr)
        return false;
    AssetImageInfo info;
    std::u16string settings;
    {
        // The settings are copied under the lock and the image information is read after its
        // release, so this function does not hold the record during the read.
        std::lock_guard guard(m_lock);
        settings = m_record.RPP;
    }
    return ReadOwnImageInfo(settings, info) && info.hasColorProfile;
}

bool CAsset::IsUnmountedRoot()
{
    const std::u16string source = GetSourcePath();
    return !source.empty() && source.front() == u'<';
}

// A known folder answers through its own entry, anything else through its parent. The folder cache
// is taken as it stands, so an asset whose kind is still unknown asks its parent. Without an entry
// to ask, the answer is false.
bool CAsset::IsOutsideCatalog(int flags)
{
    DirEntryRefCountPtr asked;
    if (IsTriYes(m_folder.load())) {
        if (CDirEntry* owner = m_owner.load())
            return owner->IsOutsideCatalog(flags, true);
        return false;
    }
    asked = GetParent();
    return !asked.IsNull() && asked->IsOutsideCatalog(flags, true);
}

bool CAsset::IsInOfflineFolder()
{
    DirEntryRefCountPtr parent = GetParent();
    return !parent.IsNull() && parent->HasFolderObject() && parent->GetFolderKind() == kFolderOffline;
}

namespace {

// Takes the flag from the record if it is loaded, else from a refresh of the file information, and
// from the catalogue only if that refresh fails and the asset is not outside it.
template <class Asset, class Record>
bool ReadAttributeFlag(Asset& asset, RecordLock& lock, Record& record, std::uint64_t bit, TriState Record::*field)
{
    // A refresh reads the disk without the lock: it is taken only around the record.
    {
        std::lock_guard guard(lock);
        if (record.IsLoaded(bit))
            return IsTriYes(record.*field);
    }
    const bool refreshed = asset.RefreshFileInfo();
    std::lock_guard guard(lock);
    if (!refreshed && !asset.IsOutsideCatalog(0))
        asset.LoadFromCatalog(
            {}, bit | (record.IsLoaded(kFieldLmtScnCmpl) ? std::uint64_t{0} : std::uint64_t{kFieldLmtScnCmpl}));
    return IsTriYes(record.*field);
}

} // namespace

bool CAsset::IsHidden()
{
    return ReadAttributeFlag(*this, m_lock, m_record, kFieldIsHidden, &AssetRecord::ISHIDDEN);
}

bool CAsset::IsReadOnly()
{
    return ReadAttributeFlag(*this, m_lock, m_record, kFieldIsReadOnly, &AssetRecord::ISREADONLY);
}

bool CAsset::Exists()
{
    return orquil::saving::PathExists(GetPath());
}

// Sets all seven kind caches together: first to no, then to yes for each kind the format supports.
// A kind missing from the list thus reads as no and not as unknown, and GUIDs not named here are
// ignored. DateInputsChanged is called on both ways out.
void CAsset::SetMetadataKinds(std::uint32_t formatCode, std::int64_t imageTypeId)
{
    AtomicTri* caches[] = {&m_commentKind, &m_exifKind, &m_mediaKind, &m_iptcKind,
                           &m_ownKind,     &m_profileKind, &m_audioKind};
    for (AtomicTri* cache : caches)
        cache->store(kTriNo);
    if (m_dataManager == nullptr) {
        DateInputsChanged();
        return;
    }
    IImageTypeTable* table = m_dataManager->GetImageTypeTable();
    // Without a catalogue image type the file's format still says what its decoder reads.
    std::vector<GUID> kinds;
    // The type id only chooses the source; the lookup itself goes by format code. An id of 0 or a
    // missing table leads to the format host, and a code of 0 or 1 then leaves every kind at no.
    if (imageTypeId != 0 && table != nullptr)
        kinds = table->GetSupportedMetadataKinds(formatCode);
    else if (formatCode > 1)
        kinds = m_dataManager->GetFormatHost().GetFormatMetadataKinds(formatCode);
    for (const GUID& kind : kinds) {
        if (kind == MetadataKind::PageText)
            m_commentKind.store(kTriYes);
        else if (kind == MetadataKind::Exif)
            m_exifKind.store(kTriYes);
        else if (kind == MetadataKind::Iptc)
            m_iptcKind.store(kTriYes);
        else if (kind == MetadataKind::ProgramFields)
            m_ownKind.store(kTriYes);
        else if (kind == MetadataKind::ColourProfile)
            m_profileKind.store(kTriYes);
        else if (kind == MetadataKind::AudioAnnotation)
            m_audioKind.store(kTriYes);
        else if (kind == MetadataKind::Media)
            m_mediaKind.store(kTriYes);
    }
    DateInputsChanged();
}

// Repeats the kind lookup from the image type in the record. If there is no table or it lacks that
// type, the caches keep their values.
void CAsset::ReloadMetadataKinds()
{
    std::lock_guard guard(m_lock);
    ImageTypeItem item;
    IImageTypeTable* table = m_dataManager ? m_dataManager->GetImageTypeTable() : nullptr;
    if (table != nullptr && table->FindFileTypeItemByID(m_record.IMAGE_TYPE, item))
        SetMetadataKinds(item.FormatCode(), item.id);
}

bool CAsset::KindsFromNameAlone()
{
    std::lock_guard guard(m_lock);
    // The Exif cache can speak for all the kinds because SetMetadataKinds sets them together.
    if (!IsTriUnknown(m_exifKind.load()))
        return true;
    // LoadImageType ends in the same place without a table: the catalogue's type names nothing,
    // and the file's format gives way to the name's.
    if (m_dataManager == nullptr || m_dataManager->GetImageTypeTable() != nullptr || IsFolder(false))
        return false;
    const std::uint32_t format = m_dataManager->GetFormatHost().CheckFileExtension(std::u16string(NameInRecord()));
    if (format <= 1)
        return false;
    // The id 0 makes SetMetadataKinds take the kinds from the format host.
    SetMetadataKinds(format, 0);
    return true;
}

// The result says whether the answer is established, and yes holds the answer as 0 or 1. An
// unknown kind also gives 0, so after a false result yes does not mean the kind is absent.
bool CAsset::SupportsKind(AtomicTri& cache, int& yes, int mode)
{
    if (mode == kReadRecordOnly) { // nothing is loaded: the cache alone answers, no lock needed
        yes = IsTriYes(cache.load()) ? 1 : 0;
        return true;
    }
    std::lock_guard guard(m_lock);
    bool established = mode == kReadRecordOnly || !IsTriUnknown(cache.load());
    if (!established)
        established = LoadImageType(mode, nullptr);
    // The cache is read again here, because LoadImageType may have changed it since the test
    // above.
    yes = IsTriYes(cache.load()) ? 1 : 0;
    return established;
}
