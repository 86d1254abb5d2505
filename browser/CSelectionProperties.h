#pragma once
// The summary of a selection of entries from which commands are enabled, folded in one pass that
// asks each entry only what can still change the answer, and the process-wide cache of which
// image types and extensions an encoder can write.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

/// The questions the pass asks of one entry; tests answer them from tables.
class ISelectionEntryFacts {
public:
    virtual ~ISelectionEntryFacts() = default;
    /// Delete, rename, move, copy rights and the in-file-system flag.
    virtual void GetFileRights(const DirEntryRefCountPtr& entry, int& canDelete, int& canRename, int& canMove,
                               int& canCopy, int& inFileSystem) = 0;
    virtual bool CanRename(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsImage(const DirEntryRefCountPtr& entry) = 0;
    virtual bool HasMediaFlag8(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsMediaFile(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsRaw(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsReadOnly(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsLibrariesRoot(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsLibrary(const DirEntryRefCountPtr& entry) = 0;
    virtual int GetFolderKind(const DirEntryRefCountPtr& entry) = 0;
    virtual DirEntryRefCountPtr GetParent(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsFile(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsFolder(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsArchive(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsVolumeRoot(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsExcluded(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsOnFixedDrive(const DirEntryRefCountPtr& entry) = 0;
    /// 2 removable, 3 fixed, 4 network, 5 CD.
    virtual int GetDriveType(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsInFileSystem(const DirEntryRefCountPtr& entry) = 0;
    virtual bool Exists(const DirEntryRefCountPtr& entry) = 0;
    /// False when the type is not known.
    virtual bool GetImageType(const DirEntryRefCountPtr& entry, std::int32_t& type) = 0;
    virtual std::u16string GetPath(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsInArchive(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsInVaultrineFolder(const DirEntryRefCountPtr& entry) = 0;
    virtual bool IsOfflineMediaRoot(const DirEntryRefCountPtr& entry) = 0;
    /// False when the query failed.
    virtual bool HasExif(const DirEntryRefCountPtr& entry, bool& yes) = 0;
    virtual bool HasIptc(const DirEntryRefCountPtr& entry, bool& yes) = 0;
    virtual bool HasTextPacket(const DirEntryRefCountPtr& entry, bool& yes) = 0;
    virtual std::uint32_t GetFileAttributes(const DirEntryRefCountPtr& entry) = 0;
    /// The encoder's metadata support for the path (native or any); false when no encoder.
    virtual bool QueryMetadataKinds(const std::u16string& path, bool native, int& exif, int& iptc, int& packet,
                                    int& dngOrRaw) = 0;
    /// The encoder search: 1 writable, 0 not (none found, or the DNG encoder or RAW decoder).
    virtual bool EncoderWritesType(std::int32_t type) = 0;
    virtual bool EncoderWritesExtension(const std::u16string& extension) = 0;
};

/// The answers of the entries themselves and the loaded encoder plug-ins.
ISelectionEntryFacts& GetDirEntrySelectionFacts();

class CSelectionProperties {
public:
    explicit CSelectionProperties(int context = 1) : m_context(context) { Reset(); }
    virtual ~CSelectionProperties() = default;

    /// Every field but the context and the compute context to its reset value.
    void Reset();
    /// Resets and folds the entries in; facts null asks the entries themselves.
    void Compute(const CDirRefTable& entries, std::uint32_t computeContext, ISelectionEntryFacts* facts = nullptr);
    /// Resets, stores the rights and the folder flag, clears anyFile and allStillImages.
    void Set(int count, BOOL canDelete, BOOL canMove, BOOL canCopy, BOOL canRename, BOOL anyFolder);

    virtual BOOL AllCanDelete() const { return allCanDelete; }
    virtual BOOL AllCanMove() const { return allCanMove; }
    virtual BOOL AllCanCopy() const { return allCanCopy; }
    virtual BOOL AllCanRename() const { return allCanRename; }

    int count = 0;
    BOOL allCanDelete = 1;
    BOOL allCanMove = 1;
    BOOL allCanCopy = 1;
    BOOL allCanRename = 1;
    BOOL anyFile = 0;
    BOOL anyFolder = 0;
    BOOL anyArchive = 0;
    BOOL anyStillImage = 0;
    BOOL anyEncodable = 0;
    BOOL anyNotEncodable = 0;
    BOOL anyCanRename = 0;
    BOOL anyVolumeRoot = 0;
    BOOL anyReadOnly = 0;
    BOOL allStillImages = 1;
    BOOL anyMedia = 0;
    BOOL allMedia = 1;
    BOOL anyInFileSystem = 0;
    BOOL anyExcluded = 0;
    BOOL allExcluded = 1;
    BOOL anyFileOrNotOnFixedDrive = 0;
    BOOL anyExif = 0;
    BOOL allExif = 1;
    BOOL allIptc = 1;
    BOOL anyRaw = 0;
    BOOL anyWritableStillImage = 0;
    BOOL allNativeExif = 1;
    BOOL allNativeIptc = 1;
    BOOL allMetadataWritable = 1;
    BOOL allHaveTextPacket = 1;
    BOOL allExistOnDisk = 1;
    BOOL anyParentInArchive = 0;
    BOOL allArchives = 1;
    BOOL anyParentInVaultrineFolder = 0;
    BOOL anyVaultrineDisc = 0;
    int GetContext() const { return m_context; }
    BOOL anyHidden = 0;
    BOOL anyInPrivateFolder = 0;
    BOOL anyLibrariesRoot = 0;
    BOOL anyLibrary = 0;
    std::uint32_t computeContext = 0;

    // The list's own counts beside the summary: entries that are not null, and of each kind.
    int m_nCount = 0;
    int m_nFiles = 0;
    int m_nFolders = 0;
    int m_nImages = 0;
    int m_nShortcuts = 0;
    std::uint32_t m_scopeKind = 0;
    BOOL m_bAllFiles = TRUE;
    BOOL m_bAllFolders = TRUE;
    BOOL m_bAllImages = TRUE;
    BOOL m_bAllWritable = TRUE;
    BOOL m_bAllShortcuts = TRUE;

private:
    void CountKinds(const CDirRefTable& entries);

    int m_context = 1;
};

/// The image basket's summary, built with context 0.
class CImageBasketSelectionProperties : public CSelectionProperties {
public:
    CImageBasketSelectionProperties() : CSelectionProperties(0) {}
};

/// Which image types and extensions an encoder can write, learnt once per key for the process.
class CIsEncodableMap {
public:
    static CIsEncodableMap& Get();

    BOOL LookupImageType(std::int32_t type, BOOL& answer);
    BOOL LookupExtension(const std::u16string& extension, BOOL& answer);
    void AddImageType(std::int32_t type, BOOL answer);
    /// An extension longer than the key (259 units) is not kept: it is searched each time.
    void AddExtension(const std::u16string& extension, BOOL answer);
    /// Tests start from empty tables.
    void Clear();

    static constexpr std::size_t kImageTypeBuckets = 97;
    static constexpr std::size_t kExtensionBuckets = 199;
    static constexpr std::size_t kMaxExtension = 259;
    static std::size_t ExtensionBucket(const std::u16string& extension);

private:
    struct ImageType {
        std::int32_t type;
        BOOL answer;
        ImageType* next;
    };
    struct Extension {
        std::u16string extension;
        BOOL answer;
        Extension* next;
    };
    CIsEncodableMap() = default;
    ~CIsEncodableMap();

    std::mutex m_lock;
    ImageType* m_types[kImageTypeBuckets] = {};
    Extension* m_extensions[kExtensionBuckets] = {};
};
