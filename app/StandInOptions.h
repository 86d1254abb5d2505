#pragma once
// Stand-in for the frame option sets until the options subsystem lands: the groups and values
// that start-up, the command line and the application call-backs read, with their defaults.
// A set loads the values of the same names under the program key (per-user first, then
// machine-wide) when it is built; the shared global group saves itself when it is destroyed.

#include "core/StandInOptionGroups.h"

#include <memory>
#include <mutex>
#include <string>

struct StandInViewerOptions {
    DWORD ViewerFullScreenMode = 0;
    DWORD ViewerSSAuto = 0;
    DWORD ViewerSSSequenceMode = 0;
    DWORD ViewerViewAll = 1;
    DWORD ViewerStartupMode = 1;
};

struct StandInFileListOptions {
    DWORD AlwaysExcludeRemovableDrives = 0;
    DWORD AlwaysExcludeCDDrives = 0;
    DWORD ShowXmpFiles = 0;
    DWORD GenerateHighQualityThumb = 1;
    DWORD UseSmartCompare = 1;
    DWORD EmbedPendingForTagged = 0;
};

struct StandInFileOperationOptions {
    DWORD SaveOriginals = 1;
    /// The format code the clipboard's picture was last saved in; 0 lets the dialog decide.
    DWORD SaveClipFormatID = 0;
};

struct StandInThumbnailOptions {
    DWORD StoreMaxThumbSize = 256;
};

/// One frame's option set. Every group is read and written under Lock().
class StandInOptionSet {
public:
    explicit StandInOptionSet(const std::u16string& programKey);
    StandInOptionSet(const StandInOptionSet&) = delete;
    StandInOptionSet& operator=(const StandInOptionSet&) = delete;

    std::recursive_mutex& Lock() { return m_lock; }
    /// Stores one value of a group under the program key, where the next set reads it.
    void SaveValue(const char16_t* name, DWORD value);
    StandInGenericOptions& GetGenericOptions() { return m_generic; }
    StandInViewerOptions& GetViewerOptions() { return m_viewer; }
    StandInFileListOptions& GetFileListOptions() { return m_fileList; }
    StandInFileOperationOptions& GetFileOperationOptions() { return m_fileOperation; }
    StandInDisplayOptions& GetDisplayOptions() { return m_display; }
    StandInThumbnailOptions& GetThumbnailOptions() { return m_thumbnail; }

private:
    std::u16string m_programKey;
    std::recursive_mutex m_lock;
    StandInGenericOptions m_generic;
    StandInViewerOptions m_viewer;
    StandInFileListOptions m_fileList;
    StandInFileOperationOptions m_fileOperation;
    StandInDisplayOptions m_display;
    StandInThumbnailOptions m_thumbnail;
};

/// The shared global group: loaded when built, saved when the last reference goes.
class CSharedGlobalOptions {
public:
    explicit CSharedGlobalOptions(std::u16string programKey);
    ~CSharedGlobalOptions();
    CSharedGlobalOptions(const CSharedGlobalOptions&) = delete;
    CSharedGlobalOptions& operator=(const CSharedGlobalOptions&) = delete;

    std::recursive_mutex& Lock() { return m_lock; }
    StandInGlobalOptions& Values() { return m_values; }
    /// Stores the path trimmed as "DBFile" and moves it to the end of "DBFileHistory", an equal
    /// earlier entry (ignoring case) removed first.
    void SetCatalog(const std::u16string& path);
    void Save();

private:
    std::u16string m_programKey;
    std::recursive_mutex m_lock;
    StandInGlobalOptions m_values;
};

using CGlobalOptionsRef = std::shared_ptr<CSharedGlobalOptions>;

/// The folder where a new user's catalogue is made: <local application data>/ZEL Systems/Catalogs/70Vantor.
std::u16string DefaultCatalogFolder();
