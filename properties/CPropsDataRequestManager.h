#pragma once
// Merging the metadata of many selected entries on a worker thread: the owner posts the entries
// and the tags it wants, the worker merges them (common value, mixed sign, or for list fields the
// union with the values of only some entries in italics) and posts a result map. The newest
// request wins: an overtaken one is abandoned and its result dropped.

#include "filemodel/CDirRefTable.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CDataManager;

/// The merged-values message: wParam is the number of the request it answers, lParam the owned
/// result map (TakeOwnedPayload<PropsResultMap>).
inline constexpr UINT WM_PROPS_MERGED_VALUES = WM_USER + 30;

/// One merged field of a selection.
struct SingleResult {
    MetadataValue value; // the common value; unset when the entries differ or hold nothing
    std::u16string text; // merged display text of a list field, plain or rich text
    int mixed = 0;       // the entries hold different values of a plain field
};

using PropsResultMap = std::unordered_map<METADATA_TAG, SingleResult>;

/// One value of a merged list: its text and whether only some entries hold it.
struct MergedListValue {
    std::u16string text;
    int partial = 0;
};

/// Loads the tags' values of the entries: a catalogued entry whose file was scanned from the
/// catalogue, any other from its file. Stops between entries once abandoned answers true.
void LoadEntryMetadata(CDataManager* data, const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags,
                       const std::function<bool()>& abandoned);

class CPropsDataRequestManager {
public:
    explicit CPropsDataRequestManager(CDataManager* data);
    virtual ~CPropsDataRequestManager();
    CPropsDataRequestManager(const CPropsDataRequestManager&) = delete;
    CPropsDataRequestManager& operator=(const CPropsDataRequestManager&) = delete;

    /// Starts the worker "CPropsDataRequestManager-worker" posting to the window; false when the
    /// thread cannot be made (requests are then only stored).
    bool StartWorker(HWND target);
    /// Replaces the pending request; a running merge is abandoned. The request gets the next
    /// number, which its result carries.
    BOOL PostRequest(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags);
    /// The number of the request posted last; 0 before the first.
    DWORD GetLastRequestNumber() const { return m_requestNumber.load(); }
    /// Abandons the running merge and forgets the pending request; FALSE once stopped.
    BOOL CancelRequest();
    /// Stops the worker and joins it; runs once.
    void StopWorker();

    /// Keyword id -> number of the entries' assignments; the ids of the last entry read.
    BOOL CountKeywordIds(const CDirRefTable& entries, std::vector<std::int64_t>& lastIds,
                         std::unique_ptr<std::unordered_map<std::int64_t, int>>& counts);
    /// The merged rich text of a list tag and the count of every value text.
    BOOL BuildListRtf(METADATA_TAG tag, const CDirRefTable& entries, std::u16string& text,
                      std::unique_ptr<std::unordered_map<std::u16string, int>>& counts);

    /// "{\rtf1 " + the values sorted and joined with ", " (partial ones in italics, "\", "{" and
    /// "}" escaped) + "}"; an empty text without values unless alwaysFramed.
    static std::u16string JoinAsRichText(std::vector<MergedListValue> values, bool alwaysFramed);
    /// Merges the requested tags of the entries into the map, stopping when the flag is set.
    void MergeInto(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags, PropsResultMap& map,
                   const std::atomic<bool>& cancel);

private:
    static DWORD WorkerEntry(void* self);
    void WorkerLoop();
    bool TakeRequest(CDirRefTable& entries, std::vector<METADATA_TAG>& tags, DWORD& number);
    void LoadEntries(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags,
                     const std::atomic<bool>& cancel);
    bool Abandoned(const std::atomic<bool>& cancel) const { return cancel.load() || m_stopped.load(); }
    SingleResult MergeFieldValue(const MetadataField& field, METADATA_TAG tag, const CDirRefTable& entries,
                                 const std::atomic<bool>& cancel);
    std::u16string MergeListField(METADATA_TAG tag, const CDirRefTable& entries, const std::atomic<bool>& cancel);
    std::u16string MergeKeywords(const CDirRefTable& entries, const std::atomic<bool>& cancel);
    std::u16string MergeCategories(const CDirRefTable& entries, const std::atomic<bool>& cancel);

    CDataManager* m_data;
    std::mutex m_requestLock;
    std::condition_variable m_workSignal;
    bool m_workPending = false;
    bool m_opened = false;
    CDirRefTable m_requestEntries;
    std::vector<METADATA_TAG> m_requestTags;
    std::atomic<bool> m_cancel{false};
    std::atomic<DWORD> m_requestNumber{0};
    std::atomic<bool> m_stopped{false};
    DWORD m_worker = 0;
    HWND m_target = nullptr;
};
