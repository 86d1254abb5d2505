/*
 * Declares three tables of plain function pointers through which the data side can call the
 * application without including its headers. The application fills a table and passes it to the
 * matching setter; the data side fetches it with the getter and calls through the slots. A slot
 * may be null, so it has to be tested before each call.
 */
#pragma once
// Stand-in for the data side's call-back tables until the data manager lands with them: the
// layouts the application fills at start-up and the setters that copy them. An empty slot
// reads as "no answer".

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

// Declared by name only: the tables use pointers to these types, so their full definitions are not
// needed here.
class CBackgroundEngine;
class CDataManager;
class CDirEntry;
class CDirRefTable;
class CExclusionController;
class StringTable;
struct FileOperationSet;

// Most slots carry no context argument, so a function placed here has to find its application
// state by itself. A lambda fits only if it captures nothing.
struct DataManagerAppCallbacks {
    void (*OnCatalogCreated)(CExclusionController* exclusions);
    void (*BroadcastEntriesDeleted)(CDirRefTable* entries);
    void (*BroadcastEntriesChanged)(CDirRefTable* entries, int changeKind);
    int (*PrepareCatalogNotifications)();
    void (*CloseApplication)();
    // Answers through its pointers, unlike the getters that return an int; with an empty slot the
    // caller's variables keep what they held, so set them beforehand.
    void (*GetDriveExclusionOptions)(int* removable, int* cdDrives);
    int (*GetShowXmpFiles)();
    int (*GetExifRotate)();
    int (*GetSaveOriginals)();
    void (*GetGenerateHighQualityThumb)(int* value);
    void (*GetUseSmartCompare)(int* value);
    CBackgroundEngine* (*GetBackgroundEngine)();
    void (*OnOperationBegin)(CDataManager* manager, FileOperationSet* set, void* context, int* result);
    void (*OnOperationEnd)();
    int (*AssignCategoriesFromXml)(CDirEntry* entry, const char* xml);
    int (*AssignKeywords)(CDirEntry* entry, StringTable* keywords);
    void (*ShowUnicodeNameError)(HWND owner);
    int (*AskOriginalsCopyFailed)(HWND owner, int kind);
    void (*WarnOriginals)(const char16_t* path);
    BOOL (*ConfirmRestoreOriginals)(HWND parent);
    // Takes the work as a thread function with its parameter block, whose type only the two sides'
    // agreement fixes.
    int (*RunRestoreWithProgress)(DWORD (*threadFunction)(void*), void* parameters);
    void (*PostEntryUpdated)(CDirEntry* entry);
    int (*GetUseRawEmbeddedPreview)();
    void (*SuspendFolderWatchesOf)(const char16_t* folder, void* frameTable);
    void (*ResumeFolderWatchesOf)(const char16_t* folder, void* frameTable);
    void (*GetDefaultCatalogFolder)(std::u16string* folder);
    void (*SetCatalogOption)(const char16_t* path);
    int (*GetEmbedPendingForTagged)();
};
// Stops the build when a slot is added or removed without changing the count: 28 pointers, 224
// bytes where a pointer has 8. Swapped slots pass unnoticed, so keep the order when filling the
// table by position.
static_assert(sizeof(DataManagerAppCallbacks) == 28 * sizeof(void*));

struct PrivateFolderPromptCallbacks {
    int (*AskPrivateFolderPassword)(std::u16string* password, HWND owner);
    int (*CreatePrivateFolderPassword)(std::u16string* password, HWND owner);
    // Has a second output, choice, besides the password.
    int (*RetryPrivateFolderPassword)(std::u16string* password, int* choice, HWND owner);
};
static_assert(sizeof(PrivateFolderPromptCallbacks) == 3 * sizeof(void*));

/// Each posts its message with the caller's arguments to the window when it exists.
struct BrowseJobWindowMessages {
    BOOL (*OnBrowseFinished)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnJobProgress)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnScanFinished)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnSearchResults)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnSearchResultsFinal)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnBrowseFinishedQuiet)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnEntryUpdated)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnEntryObjectUpdated)(HWND window, WPARAM wParam, LPARAM lParam);
    BOOL (*OnRefineCount)(HWND window, WPARAM wParam, LPARAM lParam);
};
// All nine slots share one signature, so the compiler cannot catch two that are exchanged.
static_assert(sizeof(BrowseJobWindowMessages) == 9 * sizeof(void*));

void SetDataManagerAppCallbacks(const DataManagerAppCallbacks& table);
void SetPrivateFolderPromptCallbacks(const PrivateFolderPromptCallbacks& table);
void SetBrowseJobWindowMessages(const BrowseJobWindowMessages& table);
const DataManagerAppCallbacks& GetDataManagerAppCallbacks();
const PrivateFolderPromptCallbacks& GetPrivateFolderPromptCallbacks();
const BrowseJobWindowMessages& GetBrowseJobWindowMessages();
