/*
 * Holds four groups of settings as public members with plain accessors; the accessors add no
 * checks and write nothing to the registry. Constructing an object loads it from the given key
 * path, and destroying it saves it, so a change made in between is stored at the latest then. Save
 * writes the whole group, so when two objects use the same key, the later Save wins, even for
 * values its object never changed. What SetDefaults does differs by class: two groups reset their
 * members and two keep them.
 */
#pragma once
// Four small groups of plain values in the program key, each saving itself when destroyed: file
// operations and the save-as and copy dialogs, the move/copy dialog, the folder tree, and search.

#include "options/COptionsTemplate.h"

#include <cstdint>
#include <string>

// Values for file operations. The member initialisers repeat the load defaults of the table in the
// source file; a changed default has to be changed in both places.
class CFileOperationOptions : public COptionsTemplate {
public:
    // Loads at once, so the initialisers below are visible only until the constructor body runs.
    explicit CFileOperationOptions(std::u16string keyPath);
    // Saves, so changes must be made before the object is destroyed; there is no way to drop them
    // other than calling Load again first.
    ~CFileOperationOptions() override;

    // Overwrites every member, including changes not yet saved; a value missing from the key gets
    // its default.
    void Load() override;
    void Save() override;
    /// The load defaults, and an empty open folder.
    void SetDefaults() override;

    DWORD ShowOpenPreview = 1;
    DWORD OpenDefFilter = 0;
    // Empty when nothing is stored. It is text, so it is read, written and reset apart from the
    // numeric table.
    std::u16string OpenFolder;
    DWORD ConfirmDelete = 1;
    DWORD UseRecycleBin = 1;
    DWORD ConfirmDirectoryDelete = 1;
    DWORD ConfirmReadOnly = 1;
    /// Stored as the character's 16-bit code in a DWORD.
    char16_t RenameSeparator = u'_';
    /// The format code the clipboard's picture was last saved in; 0 lets the dialog decide.
    DWORD SaveClipFormatID = 0;
    DWORD SASEmbedColorProfile = 1;
    DWORD ShowMoveToPrivateFolderWarning = 1;
    DWORD SaveAsPreserveDBInfo = 1;
    DWORD CopyPreserveDBInfo = 1;
    DWORD SaveAsPreserveMetadata = 1;
    DWORD SaveOriginals = 1;
    // Starts at 0, unlike the other two SaveAsPreserve values, which start at 1.
    DWORD SaveAsPreserveDevelopSettings = 0;

    DWORD GetShowOpenPreview() const { return ShowOpenPreview; }
    void SetShowOpenPreview(DWORD value) { ShowOpenPreview = value; }
    DWORD GetOpenDefFilter() const { return OpenDefFilter; }
    void SetOpenDefFilter(DWORD value) { OpenDefFilter = value; }
    // Returns a copy, which stays valid after a later SetOpenFolder or Load.
    std::u16string GetOpenFolder() const { return OpenFolder; }
    // Takes the text by value and moves it in, so a caller passing a temporary pays for no second
    // copy.
    void SetOpenFolder(std::u16string value) { OpenFolder = std::move(value); }
    DWORD GetConfirmDelete() const { return ConfirmDelete; }
    void SetConfirmDelete(DWORD value) { ConfirmDelete = value; }
    DWORD GetUseRecycleBin() const { return UseRecycleBin; }
    void SetUseRecycleBin(DWORD value) { UseRecycleBin = value; }
    DWORD GetConfirmDirectoryDelete() const { return ConfirmDirectoryDelete; }
    void SetConfirmDirectoryDelete(DWORD value) { ConfirmDirectoryDelete = value; }
    DWORD GetConfirmReadOnly() const { return ConfirmReadOnly; }
    void SetConfirmReadOnly(DWORD value) { ConfirmReadOnly = value; }
    char16_t GetRenameSeparator() const { return RenameSeparator; }
    // Any 16-bit code is accepted, without a check that it is allowed in a file name.
    void SetRenameSeparator(char16_t value) { RenameSeparator = value; }
    DWORD GetSaveClipFormatID() const { return SaveClipFormatID; }
    void SetSaveClipFormatID(DWORD value) { SaveClipFormatID = value; }
    DWORD GetSASEmbedColorProfile() const { return SASEmbedColorProfile; }
    void SetSASEmbedColorProfile(DWORD value) { SASEmbedColorProfile = value; }
    DWORD GetShowMoveToPrivateFolderWarning() const { return ShowMoveToPrivateFolderWarning; }
    void SetShowMoveToPrivateFolderWarning(DWORD value) { ShowMoveToPrivateFolderWarning = value; }
    DWORD GetSaveAsPreserveDBInfo() const { return SaveAsPreserveDBInfo; }
    void SetSaveAsPreserveDBInfo(DWORD value) { SaveAsPreserveDBInfo = value; }
    DWORD GetCopyPreserveDBInfo() const { return CopyPreserveDBInfo; }
    void SetCopyPreserveDBInfo(DWORD value) { CopyPreserveDBInfo = value; }
    DWORD GetSaveAsPreserveMetadata() const { return SaveAsPreserveMetadata; }
    void SetSaveAsPreserveMetadata(DWORD value) { SaveAsPreserveMetadata = value; }
    DWORD GetSaveOriginals() const { return SaveOriginals; }
    void SetSaveOriginals(DWORD value) { SaveOriginals = value; }
    DWORD GetSaveAsPreserveDevelopSettings() const { return SaveAsPreserveDevelopSettings; }
    void SetSaveAsPreserveDevelopSettings(DWORD value) { SaveAsPreserveDevelopSettings = value; }
};

// Values of the move/copy dialog. The accessors drop the MoveCopy prefix of the members, but the
// registry names keep it.
class CMoveCopyOptions : public COptionsTemplate {
public:
    explicit CMoveCopyOptions(std::u16string keyPath);
    ~CMoveCopyOptions() override;

    void Load() override;
    // Also the only way to store changes while the object lives on.
    void Save() override;
    /// Keeps every value.
    void SetDefaults() override;

    DWORD MoveCopyShowImages = 1;
    DWORD MoveCopyScrollUnison = 1;
    DWORD MoveCopyCollideAction = 0;
    DWORD MoveCopyTab = 0;

    DWORD GetShowImages() const { return MoveCopyShowImages; }
    void SetShowImages(DWORD value) { MoveCopyShowImages = value; }
    DWORD GetScrollUnison() const { return MoveCopyScrollUnison; }
    void SetScrollUnison(DWORD value) { MoveCopyScrollUnison = value; }
    DWORD GetCollideAction() const { return MoveCopyCollideAction; }
    void SetCollideAction(DWORD value) { MoveCopyCollideAction = value; }
    DWORD GetTab() const { return MoveCopyTab; }
    void SetTab(DWORD value) { MoveCopyTab = value; }
};

// Values of the folder tree, and the one group here whose load and reset defaults differ.
class CFolderTreeOptions : public COptionsTemplate {
public:
    explicit CFolderTreeOptions(std::u16string keyPath);
    ~CFolderTreeOptions() override;

    void Load() override;
    void Save() override;
    // Resets all five values, in memory only until the next Save.
    void SetDefaults() override;

    DWORD ShowFolderTreeEasySelect = 1;
    DWORD EnableFolderTreeEasySelectTooltip = 1;
    DWORD FolderTreeMode = 0;
    // 0 when nothing is stored, but 1 after SetDefaults.
    DWORD FolderTreeConfirmMove = 0;
    DWORD FolderTreeShowExcludedOverlay = 1;

    DWORD GetShowEasySelect() const { return ShowFolderTreeEasySelect; }
    void SetShowEasySelect(DWORD value) { ShowFolderTreeEasySelect = value; }
    DWORD GetEnableEasySelectTooltip() const { return EnableFolderTreeEasySelectTooltip; }
    void SetEnableEasySelectTooltip(DWORD value) { EnableFolderTreeEasySelectTooltip = value; }
    DWORD GetMode() const { return FolderTreeMode; }
    void SetMode(DWORD value) { FolderTreeMode = value; }
    DWORD GetConfirmMove() const { return FolderTreeConfirmMove; }
    void SetConfirmMove(DWORD value) { FolderTreeConfirmMove = value; }
    DWORD GetShowExcludedOverlay() const { return FolderTreeShowExcludedOverlay; }
    void SetShowExcludedOverlay(DWORD value) { FolderTreeShowExcludedOverlay = value; }
};

// Values of the search. Here the initialisers are not the defaults: those are applied by Load,
// which the constructor calls.
class CSearchOptions : public COptionsTemplate {
public:
    explicit CSearchOptions(std::u16string keyPath);
    ~CSearchOptions() override;

    // Gives each missing value its default from the table, for example 3 for SearchBasicFlags and
    // 7 for SearchPaneFlags.
    void Load() override;
    void Save() override;
    /// Keeps every value.
    void SetDefaults() override;

    // Zero until loaded.
    DWORD SearchQuickFlags = 0;
    DWORD SearchBasicFlags = 0;
    DWORD SearchPaneFlags = 0;
    DWORD SearchType = 0;
    DWORD SearchUseBrowserSettings = 0;
    DWORD SearchFastDBSearch = 0;

    DWORD GetQuickFlags() const { return SearchQuickFlags; }
    // Replaces the whole set of flags; to change one bit, read the value, alter it and set it
    // again.
    void SetQuickFlags(DWORD value) { SearchQuickFlags = value; }
    DWORD GetBasicFlags() const { return SearchBasicFlags; }
    void SetBasicFlags(DWORD value) { SearchBasicFlags = value; }
    DWORD GetPaneFlags() const { return SearchPaneFlags; }
    void SetPaneFlags(DWORD value) { SearchPaneFlags = value; }
    DWORD GetType() const { return SearchType; }
    void SetType(DWORD value) { SearchType = value; }
    DWORD GetUseBrowserSettings() const { return SearchUseBrowserSettings; }
    void SetUseBrowserSettings(DWORD value) { SearchUseBrowserSettings = value; }
    DWORD GetFastDBSearch() const { return SearchFastDBSearch; }
    void SetFastDBSearch(DWORD value) { SearchFastDBSearch = value; }
};
