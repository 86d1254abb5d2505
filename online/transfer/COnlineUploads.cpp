/*
 * Sends local files and folders to the online service and follows every upload until it is done,
 * failed, stopped or cancelled. StartUploads checks the target and the selection, then
 * SubmitUploads gives each file a tree node, a job for the transfer manager and an item in
 * m_uploads. The transfer manager reports back through OnUploadJobEvent, which first has the job's
 * package prepared and at the end passes the outcome to OnUploadDone. RetryUpload starts an
 * existing item again, and PollProgress copies the jobs' progress into the lists. Where both are
 * held, the upload lock is taken before the context lock, and the outstanding counts rise at
 * hand-over and fall as OnUploadDone's last step.
 */
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileSystemDataManager.h"
#include "metadata/TimeDigits.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineTransferManager.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineNames.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/COnlinePackager.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/OnlineSafeNames.h"
#include "core/MessageBoxes.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/kernel/Timing.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

// Files larger than this cannot be announced to the service (its sizes are 32-bit).
constexpr std::uintmax_t kLargestUpload = 0x7FFFFFFFu;
// The count travels with the item from one job to the next, so a file that keeps failing while
// online runs four times: the first run with retryCount 0, then retries that raise it to 1, 2 and
// 3.
constexpr int kMaxRetries = 3;
// A selected path has depth 0. A folder at depth 63 is still opened, one at depth 64 is not, and
// both the counting walk and the uploading walk keep to this.
constexpr int kMaxWalkDepth = 64;
constexpr UINT kUploadsNotAllowedText = 237;
constexpr UINT kNotReadyCaption = 240;
constexpr UINT kProblemNoEntryText = 279;
constexpr UINT kProblemNoNodeText = 281;
constexpr UINT kStorageNearlyFullText = 291;
constexpr UINT kResumingTransfersText = 383;
constexpr UINT kResumingTransfersCaption = 384;
constexpr UINT kUploadWalkText = 21768;
constexpr UINT kUploadWalkCaption = 21767;
// The bar's steps for each file: five as the walk finds it, one as its job is built, one as it is
// handed over; one more at the start and one at the end.
constexpr int kWalkStepsPerFile = 5;
constexpr UINT kBlockRefusedText = 292;
constexpr std::int32_t kBlockRefusedError = 7;

/// What the job call-back needs of its upload; freed when the job has ended.
struct UploadCallbackContext {
    // A plain pointer: the controller has to outlive the job, which is why OnUploadDone lowers the
    // outstanding counts as its very last step.
    COnlineTransferController* controller;
    OnlineNodePtr target;
    OnlineNodePtr item;
    std::int32_t packageMade;
    /// Set (under the upload lock) for a job the transfer manager took from a submission it then
    /// refused: the job is cancelled and its call-backs only free this context.
    std::atomic<bool> abandoned{false};
};

std::u16string Lower(std::u16string text)
{
    return OnlineLower(text);
}

// Gives the lower-case text after the last dot, so "Photo.JPG" gives "jpg" and a name without a
// dot gives an empty string. The last dot of the whole string counts, also when a full path is
// passed.
std::u16string ExtensionOf(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : Lower(name.substr(dot + 1));
}

// The viewable image types the service takes; audio and unknown files stay behind.
bool IsImageName(const std::u16string& name)
{
    static const std::set<std::u16string> images{u"jpg", u"jpeg", u"jpe", u"png", u"tif", u"tiff", u"bmp", u"gif",
                                                 u"webp", u"dng", u"cr2", u"cr3", u"nef", u"arw", u"raf", u"orf",
                                                 u"rw2", u"pef", u"srw", u"heic", u"psd"};
    return images.count(ExtensionOf(name)) != 0;
}

std::u16string FileNameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Paths are handled here as UTF-16 with forward slashes, while the file system calls get UTF-8;
// the folder walks turn found names back with CString::FromUtf8.
std::filesystem::path Native(const std::u16string& path)
{
    return std::filesystem::path(CString(path).ToUtf8());
}

// Null when there are no services, so each caller has to test the result before using it.
COnlineTransferManager* UploadTransfersOf(COnlineContext* context)
{
    return context->services ? context->services->GetTransferManager() : nullptr;
}

// Turns a job's state number into the state its list item shows; 0 and any unknown number become
// failed. OnUploadDone does not use this mapping, because a job that ends in state 2 counts as
// stopped there, not as waiting.
std::int32_t ItemStateFromJob(std::int32_t state)
{
    switch (state) {
    case 1: return TRANSFER_ITEM_DONE;
    case 2: return TRANSFER_ITEM_WAITING;
    case 3:
    case 4: return TRANSFER_ITEM_RUNNING;
    case 5: return TRANSFER_ITEM_STOPPED;
    default: return TRANSFER_ITEM_FAILED;
    }
}

// Without options the answer is no. The guard stays in force until the flag has been read, so the
// options object is not used outside it.
bool AllowAllFileTypes(COnlineContext* context)
{
    if (!context->options)
        return false;
    auto ref = context->options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    COnlineOptions* online = guard.Lock();
    return online && online->OnlineAllowUploadOfAllFileTypes != 0;
}


} // namespace

// The pointer is kept without taking ownership, and the thumbnail store gets the same one, so the
// object must stay alive while either may use it. Null is allowed here: the uploads test for it
// and then go without local pictures.
void COnlineTransferController::SetUploadLocalFiles(IUploadLocalFiles* files)
{
    m_localFiles = files;
    if (m_context && m_context->folderLoader)
        m_context->folderLoader->GetThumbnailStore().SetLocalFiles(files);
}

// Without an account profile the limit is taken as 0, so no video passes.
bool COnlineTransferController::VideoFitsAccount(std::uintmax_t size) const
{
    // The account's limit in MiB: 0 takes no video, -1 any size.
    const std::int32_t limit =
        m_context->accountProfile ? m_context->accountProfile->GetProfileRecord().maxVideoUploadFileSize : 0;
    if (limit == 0)
        return false;
    // The file must be strictly smaller than the limit: with a limit of 100, a video of 104857599
    // bytes fits and one of 104857600 bytes, exactly 100 MiB, does not.
    return limit == -1 || static_cast<double>(limit) > static_cast<double>(size) / 1048576.0;
}

// Reason 0 is a file whose size can't be read or is too large, and reason 2 a node the tree did
// not take. FormatUploadProblems has one text for 0 and another for every other number. The list
// starts empty with each StartUploads.
void COnlineTransferController::AddUploadProblem(int reason, const std::u16string& name)
{
    m_uploadProblems.emplace_back(reason, name);
}

std::u16string COnlineTransferController::FormatUploadProblems() const
{
    // Nine problems are written out and a tenth turns into "...", which keeps the message box to a
    // readable height. A name of 40 characters is cut to its first 32 plus the dots.
    std::u16string text;
    int shown = 0;
    for (const auto& [reason, name] : m_uploadProblems) {
        if (shown == 9) {
            text += u"...";
            break;
        }
        text += name.size() > 32 ? name.substr(0, 32) + u"..." : name;
        UINT reasonText = kProblemNoNodeText;
        if (reason == 0)
            reasonText = kProblemNoEntryText;
        text += u" " + orquil::lang::LoadString(reasonText);
        text += u"\n\n";
        ++shown;
    }
    return text;
}

void COnlineTransferController::ShowUploadProblems() const
{
    if (m_uploadProblems.empty())
        return;
    const std::u16string text = FormatUploadProblems();
    ResourceCaptionMessageBox(orquil::lang::GetResourceHandle(), m_context->frameWindow, text.c_str(),
                              kNotReadyCaption, MB_OK | MB_ICONERROR);
}

// Returns 0 when the upload was refused, cancelled or not taken by the transfer manager, and 1
// otherwise. A 1 does not mean that each file went: files of a type or size that is not taken are
// left out while the rest goes on. An uploadType of 0 stands for the type set in the options.
int COnlineTransferController::StartUploads(const std::vector<std::u16string>& localPaths, const OnlineNodePtr& target,
                                            int uploadType, bool silent)
{
    COnlineContext* context = m_context;
    m_uploadProblems.clear();
    if (uploadType == 0)
        uploadType = GetUploadTypeOption();
    if (!target || !target->Entry || context->signedIn.load() == 0)
        return 0;
    if (!IsUploadAllowed()) {
        if (!silent)
            TellUser(kUploadsNotAllowedText, MB_ICONWARNING);
        return 0;
    }
    // Read before anything is sent but told only after the submission, and not in silent mode; a
    // nearly full storage does not stop the upload.
    const bool nearlyFull = context->accountProfile && context->accountProfile->IsStorageNearlyFull();
    if (!target->IsFolder())
        return 0;
    bool targetReady = true;
    {
        // BusyKind is written under the context lock by the submission and by RetryUpload, so it
        // is read under that lock too. The result is kept in a local so that the lock is gone
        // before the message.
        std::lock_guard guard(context->contextLock);
        targetReady = target->BusyKind != 3;
    }
    if (!targetReady) {
        // Said outside the lock: the box runs its own event loop.
        ReportTargetFolderNotReady();
        return 0;
    }
    // The target's content is loaded before the collision check and the walk, since both compare
    // new names with those already in the folder. A non-zero result ends the upload.
    if (context->folderLoader && !context->folderLoader->LoadFolderAndWait(target, true))
        return 0;
    // The collision step works on a copy, so the caller's list stays as it was whatever is dropped
    // or changed here.
    std::vector<std::u16string> selection = localPaths;
    if (!ResolveCollisions(selection, target, uploadType == 3 || uploadType == 4 || uploadType == 5, silent))
        return 0;
    // The walk of a large selection takes a while: it runs behind the progress dialog, on its
    // worker, so the locks it takes are held by that thread and never by the dialog's event loop.
    int result = 0;
    if (!silent && m_prompts.waitBehindProgress) {
        // For three files the range is 7 * 3 + 2 = 23: one step at the start, fifteen in the walk,
        // three as jobs are built, one after the hand-over and three as the nodes are marked.
        const int range = (kWalkStepsPerFile + 2) * CountUploadFiles(selection) + 2;
        // The walk uses this function's locals by reference and writes result, so
        // waitBehindProgress must not return before the walk has ended.
        m_prompts.waitBehindProgress({kUploadWalkText, kUploadWalkCaption, range}, [&](const OnlineProgress& progress) {
            result = SubmitUploads(selection, target, uploadType, progress);
        });
    } else {
        result = SubmitUploads(selection, target, uploadType, {});
    }
    if (!silent) {
        ShowUploadProblems();
        if (nearlyFull)
            TellUser(kStorageNearlyFullText, 0);
    }
    return result;
}

// Of the videos only mp4 passes by type; other videos and unknown files need the option that
// allows all types. That option does not lift the size limit: any video must still fit the
// account, and one whose size can't be read is refused.
bool COnlineTransferController::IsUploadableFile(const std::u16string& localPath) const
{
    const std::u16string name = FileNameOf(localPath);
    const bool video = IsOnlineVideoName(name);
    // A picture: a common picture type, or any camera raw file the program knows.
    const bool picture = !video && (IsImageName(name) || IsRawFileByExtension(localPath));
    if (!(picture || (video && ExtensionOf(name) == u"mp4")) && !AllowAllFileTypes(m_context))
        return false;
    if (!video)
        return true;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(Native(localPath), error);
    return !error && VideoFitsAccount(size);
}

// Applies the same file test, name filter and depth limit as AddUploadItem, but touches neither
// the tree nor the problem list, so it can run before any lock is taken. Linked content inside
// folders is missing from the count, and the bar may then reach its end early.
int COnlineTransferController::CountUploadFiles(const std::vector<std::u16string>& localPaths, int depth) const
{
    int count = 0;
    for (const std::u16string& localPath : localPaths) {
        std::error_code error;
        const std::filesystem::path native = Native(localPath);
        // A path that can't be examined counts as a file here and is judged by its name.
        if (!std::filesystem::is_directory(native, error)) {
            count += IsUploadableFile(localPath) ? 1 : 0;
            continue;
        }
        if (depth >= kMaxWalkDepth)
            continue;
        // Links are not followed: the count only sizes the progress bar.
        std::vector<std::u16string> children;
        for (const auto& child : std::filesystem::directory_iterator(native, error)) {
            const std::u16string childName = CString::FromUtf8(child.path().filename().string()).Str();
            if (AcceptFoundItem(childName) && !child.is_symlink(error))
                children.push_back(CString::FromUtf8(child.path().string()).Str());
        }
        count += CountUploadFiles(children, depth + 1);
    }
    return count;
}

// Adds a node for one path, going through a folder recursively, and appends each file to send with
// its node to pairs. It returns the new node, or an empty pointer when nothing below the path is
// to be sent; in that case no node stays in the tree. SubmitUploads calls it with the upload and
// context locks held, which also protect m_walkedFolders and m_uploadProblems.
OnlineNodePtr COnlineTransferController::AddUploadItem(const std::u16string& localPath, int uploadType,
                                                       const OnlineNodePtr& target, std::vector<UploadPair>& pairs,
                                                       std::vector<OnlineNodePtr>* emptyFolders,
                                                       const OnlineProgress& progress, int depth)
{
    COnlineContext* context = m_context;
    std::error_code error;
    const std::filesystem::path native = Native(localPath);
    const bool folder = std::filesystem::is_directory(native, error);
    std::u16string name = FileNameOf(localPath);
    // The name becomes one part of the online path that is put together below, so it has to be a
    // valid single component. Such a refusal, like one for the file's type, is not put in the
    // problem list.
    if (!IsSafeOnlineComponent(name))
        return {};
    if (!folder) {
        if (!IsUploadableFile(localPath))
            return {};
        std::uintmax_t size = std::filesystem::file_size(native, error);
        if (error || size > kLargestUpload) {
            AddUploadProblem(0, name);
            return {};
        }
        // SubmitUploads forms the name in the same way, with the same three types, to find the
        // online file being replaced. If the two differed, the old item would stay beside the new
        // one.
        name = OnlineUploadName(name, uploadType == 3 || uploadType == 4 || uploadType == 5);
    } else {
        // A selected folder whose name is taken goes up as the next free "name N".
        MakeUniqueName(target, name);
    }
    OnlineNodePtr node = context->tree.AddChild(target, COnlineEntry::Make(target->GetPath() + u"/" + name, folder), -1);
    if (!node) {
        AddUploadProblem(2, name);
        return {};
    }
    // The views draw the item from its local file until the service has it.
    if (m_localFiles) {
        // The local entry is fetched before the tree lock is taken; the lock covers just the
        // moment the pointer is set, since other code reads LocalEntry under it.
        DirEntryRefCountPtr local = m_localFiles->GetLocalEntry(localPath);
        std::lock_guard treeGuard(context->tree.TreeLock());
        node->LocalEntry = std::move(local);
    }
    // Marks a node the service has not confirmed yet. OnUploadDone clears the mark on success and,
    // after a failure, uses it to see which parent folders may be taken away with the file.
    node->Uploaded = 1;
    node->SubfolderState = 2;
    node->FileState = 2;
    if (!folder) {
        node->ThumbnailReady = 1;
        // A video gets type 1 whatever type was chosen for the selection.
        pairs.push_back({localPath, node, IsOnlineVideoName(name) ? 1 : uploadType});
        progress.Advance(kWalkStepsPerFile);
        return node;
    }
    int added = 0;
    if (depth < kMaxWalkDepth) {
        std::vector<std::filesystem::path> children;
        for (const auto& child : std::filesystem::directory_iterator(native, error))
            children.push_back(child.path());
        // A directory iterator gives no fixed order; sorting makes the item ids and the upload
        // order follow the paths.
        std::sort(children.begin(), children.end());
        // The list works as a stack of the real paths of the folders open at this moment. If /a/b
        // links to /a, the link resolves to a path on the stack and is skipped. A folder reached
        // through two links side by side is walked twice, because its entry is popped after the
        // first walk.
        m_walkedFolders.push_back(std::filesystem::canonical(native, error));
        for (const std::filesystem::path& child : children) {
            // A cancel ends the listing; what was walked goes again with the rest of the submission.
            if (progress.QuitRequested())
                break;
            const std::u16string childName = CString::FromUtf8(child.filename().string()).Str();
            if (!AcceptFoundItem(childName))
                continue;
            std::filesystem::path source = child;
            if (std::filesystem::is_symlink(child, error)) {
                // A link stands for what it points at, which may lie outside the folder; one that
                // leads back into a folder being walked would never end.
                source = std::filesystem::canonical(child, error);
                if (error || std::find(m_walkedFolders.begin(), m_walkedFolders.end(), source) != m_walkedFolders.end())
                    continue;
            }
            // The item gets the name of the link's destination, not of the link. Null is passed
            // for emptyFolders, so an empty subfolder is dropped and only a selected folder can be
            // created empty.
            if (AddUploadItem(CString::FromUtf8(source.string()).Str(), uploadType, node, pairs, nullptr, progress,
                              depth + 1))
                ++added;
        }
        m_walkedFolders.pop_back();
    }
    // A folder with nothing but unsuitable files counts as empty too. Its node is removed, but the
    // pointer in emptyFolders is still good for reading the name when SubmitUploads creates the
    // folder later.
    if (added == 0) {
        if (emptyFolders)
            emptyFolders->push_back(node);
        context->tree.RemoveNode(node, false);
        return {};
    }
    return node;
}

// Works in three stages: walk the selection and build the jobs, hand them over in one call, then
// mark the nodes and list the items. Both locks are held across all three. A job may start as soon
// as it is handed over, but OnUploadJobEvent waits for the upload lock and so finds its item
// listed and the counts raised.
int COnlineTransferController::SubmitUploads(const std::vector<std::u16string>& localPaths, const OnlineNodePtr& target,
                                             int uploadType, const OnlineProgress& progress)
{
    COnlineContext* context = m_context;
    COnlineTransferManager* transfers = UploadTransfersOf(context);
    std::vector<OnlineNodePtr> emptyFolders;
    int result = 1;
    {
        std::lock_guard uploadGuard(context->uploadLock);
        std::lock_guard contextGuard(context->contextLock);
        // Ids are counted on locally because the items enter the list only after the hand-over.
        // This holds up because RetryUpload also takes its id under the upload lock.
        std::int32_t nextId = m_uploads.NextId();
        std::vector<OnlineNodePtr> created, replaced;
        std::vector<CUploadJob> jobs;
        std::vector<std::int32_t> linkedItem; // per job: the item it replaces, 0 for none
        std::vector<int> jobTypes;
        progress.Advance();
        for (const std::u16string& localPath : localPaths) {
            // A cancel hands nothing over: what the walk put in the tree goes again below.
            if (result == 0 || progress.QuitRequested()) {
                result = 0;
                break;
            }
            std::u16string name = FileNameOf(localPath);
            std::error_code error;
            // Only a file replaces an online item of the same name; a folder keeps clear of the
            // existing one by getting a new name in AddUploadItem.
            const bool file = !std::filesystem::is_directory(Native(localPath), error);
            if (file)
                name = OnlineUploadName(name, uploadType == 3 || uploadType == 4 || uploadType == 5);
            if (file && IsSafeOnlineComponent(name))
                if (OnlineNodePtr old = context->tree.FindChildByName(target, name); old && !old->IsFolder()) {
                    replaced.push_back(old);
                    // Its picture would otherwise stand for the file that takes its place.
                    old->InvalidateThumbnail();
                    context->tree.RemoveNode(old, false);
                }
            std::vector<UploadPair> pairs;
            OnlineNodePtr top = AddUploadItem(localPath, uploadType, target, pairs, &emptyFolders, progress, 0);
            if (!top)
                continue;
            created.push_back(top);
            for (UploadPair& pair : pairs) {
                CUploadJob job;
                FILETIME time{};
                std::error_code timeError;
                DirEntryRefCountPtr localEntry;
                {
                    std::lock_guard treeGuard(context->tree.TreeLock());
                    localEntry = pair.node->LocalEntry;
                }
                // The date comes from the program's own entry when there is one with a usable
                // time, otherwise from the file's last write time. If neither can be read,
                // fileTime is left as the job was created.
                if (localEntry && GetUploadFileTime(localEntry.GetEntry(), time)) {
                    FormatTimeDigits(time, job.fileTime);
                } else {
                    const auto modified = std::filesystem::last_write_time(Native(pair.localPath), timeError);
                    if (!timeError && orquil::time::FileTimeTypeToFileTime(modified, time))
                        FormatTimeDigits(time, job.fileTime);
                }
                job.jobCallback = &COnlineTransferController::OnUploadJobEvent;
                // The job carries the context as a plain number and nothing frees it
                // automatically. Once the transfer manager has taken the job, OnUploadJobEvent
                // deletes the context at the job's end; for a job that was not taken, this
                // function has to do it.
                job.callbackContext = reinterpret_cast<std::uintptr_t>(new UploadCallbackContext{this, target, pair.node, 0});
                job.itemId = nextId++;
                job.localPath = CString(pair.localPath);
                // Jobs and list items hold the service's form of the path; RetryUpload turns it
                // back with TreePath before it searches the tree.
                job.onlinePath = ServicePath(pair.node->GetPath());
                job.size = static_cast<std::int64_t>(std::filesystem::file_size(Native(pair.localPath), timeError));
                std::int32_t link = 0;
                // An item that is not done and has the same destination, compared without regard
                // to case, is taken over instead of getting a second row. From a stopped one the
                // job also takes the block table, so it can go on where it ended. The size comes
                // along because the table was made for the file sent then, which may be a package
                // of another size than the source.
                for (const TransferItem& item : m_uploads.Snapshot()) {
                    if (item.state == TRANSFER_ITEM_DONE || OnlineLower(item.destinationPath.Str()) != OnlineLower(job.onlinePath.Str()))
                        continue;
                    link = item.itemId;
                    if (item.state == TRANSFER_ITEM_STOPPED) {
                        job.blockTable = item.blockTable;
                        job.size = item.size;
                        job.bytesDone = item.bytesDone;
                    }
                    break;
                }
                linkedItem.push_back(link);
                jobTypes.push_back(pair.uploadType);
                jobs.push_back(std::move(job));
                // Tested after the job has joined the list, so that its context is among those
                // freed below. The zero result also ends the outer loop at its next pass.
                if (progress.QuitRequested()) {
                    result = 0;
                    break;
                }
                progress.Advance();
            }
        }
        // With no jobs the result stays 1 and no transfer manager is needed, which lets a
        // selection of empty folders reach the folder creation at the end.
        if (result != 0 && !jobs.empty() && (!transfers || !transfers->AddUploadJobs(jobs))) {
            result = 0;
            // Jobs taken before the refusal would run with nobody following them: they are
            // cancelled, and their end call-backs free their contexts without counting them.
            std::vector<std::int32_t> accepted;
            for (const CUploadJob& job : jobs)
                if (job.jobId != 0) {
                    reinterpret_cast<UploadCallbackContext*>(job.callbackContext)->abandoned = true;
                    accepted.push_back(job.jobId);
                }
            if (transfers && !accepted.empty())
                transfers->CancelUploads(accepted.data(), static_cast<int>(accepted.size()));
        }
        progress.Advance();
        if (result == 0) {
            // A job with an id was taken by the transfer manager, and its context is freed by the
            // call-back; deleting it here as well would free it twice.
            for (CUploadJob& job : jobs)
                if (job.jobId == 0)
                    delete reinterpret_cast<UploadCallbackContext*>(job.callbackContext);
            for (const OnlineNodePtr& node : created)
                context->tree.RemoveNode(node, false);
            return 0;
        }
        for (CUploadJob& job : jobs) {
            auto* callback = reinterpret_cast<UploadCallbackContext*>(job.callbackContext);
            // The target is marked busy once for each job and OnUploadDone ends it once for each
            // job, so three files need three calls. A parent that is the target itself is not
            // marked a second time.
            target->BeginBusy(2, false, true);
            callback->item->BusyKind = 3;
            ++callback->item->BusyCount;
            if (callback->item->Parent && callback->item->Parent != target)
                callback->item->Parent->BeginBusy(2, false, true);
            context->notifier.NotifyNodeChanged(callback->item, false, true, true);
            context->notifier.NotifyNodeChanged(target, false, true, true);
            progress.Advance();
        }
        // Views hear of the replaced items first, so that they do not hold two children of the
        // same name.
        if (!replaced.empty())
            context->notifier.NotifyChildrenRemoved(target, replaced, 0);
        context->notifier.NotifyChildrenAdded(target, created, 1, 0);
        const auto count = static_cast<std::int32_t>(jobs.size());
        // The counts rise while the upload lock is still held. A job that ends at once can't lower
        // them before they were raised.
        context->operationsOutstanding.fetch_add(count);
        context->uploadsOutstanding.fetch_add(count);
        m_transfersSubmitted.fetch_add(count);
        m_uploads.RaiseSessionNumber();
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const CUploadJob& job = jobs[i];
            TransferItem item;
            item.itemId = job.itemId;
            item.jobId = job.jobId;
            item.sourcePath = job.localPath;
            item.destinationPath = job.onlinePath;
            item.size = job.size;
            item.bytesDone = job.bytesDone;
            item.blockTable = job.blockTable;
            item.state = ItemStateFromJob(job.state);
            item.uploadType = ExtensionOf(job.localPath.Str()) == u"mp4" ? 1 : jobTypes[i];
            TransferItem old;
            // The old item's package, running time and retry count pass to the new one, which
            // takes its place in the list. If the item has left the list since it was linked, the
            // new one is simply added.
            if (linkedItem[i] != 0 && m_uploads.GetItem(linkedItem[i], old)) {
                item.packagePath = old.packagePath;
                item.packageMade = old.packageMade;
                item.earlierSeconds = old.earlierSeconds;
                item.spareValue = old.spareValue;
                item.packageWidth = old.packageWidth;
                item.packageHeight = old.packageHeight;
                item.originalSize = old.originalSize;
                item.packageSize = old.packageSize;
                item.retryCount = old.retryCount;
                // The earlier type wins over the new choice: a failed item of type 3 that is
                // selected again as type 4 goes on as type 3. A cancelled item does not hold on to
                // its type.
                if (old.state != TRANSFER_ITEM_CANCELLED)
                    item.uploadType = old.uploadType;
                m_uploads.Replace(linkedItem[i], std::move(item));
            } else {
                m_uploads.Add(std::move(item));
            }
        }
    }
    // Folders that held nothing to send are made online all the same, empty.
    if (context->fileOperations)
        for (const OnlineNodePtr& folder : emptyFolders)
            context->fileOperations->CreateFolder(folder->GetName(), target);
    return result;
}

// Runs in the job's call-back with the upload lock held, and switches the job from the source file
// to a package built or kept for it. Returns true when the job has a file to send, which can be
// the source itself.
bool COnlineTransferController::PrepareUploadPackage(CUploadJob& job)
{
    COnlineContext* context = m_context;
    auto* callback = reinterpret_cast<UploadCallbackContext*>(job.callbackContext);
    std::lock_guard contextGuard(context->contextLock);
    int uploadType = 0;
    TransferItem item;
    // Works on a copy of the item, so the list is not locked while a package is built. If the item
    // is gone, the type set in the options is used.
    const bool listed = m_uploads.GetItem(job.itemId, item);
    if (listed)
        uploadType = item.uploadType;
    else
        uploadType = GetUploadTypeOption();
    std::error_code error;
    if (!std::filesystem::is_regular_file(Native(job.localPath.Str()), error))
        return false;
    // Files no image decoder reads (the videos among them) go as they are.
    if (!ThePlugInManager().IsDecoderFile(job.localPath.Str()))
        return IsOnlineVideoName(job.localPath.Str()) || AllowAllFileTypes(context);
    const std::u16string cacheFolder = context->CacheFolder(true);
    std::u16string packagePath;
    UploadPackageInfo info;
    bool rebuilt = false;
    // A package kept from an earlier run is used again if its file is still there. It is then not
    // marked as rebuilt, and the block table taken over from the stopped run stays valid for it.
    if (listed && item.packageMade != 0 && !item.packagePath.IsEmpty() &&
        std::filesystem::is_regular_file(Native(item.packagePath.Str()), error)) {
        packagePath = item.packagePath.Str();
        info = UploadPackageInfo{item.packageWidth, item.packageHeight, item.originalSize, item.packageSize};
    } else {
        if (!m_packager)
            m_packager = std::make_unique<COnlinePackager>(context->options, m_metadataWriter);
        PackageSource source;
        source.path = job.localPath.Str();
        source.clientTime = job.fileTime;
        if (!m_packager->BuildUploadPackage(source, uploadType, cacheFolder, packagePath, info))
            return false;
        rebuilt = true;
    }
    callback->packageMade = 1;
    std::error_code sizeError;
    const std::uintmax_t packageSize = std::filesystem::file_size(Native(packagePath), sizeError);
    if (sizeError || packageSize > kLargestUpload)
        return false;
    {
        // The transfer manager's pollers copy the job under its lock.
        COnlineTransferManager* transfers = UploadTransfersOf(context);
        // Created without a mutex and given one only if there is a transfer manager; it then holds
        // the job lock to the end of this block, so a poller sees path, size and table change
        // together.
        std::unique_lock<std::recursive_mutex> jobGuard;
        if (transfers)
            jobGuard = std::unique_lock(transfers->JobLock());
        // A table of another package's blocks means nothing for a new one: it goes from block 0.
        if (rebuilt) {
            job.blockTable.Clear();
            job.bytesDone = 0;
        }
        // From here on localPath names the package. The source path lives on in the list item's
        // sourcePath, and that is where RetryUpload starts from.
        job.localPath = CString(packagePath);
        // For these types a destination ending in ".cr2" gets ".jpg" added after it, while one
        // that already ends in jpg, in any case, stays as it is.
        if ((uploadType == 3 || uploadType == 4 || uploadType == 5) && ExtensionOf(job.onlinePath.Str()) != u"jpg")
            job.onlinePath = CString(job.onlinePath.Str() + u".jpg");
        job.size = static_cast<std::int64_t>(packageSize);
    }
    // The online item is the package's picture: its entry knows the original's size and the
    // picture's type and dimensions before the service lists it.
    if (callback->item) {
        DirEntryRefCountPtr entry;
        {
            std::lock_guard treeGuard(context->tree.TreeLock());
            entry = callback->item->Entry;
        }
        if (auto* online = dynamic_cast<COnlineEntry*>(entry.GetEntryOrNull())) {
            OnlineEntryFigures figures;
            // A negative size would turn into a huge number in the unsigned field, so -1 is stored
            // as 0.
            figures.fileSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, info.originalSize));
            figures.fileType = kOnlineFileTypeJpg;
            figures.bitDepth = 24;
            figures.pageCount = 1;
            figures.width = info.width;
            figures.height = info.height;
            online->SetKnownFigures(figures);
        }
    }
    // LockItem gives null when the item is no longer listed; UnlockItem belongs only to a call
    // that returned an item. What is recorded here lets a later run use the package again without
    // building it.
    if (TransferItem* listedItem = m_uploads.LockItem(job.itemId, true)) {
        listedItem->packagePath = CString(packagePath);
        listedItem->packageMade = 1;
        listedItem->packageWidth = info.width;
        listedItem->packageHeight = info.height;
        listedItem->originalSize = info.originalSize;
        listedItem->packageSize = info.packageSize;
        // The item now has the package's size, not the source's. RetryUpload compares this value
        // with the package on disk to decide whether the block table still applies.
        listedItem->size = job.size;
        m_uploads.UnlockItem();
    }
    // The local file's picture becomes the online item's; the local file has then served.
    if (callback->item) {
        DirEntryRefCountPtr local, online;
        {
            std::lock_guard treeGuard(context->tree.TreeLock());
            local = callback->item->LocalEntry;
            online = callback->item->Entry;
        }
        // The picture is stored under the online path before the local entry is dropped, so the
        // views have it to draw from when the entry goes. The pointers were copied under the tree
        // lock, and loading the thumbnail runs without it.
        if (local) {
            QImage picture;
            if (m_localFiles && online && context->folderLoader &&
                m_localFiles->GetLocalThumbnail(local, QSize(320, 320), picture, true) && !picture.isNull())
                context->folderLoader->GetThumbnailStore().Store(online->GetPath(), picture);
            std::lock_guard treeGuard(context->tree.TreeLock());
            callback->item->LocalEntry = DirEntryRefCountPtr();
        }
    }
    return true;
}

// Serves two events: an outcome of -1 asks for the package before sending, anything else ends the
// job. It gets no controller from the transfer manager and finds it through the context. After the
// end the context field is 0, so a further event for the same job returns false at once.
bool COnlineTransferController::OnUploadJobEvent(void* pointer)
{
    auto* job = static_cast<CUploadJob*>(pointer);
    auto* callback = reinterpret_cast<UploadCallbackContext*>(job ? job->callbackContext : 0);
    if (!callback)
        return false;
    COnlineTransferController* controller = callback->controller;
    bool abandoned = false;
    {
        // The submission is done with its jobs before a package step may look at their items,
        // and has said by then which of them it gave up.
        std::lock_guard uploadGuard(controller->m_context->uploadLock);
        abandoned = callback->abandoned.load();
        // The package is built under the upload lock, so one is built at a time and a new
        // submission waits for it. An abandoned job is turned down without building anything.
        if (job->outcome == -1)
            return !abandoned && controller->PrepareUploadPackage(*job);
    }
    // Called after the upload lock was released, because it may start a retry that opens the
    // target folder and waits for it before taking any lock. The context is deleted afterwards
    // since OnUploadDone still reads it; the controller may be gone by then and is not touched
    // again.
    if (!abandoned)
        controller->OnUploadDone(*job);
    job->callbackContext = 0;
    delete callback;
    return true;
}

// Closes one job: removes a package no longer needed, updates the tree, settles the item's final
// state, starts a retry if one is due and then stops counting the job. The item lock and the
// context lock are taken one after the other, not inside each other.
void COnlineTransferController::OnUploadDone(CUploadJob& job)
{
    COnlineContext* context = m_context;
    auto* callback = reinterpret_cast<UploadCallbackContext*>(job.callbackContext);
    // A job that ends while still waiting never finished its run and is treated as stopped.
    const std::int32_t state = job.state == 2 ? 5 : job.state;
    bool stopRequested = false;
    if (TransferItem* item = m_uploads.LockItem(job.itemId, true)) {
        stopRequested = item->state == TRANSFER_ITEM_STOP_REQUESTED;
        m_uploads.UnlockItem();
    }
    {
        std::lock_guard guard(context->contextLock);
        const OnlineNodePtr& item = callback->item;
        const OnlineNodePtr& target = callback->target;
        // A stopped job keeps its package for the restart, and so does one that failed because it
        // was asked to stop (it becomes a stopped item); otherwise the package has served.
        if (callback->packageMade != 0 && (state == 1 || (state == 0 && !stopRequested))) {
            std::error_code error;
            std::filesystem::remove(Native(job.localPath.Str()), error);
        }
        if (state == 1) {
            m_transfersCompleted.fetch_add(1);
            // The values 0 and -1 are not taken as folder ids; the parent then keeps the id it
            // has.
            if (job.parentFolderId != 0 && job.parentFolderId != -1 && item->Parent)
                item->Parent->SetFolderId(job.parentFolderId);
            item->EndBusy(false, true, true);
            target->EndBusy(false, true, false);
            // One success confirms the file and the new folders above it, up to the first node
            // without the mark. After A/B/1.jpg has arrived, a failure of A/B/2.jpg can no longer
            // take A or B out of the tree.
            for (OnlineNodePtr node = item; node && node->Uploaded; node = node->Parent)
                node->Uploaded = 0;
            if (!context->viewsDetached.load()) {
                context->notifier.NotifyNodeChanged(item, false, true, true);
                context->notifier.NotifyNodeChanged(target, false, true, true);
            }
        } else {
            // Everything that is not done counts here, stopped jobs included. The node leaves the
            // tree in each of these cases, and RetryUpload adds it again when the item is
            // restarted.
            m_transfersFailed.fetch_add(1);
            item->EndBusy(false, true, false);
            target->EndBusy(false, true, false);
            if (!context->viewsDetached.load())
                context->notifier.NotifyNodeChanged(target, false, true, true);
            // Climbs through parent folders that are new and not busy, so a new folder whose
            // single file failed disappears as a whole. A parent still in use or already confirmed
            // stops the climb, and only what lies below it is removed.
            OnlineNodePtr top = item;
            while (top->Parent && top->Parent->BusyKind == 0 && top->Parent->Uploaded)
                top = top->Parent;
            if (top->Parent) {
                if (!context->viewsDetached.load())
                    context->notifier.NotifyChildrenRemoved(top->Parent, {top}, 0);
                context->tree.RemoveNode(top, false);
            }
        }
    }
    bool retry = false;
    if (TransferItem* item = m_uploads.LockItem(job.itemId, true)) {
        const std::int32_t before = item->state;
        if (state == 0) {
            if (before == TRANSFER_ITEM_CANCEL_REQUESTED) {
                item->state = TRANSFER_ITEM_CANCELLED;
                item->blockTable.Clear();
            } else if (before == TRANSFER_ITEM_STOP_REQUESTED) {
                item->state = TRANSFER_ITEM_STOPPED;
                item->blockTable.Clear();
            } else {
                item->state = TRANSFER_ITEM_FAILED;
                // While offline this is true whatever the retry count; the offline test below then
                // turns it into a deferred retry.
                retry = item->deferredRetry || context->offline.load() || item->retryCount < kMaxRetries;
                // The service refused a block: the status window says so rather than "Waiting".
                if (job.errorCode == kBlockRefusedError)
                    item->statusText = CString(orquil::lang::LoadString(kBlockRefusedText));
            }
        } else if (state == 1) {
            item->state = TRANSFER_ITEM_DONE;
        } else if (state == 5) {
            // A cancelled item whose deferredRetry is set starts again now that its old job is
            // over. Without it the item stays cancelled.
            if (before == TRANSFER_ITEM_CANCELLED || before == TRANSFER_ITEM_CANCEL_REQUESTED) {
                item->state = TRANSFER_ITEM_CANCELLED;
                item->blockTable.Clear();
                retry = item->deferredRetry != 0;
            } else {
                item->state = TRANSFER_ITEM_STOPPED;
                item->blockTable = job.blockTable;
                // Adds up the time of all stopped runs: 40 seconds in the first and 25 in the
                // second make 65.
                item->earlierSeconds += job.secondsRunning;
                item->bytesDone = job.bytesDone;
            }
        } else {
            item->state = TRANSFER_ITEM_FAILED;
            retry = context->offline.load() != 0;
        }
        item->deferredRetry = 0;
        if (retry) {
            // Offline, the retry is only noted and RetryDeferredJobs picks it up later. The retry
            // count is not raised for it, so a lost connection does not use up the three tries.
            if (context->offline.load()) {
                item->deferredRetry = 1;
                retry = false;
            } else {
                ++item->retryCount;
            }
        }
        m_uploads.UnlockItem();
    }
    // A finished upload changes the account's figures. The profile the service sent with its reply
    // is used if there is one, otherwise it is asked for with null; while closing, neither is
    // done.
    if (!context->closing.load() && state == 1 && context->accountProfile) {
        if (job.replyProfile.IsEmpty())
            context->accountProfile->RefreshProfile(nullptr);
        else
            context->accountProfile->RefreshProfile(&job.replyProfile);
    }
    // The retry is handed over before this job stops counting, so a sign-out never sees a
    // moment with nothing outstanding while a retry is still on its way in.
    if (retry)
        RetryUpload(job.itemId);
    context->folderPageOutdated = 1;
    // This job still counts here: the others outstanding are one fewer.
    if (state == 1 && (context->uploadsOutstanding.load() + context->downloadsOutstanding.load() - 1) % 5 == 0)
        SaveQueues(false);
    // The last touch of this controller: once nothing counts, its manager may go.
    context->uploadsOutstanding.fetch_sub(1);
    context->operationsOutstanding.fetch_sub(1);
}

// Starts an item again as a new job with a new id, replacing the old item in the list. Returns
// false when nothing was started, and the old item then keeps its state. With fromScratch the
// block table is not used and the file goes from its beginning.
bool COnlineTransferController::RetryUpload(std::int32_t itemId, bool fromScratch)
{
    COnlineContext* context = m_context;
    COnlineTransferManager* transfers = UploadTransfersOf(context);
    TransferItem item;
    if (!transfers || !m_uploads.GetItem(itemId, item) || context->signedIn.load() == 0)
        return false;
    // "/Set/a.jpg" is split into the folder "/Set" and the file; a path without a slash names no
    // folder and can't be retried.
    const std::u16string path = TreePath(item.destinationPath);
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return false;
    // The target folder may not be listed yet after a sign-in: it is opened first, before any lock.
    OnlineNodePtr target = context->tree.FindNodeByPath(path.substr(0, slash));
    if (!target && context->folderLoader) {
        target = context->folderLoader->OpenPath(path.substr(0, slash), false, true);
        context->folderLoader->WaitForRequestsWithProgress();
    }
    std::error_code error;
    // The source file is what is tested, even when a package is kept: without a readable source
    // there is no retry.
    const std::uintmax_t size = std::filesystem::file_size(Native(item.sourcePath.Str()), error);
    if (error || size > kLargestUpload)
        return false;
    std::lock_guard uploadGuard(context->uploadLock);
    std::lock_guard contextGuard(context->contextLock);
    if (!target || !target->IsFolder())
        return false;
    // The node is usually gone, since OnUploadDone removes it for a job that did not finish; one
    // that is still there is used again instead of adding a second.
    OnlineNodePtr node = context->tree.FindNodeByPath(path);
    if (!node)
        node = context->tree.AddChild(target, COnlineEntry::Make(path, false), -1);
    if (!node)
        return false;
    node->Uploaded = 1;
    std::vector<CUploadJob> jobs(1);
    CUploadJob& job = jobs.front();
    job.jobCallback = &COnlineTransferController::OnUploadJobEvent;
    job.callbackContext = reinterpret_cast<std::uintptr_t>(new UploadCallbackContext{this, target, node, 0});
    job.itemId = m_uploads.NextId();
    job.localPath = item.sourcePath;
    job.onlinePath = item.destinationPath;
    job.size = static_cast<std::int64_t>(size);
    // A table goes on only over the very file it was made for: the package kept from the stopped
    // run, or the file itself when it went without one.
    bool sameFile = job.size == item.size;
    // Say the source has 8000000 bytes and its package 900000. The source's size does not match
    // the item's, but the package on disk does, so the table applies and the job gets 900000. A
    // missing or changed package gives false, and the upload begins at the first block.
    if (item.packageMade != 0) {
        const std::uintmax_t packageSize = std::filesystem::file_size(Native(item.packagePath.Str()), error);
        sameFile = !error && static_cast<std::int64_t>(packageSize) == item.size;
        if (sameFile)
            job.size = item.size;
    }
    if (!fromScratch && item.state == TRANSFER_ITEM_STOPPED && sameFile) {
        job.blockTable = item.blockTable;
        job.bytesDone = item.bytesDone;
    }
    if (!transfers->AddUploadJobs(jobs)) {
        if (job.jobId != 0) {
            reinterpret_cast<UploadCallbackContext*>(job.callbackContext)->abandoned = true;
            transfers->CancelUploads(&job.jobId, 1);
        } else {
            delete reinterpret_cast<UploadCallbackContext*>(job.callbackContext);
        }
        return false;
    }
    // The same marks and counts as in SubmitUploads, because OnUploadDone undoes them in the same
    // way. The upload lock is still held, so the job's call-back can't come in between.
    target->BeginBusy(2, false, true);
    node->BusyKind = 3;
    ++node->BusyCount;
    context->operationsOutstanding.fetch_add(1);
    context->uploadsOutstanding.fetch_add(1);
    // Starting from a copy keeps the type, package, running time and retry count; only what
    // belongs to the new job is set. PrepareUploadPackage then finds the kept package under the
    // new id.
    TransferItem next = item;
    next.itemId = job.itemId;
    next.jobId = job.jobId;
    next.size = job.size;
    next.bytesDone = job.bytesDone;
    next.blockTable = job.blockTable;
    next.deferredRetry = 0;
    next.state = ItemStateFromJob(job.state);
    m_uploads.Replace(itemId, std::move(next));
    return true;
}

// Returns 0 only if the user pressed Cancel. Being signed out, offline or without stopped and
// failed items gives 1, as does a full pass in which some items could not be restarted.
int COnlineTransferController::ResumeSavedTransfers()
{
    if (m_context->signedIn.load() == 0 || m_context->offline.load())
        return 1;
    if (m_uploads.CountInState(TRANSFER_ITEM_STOPPED) == 0 && m_downloads.CountInState(TRANSFER_ITEM_STOPPED) == 0 &&
        m_uploads.CountInState(TRANSFER_ITEM_FAILED) == 0 && m_downloads.CountInState(TRANSFER_ITEM_FAILED) == 0)
        return 1;
    int result = 1;
    const auto resume = [this, &result](const OnlineProgress& progress) {
        // The ids are copied out for each phase because a restart replaces the item in the list
        // while the loop runs.
        std::vector<std::int32_t> ids;
        // Each phase stops after its current item once Cancel is pressed; the items not taken keep
        // their states.
        const auto each = [&](auto&& restart) {
            for (std::int32_t id : ids) {
                if (progress.QuitRequested())
                    return;
                restart(id);
            }
        };
        m_uploads.GetIdsInState(TRANSFER_ITEM_STOPPED, ids);
        each([this](std::int32_t id) {
            // A stopped upload that can't go on becomes failed, so the next phase tries it from
            // the beginning.
            if (!RetryUpload(id, false))
                if (TransferItem* item = m_uploads.LockItem(id, true)) {
                    item->state = TRANSFER_ITEM_FAILED;
                    m_uploads.UnlockItem();
                }
        });
        // Taken after the stopped ones ran, so one that fell back to failed is tried once more.
        m_uploads.GetIdsInState(TRANSFER_ITEM_FAILED, ids);
        each([this](std::int32_t id) { RetryUpload(id, true); });
        m_downloads.GetIdsInState(TRANSFER_ITEM_STOPPED, ids);
        each([this](std::int32_t id) { RetryDownload(id, false); });
        m_downloads.GetIdsInState(TRANSFER_ITEM_FAILED, ids);
        each([this](std::int32_t id) { RetryDownload(id, true); });
        if (progress.QuitRequested())
            result = 0;
    };
    if (m_prompts.waitBehindProgress)
        m_prompts.waitBehindProgress({kResumingTransfersText, kResumingTransfersCaption}, resume);
    else
        resume({});
    return result;
}

// Restarts only the failed items whose retry was put off, and from scratch; other failed ones wait
// for the user or for ResumeSavedTransfers. Returns 0 while offline and otherwise 1, whether or
// not the restarts succeeded.
int COnlineTransferController::RetryDeferredJobs()
{
    if (m_context->offline.load())
        return 0;
    std::vector<std::int32_t> ids;
    m_uploads.GetIdsInState(TRANSFER_ITEM_FAILED, ids);
    for (std::int32_t id : ids) {
        TransferItem item;
        if (m_uploads.GetItem(id, item) && item.deferredRetry)
            RetryUpload(id, true);
    }
    m_downloads.GetIdsInState(TRANSFER_ITEM_FAILED, ids);
    for (std::int32_t id : ids) {
        TransferItem item;
        if (m_downloads.GetItem(id, item) && item.deferredRetry)
            RetryDownload(id, true);
    }
    return 1;
}

// Chooses between the recorded time, which is local and converted to UTC, and the file's time on
// disk. Writes to time only when it returns true; false means that neither is known. A recorded
// time of zero ticks counts as no time.
bool GetUploadFileTime(CDirEntry& entry, FILETIME& time)
{
    FILETIME recorded{};
    FILETIME utc{};
    const bool dated = entry.GetModifiedTime(recorded, kReadCatalogThenFile) && orquil::time::ToTicks(recorded) != 0 &&
                       LocalFileTimeToFileTime(&recorded, &utc);
    if (!entry.IsOnlineRoot()) {
        const AssetPtr asset = entry.GetAsset();
        const FILETIME disk = asset ? asset->GetDiskWriteTime() : FILETIME{};
        const std::uint64_t diskTicks = orquil::time::ToTicks(disk);
        // The disk time wins if it is later than the recorded one or at most one second earlier.
        // With 12:00:05 recorded, 12:00:04 on disk is used, but with 12:00:03 on disk the recorded
        // time stays.
        if (diskTicks != 0 &&
            (!dated || diskTicks + orquil::time::kTicksPerSecond >= orquil::time::ToTicks(utc))) {
            time = disk;
            return true;
        }
    }
    if (!dated)
        return false;
    time = utc;
    return true;
}

// A start tick of 0 means that no time has been set; PollProgress then sets it at its first call.
void COnlineTransferController::StartTransferStatistics()
{
    m_transferStartTick = GetTickCount();
}

void COnlineTransferController::ResetTransferStatistics()
{
    m_transfersSubmitted = 0;
    m_transfersCompleted = 0;
    m_transfersFailed = 0;
    m_transferStartTick = 0;
}

// An itemId of 0 updates all active transfers and the overall figures; any other id updates just
// that item and the rates. With keepTables the items' block tables are left alone, and with quiet
// no change is announced.
void COnlineTransferController::PollProgress(std::int32_t itemId, bool keepTables, bool quiet)
{
    COnlineTransferManager* transfers = UploadTransfersOf(m_context);
    if (!transfers)
        return;
    const DWORD now = GetTickCount();
    if (m_transferStartTick == 0)
        m_transferStartTick = now;
    const auto nowSeconds = static_cast<std::int32_t>(now / 1000);
    // One body serves both directions. The compile-time tests are needed because the transfer
    // manager has separate calls for the two job types, and the call for the other type would not
    // compile.
    auto pollKind = [&](auto& jobs, TransferItemList& list, TransferFigures& figures, bool download) {
        using JobVector = std::remove_reference_t<decltype(jobs)>;
        if (itemId == 0) {
            if constexpr (std::is_same_v<JobVector, std::vector<CUploadJob>>)
                transfers->GetActiveUploads(jobs);
            else
                transfers->GetActiveDownloads(jobs);
            figures.active = list.CountActive(&figures.running);
        } else if (TransferItem* item = list.LockItem(itemId, false)) {
            // The job id is copied and the item released before the transfer manager is asked, so
            // its job lock is not taken inside the list's lock.
            const std::int32_t jobId = item->jobId;
            list.UnlockItem();
            typename JobVector::value_type job;
            bool found = false;
            if constexpr (std::is_same_v<JobVector, std::vector<CUploadJob>>)
                found = transfers->GetUploadJob(jobId, job);
            else
                found = transfers->GetDownloadJob(jobId, job);
            if (found)
                jobs.push_back(job);
        }
        double bytes = 0;
        std::uint64_t tick = 0;
        if (download)
            transfers->TakeDownloadBytes(bytes, tick);
        else
            transfers->TakeUploadBytes(bytes, tick);
        // With now at 12500 and the tick at 12000 the bytes are spread over 0.5 seconds. Both are
        // turned into doubles first, so a tick slightly later than now gives a small negative
        // number and not a wrapped, huge one.
        figures.rate = SmoothTransferRate(figures.rate, bytes, (static_cast<double>(now) - static_cast<double>(tick)) / 1000.0);
        int measured = 0;
        std::int64_t sizes = 0, done = 0, left = 0;
        double perByte = 0;
        for (const auto& job : jobs) {
            TransferItem* item = list.LockItem(job.itemId, false);
            if (!item)
                continue;
            bool changed = false;
            // Only waiting and running items are updated, so a stop or cancel that was just
            // requested is not overwritten by the job's progress.
            if (item->state == TRANSFER_ITEM_WAITING || item->state == TRANSFER_ITEM_RUNNING) {
                if (download)
                    item->size = job.size;
                const double p = PollTransferItem(*item, job.bytesDone, job.secondsRunning, nowSeconds);
                if (itemId == 0 && item->bytesDone > 0) {
                    ++measured;
                    sizes += item->size;
                    done += item->bytesDone;
                    left += item->secondsLeft;
                    perByte += p;
                }
                if (!keepTables)
                    item->blockTable = job.blockTable;
                changed = true;
            }
            // The id is copied while the item is locked and the change is announced after it is
            // released, so a listener can look at the list itself.
            const std::int32_t id = item->itemId;
            list.UnlockItem();
            if (changed && !quiet)
                list.NotifyChanged(id);
        }
        if (itemId == 0) {
            const std::int32_t completed = m_transfersCompleted.load();
            double seconds = 0;
            // Once something has completed, the average time for each finished transfer stands in
            // for those not yet measured. With 10 active, 2 of them measured, and 4 completed in
            // 60 seconds, that is 8 * 15 = 120 seconds.
            if (completed >= 1)
                seconds = (figures.active - measured) * ((static_cast<double>(now - m_transferStartTick)) / completed / 1000.0);
            else if (measured > 0)
                seconds = (figures.active - measured) * std::trunc(static_cast<double>(sizes / measured) * (perByte / measured));
            // The average time left of the measured items is added, so 20 and 30 seconds add 25.
            // The active count and the measured items come from separate reads, so their
            // difference can be below zero; the clamp turns that into 0 and keeps a very long
            // estimate within 32 bits.
            figures.secondsLeft = static_cast<std::int32_t>(std::clamp(seconds, 0.0, 2147483647.0)) +
                                  (measured > 0 ? static_cast<std::int32_t>(left / measured) : 0);
            // Both totals cover only the items that have sent or received something; waiting ones
            // are not in them.
            figures.bytesTotal = sizes;
            figures.bytesDone = done;
        }
    };
    std::vector<CUploadJob> uploads;
    pollKind(uploads, m_uploads, m_uploadFigures, false);
    std::vector<CDownloadJob> downloads;
    pollKind(downloads, m_downloads, m_downloadFigures, true);
}
