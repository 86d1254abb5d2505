#pragma once
// What the background tasks share: their type and status codes, the engine's messages to the
// frames and to its dialog, and what the engine needs of the data side.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class CThumbnailCache;

/// Type bits; a mask selects the tasks whose bits all lie within it.
enum BackgroundTaskType : std::int32_t { BGTASK_RIP_GENERATION = 1, BGTASK_IMPORT = 2 };

enum BackgroundTaskStatus : std::int32_t {
    BGSTATUS_QUEUED = 0,
    BGSTATUS_RUNNING = 1,
    BGSTATUS_PAUSED = 2,
    BGSTATUS_FINISHED = 4,
    BGSTATUS_CANCELLED = 6,
    BGSTATUS_FAILED = 7,
};

/// Only these end a task.
inline bool IsFinalTaskStatus(int status)
{
    return status == BGSTATUS_FINISHED || status == BGSTATUS_CANCELLED || status == BGSTATUS_FAILED;
}

enum BackgroundEngineState : std::int32_t { BGSTATE_WORKING = 0, BGSTATE_PAUSED = 1, BGSTATE_IDLE = 2 };

// To the frames.
inline constexpr UINT WM_BGE_TASK_STATUS = 33168;   ///< task ID (0 after an add), status
inline constexpr UINT WM_BGE_TASK_PROGRESS = 33169; ///< task ID, percent
// To the dialog.
inline constexpr UINT WM_BGE_TASK_ADDED = 33171;   ///< owned BackgroundTaskAddedRecord, task ID in wParam
inline constexpr UINT WM_BGE_DLG_PROGRESS = 33172; ///< task ID, percent
inline constexpr UINT WM_BGE_DLG_STATUS = 33173;   ///< task ID, status
inline constexpr UINT WM_BGE_TASK_REMOVED = 33174; ///< task ID, 0
inline constexpr UINT WM_BGE_TASK_RENAMED = 33175; ///< task ID, owned std::u16string caption

/// The payload of WM_BGE_TASK_ADDED.
struct BackgroundTaskAddedRecord {
    std::u16string caption;
    /// The task's entry is written by an image-encoder plug-in: its render replaces the file
    /// and must not be cut short.
    std::int32_t nonCancellable = 0;
};

// String resources.
inline constexpr UINT IDS_BGE_RIP_CAPTION = 4041;
inline constexpr UINT IDS_BGE_STATUS_FIRST = 4694; ///< + status code
inline constexpr UINT IDS_BGE_COLUMN_TASK = 4800;
inline constexpr UINT IDS_BGE_COLUMN_STATUS = 4801;
inline constexpr UINT IDS_BGE_COLUMN_PROGRESS = 4802;

/// Progress of a render: false stops it.
using RenderProgressCallback = BOOL (*)(void* context, int done, int total);

/// The data side as the engine and its preview tasks use it.
class IBackgroundDataManager {
public:
    virtual ~IBackgroundDataManager() = default;
    /// Asset IDs can be looked up now; saved tasks wait for a later run otherwise.
    virtual bool CanFindAssets() { return true; }
    /// The entry of a catalogued asset; empty when the catalogue has no such asset.
    virtual DirEntryRefCountPtr GetDirEntryFromAssetID(std::int64_t assetId) = 0;
    /// The entry of a path; empty when there is none.
    virtual DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path) = 0;
    /// The entry holds an image whose decoder format carries neither flag 4 nor 8.
    virtual bool CanRenderPreview(const DirEntryRefCountPtr& entry) = 0;
    /// Renders the entry with its develop settings and hands the rendition to the saver (for
    /// the cache when one is given); true when that succeeded.
    virtual bool RenderPreview(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option, SIZE size,
                               RenderProgressCallback progress, void* context) = 0;
};
