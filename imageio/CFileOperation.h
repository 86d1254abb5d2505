#pragma once
// One file operation (copy, move, shortcut, delete, rename, extract) over a selection of entries,
// each with the companion files that travel with it (its thumbnail file, XMP sidecar, kept
// original with that original's sidecar, and developed version), the bookkeeping of what it
// created, replaced and removed, and the engine that carries it out item by item.

#include "imageio/CDirEntryDeletedTracker.h"
#include "imageio/SaverServices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CFileOperation;
class IFileOperationHost;

enum class FileOperationKind : std::int32_t { Copy = 0, Move = 1, CreateShortcut = 2, Delete = 3, Rename = 4, Extract = 5 };

/// An entry and its companion entries.
struct FileOperationGroup {
    SaverEntryPtr entry;
    std::vector<SaverEntryPtr> companions;
};

/// Paths compared without case, as the companion rules compare them.
using CompanionPathSet = std::unordered_set<std::u16string>;

/// The member of an archive that a copy or move would replace.
struct FileOperationExistingMember {
    std::uint64_t size = 0;
    /// Last write as a file time (100 ns since 1601); 0 when the listing has none.
    std::int64_t modified = 0;
    /// Deletes the member from its archive: true once it is gone.
    std::function<bool()> remove;
};

/// What the progress call-back is told: an item begins or bytes moved (state 0), a name conflict
/// (1) or an error (2).
struct FileOperationProgress {
    void* context = nullptr;
    std::int32_t state = 0;
    SaverEntryPtr entry;
    std::u16string destinationText;
    std::u16string text;
    /// The item's target name; the call-back may write another name into it on a conflict.
    std::u16string* targetName = nullptr;
    /// On a conflict in a folder that is no folder on disk (an archive): whether a name is taken
    /// there. Empty: the file system answers.
    std::function<bool(const std::u16string& name)> nameTaken;
    /// On a conflict with an archive member, which has no file on disk to show or delete: its
    /// facts from the archive's listing and how to delete it. Empty otherwise.
    std::optional<FileOperationExistingMember> existingMember;
    std::uint64_t bytesDone = 0;
    std::uint64_t fileSize = 1;
    std::uint64_t itemIndex = 0;
    std::uint64_t itemCount = 0;
    std::uint64_t itemIndexAgain = 0;
    std::uint64_t itemCountAgain = 0;
    std::int32_t errorCode = 0;
    std::uint32_t systemError = 0;
};
using FileOperationProgressCallback = std::int32_t (*)(FileOperationProgress* progress);

/// The application's nine call-backs of a file operation, in order; every one may be empty.
struct FileOperationAppCallbacks {
    void (*Begin)(void* context, CFileOperation* set, ISaverDataManager* dataManager, int* result);
    void (*Hide)(void* context);
    void (*End)(void* context);
    void (*LoadCaption)(std::u16string* caption);
    void (*ReportError)(const std::u16string* path, int code);
    void* (*CreateProgress)(CFileOperation* set, int style1, int style2, int style3, int style4);
    void (*DestroyProgress)(void* progress);
    BOOL (*SetProgress)(void* progress, std::uint64_t done, std::uint64_t total);
    BOOL (*ConfirmStop)(CFileOperation* set);
};
static_assert(sizeof(FileOperationAppCallbacks) == 9 * sizeof(void*));

/// An item that an operation went on without after it failed (the user skipped it).
struct FileOperationError {
    /// The item's file name.
    std::u16string name;
    std::int32_t code = 0;
    /// The system's error code of a failed system call (code -8); 0 otherwise.
    std::uint32_t systemError = 0;
};

/// One row of a run's work list: a main entry or one of its companions.
struct FileOperationWorkItem {
    SaverEntryPtr entry;
    std::u16string newName;
    FileOperationWorkItem* mainItem = nullptr;
    FileOperationWorkItem* nextCompanion = nullptr;
};

/// The path texts of one item.
struct FileOperationPaths {
    std::u16string sourcePath;
    std::u16string targetName;
    std::u16string targetPath;
    std::u16string targetFolder;
    std::u16string sourceFolder;
};

/// Result codes of the operations (0 is success).
enum FileOperationResult : int {
    kFileOpFailed = -1,
    kFileOpArchiveMoveFailed = -4,
    kFileOpNotSupported = -5,
    kFileOpBadItem = -6,
    kFileOpCancelled = -7,
    kFileOpSystemError = -8,
    kFileOpIntoItself = -9,
    kFileOpFolderNotCreated = -10,
    kFileOpRefused = -11,
    kFileOpSkipped = -14,
    kFileOpNoPath = -15,
    kFileOpPathTooLong = -16,
    kFileOpNotAnsi = -18,
    kFileOpLinkTargetTooLong = -19,
    kFileOpKept = -1000,
};

class CFileOperation {
public:
    static constexpr FileOperationKind Copy = FileOperationKind::Copy;
    static constexpr FileOperationKind Move = FileOperationKind::Move;
    static constexpr FileOperationKind Delete_ = FileOperationKind::Delete;

    enum Flag : std::uint32_t {
        kNoErrorUi = 0x1,
        kNoUndo = 0x2,
        kNoFileConfirmation = 0x4,
        kNoFolderConfirmation = 0x8,
        kNoReadOnlyConfirmation = 0x10,
        kNoBroadcast = 0x20,
        kClearExclusion = 0x80,
        kNoCatalogCopy = 0x100,
    };
    /// As the whole flag value of a rename: an extension change is confirmed with the user.
    static constexpr std::uint32_t kConfirmExtensionChange = 64;
    static constexpr std::uint32_t kSilentFlags = 31;

    /// dataManager runs the catalogue side; null takes the first group entry's.
    explicit CFileOperation(ISaverDataManager* dataManager = nullptr) : m_dataManager(dataManager) {}
    ~CFileOperation();
    CFileOperation(const CFileOperation&) = delete;
    CFileOperation& operator=(const CFileOperation&) = delete;

    HWND ownerWindow = nullptr;
    std::uint32_t flags = 0;
    FileOperationKind kind = FileOperationKind::Copy;
    /// Copies: 1 gives companions to every entry, 0 only to entries that no encoder writes.
    std::int32_t companionsForEncodable = 1;
    FileOperationProgressCallback progressCallback = nullptr;
    void* callbackContext = nullptr;
    /// With exactly one group: the name its entry gets (for a rename, the new file name).
    std::u16string newName;
    /// The destination folder's path, and its entry when the caller has one.
    std::u16string destination;
    SaverEntryPtr destinationEntry;
    FileOperationAppCallbacks appCallbacks{};

    void AddEntry(const SaverEntryPtr& entry);
    void AddGroup(const FileOperationGroup& group);
    void AddEntries(const std::vector<SaverEntryPtr>& entries);
    void ClearGroups();
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    /// Null when out of range.
    const FileOperationGroup* GetGroup(int index) const;
    bool CompanionsExpanded() const { return m_companionsExpanded != 0; }

    /// Fills the companion lists once per set of groups (nothing for shortcuts and extracts).
    void PrepareCompanions();
    void RefreshAll();

    // Bookkeeping of what the operation did.
    /// A path now holds a file the operation put there.
    void RecordCreated(const std::u16string& path, ISaverDataManager* dataManager);
    /// The entry's file was removed by the operation.
    void RecordRemoved(const SaverEntryPtr& entry);
    /// A path whose file the operation is about to remove.
    void AddPendingPath(const std::u16string& path);
    bool IsPathTracked(const std::u16string& path) const;
    void AddProcessed(const SaverEntryPtr& entry);
    void GetProcessed(std::vector<SaverEntryPtr>& entries) const { entries = m_processed; }
    const std::vector<std::u16string>& CreatedPaths() const { return m_createdPaths; }
    const std::vector<std::u16string>& ReplacedPaths() const { return m_replacedPaths; }
    CDirEntryDeletedTracker& Tracker() { return m_tracker; }
    /// The items the run failed on and went on without, in order.
    void RecordError(FileOperationError error) { m_errors.push_back(std::move(error)); }
    const std::vector<FileOperationError>& Errors() const { return m_errors; }
    /// The item the run stopped at because its name holds characters the target cannot take
    /// (code -18); empty otherwise.
    const std::u16string& UnusableName() const { return m_unusableName; }

    /// The change lists of a finished operation; every list may be null.
    void GetResults(bool includeMissing, std::vector<SaverEntryPtr>* newItems, std::vector<SaverEntryPtr>* deletedItems,
                    std::vector<SaverEntryPtr>* changedItems, CDirEntryDeletedTracker* trackerCopy);
    /// A path that the operation is about to fill or that an item left: a stale entry of it is
    /// dropped (and recorded removed when the set tracks the path or broadcast is off).
    void NotifyPathChanged(const std::u16string& path, ISaverDataManager* dataManager, bool broadcast);

    // The engine.
    /// As a destination folder runs the set: companions first, then the kind's operation into
    /// the destination (Delete and Rename in place).
    int Execute();
    /// Carries a Copy, Move, CreateShortcut or Extract set into the destination folder.
    int Run(const std::u16string& destinationPath);
    /// Deletes the set's entries with their companions (kind Delete only; -6 otherwise): 0 when
    /// at least one was deleted, -7 when none was, -1 when the delete failed.
    int Delete(bool prepare);
    /// Gives the one entry its new name, and its companions theirs.
    int Rename();

    ISaverDataManager* DataManager() const;

private:
    friend struct FileOperationSteps;
    ISaverDataManager* m_dataManager;
    std::vector<std::u16string> m_createdPaths;
    std::vector<std::u16string> m_replacedPaths;
    std::map<std::u16string, int> m_pendingPaths; // 1 about to go, 2 replaced without a known entry
    CDirEntryDeletedTracker m_tracker;
    std::vector<FileOperationGroup> m_groups;
    std::int32_t m_companionsExpanded = 0;
    std::vector<SaverEntryPtr> m_processed;
    std::vector<FileOperationError> m_errors;
    std::u16string m_unusableName;
};

/// The line that tells the user of a failed item: its name in quotes, then what went wrong (the
/// system's text of a failed call, or the generic failure text).
std::u16string FileOperationErrorText(const FileOperationError& error);

/// 0, or -9 when the destination is a selected folder or lies inside one.
int CheckFileOperationDestination(const CFileOperation& set, const std::u16string& destination);

/// Fills every group's companions (skipping entries that an encoder writes when asked).
void ExpandGroupCompanions(std::vector<FileOperationGroup>& groups, bool skipEncodable);
/// The companions a file may have in its own folder, whether they exist or not: the thumbnail
/// file of a clip or CRW file, then the XMP sidecar. A sidecar has none.
std::vector<std::u16string> SameFolderCompanionPaths(std::u16string_view path, bool isRawFile);
/// The name a companion in its main file's folder takes when the main file is named
/// mainNewName: kind 1 thumbnail (only when thumbnails follow), 2 sidecar; 0 when neither.
int SameFolderCompanionName(std::u16string_view companionPath, bool mainIsRawFile, std::u16string_view mainNewName,
                            bool thumbnailsFollow, std::u16string& name);
/// Whether the kept-originals and developed folders beside files exist, by folder path: asked of
/// the disk once for all the files of a folder.
using CompanionFolderPresence = std::map<std::u16string, bool>;
/// Adds the existing companion files of the entry that the path set does not hold yet.
void AddCompanionFiles(const SaverEntryPtr& entry, std::vector<SaverEntryPtr>& companions, CompanionPathSet& paths,
                       const std::u16string& originalsName, const std::u16string& developedName,
                       CompanionFolderPresence* folders = nullptr);
/// Adds the entry of path when it exists and the set does not hold it yet; true when added.
bool AddCompanionIfExists(const std::u16string& path, CompanionPathSet& paths, std::vector<SaverEntryPtr>& companions,
                          ISaverDataManager* dataManager);
/// True when any entry has at least one companion file.
bool HasCompanionFiles(const std::vector<SaverEntryPtr>& entries);

/// Gives every companion of the chain its name after its main entry's new name.
void RenameCompanions(FileOperationWorkItem* firstCompanion, const std::u16string& newName,
                      const std::u16string& originalsName, const std::u16string& developedName);
/// The new name of a companion when its main entry is renamed: 0 when it keeps its name, else
/// its kind (1 thumbnail, 2 sidecar, 3 original, 4 developed).
int CompanionRenameName(const SaverEntryPtr& mainEntry, const std::u16string& mainNewName,
                        const SaverEntryPtr& companion, bool extensionChanged, std::u16string& companionNewName,
                        const std::u16string& originalsName, const std::u16string& developedName);

/// The system's path limits: at most 4095 bytes, names at most 255 bytes.
bool FileOperationPathFits(const std::u16string& path);
