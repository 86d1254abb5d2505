#pragma once
// The process-wide call-back tables through which the data side reaches the user interface.
// The application fills them once at start-up, before the data manager exists, and never
// changes them; every slot may stay empty, which reads as a negative answer or no action.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CDataManager;
class CFileOperation;
class CBackgroundEngine;
class CGroupTable;

/// Application services of the data side, in slot order.
struct DataManagerAppCallbacks {
    void (*OnCatalogCreated)(CDataManager* dataManager);
    void (*BroadcastEntriesDeleted)(CDirRefTable* entries);
    void (*BroadcastEntriesChanged)(CDirRefTable* entries, int changeKind);
    int (*PrepareCatalogNotifications)();
    void (*CloseApplication)();
    void (*GetDriveExclusionOptions)(int* removable, int* optical);
    int (*GetShowXmpFiles)();
    int (*GetExifRotate)();
    int (*GetSaveOriginals)();
    void (*GetGenerateHighQualityThumb)(int* value);
    void (*GetUseSmartCompare)(int* value);
    CBackgroundEngine* (*GetBackgroundEngine)();
    void (*OnOperationBegin)(CDataManager* dataManager, CFileOperation* set, void* context, int* result);
    void (*OnOperationEnd)();
    int (*AssignCategoriesFromXml)(const DirEntryRefCountPtr* entry, const char* xmlUtf8);
    int (*AssignKeywords)(const DirEntryRefCountPtr* entry, const std::vector<std::u16string>* keywords);
    /// The warning about the item whose name holds characters the target cannot take.
    void (*ShowUnicodeNameError)(HWND owner, const std::u16string& path);
    int (*AskOriginalsCopyFailed)(HWND owner, int kind);
    void (*WarnOriginals)(const char16_t* path);
    BOOL (*ConfirmRestoreOriginals)(HWND parent);
    int (*RunRestoreWithProgress)(int (*threadFunction)(void*), void* record);
    void (*PostEntryUpdated)(const DirEntryRefCountPtr* entry);
    int (*GetUseRawEmbeddedPreview)();
    void (*SuspendFolderWatchesOf)(const char16_t* folder, std::vector<void*>* frames);
    void (*ResumeFolderWatchesOf)(const char16_t* folder, std::vector<void*>* frames);
    void (*GetDefaultCatalogFolder)(std::u16string* folder);
    void (*SetCatalogOption)(const char16_t* dbinPath);
    int (*GetEmbedPendingForTagged)();
};
static_assert(sizeof(DataManagerAppCallbacks) == 28 * sizeof(void*));

/// Private-folder password prompts; each returns the dialog's result.
struct PrivateFolderPromptCallbacks {
    int (*AskPrivateFolderPassword)(std::u16string* password, HWND owner);
    int (*CreatePrivateFolderPassword)(std::u16string* password, HWND owner);
    int (*RetryPrivateFolderPassword)(std::u16string* password, int* choice, HWND owner);
};
static_assert(sizeof(PrivateFolderPromptCallbacks) == 3 * sizeof(void*));

/// File-list fillers; the first argument is the receiver a browse-and-scan manager holds.
struct BrowseResultCallbacks {
    void (*AddEntriesToGroups)(void* receiver, CGroupTable* groups, CDirRefTable* entries, int catalogFields);
    void (*FilterEntries)(void* receiver, CDirRefTable* source, CDirRefTable* result, int reserved);
    void (*AppendEntries)(void* receiver, CDirRefTable* entries);
    void (*BrowseFinished)(void* receiver);
    /// The group table passes to the receiver.
    void (*SetGroups)(void* receiver, CGroupTable* groups);
};
static_assert(sizeof(BrowseResultCallbacks) == 5 * sizeof(void*));

/// Copy the whole record; a null pointer empties the table.
void SetDataManagerAppCallbacks(const DataManagerAppCallbacks* table);
void SetPrivateFolderPromptCallbacks(const PrivateFolderPromptCallbacks* table);
void SetBrowseResultCallbacks(const BrowseResultCallbacks* table);
const DataManagerAppCallbacks& GetDataManagerAppCallbacks();
const PrivateFolderPromptCallbacks& GetPrivateFolderPromptCallbacks();
const BrowseResultCallbacks& GetBrowseResultCallbacks();
