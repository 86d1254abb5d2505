/*
 * Connects the online frame to its manager in two roles: a sharing service that turns folder,
 * upload and share-page requests into manager calls, and a frame object that owns the status
 * window and starts the share command. Both work on the manager's data tree and upload list, which
 * hold the state; the service itself remembers just a baseline count of finished uploads.
 * Uploading follows a fixed order: find or create the folder, wait until it is no longer busy,
 * take the baseline, start the transfers. The frame object hands its service to the sharing
 * dialogs and passes sign-in steps as callbacks. Options are read under their guards, with
 * built-in defaults where none are available.
 */
#include "online/mode/sharing/OnlineStatusAndSharing.h"

#include "browser/CGenericProgressDlg.h"
#include "online/mode/COnlineModalWebDlg.h"
#include "online/mode/OnlineTexts.h"
#include "online/model/OnlineNames.h"
#include "online/model/OnlineThumbnail.h"
#include "online/transfer/COnlineManager.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/OnlineOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QFileDialog>
#include <QLayout>
#include <QBoxLayout>
#include <QPushButton>
#include <QStandardPaths>

#include <chrono>
#include <thread>

namespace {

/// A node's busy kind while its rename or creation is on its way to the service.
constexpr int kRemoteOperationRunning = 3;

// Splits at the last slash: "a/b/c" gives parent "a/b" and name "c". Without a slash the whole
// path is the name and the parent is empty. A trailing slash gives an empty name, which
// UploadFilesToFolder refuses.
std::u16string ParentOf(const std::u16string& path, std::u16string* name)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos) {
        if (name)
            *name = path;
        return {};
    }
    if (name)
        *name = path.substr(slash + 1);
    return path.substr(0, slash);
}

// A requested cancel or stop still counts as active, since the item keeps that state until the
// transfer has really ended.
bool IsActiveUpload(std::int32_t state)
{
    return state == TRANSFER_ITEM_WAITING || state == TRANSFER_ITEM_RUNNING || state == TRANSFER_ITEM_CANCEL_REQUESTED ||
           state == TRANSFER_ITEM_STOP_REQUESTED;
}

} // namespace

bool COnlineManagerSharingService::IsSignedIn()
{
    return m_manager.IsSignedIn();
}

int COnlineManagerSharingService::GetQueuedUploadCount()
{
    int queued = 0;
    for (const TransferItem& item : m_manager.GetUploadList().Snapshot())
        queued += IsActiveUpload(item.state) ? 1 : 0;
    return queued;
}

bool COnlineManagerSharingService::GetParentFolders(std::vector<SharingFolder>& out)
{
    COnlineDataTree& tree = m_manager.GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    // The root is browsed and the requests are waited for before the children are read from the
    // tree. On failure out is left untouched.
    if (!root || !m_manager.BrowseFolder(root, false, false, false) || !m_manager.WaitForRequests())
        return false;
    const std::u16string rootPath = m_manager.GetRootPath();
    const std::u16string displayName = m_manager.GetAccountDisplayName();
    // The path is stored twice: the first copy stays as the service knows it, for later requests,
    // and the second is rewritten for showing to the user.
    auto add = [&](const OnlineNodePtr& node) {
        SharingFolder folder{node->GetPath(), node->GetPath()};
        ToDisplayPath(folder.display, rootPath, displayName);
        out.push_back(std::move(folder));
    };
    add(root);
    for (const OnlineNodePtr& child : tree.GetChildren(root))
        if (child && child->IsFolder())
            add(child);
    return true;
}

bool COnlineManagerSharingService::BrowseFolderAndWait(const std::u16string& folderPath)
{
    // A path that cannot be opened gives false at once, without waiting for requests.
    const OnlineNodePtr node = m_manager.OpenPath(folderPath, false, false);
    return node && m_manager.WaitForRequests();
}

// Reads what the tree already holds and sends no request, so the folder has to be browsed first to
// get its current children. An unknown path gives an empty list.
std::vector<std::u16string> COnlineManagerSharingService::GetChildFolderNames(const std::u16string& folderPath)
{
    std::vector<std::u16string> names;
    COnlineDataTree& tree = m_manager.GetDataTree();
    if (const OnlineNodePtr node = tree.FindNodeByPath(folderPath))
        for (const OnlineNodePtr& child : tree.GetChildren(node))
            if (child && child->IsFolder())
                names.push_back(child->GetName());
    return names;
}

void COnlineManagerSharingService::RemoveFinishedUploads()
{
    TransferItemList& uploads = m_manager.GetUploadList();
    uploads.RemoveInState(TRANSFER_ITEM_DONE);
    uploads.RemoveInState(TRANSFER_ITEM_CANCELLED);
    // With the done items gone from the list, the count that GetUploadFigures subtracts has to
    // start from zero again.
    m_finishedAtStart = 0;
}

// Blocks the calling thread while it waits for the service, so it belongs on a worker thread. Both
// waits look at quit before each try and are limited to 600 tries of 100 ms, about 60 seconds
// each. True means that StartUploads returned something other than zero, not that the files have
// arrived.
bool COnlineManagerSharingService::UploadFilesToFolder(const std::vector<std::u16string>& files,
                                                       const std::u16string& folderPath, int uploadFormat,
                                                       const std::atomic<bool>& quit)
{
    std::u16string name;
    const std::u16string parentPath = ParentOf(folderPath, &name);
    COnlineDataTree& tree = m_manager.GetDataTree();
    const OnlineNodePtr parent = m_manager.OpenPath(parentPath, false, false);
    if (!parent || name.empty())
        return false;
    // An existing folder of that name is reused; one is created just when the lookup finds none.
    OnlineNodePtr folder = tree.FindChildByName(parent, name);
    if (!folder) {
        if (!m_manager.CreateFolder(name, parent))
            return false;
        // The service answers on its own thread; the new folder then stands in the tree.
        for (int tries = 0; !folder && tries < 600 && !quit; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            folder = tree.FindChildByName(parent, name);
        }
    }
    if (!folder || quit)
        return false;
    // A folder just made stands in the tree before the service has answered; uploads into it
    // wait for that answer, as a slow service gives it.
    for (int tries = 0; tries < 600 && !quit; ++tries) {
        {
            // The inner block lets go of the context lock before the sleep. Holding it while
            // sleeping would keep out the replies that need the same lock, and with them the
            // change this loop waits for.
            std::lock_guard guard(m_manager.GetContext()->contextLock);
            if (folder->BusyKind != kRemoteOperationRunning)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (quit)
        return false;
    // Taken before the uploads start, so that a file finishing at once is still counted as part of
    // this batch.
    m_finishedAtStart = m_manager.GetUploadList().CountInState(TRANSFER_ITEM_DONE);
    return m_manager.StartUploads(files, folder, uploadFormat) != 0;
}

bool COnlineManagerSharingService::IsHoldingTransfers()
{
    return m_manager.GetContext()->offline.load() != 0;
}

SharingUploadFigures COnlineManagerSharingService::GetUploadFigures()
{
    const COnlineTransferController::TransferFigures figures = m_manager.GetUploadFigures();
    SharingUploadFigures out;
    // The list may hold done items of earlier batches: with 3 done at the start and 5 now, 2 are
    // reported. If done items were removed meanwhile, say 2 left against a baseline of 3, the
    // difference of -1 becomes 0.
    out.finished = std::max(0, m_manager.GetUploadList().CountInState(TRANSFER_ITEM_DONE) - m_finishedAtStart);
    out.inProgress = figures.active;
    // The block fields carry byte counts here, so the two are to be compared with each other and
    // not read as a number of blocks.
    out.blocksSent = figures.bytesDone;
    out.blocksTotal = figures.bytesTotal;
    out.rate = figures.rate;
    out.secondsLeft = figures.secondsLeft;
    return out;
}

// Runs through the whole snapshot without stopping at a match, so when a file was queued more than
// once the last entry in the list wins. 0 stands for not found.
std::int32_t COnlineManagerSharingService::FindUploadId(const std::u16string& localPath)
{
    std::int32_t found = 0;
    for (const TransferItem& item : m_manager.GetUploadList().Snapshot())
        if (item.sourcePath.Str() == localPath)
            found = item.itemId;
    return found;
}

int COnlineManagerSharingService::FindUploadState(const std::u16string& localPath)
{
    TransferItem item;
    const std::int32_t id = FindUploadId(localPath);
    // -1 also covers an item that left the list between the snapshot and this lookup.
    return id != 0 && m_manager.GetUploadList().GetItem(id, item) ? item.state : -1;
}

void COnlineManagerSharingService::FinishUpload(const std::u16string& localPath)
{
    if (const std::int32_t id = FindUploadId(localPath))
        m_manager.RemoveUpload(id);
}

void COnlineManagerSharingService::CancelAllUploads()
{
    std::vector<std::int32_t> ids;
    if (m_manager.GetUploadList().GetAllIds(ids) > 0)
        m_manager.StopUploads(ids, false);
}

bool COnlineManagerSharingService::AreUploadsIdle()
{
    return m_manager.GetUploadList().CountActive(nullptr) == 0;
}

// Looks just in the tree as loaded: a folder that is not there is passed over and no request is
// sent.
void COnlineManagerSharingService::DeleteFolder(const std::u16string& folderPath)
{
    if (const OnlineNodePtr node = m_manager.GetDataTree().FindNodeByPath(folderPath))
        m_manager.DeleteItems({node});
}

bool COnlineManagerSharingService::GetFolderId(const std::u16string& folderPath, std::int32_t& id)
{
    const OnlineNodePtr node = m_manager.OpenPath(folderPath, false, false);
    m_manager.WaitForRequests();
    // Opening may give no node at first although the replies then bring the folder into the tree,
    // so it is looked up once more after the wait.
    const OnlineNodePtr found = node ? node : m_manager.GetDataTree().FindNodeByPath(folderPath);
    if (!found)
        return false;
    // Replies set folder ids under the context lock; a folder still waiting for its id has none.
    std::lock_guard guard(m_manager.GetContext()->contextLock);
    // The id is written even when the result is false, so callers may use it just after true. The
    // root is accepted whatever its id; other folders need an id of 0 or more.
    id = found->GetFolderId();
    return found->IsRoot() || id >= 0;
}

std::u16string COnlineManagerSharingService::GetWebHost()
{
    if (!m_options)
        return {};
    auto ref = m_options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    const COnlineOptions* online = guard.Lock();
    // The returned string is built while the guard is still held, as locals are destroyed after
    // the return value is made.
    return online ? online->WebHost : std::u16string();
}

void COnlineManagerSharingService::ShowSharePage(QWidget* parent, const std::u16string& address)
{
    COnlineModalWebDlg dialog(parent, m_manager, m_options, address, QSize());
    dialog.Open();
    dialog.exec();
}

// The engine and the sharing service are built on the same manager, which has to outlive this
// object.
OnlineStatusAndSharing::OnlineStatusAndSharing(QWidget* frame, COnlineManager& manager, COptions* options)
    : m_frame(frame), m_manager(manager), m_options(options), m_engine(manager), m_sharing(manager, options)
{
}

OnlineStatusAndSharing::~OnlineStatusAndSharing() = default;

void OnlineStatusAndSharing::ShowTransferStatus()
{
    // The window is made on the first call and reused afterwards. Its callbacks capture this
    // object, which owns it, and as the member declared after the engine it is destroyed before
    // the engine it works with.
    if (!m_statusWindow) {
        TransferWindowPlacement placement;
        placement.read = [this] {
            // This placement is used as long as no options can be read.
            std::array<std::int32_t, 4> rect{100, 100, 450, 400};
            if (m_options) {
                auto ref = m_options->GetOnlineOptions();
                auto guard = ref.GetGuard();
                if (const COnlineOptions* online = guard.Lock())
                    rect = online->OnlineTransferManagerWinRect;
            }
            return rect;
        };
        placement.write = [this](const std::array<std::int32_t, 4>& rect) {
            if (!m_options)
                return;
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            if (COnlineOptions* online = guard.Lock())
                online->OnlineTransferManagerWinRect = rect;
        };
        m_statusWindow = std::make_unique<COnlineTransferStatusWnd>(m_frame ? m_frame->window() : nullptr, m_engine,
                                                                   std::move(placement));
    }
    m_statusWindow->ShowTransferWindow();
}

// The returned function runs on the list's render thread, so it captures finished values and never
// touches the options. The files object is captured as a plain pointer and has to outlive every
// copy of the function.
ThumbnailSource MakeFamilyThumbnailSource(IUploadLocalFiles* files, COptions* options)
{
    if (!files)
        return ReadFileThumbnail;
    // The browser's box while no options say otherwise: "ThumbWidth" 130 at "ThumbAspect" 0.75.
    ThumbnailBoxSize box = ComputeThumbnailBoxSize(130, 0.75f);
    double gamma = 1.0;
    if (options) {
        {
            // The inner block releases the thumbnail options before the display options are
            // locked, so the two guards are never held together.
            auto ref = options->GetThumbnailOptions();
            auto guard = ref.GetGuard();
            if (const CThumbnailOptions* thumbnails = guard.Lock())
                box = thumbnails->GetThumbnailBoxSize(false);
        }
        auto ref = options->GetDisplayOptions();
        auto guard = ref.GetGuard();
        if (const CDisplayOptions* display = guard.Lock(); display && display->UseGamma)
            gamma = display->GammaVal;
    }
    // Shared, because copies of the returned function then use one curve instead of copying it.
    auto curve = std::make_shared<GammaCurve>();
    curve->SetGamma(gamma);
    const QSize size(box.width, box.height);
    // The size asked for by the list is ignored in favour of the browser's box. A file without an
    // entry or thumbnail gives a null image, which the list takes as none.
    return [files, size, curve](const QString& path, QSize) {
        const DirEntryRefCountPtr entry = files->GetLocalEntry(path.toStdU16String());
        QImage thumbnail;
        if (entry.IsNull() || !files->GetLocalThumbnail(entry, size, thumbnail, true))
            return QImage();
        // A step that fails keeps the thumbnail as it was.
        QImage corrected = GammaCorrected(thumbnail, *curve);
        return corrected.isNull() ? thumbnail : corrected;
    };
}

bool OnlineStatusAndSharing::ShareFiles(const std::vector<std::u16string>& selection, QWidget* parent)
{
    QWidget* owner = parent ? parent : m_frame;
    SharingPrompts prompts = DefaultSharingPrompts(owner);
    prompts.thumbnails = MakeFamilyThumbnailSource(m_manager.GetUploadLocalFiles(), m_options);
    return ShareSelectedFiles(owner, m_sharing, selection, prompts);
}

bool OnlineStatusAndSharing::OpenFolderSharePage(const std::u16string& folderPath, QWidget* parent)
{
    return OpenSharePage(m_sharing, parent ? parent : m_frame, folderPath, QString());
}

bool OnlineStatusAndSharing::SignInForSharing(QWidget* parent)
{
    QWidget* owner = parent ? parent : m_frame;
    SignInSteps steps;
    // Runs the wait behind a progress dialog, whose quit flag is handed to the wait as a callback.
    // The result is stored before PostDone announces the end, and it is read after Run has
    // returned.
    steps.waitForAutoSignIn = [this, owner] {
        CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
        CGenericProgressDlg dialog(owner, OnlineText(331, "Signing In").toStdU16String(),
                                   OnlineText(333, "Signing in to your online storage...").toStdU16String(), quit);
        bool waited = false;
        dialog.Run([&](CGenericProgressDlg& progress) {
            waited = WaitForAutoSignIn(
                m_manager, [quit] { return quit->IsQuitRequested() != 0; },
                [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
            progress.PostDone();
        });
        return waited;
    };
    steps.login = [this, owner](bool& failed) { return RunLoginDialog(owner, m_manager, m_options, failed); };
    steps.warn = [owner](int id) {
        const std::u16string text =
            (id == 340 ? OnlineText(340, "The sign-in page could not be loaded. Please check your connection.")
                       : OnlineText(350, "You are not signed in to your online storage."))
                .toStdU16String();
        const std::u16string caption = OnlineText(1034, "Orquil Vantor 7").toStdU16String();
        MessageBoxW(orquil::widgets::HandleFromWidget(owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    };
    // Taken at the time of the call, so a function given to SetShowWebPages counts from the next
    // sign-in on.
    steps.showWebPages = m_showWebPages;
    return EnsureSignedIn(m_manager, m_options, steps);
}

void OnlineStatusAndSharing::ChooseAndShareFiles()
{
    if (!SignInForSharing())
        return;
    const QStringList chosen = QFileDialog::getOpenFileNames(
        m_frame, OnlineText(22242, "Share pictures"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    std::vector<std::u16string> selection;
    for (const QString& path : chosen)
        selection.push_back(path.toStdU16String());
    // A cancelled file dialog returns an empty list, and nothing is shared.
    if (!selection.empty())
        ShareFiles(selection);
}

std::unique_ptr<OnlineStatusAndSharing> InstallOnlineStatusAndSharing(QWidget* frame, QWidget* toolBar,
                                                                      COnlineManager* manager, COptions* options)
{
    if (!manager)
        return nullptr;
    auto installed = std::make_unique<OnlineStatusAndSharing>(frame, *manager, options);
    if (toolBar && toolBar->layout()) {
        // The click handlers hold this plain pointer and are tied to the tool bar's lifetime, not
        // to the object's. The caller therefore has to keep the returned object for as long as the
        // buttons can be clicked.
        OnlineStatusAndSharing* target = installed.get();
        auto* transfers = new QPushButton(OnlineText(21756, "Transfers"), toolBar);
        QObject::connect(transfers, &QPushButton::clicked, toolBar, [target] { target->ShowTransferStatus(); });
        auto* share = new QPushButton(OnlineText(22242, "Share pictures"), toolBar);
        QObject::connect(share, &QPushButton::clicked, toolBar, [target] { target->ChooseAndShareFiles(); });
        // The bar's right end holds the user's name and sign-out link: the buttons go before the
        // stretch that keeps it free.
        if (auto* box = qobject_cast<QBoxLayout*>(toolBar->layout())) {
            // With three entries of which the last is a stretch, the position goes from 3 to 2:
            // the buttons land at 2 and 3 and the stretch moves to 4. Without a stretch at the end
            // they are appended.
            int at = box->count();
            if (at > 0 && box->itemAt(at - 1)->spacerItem())
                --at;
            box->insertWidget(at, transfers);
            box->insertWidget(at + 1, share);
        } else {
            // Other layouts have no insert position to choose here, so the buttons are simply
            // added in the same order.
            toolBar->layout()->addWidget(transfers);
            toolBar->layout()->addWidget(share);
        }
    }
    return installed;
}
