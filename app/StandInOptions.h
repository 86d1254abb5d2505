#pragma once
// Stand-in for the frame option sets until the options subsystem lands: the groups and values
// that start-up, the command line and the application call-backs read, with their defaults.
// A set loads the values of the same names under the program key (per-user first, then
// machine-wide) when it is built; the shared global group saves itself when it is destroyed.

#include "core/StandInOptionGroups.h"

#include <memory>
#include <mutex>
#include <string>

struct CViewerOptions {
    DWORD ViewerFullScreenMode = 0;
    DWORD ViewerSSAuto = 0;
    DWORD ViewerSSSequenceMode = 0;
    DWORD ViewerViewAll = 1;
    DWORD ViewerStartupMode = 1;
};

struct CFileListOptions {
    DWORD AlwaysExcludeRemovableDrives = 0;
    DWORD AlwaysExcludeCDDrives = 0;
    DWORD ShowXmpFiles = 0;
    DWORD GenerateHighQualityThumb = 1;
    DWORD UseSmartCompare = 1;
    DWORD EmbedPendingForTagged = 0;
};

struct CFileOperationOptions {
    DWORD SaveOriginals = 1;
    /// The format code the clipboard's picture was last saved in; 0 lets the dialog decide.
    DWORD SaveClipFormatID = 0;
};

struct CThumbnailOptions {
    DWORD StoreMaxThumbSize = 256;
};

/// One frame's option set. Every group is read and written under Lock().
class COptions {
public:
    explicit COptions(const std::u16string& programKey);
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    std::recursive_mutex& Lock() { return m_lock; }
    /// Stores one value of a group under the program key, where the next set reads it.
    void SaveValue(const char16_t* name, DWORD value);
    CGenericOptions& GetGenericOptions() { return m_generic; }
    CViewerOptions& GetViewerOptions() { return m_viewer; }
    CFileListOptions& GetFileListOptions() { return m_fileList; }
    CFileOperationOptions& GetFileOperationOptions() { return m_fileOperation; }
    CDisplayOptions& GetDisplayOptions() { return m_display; }
    CThumbnailOptions& GetThumbnailOptions() { return m_thumbnail; }

private:
    std::u16string m_programKey;
    std::recursive_mutex m_lock;
    CGenericOptions m_generic;
    CViewerOptions m_viewer;
    CFileListOptions m_fileList;
    CFileOperationOptions m_fileOperation;
    CDisplayOptions m_display;
    CThumbnailOptions m_thumbnail;
};

/// The shared global group: loaded when built, saved when the last reference goes.
class CSharedGlobalOptions {
public:
    explicit CSharedGlobalOptions(std::u16string programKey);
    ~CSharedGlobalOptions();
    CSharedGlobalOptions(const CSharedGlobalOptions&) = delete;
    CSharedGlobalOptions& operator=(const CSharedGlobalOptions&) = delete;

    std::recursive_mutex& Lock() { return m_lock; }
    CGlobalOptions& Values() { return m_values; }
    /// Stores the path trimmed as "DBFile" and moves it to the end of "DBFileHistory", an equal
    /// earlier entry (ignoring case) removed first.
    void SetCatalog(const std::u16string& path);
    void Save();

private:
    std::u16string m_programKey;
    std::recursive_mutex m_lock;
    CGlobalOptions m_values;
};

using CGlobalOptionsRef = std::shared_ptr<CSharedGlobalOptions>;

/// The folder where a new user's catalogue is made: <local application data>/ZEL Systems/Catalogs/70Vantor.
std::u16string DefaultCatalogFolder();
