#include "online/transfer/COnlineManager.h"
#include "online/transfer/COnlinePackager.h"
#include "platform/window/PromptService.h"

#include "core/FileSystem.h"
#include "core/MessageBoxes.h"
#include "core/Markup.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/COnlineNetworkStateManager.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineTransferManager.h"
#include "online/model/COnlineEntry.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "online/transfer/TransferQueueFile.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/kernel/Timing.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// A login call-back still running when the manager goes is given this long after its cancel.
constexpr DWORD kCallbackDrainMs = 10000;
// Stopped jobs end within the transfer engine's own removal limit.
constexpr DWORD kJobDrainMs = 75000;

COnlineLoginManager* LoginOf(COnlineContext* context)
{
    return context && context->services ? context->services->GetLoginManager() : nullptr;
}

COnlineTransferManager* TransfersOf(COnlineContext* context)
{
    return context && context->services ? context->services->GetTransferManager() : nullptr;
}

std::int64_t ParseInt64(const CString& text)
{
    const std::string utf8 = text.ToUtf8();
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(utf8.c_str(), &end, 10);
    if (end == utf8.c_str() || errno == ERANGE)
        return 0;
    return value;
}

std::int32_t ParseInt32(const CString& text)
{
    const std::int64_t value = ParseInt64(text);
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(value);
}

/// Call-back user data of the login manager: the part the answer is for.
struct ProfileCell {
    COnlineAccountProfile* profile;
};

struct SignInRecord {
    COnlineAccountProfile* profile;
    CString userName;
    CString password;
};

} // namespace

void ParseAccountProfile(const CString& text, OnlineAccountProfileRecord& record)
{
    CMarkup xml;
    if (!xml.SetDoc(text) || !xml.FindElem())
        return;
    xml.IntoElem();
    auto text16 = [&](const char16_t* name, CString& out) {
        if (xml.FindElem(name))
            out = xml.GetData();
    };
    auto int64 = [&](const char16_t* name, std::int64_t& out) {
        if (xml.FindElem(name))
            out = ParseInt64(xml.GetData());
    };
    auto int32 = [&](const char16_t* name, std::int32_t& out) {
        if (xml.FindElem(name))
            out = ParseInt32(xml.GetData());
    };
    auto flag = [&](const char16_t* name, bool& out) {
        if (xml.FindElem(name))
            out = ParseInt32(xml.GetData()) == 1;
    };
    text16(u"account-id", record.accountId);
    text16(u"profile-id", record.profileId);
    text16(u"firstname", record.firstName);
    text16(u"lastname", record.lastName);
    text16(u"screenname", record.screenName);
    int64(u"totalspace", record.totalSpace);
    int64(u"usedspace", record.usedSpace);
    int32(u"number-of-files", record.numberOfFiles);
    int32(u"number-of-folders", record.numberOfFolders);
    int32(u"max-number-of-folders", record.maxNumberOfFolders);
    flag(u"aac-upload", record.uploadAllowed);
    flag(u"aac-download", record.downloadAllowed);
    int32(u"max-video-upload-file-size", record.maxVideoUploadFileSize);
}

// --- COnlineContext --------------------------------------------------------------------------

COnlineContext::COnlineContext(COnlineServices* onlineServices, COptions* frameOptions, HWND frame)
    : services(onlineServices), tree(COnlineEntry::Make(kOnlineStorageRoot, true)), frameWindow(frame),
      options(frameOptions)
{
    if (options) {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock()) {
            // The client's manager takes the stored limits; the group keeps the program's forwarder
            // (the client may go before the group), which keeps them too.
            if (COnlineTransferManager* transfers = services ? services->GetTransferManager() : nullptr) {
                transfers->SetMaxUploads(online->GetUploadsCount());
                transfers->SetMaxDownloads(online->GetDownloadsCount());
            }
            if (IOnlineTransferLimits* limits = online->GetTransferManager()) {
                limits->SetMaxUploads(online->GetUploadsCount());
                limits->SetMaxDownloads(online->GetDownloadsCount());
            }
            requestTimeout = static_cast<std::int32_t>(std::min<DWORD>(online->OnlineNetworkTimeout, 3600u) * 1000u);
        }
    }
    if (services)
        services->SetUserAgent(ClientIdentificationText());
}

CString ClientIdentificationText()
{
    return CString(u"OrquilVantorClient 7.0 Build:" + orquil::text::Utf8ToUtf16(std::to_string(ORQUIL_BUILD_NUMBER)));
}

COnlineContext::~COnlineContext() = default;

std::u16string COnlineContext::CacheFolder(bool uploads, bool* testMode) const
{
    std::u16string temp;
    if (options) {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (const COnlineOptions* online = guard.Lock()) {
            temp = online->OnlineTempFolder;
            if (testMode)
                *testMode = online->OnlineTestMode != 0;
        }
    }
    return COnlineOptions::CacheFolderIn(temp, uploads);
}

CString COnlineContext::GetAccountFolderName() const
{
    std::lock_guard guard(m_nameLock);
    return m_accountFolderName;
}

void COnlineContext::SetAccountFolderName(const CString& name)
{
    std::lock_guard guard(m_nameLock);
    m_accountFolderName = name;
}

void COnlineContext::EnterCallback()
{
    std::lock_guard guard(m_callbackLock);
    ++m_callbacks;
}

void COnlineContext::LeaveCallback()
{
    std::lock_guard guard(m_callbackLock);
    if (--m_callbacks == 0)
        m_callbacksDone.notify_all();
}

bool COnlineContext::WaitForCallbacks(DWORD limitMs)
{
    std::unique_lock guard(m_callbackLock);
    return m_callbacksDone.wait_for(guard, std::chrono::milliseconds(limitMs), [this] { return m_callbacks == 0; });
}

// --- COnlineContextHolder --------------------------------------------------------------------

CString COnlineContextHolder::GetProfileID() const
{
    return m_context->accountProfile ? m_context->accountProfile->GetProfileRecord().profileId : CString();
}

bool COnlineContextHolder::IsUploadAllowed() const
{
    return m_context->accountProfile && m_context->accountProfile->GetProfileRecord().uploadAllowed;
}

bool COnlineContextHolder::IsDownloadAllowed() const
{
    return m_context->accountProfile && m_context->accountProfile->GetProfileRecord().downloadAllowed;
}

CString COnlineContextHolder::GetAccountRootPath() const
{
    CString path(kOnlineStorageRoot);
    const CString name = m_context->GetAccountFolderName();
    if (!name.IsEmpty()) {
        path += u'/';
        path += name;
    }
    return path;
}

int COnlineContextHolder::GetUploadTypeOption() const
{
    if (!m_context->options)
        return 3;
    auto ref = m_context->options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    const COnlineOptions* online = guard.Lock();
    return online ? static_cast<int>(online->OnlineUploadType2) : 3;
}

void COnlineContextHolder::ReportTargetFolderNotReady() const
{
    TellUser(254, MB_ICONERROR);
}

void COnlineContextHolder::TellUser(UINT textId, UINT icon) const
{
    ResourceMessageBox(orquil::lang::GetResourceHandle(), m_context->frameWindow, textId, 240, MB_OK | icon);
}

// --- COnlineFolderLoader ---------------------------------------------------------------------

OnlineNodePtr COnlineFolderLoader::GetCurrentFolder() const
{
    std::lock_guard guard(m_currentLock);
    return m_currentFolder;
}

void COnlineFolderLoader::SetCurrentFolder(const OnlineNodePtr& folder)
{
    {
        std::lock_guard guard(m_currentLock);
        if (m_currentFolder == folder)
            return;
        m_currentFolder = folder;
    }
    m_context->notifier.NotifyCurrentFolderChanged(folder);
}

// --- COnlineFileOperations -------------------------------------------------------------------

bool COnlineFileOperations::HasChildFolderNamed(const OnlineNodePtr& folder, const std::u16string& name)
{
    if (!folder || name.empty())
        return false;
    const std::u16string lower = OnlineLower(name);
    for (const OnlineNodePtr& child : m_context->tree.GetChildren(folder))
        if (child && child->IsFolder() && OnlineLower(child->GetName()) == lower)
            return true;
    return false;
}

std::u16string COnlineFileOperations::GetShareLink(const OnlineNodePtr& folder)
{
    std::int32_t folderId = -1;
    bool root = false;
    {
        // Replies set folder ids under the context lock.
        std::lock_guard guard(m_context->contextLock);
        if (!folder || !folder->IsFolder())
            return {};
        folderId = folder->GetFolderId();
        root = folder->IsRoot();
    }
    if (!root && folderId < 0)
        return {};
    std::u16string address;
    if (m_context->options) {
        auto ref = m_context->options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            address = online->GetPublicFoldersPageAddress();
    }
    if (address.empty())
        return {};
    // The profile id is the service's; only digits and letters go into the address.
    std::u16string profile;
    const CString profileId = GetProfileID();
    for (char16_t c : profileId.Str())
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_')
            profile.push_back(c);
    address += u"?profileid=" + profile;
    if (!root) {
        address += u"&folderid=";
        for (char c : std::to_string(folderId))
            address.push_back(static_cast<char16_t>(c));
    }
    return address;
}

// --- COnlineTransferController ---------------------------------------------------------------

COnlineTransferController::COnlineTransferController() = default;
COnlineTransferController::~COnlineTransferController() = default;

CString COnlineTransferController::GetQueueFolder() const
{
    std::u16string folder;
    if (m_context->options) {
        auto ref = m_context->options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            folder = online->OnlineTempFolder;
    }
    if (folder.empty())
        folder = COnlineOptions::DefaultTempFolder();
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return CString(folder);
}

CString COnlineTransferController::GetUploadQueuePath() const
{
    CString path = GetQueueFolder();
    path += u"UploadTransferQueue-";
    path += m_context->GetAccountFolderName();
    path += u".dat";
    return path;
}

CString COnlineTransferController::GetDownloadQueuePath() const
{
    CString path = GetQueueFolder();
    path += u"DownloadTransferQueue-";
    path += m_context->GetAccountFolderName();
    path += u".dat";
    return path;
}

bool COnlineTransferController::SaveQueues(bool clear)
{
    const CString folder = GetQueueFolder();
    if (folder.IsEmpty() || !CreateFolderPath(folder.Str(), true))
        return false;
    TransferQueueFile::Write(m_uploads, GetUploadQueuePath());
    TransferQueueFile::Write(m_downloads, GetDownloadQueuePath());
    if (clear) {
        m_uploads.Clear();
        m_downloads.Clear();
    }
    return true;
}

bool COnlineTransferController::LoadQueues()
{
    // Each file stands on its own: an account that never uploaded still gets its downloads back.
    const bool uploads = TransferQueueFile::Read(m_uploads, GetUploadQueuePath());
    const bool downloads = TransferQueueFile::Read(m_downloads, GetDownloadQueuePath());
    return uploads && downloads;
}

int COnlineTransferController::StopAllTransfers()
{
    // Paused: the items keep their tables and go on at the next sign-in.
    for (TransferItemList* list : {&m_uploads, &m_downloads}) {
        std::vector<std::int32_t> ids, running;
        list->GetIdsInState(TRANSFER_ITEM_WAITING, ids);
        list->GetIdsInState(TRANSFER_ITEM_RUNNING, running);
        ids.insert(ids.end(), running.begin(), running.end());
        if (ids.empty())
            continue;
        if (list == &m_uploads)
            StopUploads(ids, true, 0);
        else
            StopDownloads(ids, true);
    }
    return 1;
}

// --- COnlineAccountProfile -------------------------------------------------------------------

OnlineAccountProfileRecord COnlineAccountProfile::GetProfileRecord() const
{
    std::lock_guard guard(m_profileLock);
    return m_profile;
}

void COnlineAccountProfile::SetProfileRecord(const OnlineAccountProfileRecord& record)
{
    std::lock_guard guard(m_profileLock);
    m_profile = record;
}

CString COnlineAccountProfile::GetLastUserName() const
{
    std::lock_guard guard(m_profileLock);
    return m_lastUserName;
}

BOOL COnlineAccountProfile::IsStorageNearlyFull() const
{
    const OnlineAccountProfileRecord record = GetProfileRecord();
    if (record.totalSpace < 0)
        return FALSE;
    const double ratio = static_cast<double>(record.usedSpace) / static_cast<double>(record.totalSpace);
    return ratio >= 0.9 ? TRUE : FALSE;
}

BOOL COnlineAccountProfile::SignIn(const CString& userName, const CString& password)
{
    COnlineLoginManager* login = LoginOf(m_context);
    if (m_context->signedIn.load() == 1 || !login)
        return FALSE;
    m_context->closing = 0;
    m_context->signInPending = 1;
    auto* record = new SignInRecord{this, userName, password};
    m_context->EnterCallback();
    if (!login->SignIn(userName, password, &COnlineAccountProfile::OnSignInResult,
                       reinterpret_cast<std::uintptr_t>(record), static_cast<std::uint32_t>(m_context->requestTimeout))) {
        delete record;
        m_context->signInPending = 0;
        m_context->LeaveCallback();
        return FALSE;
    }
    return TRUE;
}

void COnlineAccountProfile::OnSignInResult(const COLMResult& result)
{
    std::unique_ptr<SignInRecord> record(reinterpret_cast<SignInRecord*>(result.userData));
    if (!record)
        return;
    COnlineContext* context = record->profile->m_context;
    record->profile->HandleSignInResult(result, record->userName, record->password);
    context->signInPending = 0;
    context->LeaveCallback();
}

void COnlineAccountProfile::HandleSignInResult(const COLMResult& result, const CString& userName,
                                               const CString& password)
{
    if (result.status == 1) {
        if (m_context->options) {
            auto ref = m_context->options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            if (COnlineOptions* online = guard.Lock()) {
                online->OnlineLastLoggedInUserName = userName.Str();
                // The group keeps the password sealed; it never reaches the registry in the clear.
                online->OnlineLastLoggedInPassword = password.Str();
                // Stored at once: the first-time page is not shown again even if the program ends
                // before the group is saved.
                online->SetFirstTimePageFlag(false);
            }
        }
        {
            std::lock_guard guard(m_profileLock);
            m_lastUserName = userName;
        }
        // The uid becomes a path component: only one plain name is taken.
        const CString uid = result.uid;
        const bool usable = !uid.IsEmpty() && uid.Str() != u"." && uid.Str() != u".." &&
                            uid.Str().find_first_of(u"\\/:") == std::u16string::npos;
        if (!usable) {
            m_context->SetAccountFolderName(CString());
            return;
        }
        m_context->SetAccountFolderName(uid);
        DirEntryRefCountPtr root = COnlineEntry::Make(GetAccountRootPath().Str(), true);
        if (!root) {
            m_context->SetAccountFolderName(CString());
            return;
        }
        m_context->tree.ResetRoot(root);
        m_context->signedIn = 1;
        m_context->viewsDetached = 0;
        OnlineAccountProfileRecord fresh;
        ParseAccountProfile(result.profile, fresh);
        SetProfileRecord(fresh);
        if (m_context->transferController)
            m_context->transferController->LoadQueues();
        m_context->notifier.NotifySignedIn();
        m_context->notifier.NotifyRootReplaced(m_context->tree.GetRoot());
        m_context->notifier.NotifyAccountChanged();
    } else if (result.error == COnlineLoginManager::kAccountLocked) {
        m_context->notifier.NotifyShowPage(result.errorDescription.Str());
    }
}

BOOL COnlineAccountProfile::SignOut(bool quiet)
{
    if (m_context->signedIn.load() == 0)
        return FALSE;
    m_context->signedIn = 0;
    COnlineLoginManager* login = LoginOf(m_context);
    if (quiet) {
        const BOOL sent = login ? login->SignOut(nullptr, 0, static_cast<std::uint32_t>(m_context->requestTimeout)) : FALSE;
        m_context->SetAccountFolderName(CString());
        return sent;
    }
    auto* cell = new ProfileCell{this};
    m_context->EnterCallback();
    if (!login || !login->SignOut(&COnlineAccountProfile::OnSignOutResult, reinterpret_cast<std::uintptr_t>(cell),
                                  static_cast<std::uint32_t>(m_context->requestTimeout))) {
        delete cell;
        m_context->LeaveCallback();
        m_context->signedIn = 1;
        return FALSE;
    }
    return TRUE;
}

void COnlineAccountProfile::OnSignOutResult(const COLMResult& result)
{
    std::unique_ptr<ProfileCell> cell(reinterpret_cast<ProfileCell*>(result.userData));
    if (!cell)
        return;
    COnlineContext* context = cell->profile->m_context;
    cell->profile->HandleSignOutResult(result);
    context->LeaveCallback();
}

void COnlineAccountProfile::HandleSignOutResult(const COLMResult& result)
{
    if (result.status != 1) {
        m_context->signedIn = 1;
        return;
    }
    m_context->SetAccountFolderName(CString());
    if (m_context->options) {
        auto ref = m_context->options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            online->OnlineLoggedInStateAtLaunch = 0;
    }
    m_context->notifier.NotifyAccountChanged();
    m_context->notifier.NotifySignedOut();
}

BOOL COnlineAccountProfile::RefreshProfile(const CString* text)
{
    if (text) {
        OnlineAccountProfileRecord fresh;
        ParseAccountProfile(*text, fresh);
        SetProfileRecord(fresh);
        m_context->notifier.NotifyAccountChanged();
        return TRUE;
    }
    COnlineLoginManager* login = LoginOf(m_context);
    if (!login)
        return FALSE;
    auto* cell = new ProfileCell{this};
    m_context->EnterCallback();
    if (!login->GetProfile(&COnlineAccountProfile::OnProfileResult, reinterpret_cast<std::uintptr_t>(cell),
                           static_cast<std::uint32_t>(m_context->requestTimeout))) {
        delete cell;
        m_context->LeaveCallback();
        return FALSE;
    }
    return TRUE;
}

void COnlineAccountProfile::OnProfileResult(const COLMResult& result)
{
    std::unique_ptr<ProfileCell> cell(reinterpret_cast<ProfileCell*>(result.userData));
    if (!cell)
        return;
    COnlineContext* context = cell->profile->m_context;
    cell->profile->HandleProfileResult(result);
    context->LeaveCallback();
}

void COnlineAccountProfile::HandleProfileResult(const COLMResult& result)
{
    if (result.status != 1)
        return;
    if (result.profile.IsEmpty()) {
        m_context->notifier.NotifySessionLost();
        return;
    }
    OnlineAccountProfileRecord record = GetProfileRecord();
    const CString screenName = record.screenName;
    ParseAccountProfile(result.profile, record);
    SetProfileRecord(record);
    m_context->notifier.NotifyAccountChanged();
    if (record.screenName.Str() != screenName.Str() && m_context->folderLoader)
        m_context->folderLoader->ReloadTree(true, false);
}

// --- COnlineManager --------------------------------------------------------------------------

COnlineManager::COnlineManager(std::unique_ptr<COnlineContext> context) : m_ownedContext(std::move(context))
{
    m_context = m_ownedContext.get();
    m_context->folderLoader = this;
    m_context->fileOperations = this;
    m_context->transferController = this;
    m_context->accountProfile = this;
    m_networkRegistration.self = this;
    m_context->tree.SetThumbnailCache(&GetThumbnailStore());
    if (m_context->services)
        if (COnlineNetworkStateManager* network = m_context->services->GetNetworkStateManager())
            m_networkRegistration.registered =
                network->AddCallback(reinterpret_cast<std::uintptr_t>(&m_networkRegistration), &NetworkCallback);
}

COnlineManager::~COnlineManager()
{
    // Jobs of this frame call back into it: they are stopped and their ends waited for.
    if (m_context->operationsOutstanding.load() > 0) {
        StopAllTransfers();
        const DWORD start = GetTickCount();
        while (m_context->operationsOutstanding.load() > 0 && GetTickCount() - start < kJobDrainMs)
            Sleep(20);
    }
    if (m_networkRegistration.registered != 0)
        if (COnlineNetworkStateManager* network = m_context->services->GetNetworkStateManager())
            network->RemoveCallback(reinterpret_cast<std::uintptr_t>(&m_networkRegistration), &NetworkCallback);
    // A sign-in or profile answer may still be on its way into this context.
    if (!m_context->WaitForCallbacks(0)) {
        if (COnlineLoginManager* login = LoginOf(m_context))
            login->CancelOperation(kCallbackDrainMs);
        // Listing answers end by their request's own time-out at the latest.
        m_context->WaitForCallbacks(kCallbackDrainMs + static_cast<DWORD>(m_context->requestTimeout));
    }
}

void COnlineManager::NetworkCallback(std::uintptr_t userData, const NetworkStateInfo* info)
{
    if (!userData || !info)
        return;
    auto* registration = reinterpret_cast<NetworkRegistration*>(userData);
    if (registration->self)
        registration->self->OnNetworkStateChanged(info->state);
}

void COnlineManager::OnNetworkStateChanged(std::int32_t state)
{
    COnlineTransferManager* transfers = TransfersOf(m_context);
    if (state == 0) {
        if (transfers)
            transfers->SetRunning(true);
        std::int32_t expected = 1;
        if (m_context->offline.compare_exchange_strong(expected, 0)) {
            m_context->notifier.NotifyConnectionRestored();
            RetryDeferredJobs();
        }
    } else if (state == 1) {
        if (transfers)
            transfers->SetRunning(false);
        std::int32_t expected = 0;
        if (m_context->offline.compare_exchange_strong(expected, 1))
            m_context->notifier.NotifyConnectionLost();
    }
}

BOOL COnlineManager::SignOut(int closing, HWND parent)
{
    if (m_context->closing.load() || m_context->signedIn.load() == 0)
        return TRUE;
    bool pauseWithoutAsking = false;
    if (m_context->options) {
        auto ref = m_context->options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            pauseWithoutAsking = online->OnlinePauseTransfersOnShutdown != 0;
    }
    if ((m_context->uploadsOutstanding.load() > 0 || m_context->downloadsOutstanding.load() > 0) &&
        !pauseWithoutAsking) {
        bool dontAsk = false;
        const UINT message = closing ? 249 : 273;
        const bool ok =
            m_prompts.confirmStopTransfers ? m_prompts.confirmStopTransfers(parent ? parent : m_context->frameWindow, message, dontAsk) : true;
        if (!ok)
            return FALSE;
        if (dontAsk && m_context->options) {
            auto ref = m_context->options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            if (COnlineOptions* online = guard.Lock())
                online->OnlinePauseTransfersOnShutdown = 1;
        }
    }
    m_context->closing = 1;
    if (!StopAllTransfers()) {
        m_context->closing = 0;
        return FALSE;
    }
    if (WaitForTransfersToStop(parent) == 0) {
        m_context->closing = 0;
        return FALSE;
    }
    m_context->viewsDetached = 1;
    SaveQueues(!closing);
    COnlineAccountProfile::SignOut(closing != 0);
    return TRUE;
}

int COnlineManager::WaitForTransfersToStop(HWND)
{
    auto idle = [this] {
        return m_context->listingRequests.load() == 0 && m_context->operationsOutstanding.load() == 0;
    };
    for (int i = 0; i < 10; ++i) {
        if (idle())
            return 1;
        Sleep(100);
    }
    std::atomic<bool> timedOut{false};
    auto worker = [&](const OnlineProgress& progress) {
        const DWORD start = GetTickCount();
        // Requests that never come back are given up after 30 s; the sign-out then goes on.
        while (!progress.QuitRequested() && !idle()) {
            if (GetTickCount() - start > 30000) {
                timedOut = true;
                break;
            }
            Sleep(500);
        }
        if (COnlineTransferManager* transfers = TransfersOf(m_context))
            transfers->WaitForRemoveThreads(75000);
    };
    if (m_prompts.waitBehindProgress)
        m_prompts.waitBehindProgress({260, 2}, worker);
    else
        worker({});
    if (timedOut.load())
        return 2;
    return idle() ? 1 : 0;
}

void COnlineManager::SetPendingSelection(const std::u16string& name, const OnlineNodePtr& folder)
{
    GetPendingSelection().Set(name, folder);
}

void COnlineManager::ClearPendingSelection()
{
    GetPendingSelection().Clear();
}

bool COnlineManager::IsPendingSelectionFolder(const OnlineNodePtr& folder) const
{
    return const_cast<COnlineManager*>(this)->GetPendingSelection().IsFolder(folder);
}

bool COnlineManager::IsPendingSelection(const std::u16string& name, const OnlineNodePtr& folder) const
{
    return const_cast<COnlineManager*>(this)->GetPendingSelection().Is(name, folder);
}

void COnlineManager::UploadLocalItems(const CDirRefTable& items, const DirEntryRefCountPtr& target)
{
    const OnlineNodePtr folder = target ? m_context->tree.FindNodeByPath(target->GetPath()) : OnlineNodePtr();
    std::vector<std::u16string> paths;
    for (int i = 0; i < items.GetCount(); ++i)
        if (const DirEntryRefCountPtr item = items.GetAt(i))
            paths.push_back(item->GetPath());
    // The upload kind the options give (0).
    if (folder && !paths.empty())
        StartUploads(paths, folder, 0);
}

bool COnlineManager::IsConnected() const
{
    return m_context->services != nullptr && m_context->offline.load() == 0;
}

bool COnlineManager::IsSignedIn() const
{
    return m_context->signedIn.load() == 1;
}

void COnlineManager::SignIn(const std::u16string& userName, const std::u16string& password)
{
    COnlineAccountProfile::SignIn(CString(userName), CString(password));
}

void COnlineManager::SignOut()
{
    SignOut(0, nullptr);
}

bool COnlineManager::EndOnlineSession(int promptKind)
{
    return SignOut(promptKind == 1 ? 1 : 0, m_context->frameWindow) != FALSE;
}

bool COnlineManager::BrowseFolder(const OnlineNodePtr& folder, bool makeCurrent, bool reload, bool withFiles)
{
    return LoadFolder(folder, makeCurrent, reload, withFiles);
}

bool COnlineManager::OpenFolderByPath(const std::u16string& onlinePath, bool makeCurrent, bool reload)
{
    OnlineNodePtr node = OpenPath(onlinePath, makeCurrent, true);
    if (node && reload)
        return LoadFolder(node, makeCurrent, true, true);
    return static_cast<bool>(node);
}

OnlineNodePtr COnlineManager::GetCurrentFolder() const
{
    return COnlineFolderLoader::GetCurrentFolder();
}

COnlineDataTree& COnlineManager::GetDataTree()
{
    return m_context->tree;
}

COnlineChangeNotifier& COnlineManager::GetNotifier()
{
    return m_context->notifier;
}

std::u16string COnlineManager::GetRootPath() const
{
    return GetAccountRootPath().Str();
}

std::u16string COnlineManager::GetAccountDisplayName() const
{
    const OnlineAccountProfileRecord record = GetProfileRecord();
    if (!record.screenName.IsEmpty())
        return record.screenName.Str();
    return GetLastUserName().Str();
}

std::u16string COnlineManager::GetSignedInUserMD5() const
{
    if (!IsSignedIn())
        return {};
    const QByteArray name = QString::fromStdU16String(OnlineLower(GetLastUserName().Str())).toUtf8();
    const QByteArray hex = QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(hex).toStdU16String();
}

void COnlineManager::RefreshClientProfile()
{
    COnlineAccountProfile::RefreshProfile(nullptr);
}

OnlineAccountInfo COnlineManager::GetAccountInfo() const
{
    const OnlineAccountProfileRecord record = GetProfileRecord();
    OnlineAccountInfo info;
    info.Quota = record.totalSpace;
    info.Used = record.usedSpace;
    info.Files = record.numberOfFiles;
    return info;
}

int COnlineManager::RequestLargePreview(const OnlineNodePtr& item, CLargePreviewCallback* sink)
{
    return RequestItemPreview(item, sink);
}

void COnlineManager::CancelRequest(int request)
{
    CancelPreview(request);
}
