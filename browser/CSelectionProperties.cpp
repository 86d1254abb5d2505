/*
 * Boils a selection of entries down to one set of "any" and "all" flags, and caches which image
 * types and extensions can be written. Compute resets the flags and walks the entries once, asking
 * its questions through an ISelectionEntryFacts, by default the one here that reads the entries
 * and the plug-in manager. During the walk an "all" flag can only fall from 1 and an "any" flag
 * can only rise from 0, so many questions are skipped once their flag is settled. CIsEncodableMap
 * is shared by all Compute calls and locked, and its answers outlive the selection until Clear.
 */
#include "browser/CSelectionProperties.h"

#include "filemodel/CDirEntry.h"
#include "imageio/EncoderMetadataSupport.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"

namespace {

/// The hidden attribute of GetFileAttributes.
constexpr std::uint32_t kHiddenAttribute = 2;
// An entry counts as inside the private folder when it or its direct parent has one of these two
// kinds.
constexpr int kFolderKindPrivateRoot = 7;
constexpr int kFolderKindPrivateArchive = 8;

// Compute leaves volume roots on these drive types out of its read-only and existence checks.
bool SelectionIsRemovableRootDrive(int type)
{
    return type == 2 || type == 4 || type == 5;
}

std::u16string SelectionExtensionOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    // "/x/photo.jpg" gives "jpg", while "/a.b/photo" (the dot belongs to a folder) and "photo."
    // give nothing. The letter case is kept, so "JPG" and "jpg" are cached separately.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot + 1 == path.size())
        return {};
    return path.substr(dot + 1);
}

// A missing plug-in, a DNG encoder and a raw decoder all count as having no encoder.
bool SelectionUsableEncoder(const PlugIn* plugIn)
{
    return plugIn && !IsDNGEncoderPlugIn(plugIn) && !IsRawDecoderPlugIn(plugIn);
}

// Passes each question on to the entry or the plug-in manager and keeps no state. The entry must
// not be null, as it is used unchecked; Compute skips null rows before asking.
class SelectionDirEntryFacts final : public ISelectionEntryFacts {
public:
    void GetFileRights(const DirEntryRefCountPtr& e, int& d, int& r, int& m, int& c, int& fs) override
    {
        e->GetCapabilities(d, r, m, c, fs);
    }
    bool CanRename(const DirEntryRefCountPtr& e) override { return e->CanRename(); }
    bool IsImage(const DirEntryRefCountPtr& e) override { return e->IsImage(); }
    // Gives the same answer as IsMediaFile, so with these facts a still image is an image that is
    // neither video nor audio.
    bool HasMediaFlag8(const DirEntryRefCountPtr& e) override { return e->IsVideoOrAudio(); }
    bool IsMediaFile(const DirEntryRefCountPtr& e) override { return e->IsVideoOrAudio(); }
    bool IsRaw(const DirEntryRefCountPtr& e) override { return e->IsRAW(); }
    bool IsReadOnly(const DirEntryRefCountPtr& e) override { return e->IsReadOnly(); }
    bool IsLibrariesRoot(const DirEntryRefCountPtr& e) override { return e->IsLibrariesRoot(); }
    bool IsLibrary(const DirEntryRefCountPtr& e) override { return e->IsShellLibrary(); }
    int GetFolderKind(const DirEntryRefCountPtr& e) override { return static_cast<int>(e->GetFolderKind()); }
    DirEntryRefCountPtr GetParent(const DirEntryRefCountPtr& e) override { return e->GetParent(false); }
    bool IsFile(const DirEntryRefCountPtr& e) override { return e->IsFile(); }
    bool IsFolder(const DirEntryRefCountPtr& e) override { return e->IsFolder(0); }
    bool IsArchive(const DirEntryRefCountPtr& e) override { return e->IsArchive(); }
    bool IsVolumeRoot(const DirEntryRefCountPtr& e) override { return e->IsRootPath(); }
    bool IsExcluded(const DirEntryRefCountPtr& e) override { return e->IsOutsideCatalog(0, true); }
    bool IsOnFixedDrive(const DirEntryRefCountPtr& e) override { return e->IsOnFixedDrive(); }
    int GetDriveType(const DirEntryRefCountPtr& e) override { return e->GetDriveType(); }
    // Costs a full capabilities query for one of its five results, so Compute calls it only when
    // it has not already asked for this entry's rights.
    bool IsInFileSystem(const DirEntryRefCountPtr& e) override
    {
        int d = 0, r = 0, m = 0, c = 0, fs = 0;
        e->GetCapabilities(d, r, m, c, fs);
        return fs != 0;
    }
    bool Exists(const DirEntryRefCountPtr& e) override { return e->Exists(); }
    // Type 0 means no type is known; Compute then judges the file by its extension.
    bool GetImageType(const DirEntryRefCountPtr& e, std::int32_t& type) override
    {
        type = static_cast<std::int32_t>(e->GetFileTypeID(true));
        return type != 0;
    }
    std::u16string GetPath(const DirEntryRefCountPtr& e) override { return e->GetPath(true); }
    bool IsInArchive(const DirEntryRefCountPtr& e) override { return e->IsArchiveFolder(); }
    bool IsInVaultrineFolder(const DirEntryRefCountPtr& e) override { return e->IsInOfflineFolder(); }
    bool IsOfflineMediaRoot(const DirEntryRefCountPtr& e) override { return e->IsOfflineMediaRoot(); }
    // There are two answers: the return value is the call's own result and yes is the value it
    // delivered. Compute counts the entry only when both are true.
    bool HasExif(const DirEntryRefCountPtr& e, bool& yes) override
    {
        int value = 0;
        const bool asked = e->SupportsExifMetadata(value, 0);
        yes = value != 0;
        return asked;
    }
    bool HasIptc(const DirEntryRefCountPtr& e, bool& yes) override
    {
        int value = 0;
        const bool asked = e->SupportsIptcMetadata(value, 0);
        yes = value != 0;
        return asked;
    }
    bool HasTextPacket(const DirEntryRefCountPtr& e, bool& yes) override
    {
        int value = 0;
        const bool asked = e->SupportsCommentMetadata(value, 0);
        yes = value != 0;
        return asked;
    }
    std::uint32_t GetFileAttributes(const DirEntryRefCountPtr& e) override
    {
        // Only the hidden bit is ever reported, so this result can't be used to test other
        // attributes.
        return e->IsHidden() ? kHiddenAttribute : 0;
    }
    bool QueryMetadataKinds(const std::u16string& path, bool native, int& exif, int& iptc, int& packet,
                            int& dngOrRaw) override
    {
        std::int32_t x = 0, i = 0, p = 0, raw = 0;
        const bool found = QueryMetadataKindsSupport(path.c_str(), native, &x, &i, &p, &raw, false) != 0;
        exif = x;
        iptc = i;
        packet = p;
        dngOrRaw = raw;
        return found;
    }
    bool EncoderWritesType(std::int32_t type) override
    {
        return SelectionUsableEncoder(ThePlugInManager().FindEncoderByFormatId(static_cast<std::uint32_t>(type)));
    }
    bool EncoderWritesExtension(const std::u16string& extension) override
    {
        return SelectionUsableEncoder(ThePlugInManager().FindEncoderForExtension(extension));
    }
};

} // namespace

ISelectionEntryFacts& GetDirEntrySelectionFacts()
{
    // Made on first use and shared by all callers, which works because the object has no state.
    static SelectionDirEntryFacts facts;
    return facts;
}

void CSelectionProperties::Reset()
{
    count = 0;
    allCanDelete = allCanMove = allCanCopy = allCanRename = 1;
    anyFile = anyFolder = anyArchive = anyStillImage = anyEncodable = anyNotEncodable = anyCanRename = 0;
    anyVolumeRoot = anyReadOnly = 0;
    allStillImages = 1;
    anyMedia = 0;
    allMedia = 1;
    anyInFileSystem = anyExcluded = 0;
    allExcluded = 1;
    anyFileOrNotOnFixedDrive = anyExif = 0;
    allExif = allIptc = 1;
    anyRaw = anyWritableStillImage = 0;
    allNativeExif = allNativeIptc = allMetadataWritable = allHaveTextPacket = allExistOnDisk = 1;
    anyParentInArchive = 0;
    allArchives = 1;
    anyParentInVaultrineFolder = anyVaultrineDisc = anyHidden = anyInPrivateFolder = anyLibrariesRoot = anyLibrary = 0;
    m_nCount = m_nFiles = m_nFolders = m_nImages = m_nShortcuts = 0;
    m_scopeKind = 0;
    m_bAllFiles = m_bAllFolders = m_bAllImages = m_bAllWritable = m_bAllShortcuts = TRUE;
}

// Fills the flags from the caller's values without looking at any entry. Fields not set here keep
// their starting values from Reset, so the m_n counts stay 0 whatever rows is.
void CSelectionProperties::Set(int rows, BOOL canDelete, BOOL canMove, BOOL canCopy, BOOL canRename, BOOL folder)
{
    Reset();
    count = rows;
    allCanDelete = canDelete;
    allCanMove = canMove;
    allCanCopy = canCopy;
    allCanRename = canRename;
    anyFolder = folder;
    anyFile = 0;
    allStillImages = 0;
}

// Adds to the current counts, so Reset must have run. Null rows are left out of m_nCount, and a
// shortcut is counted besides being a file or folder: a folder, an image, a shortcut file that is
// no image and a null row give m_nCount 3, m_nFolders 1, m_nFiles 2, m_nImages 1 and m_nShortcuts
// 1.
void CSelectionProperties::CountKinds(const CDirRefTable& entries)
{
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull())
            continue;
        ++m_nCount;
        const bool folder = entry->IsFolder(0, true);
        const bool image = !folder && entry->IsImage();
        const bool shortcut = entry->IsShortcut();
        m_nFolders += folder ? 1 : 0;
        m_nFiles += folder ? 0 : 1;
        m_nImages += image ? 1 : 0;
        m_nShortcuts += shortcut ? 1 : 0;
        m_bAllFiles = m_bAllFiles && !folder;
        m_bAllFolders = m_bAllFolders && folder;
        m_bAllImages = m_bAllImages && image;
        m_bAllShortcuts = m_bAllShortcuts && shortcut;
        m_bAllWritable = m_bAllWritable && !entry->IsReadOnly();
    }
}

void CSelectionProperties::Compute(const CDirRefTable& entries, std::uint32_t context, ISelectionEntryFacts* facts)
{
    Reset();
    computeContext = context;
    m_scopeKind = context;
    ISelectionEntryFacts& ask = facts ? *facts : GetDirEntrySelectionFacts();
    CIsEncodableMap& encodable = CIsEncodableMap::Get();
    count = entries.GetCount();
    // CountKinds asks the entries directly and would bypass the caller's facts, so with those the
    // counts stay at 0.
    if (!facts)
        CountKinds(entries);
    for (int row = 0; row < entries.GetCount(); ++row) {
        const DirEntryRefCountPtr entry = entries.GetAt(row);
        if (entry.IsNull())
            continue;
        // Rights: asked only while they can still change something.
        int inFileSystem = -1;
        // One query answers all five questions, so it is repeated as long as a single one is open.
        if (allCanDelete || allCanMove || allCanCopy || allCanRename || !anyInFileSystem) {
            int d = 0, r = 0, m = 0, c = 0, fs = 0;
            ask.GetFileRights(entry, d, r, m, c, fs);
            allCanDelete = allCanDelete && d;
            allCanRename = allCanRename && r;
            allCanMove = allCanMove && m;
            allCanCopy = allCanCopy && c;
            anyInFileSystem = anyInFileSystem || fs;
            anyCanRename = anyCanRename || r;
            inFileSystem = fs ? 1 : 0;
        } else if (!anyCanRename) {
            // Here all four rights have already fallen to 0, but one entry that can be renamed
            // still matters for anyCanRename.
            anyCanRename = ask.CanRename(entry);
        }

        const bool still = ask.IsImage(entry) && !ask.HasMediaFlag8(entry);
        allStillImages = allStillImages && still;

        allMedia = allMedia && ask.IsMediaFile(entry);
        if (!anyMedia)
            anyMedia = ask.IsMediaFile(entry);
        if (!anyRaw)
            anyRaw = ask.IsRaw(entry);
        if (!anyWritableStillImage)
            anyWritableStillImage = !ask.IsMediaFile(entry) && still && !ask.IsReadOnly(entry);
        if (!anyLibrariesRoot)
            anyLibrariesRoot = ask.IsLibrariesRoot(entry);
        if (!anyLibrary)
            anyLibrary = ask.IsLibrary(entry);
        // Nothing above the direct parent is looked at.
        if (!anyInPrivateFolder) {
            auto isPrivate = [](int kind) { return kind == kFolderKindPrivateRoot || kind == kFolderKindPrivateArchive; };
            anyInPrivateFolder = isPrivate(ask.GetFolderKind(entry));
            if (!anyInPrivateFolder)
                if (const DirEntryRefCountPtr parent = ask.GetParent(entry))
                    anyInPrivateFolder = isPrivate(ask.GetFolderKind(parent));
        }

        const bool volumeRoot = ask.IsVolumeRoot(entry);
        // anyFile has to be up to date before anyFileOrNotOnFixedDrive is worked out from it
        // below.
        anyFile = anyFile || ask.IsFile(entry);
        anyFolder = anyFolder || ask.IsFolder(entry);
        anyArchive = anyArchive || ask.IsArchive(entry);
        anyVolumeRoot = anyVolumeRoot || volumeRoot;
        anyStillImage = anyStillImage || still;

        // Asked while either flag can still change: an excluded first entry sets anyExcluded but
        // leaves allExcluded open; a second one that is not excluded settles both, and the third
        // is not asked.
        if (!anyExcluded || allExcluded) {
            const bool excluded = ask.IsExcluded(entry);
            anyExcluded = anyExcluded || excluded;
            allExcluded = allExcluded && excluded;
        }
        if (!anyFileOrNotOnFixedDrive)
            anyFileOrNotOnFixedDrive = anyFile || !ask.IsOnFixedDrive(entry);

        const bool removableRoot = volumeRoot && SelectionIsRemovableRootDrive(ask.GetDriveType(entry));
        if (!anyReadOnly && !removableRoot)
            anyReadOnly = ask.IsReadOnly(entry);
        // Only entries in the file system have to exist; others leave the flag alone. The rights
        // query's answer is reused, and -1 means it was not made for this entry.
        if (allExistOnDisk && !removableRoot) {
            const bool inFs = inFileSystem >= 0 ? inFileSystem != 0 : ask.IsInFileSystem(entry);
            if (inFs)
                allExistOnDisk = ask.Exists(entry);
        }

        // Goes on until the selection has shown one entry of each sort; anything but a still image
        // is not encodable without a lookup.
        if (!anyEncodable || !anyNotEncodable) {
            if (!still) {
                anyNotEncodable = 1;
            } else {
                std::int32_t type = 0;
                BOOL writable = 0;
                bool known = false;
                if (ask.GetImageType(entry, type) && type != 0) {
                    known = true;
                    if (!encodable.LookupImageType(type, writable)) {
                        writable = ask.EncoderWritesType(type);
                        // The catalogue numbers its file types itself, one per extension: a type no
                        // encoder's format carries is judged by the file's extension.
                        if (!writable) {
                            const std::u16string extension = SelectionExtensionOf(ask.GetPath(entry));
                            writable = !extension.empty() && ask.EncoderWritesExtension(extension);
                        }
                        // The joint answer is stored under the type, so later files of this type
                        // are not judged by their own extension.
                        encodable.AddImageType(type, writable);
                    }
                } else {
                    // Without a type the extension alone decides; a file that has neither counts
                    // as not encodable.
                    const std::u16string extension = SelectionExtensionOf(ask.GetPath(entry));
                    if (!extension.empty()) {
                        known = true;
                        if (!encodable.LookupExtension(extension, writable)) {
                            writable = ask.EncoderWritesExtension(extension);
                            encodable.AddExtension(extension, writable);
                        }
                    }
                }
                if (known && writable)
                    anyEncodable = 1;
                else
                    anyNotEncodable = 1;
            }
        }

        // An entry without a parent leaves the three flags that depend on it unchanged.
        const DirEntryRefCountPtr parent = ask.GetParent(entry);
        if (!anyParentInArchive && parent)
            anyParentInArchive = ask.IsInArchive(parent);
        if (allArchives)
            allArchives = ask.IsArchive(entry);
        if (!anyParentInVaultrineFolder && parent)
            anyParentInVaultrineFolder = ask.IsInVaultrineFolder(parent);
        if (!anyVaultrineDisc && parent)
            anyVaultrineDisc = ask.IsInVaultrineFolder(entry) && ask.IsOfflineMediaRoot(parent);

        bool yes = false;
        // The call stands left of &&, so yes is read only after this entry's answer has been put
        // in it.
        if (!anyExif)
            anyExif = ask.HasExif(entry, yes) && yes;
        if (allExif)
            allExif = ask.HasExif(entry, yes) && yes;
        if (allIptc)
            allIptc = ask.HasIptc(entry, yes) && yes;

        // The path is fetched only while one of the three flags that need it is still open.
        const std::u16string path = (allNativeExif || allNativeIptc || allMetadataWritable) ? ask.GetPath(entry)
                                                                                            : std::u16string();
        if (allNativeExif || allNativeIptc) {
            int exif = 0, iptc = 0, packet = 0, raw = 0;
            // The result is not checked: the values start at 0, so whatever a failed query leaves
            // untouched clears its flag.
            ask.QueryMetadataKinds(path, true, exif, iptc, packet, raw);
            allNativeExif = allNativeExif && exif;
            allNativeIptc = allNativeIptc && iptc;
        }
        if (allMetadataWritable) {
            int exif = 0, iptc = 0, packet = 0, raw = 0;
            const bool found = ask.QueryMetadataKinds(path, false, exif, iptc, packet, raw);
            // A DNG or raw file is judged by exif, any other by packet. With exif 0 and packet 1,
            // a raw file clears the flag and a JPEG keeps it.
            allMetadataWritable = found && (raw ? exif : packet);
        }
        if (allHaveTextPacket)
            allHaveTextPacket = ask.HasTextPacket(entry, yes) && yes;
        if (!anyHidden)
            anyHidden = (ask.GetFileAttributes(entry) & kHiddenAttribute) != 0;
    }
    // With no entries nothing could lower the "all" flags, and an empty selection would seem
    // deletable and movable. Only the flags named here are cleared; allExif, for one, stays 1.
    if (count == 0) {
        allCanDelete = allCanMove = allCanCopy = allCanRename = 0;
        allStillImages = anyMedia = allMedia = allExistOnDisk = allArchives = 0;
    }
}

// ---- The encodable cache ----

CIsEncodableMap& CIsEncodableMap::Get()
{
    static CIsEncodableMap map;
    return map;
}

CIsEncodableMap::~CIsEncodableMap()
{
    Clear();
}

std::size_t CIsEncodableMap::ExtensionBucket(const std::u16string& extension)
{
    std::uint32_t h = 0;
    // The sum wraps at 32 bits: "a" gives 97 * 33 = 3201 and "ab" gives 3201 * 256 + 98 * 33 =
    // 822690. Each step shifts by 8 bits, so only the last four characters count and "xjpeg"
    // shares a bucket with "jpeg"; the lookup therefore compares whole texts.
    for (char16_t unit : extension)
        h = h * 256u + static_cast<std::uint32_t>(unit) * 33u;
    return h % kExtensionBuckets;
}

// The return value says whether the type is cached; answer says whether it can be written, and is
// 0 on a miss.
BOOL CIsEncodableMap::LookupImageType(std::int32_t type, BOOL& answer)
{
    std::lock_guard lock(m_lock);
    // The unsigned cast keeps a negative type from giving a negative bucket index.
    const std::size_t bucket = static_cast<std::uint32_t>(type) % kImageTypeBuckets;
    for (const ImageType* at = m_types[bucket]; at; at = at->next)
        if (at->type == type) {
            answer = at->answer;
            return TRUE;
        }
    answer = 0;
    return FALSE;
}

BOOL CIsEncodableMap::LookupExtension(const std::u16string& extension, BOOL& answer)
{
    answer = 0;
    // AddExtension refuses the same lengths, so such an extension is never cached and the encoders
    // are asked each time.
    if (extension.size() > kMaxExtension)
        return FALSE;
    std::lock_guard lock(m_lock);
    for (const Extension* at = m_extensions[ExtensionBucket(extension)]; at; at = at->next)
        if (at->extension == extension) {
            answer = at->answer;
            return TRUE;
        }
    return FALSE;
}

void CIsEncodableMap::AddImageType(std::int32_t type, BOOL answer)
{
    // The node is made before the lock is taken, which keeps the locked part short. Duplicates are
    // not looked for: two threads that both missed add one node each, and lookups stop at the
    // newer.
    auto* made = new ImageType{type, answer, nullptr};
    std::lock_guard lock(m_lock);
    ImageType*& head = m_types[static_cast<std::uint32_t>(type) % kImageTypeBuckets];
    made->next = head;
    head = made;
}

void CIsEncodableMap::AddExtension(const std::u16string& extension, BOOL answer)
{
    if (extension.size() > kMaxExtension)
        return;
    auto* made = new Extension{extension, answer, nullptr};
    std::lock_guard lock(m_lock);
    Extension*& head = m_extensions[ExtensionBucket(extension)];
    made->next = head;
    head = made;
}

void CIsEncodableMap::Clear()
{
    std::lock_guard lock(m_lock);
    // head refers to the bucket itself, so each bucket ends up null and the map can be filled
    // again. Lookups copy the answer under the same lock and hand out no node, so no caller is
    // left with a deleted one.
    for (ImageType*& head : m_types)
        while (head) {
            ImageType* next = head->next;
            delete head;
            head = next;
        }
    for (Extension*& head : m_extensions)
        while (head) {
            Extension* next = head->next;
            delete head;
            head = next;
        }
}
