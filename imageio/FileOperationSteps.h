#pragma once
// The item steps of the file-operation engine, shared by its source files (run, copy and move,
// delete and rename). Not part of the interface.

#include "imageio/CFileOperation.h"
#include "imageio/FileOperationHost.h"

#include <string>
#include <vector>

struct FileOperationSteps {
    explicit FileOperationSteps(CFileOperation& operation);

    CFileOperation& set;
    ISaverDataManager* manager;
    IFileOperationHost* host;
    IFileOperationTaskQueue* tasks;
    std::u16string originalsName;
    std::u16string developedName;

    // Run (FileOperationRun.cpp).
    int Run(const std::u16string& destination);
    int ProcessItem(std::vector<FileOperationWorkItem>& rows, std::size_t index, const std::u16string& destination,
                    FileOperationProgress progress);
    int ProcessCompanion(std::vector<FileOperationWorkItem>& rows, std::size_t index,
                         const std::u16string& destination, const FileOperationProgress& progress, bool quiet);
    int ProcessItemWithRetry(FileOperationWorkItem& row, FileOperationProgress& progress, FileOperationPaths& paths);
    int PrepareOperationPaths(const FileOperationWorkItem& row, bool mainOfSingleGroup,
                              const std::u16string& destination, FileOperationPaths& paths);
    int CreateShortcut(const SaverEntryPtr& entry, FileOperationPaths& paths, FileOperationProgress& progress);
    /// Copies the members of the archive into the destination folder.
    int ExtractItem(const SaverEntryPtr& entry, FileOperationProgress& progress, FileOperationPaths& paths);
    /// A nested set of the kind takes this set's owner window, flags, progress call-back and
    /// application call-backs, so the user sees one progress window.
    void InheritInto(CFileOperation& nested, FileOperationKind kind) const;
    /// Asks the progress call-back; 1 (go on) when the set has none.
    int Ask(FileOperationProgress& progress);

    // Copy and move (FileOperationCopyMove.cpp).
    int CopyItem(FileOperationWorkItem& row, FileOperationProgress& progress, FileOperationPaths& paths);
    // targetFree: the caller has just found nothing at the target path.
    int CopyOneFile(FileOperationWorkItem& row, FileOperationProgress& progress, FileOperationPaths& paths,
                    bool targetFree = false);
    int CopyFolder(const SaverEntryPtr& entry, FileOperationProgress& progress, FileOperationPaths& paths);
    int MoveItem(FileOperationWorkItem& row, FileOperationProgress& progress, FileOperationPaths& paths);
    /// Moves (replace: over an existing file); false with the last error kept on failure.
    bool MoveOneFile(FileOperationWorkItem& row, FileOperationProgress& progress, const FileOperationPaths& paths,
                     bool replace);
    /// The target exists and the user chose to replace it: true when the item was handled here.
    bool PrepareReplace(FileOperationWorkItem& row, FileOperationPaths& paths, const std::u16string& targetText,
                        int& result);
    void RemoveExistingCompanion(const SaverEntryPtr& entry);
    void RemoveExistingCompanionAt(const std::u16string& path);
    /// Whether the folder is an archive or lies inside one: items go there as members.
    bool IntoArchive(const std::u16string& folder) const;
    /// Whether something is at the path: a file or folder, or in an archive a member.
    bool TargetExists(const std::u16string& path, bool intoArchive) const;
    /// Copies a file (or an archive member's bytes) into the archive that holds the target.
    int CopyIntoArchive(FileOperationWorkItem& row, FileOperationProgress& progress, const FileOperationPaths& paths);
    /// Moves a file into the archive that holds the target: it becomes a member, then the source
    /// goes; false with the last error kept when either step fails (the source then stays, alone).
    bool MoveIntoArchive(FileOperationWorkItem& row, const FileOperationPaths& paths, bool existed, bool replace);
    /// Asks what to do about the taken target name (state 1); for an archive target the question
    /// is told which of the archive's names are taken.
    int AskAboutTakenName(FileOperationProgress& progress, const FileOperationPaths& paths);
    /// The answer chose another name for an archive target that a member already has.
    bool OtherNameTakenInArchive(const FileOperationPaths& paths, const std::u16string& requested) const;
    /// A name for a copy that would land on its source.
    std::u16string MakeCopyName(const std::u16string& targetFolder, const std::u16string& targetName);

    // Delete and rename (FileOperationDeleteRename.cpp).
    int Delete(bool prepare);
    /// The delete question, for the Trash or for good; true when the user said Yes.
    bool ConfirmDelete(bool toTrash);
    /// Deletes the entries; answers 0 when the delete ran (aborted set when the user declined).
    int ShellDeleteEntries(const std::vector<SaverEntryPtr>& entries, bool& aborted, bool silent);
    void NotifyEntryRemoved(const SaverEntryPtr& entry, bool broadcast);
    int Rename();
    int RenameEntry(const SaverEntryPtr& entry, bool companion, bool& extensionChanged);
    int RenameArchiveMember(const SaverEntryPtr& entry, bool companion, bool& extensionChanged);

    std::u16string Text(UINT id, const char16_t* fallback) const;
    SaverEntryPtr KnownEntry(const std::u16string& path) const;
};

/// The text with "%1" replaced by the argument.
std::u16string FormatFileOperationText(const std::u16string& text, const std::u16string& argument);
