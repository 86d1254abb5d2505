#pragma once
// The online manager of one online frame: the shared context (tree, notifier, flags, counters and
// locks) and the parts that work on it: the folder loader, the file operations, the transfer
// controller and the account profile. Every part reaches the same context through a virtual base.
// Lock order: the upload (or download) lock, then the context lock; a list's own lock after both.

#include "online/model/COnlineModel.h"
#include "online/model/OnlineThumbnail.h"
#include "online/transfer/TransferItem.h"
#include "options/OnlineSyncList.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class COnlineServices;
class COSAccessResults;
class CDirRefTable;
struct CUploadJob;
struct CDownloadJob;
class COptions;
struct COLMResult;
struct NetworkStateInfo;
class COnlineFolderLoader;
class COnlineFileOperations;
class COnlineTransferController;
class COnlineAccountProfile;
class COnlinePackager;
class IDownloadCatalogue;

/// How the program names itself to the online service: "%s %s Build:%d" with the client's name,
/// the program version and the build number.
CString ClientIdentificationText();

/// The time an upload gives the service for the entry's file: its modified time as the catalogue
/// records it (local time) turned into UTC, or, for a local file, the file's write time as last
/// read from the disk when that is at most a second earlier or later, as it is the truer one across
/// a change of summer time. False when the entry has neither.
bool GetUploadFileTime(CDirEntry& entry, FILETIME& time);

/// The local side of uploads: the program's entries of local files and their thumbnails, so that an
/// uploaded item keeps its local file until its own picture is known.
class IUploadLocalFiles {
public:
    virtual ~IUploadLocalFiles() = default;
    /// The entry of a local file or folder; empty when none can be made.
    virtual DirEntryRefCountPtr GetLocalEntry(const std::u16string& path) = 0;
    /// The file's thumbnail fitted to the box; false when there is none. Without decode only what
    /// is in memory serves (the views ask while painting).
    virtual bool GetLocalThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool decode) = 0;
};

/// What the program's data manager learns of online items; the online frame gives the program's.
class IOnlineEntryReports {
public:
    virtual ~IOnlineEntryReports() = default;
    /// An item deleted on the service (any thread): the entries cached for it (a folder's with
    /// everything below) and its catalogue records go.
    virtual void OnEntryDeleted(const DirEntryRefCountPtr& entry) = 0;
};

/// The signed-in account's profile as the service's profile document gives it.
struct OnlineAccountProfileRecord {
    CString accountId;
    CString profileId;
    CString firstName;
    CString lastName;
    CString screenName;
    std::int64_t totalSpace = 0;
    std::int64_t usedSpace = 0;
    std::int32_t numberOfFiles = 0;
    std::int32_t numberOfFolders = 0;
    std::int32_t maxNumberOfFolders = 100;
    std::int32_t maxVideoUploadFileSize = 0;
    bool downloadAllowed = true;
    bool uploadAllowed = true;
};

/// Fills the fields whose elements the profile document has; each element is looked for after the
/// one found last, so an element standing before that one is not seen.
void ParseAccountProfile(const CString& text, OnlineAccountProfileRecord& record);

/// The look of a progress dialog: its text, its caption (0: the program's name) and the range of
/// its bar (0: the running animation of a wait whose length is not known).
struct OnlineProgressDialog {
    UINT textId = 0;
    UINT captionId = 0;
    int range = 0;
};

/// What a job behind a progress dialog is handed: whether the user cancelled, and the bar's steps.
struct OnlineProgress {
    std::function<bool()> quitRequested;
    /// Moves the bar on by that many steps; empty for a dialog without a bar.
    std::function<void(int steps)> advance;

    bool QuitRequested() const { return quitRequested && quitRequested(); }
    void Advance(int steps = 1) const
    {
        if (advance)
            advance(steps);
    }
};

/// What the manager asks of the user; tests replace it.
struct OnlineManagerPrompts {
    /// The stop-the-transfers question (message 249 closing, 273 signing out): true for OK;
    /// dontAskAgain tells whether the do-not-show box was ticked.
    std::function<bool(HWND owner, UINT messageId, bool& dontAskAgain)> confirmStopTransfers;
    /// A name met twice: 21972 replace, 21973 skip, 10403 replace all, anything else cancel. Without
    /// it every collision is answered as a silent check would.
    std::function<int(const std::u16string& existingPath, const std::u16string& newPath)> resolveCollision;
    /// An item still busy on the service (message 233).
    std::function<void()> reportItemBusy;
    /// Runs a long job behind a progress dialog of that look; the worker runs on another thread and
    /// returns when done or once its progress says the user cancelled. Without it the job runs on
    /// the calling thread.
    std::function<void(const OnlineProgressDialog& dialog, const std::function<void(const OnlineProgress& progress)>& worker)>
        waitBehindProgress;
};

class COnlineContext {
public:
    COnlineContext(COnlineServices* services, COptions* options, HWND frame);
    ~COnlineContext();
    COnlineContext(const COnlineContext&) = delete;
    COnlineContext& operator=(const COnlineContext&) = delete;

    COnlineServices* services;
    COnlineDataTree tree;
    COnlineChangeNotifier notifier;
    HWND frameWindow;
    COptions* options;

    CString GetAccountFolderName() const;
    void SetAccountFolderName(const CString& name);
    /// The folder of the upload or download packages; testMode, when given, receives whether
    /// downloaded packages are kept after unpacking.
    std::u16string CacheFolder(bool uploads, bool* testMode = nullptr) const;

    std::atomic<std::int32_t> signedIn{0};
    std::atomic<std::int32_t> closing{0};
    std::atomic<std::int32_t> signInPending{0};
    std::atomic<std::int32_t> viewsDetached{0};
    std::atomic<std::int32_t> offline{0};
    std::int32_t requestTimeout = 90000;
    std::atomic<std::int32_t> listingRequests{0};
    std::atomic<std::int32_t> operationsOutstanding{0};
    std::atomic<std::int32_t> uploadsOutstanding{0};
    std::atomic<std::int32_t> downloadsOutstanding{0};
    std::atomic<std::int32_t> fileOperationsOutstanding{0};
    std::atomic<std::int32_t> thumbnailRequests{0};
    std::atomic<std::int32_t> folderPageOutdated{0};

    std::recursive_mutex contextLock;
    std::recursive_mutex downloadLock;
    std::recursive_mutex uploadLock;

    COnlineFolderLoader* folderLoader = nullptr;
    COnlineAccountProfile* accountProfile = nullptr;
    COnlineTransferController* transferController = nullptr;
    COnlineFileOperations* fileOperations = nullptr;
    /// Told of deleted items (null: nobody); it must outlive the context.
    IOnlineEntryReports* entryReports = nullptr;

    /// Call-backs of the service that may still run into this context: destruction waits for them.
    void EnterCallback();
    void LeaveCallback();
    /// True once none runs; false when the limit passed first.
    bool WaitForCallbacks(DWORD limitMs);

private:
    mutable std::mutex m_nameLock;
    CString m_accountFolderName;
    std::mutex m_callbackLock;
    std::condition_variable m_callbacksDone;
    int m_callbacks = 0;
};

class COnlineContextHolder {
public:
    virtual ~COnlineContextHolder() = default;
    COnlineContext* GetContext() const { return m_context; }

    CString GetProfileID() const;
    bool IsUploadAllowed() const;
    bool IsDownloadAllowed() const;
    /// The online root ("//orquil-online-root"), then "/" and the account folder name when there is one.
    CString GetAccountRootPath() const;

    /// The error box (254, caption 240) that says the folder or item is not ready online yet: an upload
    /// into a folder still being made, a delete of items still busy. Owned by the frame window.
    void ReportTargetFolderNotReady() const;
    /// A message box of the online client: text resource, caption 240, owned by the frame window.
    void TellUser(UINT textId, UINT icon) const;

    /// Changes the name until no child of the folder has it: Trip, Trip 1, Trip 2...; true when changed.
    bool MakeUniqueName(const OnlineNodePtr& folder, std::u16string& name) const;
    /// Settles the names of local files met in the folder or twice in the list: files are replaced,
    /// skipped or dropped as the user (or, silent, the rule) says. False when cancelled, an existing
    /// item is busy, or nothing is left.
    bool ResolveCollisions(std::vector<std::u16string>& localPaths, const OnlineNodePtr& folder, bool convertToJpeg,
                           bool silent);
    /// The same for online items copied or moved into the folder, asked, under the context lock;
    /// kept holds the nodes still to go, in their order (the skipped ones left out).
    bool ResolveCollisionsLocked(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& folder,
                                 bool convertToJpeg, std::vector<OnlineNodePtr>& kept);
    /// The upload type the options give (OnlineUploadType2; 3 without options): 3, 4 and 5 convert
    /// files to JPEG.
    int GetUploadTypeOption() const;
    void SetPrompts(OnlineManagerPrompts prompts) { m_prompts = std::move(prompts); }

protected:
    OnlineManagerPrompts m_prompts;

private:
    /// ResolveCollisions over candidates whose folder test is already known (folders are passed over).
    bool ResolveCandidates(std::vector<std::u16string>& paths, std::vector<bool>& folders, const OnlineNodePtr& folder,
                           bool convertToJpeg, bool silent);

protected:
    COnlineContext* m_context = nullptr;
};

class COnlineFolderLoader : public virtual COnlineContextHolder {
public:
    OnlineNodePtr GetCurrentFolder() const;
    void SetCurrentFolder(const OnlineNodePtr& folder);

    /// Asks the service for the folder's lists that are not loaded (all of them with force); true
    /// when the folder is, or is being, loaded. The answer is merged on the request service's thread.
    bool LoadFolder(const OnlineNodePtr& node, bool makeCurrent, bool force, bool includeItems);
    /// True once no listing request is outstanding; false when the limit passed first.
    bool WaitForRequests(DWORD limitMs = 60000);
    /// As WaitForRequests, but a wait longer than a second goes on behind the progress dialog (text
    /// 21764), whose Cancel ends it; without a progress prompt it waits as WaitForRequests.
    bool WaitForRequestsWithProgress();
    /// Lists the folder with its items when it needs it (an empty node only waits), then waits for
    /// every listing; with progress a wait longer than a second goes on behind the dialog.
    bool LoadFolderAndWait(const OnlineNodePtr& node, bool showProgress);
    /// Lists every folder below the nodes (depth first, each level waited for behind the progress
    /// dialog); false when a listing was cancelled or never came.
    bool LoadSubtree(const std::vector<OnlineNodePtr>& nodes);
    /// True once the node has no change of its own on its way (with untilNot3, within the first
    /// second, once it is no longer being made or changed itself); after a second the wait goes on
    /// behind the progress dialog (235), whose Cancel ends it.
    bool WaitForNodeIdle(const OnlineNodePtr& node, bool untilNot3);
    /// Whether the folder has a child of that name (either kind, case-blind) once its listing is
    /// there: the folder is listed and waited for behind the progress dialog first.
    bool ChildExists(const OnlineNodePtr& folder, const std::u16string& name);
    /// Throws the tree away and lists it again from the root; the views are told (code 62) which
    /// folder to show again. Unless forced, refused while a listing or a change is on its way.
    bool ReloadTree(bool keepCurrent, bool force);
    /// Finds the folder of an online path, listing the missing levels from the deepest known one
    /// down, one after the other.
    OnlineNodePtr OpenPath(const std::u16string& path, bool makeCurrent, bool includeItems);
    /// The listing reply: new children added in the service's order, vanished ones removed.
    static void OnFolderListing(COSAccessResults* results);
    /// Asks for the next pictures of the current folder's items, five at a time.
    void RequestThumbnails();
    static void OnThumbnails(COSAccessResults* results);
    /// The folder's picture made of its first four item pictures, kept in the thumbnail store;
    /// false for a folder without item pictures.
    bool ComposeFolderThumbnail(const OnlineNodePtr& folder);
    /// Composes the folder's picture and announces it to the folder's parent (code 56).
    void RefreshFolderThumbnail(const OnlineNodePtr& folder);
    /// At most three earlier siblings, folders and items alike.
    bool IsAmongFirstFourItems(const OnlineNodePtr& node) const;
    /// The service's modified time of a listed item (UTC file time ticks); 0 when unknown.
    std::uint64_t GetItemTime(const std::u16string& path) const;
    /// The pictures the service gave, by item path; the tree's views read them through the cache.
    class ThumbnailStore : public IOnlineThumbnailCache {
    public:
        bool GetFittedThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool insert) override;
        void RemoveEntry(const DirEntryRefCountPtr& entry) override;
        void Store(const std::u16string& path, const QImage& picture);
        void Forget(const std::u16string& path);
        /// The picture of from becomes to's (to has none when from has none); from keeps it only
        /// with keepFrom, as for a copy.
        void Carry(const std::u16string& from, const std::u16string& to, bool keepFrom);
        bool Has(const std::u16string& path) const;
        /// Local entries (an upload's items before the service has them) are drawn from these.
        void SetLocalFiles(IUploadLocalFiles* files) { m_localFiles = files; }

    private:
        std::atomic<IUploadLocalFiles*> m_localFiles{nullptr};
        mutable std::mutex m_lock;
        std::map<std::u16string, QImage> m_pictures;
    };
    ThumbnailStore& GetThumbnailStore() { return m_thumbnails; }
    /// Asks for an item's large preview for the sink; the request's id, 0 when it cannot go.
    int RequestItemPreview(const OnlineNodePtr& node, CLargePreviewCallback* sink);
    /// After it returns no call of the request's sink runs or follows.
    void CancelPreview(int request);
    static void OnPreviewImage(COSAccessResults* results);
    void MergeListing(const OnlineNodePtr& node, bool folders, bool items, bool forced, COSAccessResults& results);

private:
    void RequestAnswered();

    mutable std::mutex m_currentLock;
    OnlineNodePtr m_currentFolder;
    std::mutex m_requestLock;
    mutable std::mutex m_timeLock;
    std::map<std::u16string, std::uint64_t> m_itemTimes;
    ThumbnailStore m_thumbnails;
    std::mutex m_previewLock;
    std::condition_variable m_previewDone;
    std::map<int, bool> m_previews; // live requests: true once cancelled
    int m_previewRunning = 0;
    std::mutex m_waitLock;
    std::condition_variable m_requestsDone;
};

class COnlineFileOperations : public virtual COnlineContextHolder {
public:
    /// A child folder of that name (without regard to case).
    bool HasChildFolderNamed(const OnlineNodePtr& folder, const std::u16string& name);
    /// The folder's public page: "?profileid=%s&folderid=%d", "?profileid=%s" for the root; empty
    /// for a file or a folder the service has given no id yet.
    std::u16string GetShareLink(const OnlineNodePtr& folder);

    // The change shows at once; the reply confirms it or undoes it (code 58 with the failure kind).
    /// The folder public or private; asking for what it is already sends nothing and answers true.
    bool SetFolderPublic(const OnlineNodePtr& folder, bool makePublic);
    /// Refused (false) while the item is busy or a child already has the name, case aside.
    bool RenameItem(const OnlineNodePtr& node, const std::u16string& newName);
    /// Items of one folder: one request for the folders, one for the files.
    bool DeleteItems(const std::vector<OnlineNodePtr>& nodes);
    bool CreateFolder(const std::u16string& name, const OnlineNodePtr& parent);

    /// Online items into another online folder: a folder met there takes the next free name, a file
    /// replaces the one there. Items the service refuses go back (move) or go away (copy). A busy
    /// item or a folder still being made is refused with message 254, a move to paths too long for
    /// the service with 295. Copies and moved items keep what is known of their files.
    bool MoveNodes(const std::vector<OnlineNodePtr>& sources, const OnlineNodePtr& destination);
    bool CopyNodes(const std::vector<OnlineNodePtr>& sources, const OnlineNodePtr& destination);
    /// The same for entries of the tree, as the folder tree hands them over; flags is not used yet.
    bool MoveItems(const CDirRefTable& items, const DirEntryRefCountPtr& target, int flags);
    bool CopyItems(const CDirRefTable& items, const DirEntryRefCountPtr& target);

    /// One folder pair of the sync list: compared file by file, then uploads, downloads and
    /// removals started so that one side follows the other. A pair whose online folder cannot be
    /// opened fails (nothing is removed); after a quit nothing is removed either.
    struct SyncDefinition {
        std::u16string localFolder;
        std::u16string onlineFolder; // below the account's root
        int direction = 1;           // 1 up, 2 down, 3 both ways
        bool removeExtra = false;
        bool subfolders = true;
        int uploadType = 3;
        int previousUploadType = 0;
    };
    bool SyncFolderPair(const SyncDefinition& definition, const std::function<bool()>& quitRequested);
    /// Whether uploads waiting or on their way come from the pair's local folder or go into its
    /// online folder.
    bool IsSyncPairBusy(const SyncDefinition& definition) const;
    /// The pairs, each in turn, behind the progress dialog (316) whose Cancel stops the run; false
    /// at once, with nothing started, when any pair is busy, and when any pair failed.
    bool SyncFolders(const std::vector<SyncDefinition>& definitions);
    /// The sync list's records, each a pair that the local side leads; the runner of its dialogs.
    bool RunSyncRecords(const std::vector<SyncFolderRec>& records);

    static void OnSetFolderPublicReply(COSAccessResults* results);
    static void OnRenameReply(COSAccessResults* results);
    static void OnCopyReply(COSAccessResults* results);
    static void OnMoveReply(COSAccessResults* results);
    static void OnDeleteReply(COSAccessResults* results);
    static void OnCreateFolderReply(COSAccessResults* results);

private:
    void FinishOperation();
    bool ReadyForTransfer(const std::vector<OnlineNodePtr>& sources, const OnlineNodePtr& destination);
    /// Whether a moved item, or one listed below a moved folder, would get an online path too long
    /// for the service at its new place.
    bool IsMovedPathTooLong(const std::vector<OnlineNodePtr>& sources, const OnlineNodePtr& destination) const;
    std::vector<OnlineNodePtr> NodesOf(const CDirRefTable& items);
    /// The online folder of a pair: the account's root, then the pair's folder.
    std::u16string SyncOnlinePath(const SyncDefinition& definition) const;
};

class COnlineTransferController : public virtual COnlineContextHolder {
public:
    COnlineTransferController();
    ~COnlineTransferController() override;
    TransferItemList& GetUploadList() { return m_uploads; }
    TransferItemList& GetDownloadList() { return m_downloads; }

    /// The two queue file paths of the signed-in account in the online temporary folder.
    CString GetQueueFolder() const;
    CString GetUploadQueuePath() const;
    CString GetDownloadQueuePath() const;
    /// Writes both queue files; with clear the lists are emptied afterwards. False (nothing written,
    /// nothing cleared) when the folder cannot be made.
    bool SaveQueues(bool clear);
    /// Reads the two files, each on its own: a missing upload file does not keep the downloads from
    /// coming back. True when both read.
    bool LoadQueues();
    /// Stops every waiting and running transfer as a pause.
    int StopAllTransfers();

    /// The figures of one kind for the status window, as the last poll left them.
    struct TransferFigures {
        int active = 0;
        int running = 0;
        std::int64_t bytesTotal = 0;
        std::int64_t bytesDone = 0;
        std::int32_t secondsLeft = 0;
        double rate = 0;
    };
    /// Pulls the jobs' bytes into their items: id 0 every active job and the totals, another id
    /// only that item. Never waits for a busy list: it is skipped until the next poll.
    void PollProgress(std::int32_t itemId, bool keepTables, bool quiet);
    /// The statistics the remaining times are estimated from: a run's first shown activity starts
    /// their clock at now, an idle read-out clears the finished count and the clock.
    void StartTransferStatistics();
    void ResetTransferStatistics();
    TransferFigures GetUploadFigures() const { return m_uploadFigures; }
    TransferFigures GetDownloadFigures() const { return m_downloadFigures; }

    /// Local files and folders dropped or pasted on an online folder become upload jobs: folders are
    /// walked, each file gets its node at once (busy until its job ends). Non-zero when handed over.
    /// Unless silent (a caller on a worker thread that reports for itself), an account without
    /// uploads (237), the items that could not go and a nearly full storage (291) are told.
    int StartUploads(const std::vector<std::u16string>& localPaths, const OnlineNodePtr& target, int uploadType,
                     bool silent = false);
    /// The problems of the last submission, as the user is shown them: at most nine lines, then "...".
    std::u16string FormatUploadProblems() const;
    /// The problems of the last submission in a message box (caption 240); nothing when there were none.
    void ShowUploadProblems() const;
    void AddUploadProblem(int reason, const std::u16string& name);
    /// A video goes up only within the account's size limit (MiB; 0 none, -1 any size).
    bool VideoFitsAccount(std::uintmax_t size) const;
    /// Whether the service takes the local file: a picture, or an .mp4 video within the account's
    /// limit; any file when the options allow every type.
    bool IsUploadableFile(const std::u16string& localPath) const;
    /// How many files the selection would send, folders counted through the same filter as the
    /// walk (links not followed); it sizes the progress bar.
    int CountUploadFiles(const std::vector<std::u16string>& localPaths, int depth = 0) const;
    /// Hands the item to the transfer manager again, from its block table or, from scratch (or when
    /// its file changed), from the first block; false when it cannot go.
    bool RetryUpload(std::int32_t itemId, bool fromScratch = true);
    // The status window's commands. Pause keeps what was sent; cancel drops it.
    bool StopUploads(const std::vector<std::int32_t>& itemIds, bool pause, std::int32_t restart = 0);
    bool StopDownloads(const std::vector<std::int32_t>& itemIds, bool pause);
    /// Only finished, failed or cancelled items go from the list.
    bool RemoveUpload(std::int32_t itemId);
    bool RemoveDownload(std::int32_t itemId);
    /// Restarts the items one after another; once quitRequested() says so, the items not yet taken
    /// keep their states. A stopped item goes on from its blocks unless from scratch; an item whose
    /// file cannot be found becomes failed.
    int RestartUploads(const std::vector<std::int32_t>& itemIds, bool fromScratch,
                       const std::function<bool()>& quitRequested = {});
    int RestartDownloads(const std::vector<std::int32_t>& itemIds, bool fromScratch,
                         const std::function<bool()>& quitRequested = {});
    /// The status window's restarts: the same behind a progress dialog with Cancel (21768 uploads,
    /// 21770 downloads), so that waiting for folder listings does not hold the window.
    int RestartUploadsWithProgress(const std::vector<std::int32_t>& itemIds, bool fromScratch);
    int RestartDownloadsWithProgress(const std::vector<std::int32_t>& itemIds, bool fromScratch);
    /// Removes cache files no item needs any more: those of waiting, stopped, running and
    /// stop-requested items stay.
    void CleanUploadCache();
    void CleanDownloadCache();
    /// After a sign-in: stopped uploads go on, failed ones start again. 1 when nothing stopped it.
    int ResumeSavedTransfers();
    /// When the network is back: the items that waited for it go again.
    int RetryDeferredJobs();
    /// The job call-back: before the blocks go (the package step) and when the job has ended.
    static bool OnUploadJobEvent(void* job);
    /// What meta.xml of a package says of its file (the catalogue's values); without one, its name.
    void SetPackageMetadataWriter(std::function<bool(const std::u16string& path, std::u16string& text)> writer)
    {
        m_metadataWriter = std::move(writer);
    }

    /// Online items dropped on a local folder become download jobs, folders walked into their files.
    /// Non-zero when handed over.
    /// Unless silent, an account without downloads (238) and a destination that cannot take the
    /// files (290) are told.
    int StartDownloads(const std::vector<OnlineNodePtr>& nodes, const std::u16string& destinationFolder,
                       bool silent = false);
    /// From scratch in a fresh cache file, or (a stopped item) on from its blocks. A folder not
    /// listed yet is waited for behind the progress dialog when the user asked for the retry, else
    /// for at most a minute.
    bool RetryDownload(std::int32_t itemId, bool fromScratch = true, bool userAsked = false);
    static bool OnDownloadJobEvent(void* job);
    /// What the catalogue does with each downloaded file (null: nothing); it must outlive the manager.
    void SetDownloadCatalogue(IDownloadCatalogue* catalogue) { m_downloadCatalogue = catalogue; }
    /// Where uploaded items find their local files (null: they have none); it must outlive the manager.
    void SetUploadLocalFiles(IUploadLocalFiles* files);
    IUploadLocalFiles* GetUploadLocalFiles() const { return m_localFiles; }

private:
    struct UploadPair {
        std::u16string localPath;
        OnlineNodePtr node;
        int uploadType;
    };
    int SubmitUploads(const std::vector<std::u16string>& localPaths, const OnlineNodePtr& target, int uploadType,
                      const OnlineProgress& progress);
    int RestartBehindProgress(const OnlineProgressDialog& dialog,
                              const std::function<int(const std::function<bool()>&)>& restart);
    OnlineNodePtr AddUploadItem(const std::u16string& localPath, int uploadType, const OnlineNodePtr& target,
                                std::vector<UploadPair>& pairs, std::vector<OnlineNodePtr>* emptyFolders,
                                const OnlineProgress& progress, int depth);
    bool PrepareUploadPackage(CUploadJob& job);
    void OnUploadDone(CUploadJob& job);
    struct DownloadPlanItem {
        OnlineNodePtr node;
        std::u16string localPath;
        std::u16string cachePath;
    };
    bool PlanDownloads(const OnlineNodePtr& node, const std::u16string& destination, std::vector<DownloadPlanItem>& plan);
    int SubmitDownloads(const std::vector<DownloadPlanItem>& plan, const OnlineProgress& progress = {});
    void OnDownloadDone(CDownloadJob& job);

    TransferItemList m_uploads{TransferItemList::kUploads};
    TransferItemList m_downloads{TransferItemList::kDownloads};
    std::vector<std::pair<int, std::u16string>> m_uploadProblems;
    // The folders the upload walk is inside, as the file system names them: a link back into one of
    // them is not walked again.
    std::vector<std::filesystem::path> m_walkedFolders;
    std::atomic<std::int32_t> m_transfersSubmitted{0};
    std::atomic<std::int32_t> m_transfersCompleted{0};
    std::atomic<std::int32_t> m_transfersFailed{0};
    std::uint32_t m_transferStartTick = 0;
    std::unique_ptr<COnlinePackager> m_packager;
    IDownloadCatalogue* m_downloadCatalogue = nullptr;
    IUploadLocalFiles* m_localFiles = nullptr;
    std::function<bool(const std::u16string& path, std::u16string& text)> m_metadataWriter;
    TransferFigures m_uploadFigures;
    TransferFigures m_downloadFigures;
};

class COnlineAccountProfile : public virtual COnlineContextHolder {
public:
    BOOL SignIn(const CString& userName, const CString& password);
    /// quiet: the frame or the program is closing, nobody waits for the answer.
    BOOL SignOut(bool quiet);
    /// Without a text: asks the service (TRUE when started); with one: applies it at once.
    BOOL RefreshProfile(const CString* text);
    BOOL IsStorageNearlyFull() const;
    OnlineAccountProfileRecord GetProfileRecord() const;
    void SetProfileRecord(const OnlineAccountProfileRecord& record);
    CString GetLastUserName() const;

    static void OnSignInResult(const COLMResult& result);
    static void OnSignOutResult(const COLMResult& result);
    static void OnProfileResult(const COLMResult& result);

private:
    void HandleSignInResult(const COLMResult& result, const CString& userName, const CString& password);
    void HandleSignOutResult(const COLMResult& result);
    void HandleProfileResult(const COLMResult& result);

    mutable std::mutex m_profileLock;
    OnlineAccountProfileRecord m_profile;
    CString m_lastUserName;
};

class COnlineManager : public COnlineModel,
                       public COnlineFolderLoader,
                       public COnlineFileOperations,
                       public COnlineTransferController,
                       public COnlineAccountProfile {
public:
    /// Owns the context. services may be null: the manager is then signed out and offline.
    explicit COnlineManager(std::unique_ptr<COnlineContext> context);
    ~COnlineManager() override;
    COnlineManager(const COnlineManager&) = delete;
    COnlineManager& operator=(const COnlineManager&) = delete;

    /// closing 1: the frame or the program closes. FALSE keeps the session (and the frame open).
    BOOL SignOut(int closing, HWND parent);
    /// 0 still busy after a cancel, 1 all answered, 2 gave up after the time-out.
    int WaitForTransfersToStop(HWND parent);
    void OnNetworkStateChanged(std::int32_t state);

    void SetPendingSelection(const std::u16string& name, const OnlineNodePtr& folder);
    void ClearPendingSelection();
    bool IsPendingSelectionFolder(const OnlineNodePtr& folder) const;
    bool IsPendingSelection(const std::u16string& name, const OnlineNodePtr& folder) const;


    // COnlineModel
    bool IsConnected() const override;
    bool IsSignedIn() const override;
    bool IsUploadableFile(const std::u16string& localPath) const override
    {
        return COnlineTransferController::IsUploadableFile(localPath);
    }
    void SignIn(const std::u16string& userName, const std::u16string& password) override;
    void SignOut() override;
    bool EndOnlineSession(int promptKind) override;
    bool BrowseFolder(const OnlineNodePtr& folder, bool makeCurrent, bool reload, bool withFiles) override;
    bool OpenFolderByPath(const std::u16string& onlinePath, bool makeCurrent, bool reload) override;
    bool WaitForListings(bool showProgress) override
    {
        return showProgress ? WaitForRequestsWithProgress() : WaitForRequests();
    }
    OnlineNodePtr GetCurrentFolder() const override;
    COnlineDataTree& GetDataTree() override;
    COnlineChangeNotifier& GetNotifier() override;
    std::u16string GetRootPath() const override;
    std::u16string GetAccountDisplayName() const override;
    std::u16string GetSignedInUserMD5() const override;
    void RefreshClientProfile() override;
    OnlineAccountInfo GetAccountInfo() const override;
    int RequestLargePreview(const OnlineNodePtr& item, CLargePreviewCallback* sink) override;
    void CancelRequest(int request) override;
    // The folder tree's operations, through the file operations and the transfers.
    bool CreateFolder(const std::u16string& name, const OnlineNodePtr& parent) override
    {
        return COnlineFileOperations::CreateFolder(name, parent);
    }
    bool RenameFolder(const OnlineNodePtr& folder, const std::u16string& name) override { return RenameItem(folder, name); }
    void SetFolderPublic(const OnlineNodePtr& folder, bool makePublic) override
    {
        COnlineFileOperations::SetFolderPublic(folder, makePublic);
    }
    void DeleteFolders(const std::vector<OnlineNodePtr>& folders) override { DeleteItems(folders); }
    void UploadLocalItems(const CDirRefTable& items, const DirEntryRefCountPtr& target) override;
    bool HasChildFolderNamed(const OnlineNodePtr& folder, const std::u16string& name) override
    {
        return COnlineFileOperations::HasChildFolderNamed(folder, name);
    }
    bool ChildExists(const OnlineNodePtr& folder, const std::u16string& name) override
    {
        return COnlineFolderLoader::ChildExists(folder, name);
    }
    std::u16string GetShareLink(const OnlineNodePtr& folder) override { return COnlineFileOperations::GetShareLink(folder); }
    bool MoveItems(const CDirRefTable& items, const DirEntryRefCountPtr& target, int flags) override
    {
        return COnlineFileOperations::MoveItems(items, target, flags);
    }
    bool CopyItems(const CDirRefTable& items, const DirEntryRefCountPtr& target) override
    {
        return COnlineFileOperations::CopyItems(items, target);
    }

private:
    static void NetworkCallback(std::uintptr_t userData, const NetworkStateInfo* info);

    std::unique_ptr<COnlineContext> m_ownedContext;
    // The network call-back is handed the address of the flag and finds the manager beside it.
    struct NetworkRegistration {
        std::int32_t registered = 0;
        COnlineManager* self = nullptr;
    } m_networkRegistration;
};
