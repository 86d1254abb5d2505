/*
 * Decides what a drag over a window may do and carries out the drop. CMyDropTarget turns a
 * window's Qt drag events into calls on its handler. The handler reads the dragged data into
 * m_media, finds the entry under the pointer with HitTestTarget, and lets free functions working
 * on plain facts work out the allowed, default and key-chosen effects. A drop then goes to the
 * file operation, to an online download or to a started program, and OnDragLeave clears the drag
 * state. Scrolling near the edges runs on one timer shared by the handlers, with
 * g_activeScrollHandler naming the one it serves.
 */
#include "browser/CMyDropTarget.h"

#include "browser/DataObjectMedia.h"
#include "browser/FileDropBroadcast.h"
#include "browser/FileListDropData.h"
#include "browser/FolderTreeEntries.h"
#include "browser/ReadOptionGroup.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/kernel/Synch.h"
#include "ui/bars/MenuResource.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QScrollBar>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

DropVolumeProvider& DropVolumeHook()
{
    static DropVolumeProvider provider;
    return provider;
}

CMyDropTargetHandler::DropMenuChooser& DropMenuChooserHook()
{
    static CMyDropTargetHandler::DropMenuChooser chooser;
    return chooser;
}

OnlineTransferTargetFinder& OnlineTransferTargetHook()
{
    static OnlineTransferTargetFinder finder;
    return finder;
}

// The handler that the shared scroll timer works for; null when none is scrolling. OnDragLeave
// clears it if it still names the leaving handler.
CMyDropTargetHandler* g_activeScrollHandler = nullptr;

QTimer& DropScrollTimer()
{
    static QTimer* timer = [] {
        // The application owns the timer and deletes it at its end, which is why StopDragScroll
        // checks for an application before it touches the timer.
        auto* made = new QTimer(QCoreApplication::instance());
        made->setSingleShot(true);
        QObject::connect(made, &QTimer::timeout, [] { CMyDropTargetHandler::OnDragScrollTimer(); });
        return made;
    }();
    return *timer;
}

std::filesystem::path DropNativePath(const std::u16string& path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

/// The folder lies at or below the item, compared on canonical paths so a link cannot hide it.
bool DropFolderIsAtOrBelow(const std::u16string& folder, const std::u16string& item)
{
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist yet. An error on either
    // side counts as not below.
    const std::filesystem::path canonicalFolder = std::filesystem::weakly_canonical(DropNativePath(folder), ec);
    if (ec)
        return false;
    const std::filesystem::path canonicalItem = std::filesystem::weakly_canonical(DropNativePath(item), ec);
    if (ec)
        return false;
    const std::string f = canonicalFolder.string();
    const std::string i = canonicalItem.string();
    if (f == i)
        return true;
    // The character after the common part must be a slash, or the item must itself end in one, as
    // the root does. For the item /a/b, the folder /a/b/c is below it, but /a/bc is not, because a
    // c follows the common part. The item must not be empty, since back() needs a character.
    return f.size() > i.size() && f.compare(0, i.size(), i) == 0 && (i.back() == '/' || f[i.size()] == '/');
}

std::u16string DropFolderOf(const std::u16string& path)
{
    // Gives /a for /a/b and / for /a; a path without a slash has no folder and gives an empty
    // string.
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

std::u16string DropWithoutTrailingSlash(std::u16string path)
{
    // The length check keeps the root path / as it is.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

/// One line along each axis with a distance: the window's own scroll bars, or its scroll area's.
void DropScrollOneLine(QWidget* window, const DragScrollStep& step)
{
    // The window may be the scroll area itself or a direct child of it, such as its viewport.
    QAbstractScrollArea* area = qobject_cast<QAbstractScrollArea*>(window);
    if (!area && window)
        area = qobject_cast<QAbstractScrollArea*>(window->parentWidget());
    if (!area)
        return;
    // Only the sign of the distance counts here. How far the pointer is past the limit changes the
    // time between lines, not the number of lines.
    auto line = [](QScrollBar* bar, int distance) {
        if (bar && distance != 0)
            bar->triggerAction(distance > 0 ? QAbstractSlider::SliderSingleStepAdd
                                            : QAbstractSlider::SliderSingleStepSub);
    };
    line(area->horizontalScrollBar(), step.dx);
    line(area->verticalScrollBar(), step.dy);
}

} // namespace

void SetOnlineTransferTargetFinder(OnlineTransferTargetFinder finder)
{
    OnlineTransferTargetHook() = std::move(finder);
}

IOnlineTransferTarget* FindOnlineTransferTarget(IBrowser* browser)
{
    return browser && OnlineTransferTargetHook() ? OnlineTransferTargetHook()(browser) : nullptr;
}

void SetDropVolumeProvider(DropVolumeProvider provider)
{
    // Setting an empty function brings back the device lookup in GetDropVolume.
    DropVolumeHook() = std::move(provider);
}

std::uint64_t GetDropVolume(const std::u16string& path)
{
    if (DropVolumeHook())
        return DropVolumeHook()(path);
    // The device of the path, or of its nearest existing folder (a target being made).
    std::filesystem::path at = DropNativePath(path);
    while (!at.empty()) {
        struct stat status{};
        // One is added to the device number so that 0 is left to mean an unknown volume, even if a
        // device is numbered 0.
        if (::stat(at.c_str(), &status) == 0)
            return static_cast<std::uint64_t>(status.st_dev) + 1;
        // The root is its own parent, so the walk would not end without this test. A relative path
        // ends by becoming empty.
        if (at == at.parent_path())
            break;
        at = at.parent_path();
    }
    return 0;
}

bool IsProgramFile(const std::u16string& path)
{
    if (path.empty())
        return false;
    struct stat status{};
    // stat follows links, so a link to a program counts as one. The regular-file test is needed
    // because folders carry execute bits too.
    return ::stat(DropNativePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

DropTargetFacts DropTargetFactsOf(const DirEntryRefCountPtr& target)
{
    // Collects what the effect functions need to know of the target, so they can decide without
    // the entry. For an entry that is not a folder, the checked folders and root paths stay empty.
    DropTargetFacts facts;
    if (!target)
        return facts;
    facts.present = true;
    facts.path = target->GetPath(true);
    facts.folder = target->IsFolder(0, true);
    facts.library = target->IsLibrariesRoot() || target->IsShellLibrary();
    facts.refusesValues = target->IsOutsideCatalog(0, true);
    facts.program = !facts.folder && IsProgramFile(facts.path);
    if (!facts.folder)
        return facts;
    if (target->IsPrivateFolderRoot()) {
        // The root keeps its items in containers: a drop is checked against each of them.
        CDirRefTable contents;
        orquil::trees::ListFolderContents(target, contents);
        for (const DirEntryRefCountPtr& entry : contents)
            if (!entry.IsNull())
                facts.checkedFolders.push_back(entry->GetPath(false));
    } else if (!facts.path.empty()) {
        facts.checkedFolders.push_back(facts.path);
    }
    // The two root entries are noted because GetAllowedDropEffects refuses to have either of them
    // dragged into a folder.
    if (auto* data = dynamic_cast<CDataManager*>(target->GetDataManager()))
        for (const DirEntryRefCountPtr& root : {data->GetPrivateFolderRoot(), data->GetOfflineMediaRoot()})
            if (!root.IsNull())
                facts.rootPaths.push_back(root->GetPath(false));
    return facts;
}

DROPEFFECT GetAllowedDropEffects(const DropTargetFacts& target, const DropMediaFacts& media, DROPEFFECT offered)
{
    // The order of the tests matters: library items and a missing target refuse everything, then
    // values, online items and files are looked at in turn. Values answer with a move although no
    // file moves, so the caller has a non-empty effect to accept.
    if (media.libraryItem || !target.present)
        return DROPEFFECT_NONE;
    if (target.folder) {
        if (target.library)
            return DROPEFFECT_NONE;
        if (media.values)
            return target.refusesValues ? DROPEFFECT_NONE : DROPEFFECT_MOVE;
        if (media.online)
            return target.canDownload ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        if (media.paths.empty())
            return DROPEFFECT_NONE;
        DROPEFFECT result = offered & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        // The first path that breaks a rule decides for the whole drag. An item already in the
        // folder refuses it: with /a/b dragged onto /a, the path's folder equals the target, and
        // the result is none.
        for (const std::u16string& rawFolder : target.checkedFolders) {
            const std::u16string folder = DropWithoutTrailingSlash(rawFolder);
            for (const std::u16string& rawPath : media.paths) {
                const std::u16string path = DropWithoutTrailingSlash(rawPath);
                if (path.empty() || path == folder || DropFolderOf(path) == folder)
                    return DROPEFFECT_NONE;
                for (const std::u16string& root : target.rootPaths)
                    if (!root.empty() && orquil::text::EqualsNoCase(path, DropWithoutTrailingSlash(root)))
                        return DROPEFFECT_NONE;
                // A folder cannot be copied or moved into itself or its own subfolder, so at most
                // a link is left. With /a dragged onto /a/b/c and all three effects offered, only
                // the link comes back.
                if (DropFolderIsAtOrBelow(folder, path))
                    return DROPEFFECT_LINK & offered;
            }
        }
        return result;
    }
    if (media.values)
        return target.refusesValues ? DROPEFFECT_NONE : DROPEFFECT_MOVE;
    if (media.online)
        return DROPEFFECT_NONE;
    if (!media.paths.empty() && target.program)
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

DROPEFFECT GetDefaultDropEffect(const DropTargetFacts& target, const DropMediaFacts& media, DROPEFFECT allowed)
{
    const bool copy = (allowed & DROPEFFECT_COPY) != 0;
    const bool move = (allowed & DROPEFFECT_MOVE) != 0;
    if (copy && move) {
        // With both copy and move allowed, the files are moved only if each of them is on the
        // target's volume; one file from elsewhere turns the default into a copy. An unknown
        // target volume, 0, also gives a copy.
        const std::uint64_t volume = GetDropVolume(target.path);
        bool sameVolume = volume != 0;
        for (const std::u16string& path : media.paths)
            if (!sameVolume || GetDropVolume(path) != volume) {
                sameVolume = false;
                break;
            }
        return sameVolume ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    }
    if (copy)
        return DROPEFFECT_COPY;
    if (move)
        return DROPEFFECT_MOVE;
    return (allowed & DROPEFFECT_LINK) ? DROPEFFECT_LINK : DROPEFFECT_NONE;
}

DROPEFFECT ChooseDropEffect(const DropTargetFacts& target, const DropMediaFacts& media, DROPEFFECT allowed,
                            DWORD keyState)
{
    if (!target.present)
        return DROPEFFECT_NONE;
    // The default stands unless the held keys ask for an allowed effect. With copy and link
    // allowed, Shift asks for a move that is not there, and the default copy remains.
    DROPEFFECT effect = GetDefaultDropEffect(target, media, allowed);
    const bool ctrl = (keyState & MK_DRAG_CONTROL) != 0;
    const bool shift = (keyState & MK_DRAG_SHIFT) != 0;
    // Ctrl with Shift has to be tested before the single keys, or the Ctrl branch would take it as
    // a copy.
    if (ctrl && shift) {
        if (allowed & DROPEFFECT_LINK)
            effect = DROPEFFECT_LINK;
    } else if (ctrl) {
        if (allowed & DROPEFFECT_COPY)
            effect = DROPEFFECT_COPY;
    } else if (shift) {
        if (allowed & DROPEFFECT_MOVE)
            effect = DROPEFFECT_MOVE;
    } else if (keyState & MK_ALT) {
        if (allowed & DROPEFFECT_LINK)
            effect = DROPEFFECT_LINK;
    }
    return effect;
}

DropMenuPlan PlanDropMenu(DROPEFFECT allowed, DROPEFFECT defaultEffect, bool programTarget)
{
    // A program target shows the copy effect as the send-to item, at the top of the menu. If only
    // copy is allowed there, the items are send-to and cancel; for a folder they are copy and
    // cancel.
    DropMenuPlan plan;
    if (programTarget && (allowed & DROPEFFECT_COPY))
        plan.items.push_back(DRAGDROP_SENDTO);
    if (allowed & DROPEFFECT_MOVE)
        plan.items.push_back(DRAGDROP_MOVE);
    if (!programTarget && (allowed & DROPEFFECT_COPY))
        plan.items.push_back(DRAGDROP_COPY);
    if (allowed & DROPEFFECT_LINK)
        plan.items.push_back(DRAGDROP_LINK);
    plan.items.push_back(DRAGDROP_CANCEL);
    switch (defaultEffect) {
    case DROPEFFECT_NONE: plan.defaultItem = DRAGDROP_CANCEL; break;
    case DROPEFFECT_COPY: plan.defaultItem = programTarget ? DRAGDROP_SENDTO : DRAGDROP_COPY; break;
    case DROPEFFECT_MOVE: plan.defaultItem = DRAGDROP_MOVE; break;
    case DROPEFFECT_LINK: plan.defaultItem = DRAGDROP_LINK; break;
    default: break;
    }
    return plan;
}

DROPEFFECT DropMenuCommandEffect(UINT command)
{
    // The way back from a menu command to an effect. Both send-to and copy give a copy, while
    // cancel and the 0 of a dismissed menu give none.
    switch (command) {
    case DRAGDROP_SENDTO:
    case DRAGDROP_COPY: return DROPEFFECT_COPY;
    case DRAGDROP_MOVE: return DROPEFFECT_MOVE;
    case DRAGDROP_LINK: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

bool IsInDragScrollBand(POINT point, const RECT& client)
{
    // The right and bottom of the rectangle are exclusive. A point outside the window also counts
    // as in the band.
    return point.x < client.left + kDragScrollBand || point.x >= client.right - kDragScrollBand ||
           point.y < client.top + kDragScrollBand || point.y >= client.bottom - kDragScrollBand;
}

DragScrollStep ComputeDragScrollStep(POINT cursor, const RECT& client)
{
    // Gives how far the point lies past the start of the scroll zone: positive towards the high
    // edge, negative towards the low one, 0 in the middle. If the zones overlap in a small window,
    // the high edge wins.
    auto distance = [](int at, int low, int high) {
        if (at > high - kDragScrollZone)
            return at - (high - kDragScrollZone);
        if (at < low + kDragScrollZone)
            return at - (low + kDragScrollZone);
        return 0;
    };
    DragScrollStep step;
    step.dx = distance(cursor.x, client.left, client.right);
    step.dy = distance(cursor.y, client.top, client.bottom);
    if (step.dx == 0 && step.dy == 0)
        return step;
    // The deeper the pointer, the shorter the wait. A depth of 10 gives 150 - 30 = 120 ms and a
    // depth of 20 gives 90 ms, before the lower limit is applied. When both axes scroll, the
    // horizontal depth sets the pace.
    const int depth = std::abs(step.dx != 0 ? step.dx : step.dy);
    // Past the edge (over a scroll bar) the formula would go on shrinking: the edge's pace holds.
    const int interval = 150 - 3 * depth;
    step.interval = static_cast<UINT>(std::max<int>(interval, kDragScrollMinimumInterval));
    return step;
}

int StartProgramWithFiles(const std::u16string& program, const std::vector<std::u16string>& paths)
{
    // A target that is not an executable file starts nothing and gives 0. Otherwise the program is
    // started once for each file, and the result counts the starts that succeeded.
    if (!IsProgramFile(program))
        return 0;
    const std::filesystem::path programPath = DropNativePath(program);
    int started = 0;
    for (const std::u16string& path : paths) {
        // Override cursors are stacked in Qt, so each set needs its restore, whether or not the
        // start succeeds.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // One argument each: a blank stays inside its argument, no shell splits it.
        HANDLE process = orquil::StartProcess(programPath, {orquil::PathArgument(path)}, programPath.parent_path());
        QApplication::restoreOverrideCursor();
        if (process) {
            // Closing the handle only gives up our hold on the process; the program keeps running.
            CloseHandle(process);
            ++started;
        }
    }
    return started;
}

// ---- The handler ----------------------------------------------------------------------------

DROPEFFECT CMyDropTargetHandler::OnDragEnter(QWidget* window, DWORD keyState, POINT point)
{
    m_rightDrag = (keyState & MK_DRAG_RBUTTON) != 0;
    if (!AttachMedia(GetDragData()))
        return DROPEFFECT_NONE;
    return OnDragOver(window, keyState, point);
}

void CMyDropTargetHandler::HitTestTarget(DirEntryRefCountPtr& target, const POINT*, int, int)
{
    // Finds no target, so where this body is used OnDragOver answers with no effect. The callers
    // use the call in three ways: with -1 and the drag kind to find the target, with an effect to
    // show it, and with a null point to clear the display.
    target = DirEntryRefCountPtr();
}

bool CMyDropTargetHandler::AttachMedia(const QMimeData* data)
{
    // Everything from an earlier drag is cleared first, so a failed read leaves no old paths or
    // items for the effect functions to act on.
    m_media = DropMediaFacts{};
    m_onlineItems.clear();
    m_hasMedia = false;
    m_dragKind = 0;
    FileListDropData parsed;
    const bool known = data && ParseFileListDrop(*data, parsed);
    if (data && !known) {
        // Online items count only where the drag carries no local files and no values.
        DataObjectMedia online;
        online.Attach(data);
        if (online.ExtractItems(false, false) && online.GetOnlineItems(&m_onlineItems) && !m_onlineItems.isEmpty()) {
            m_media.online = true;
            m_dragKind = 4;
            m_hasMedia = true;
            return true;
        }
        m_onlineItems.clear();
    }
    if (!known)
        return false;
    m_media.paths = parsed.files;
    // A rating or label of 0 is a value too; only a negative number means that none was dragged.
    m_media.values = parsed.rating >= 0 || parsed.label >= 0 || !parsed.categories.empty() || !parsed.keywords.empty();
    // The first match names the kind, so a rating wins over a label, and a label over categories
    // and keywords. A rating outside 0 to 5 still makes this a value drag but does not set kind 2.
    if (parsed.rating >= 0 && parsed.rating <= 5)
        m_dragKind = 2;
    else if (parsed.label >= 0 && parsed.label <= 5)
        m_dragKind = 3;
    else if (!parsed.categories.empty() || !parsed.keywords.empty())
        m_dragKind = 1;
    // One library item among the paths is enough to refuse the whole drag in
    // GetAllowedDropEffects.
    if (m_dataManager)
        for (const std::u16string& path : m_media.paths)
            if (const DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPath(path, {}))
                if (entry->IsLibrariesRoot() || entry->IsShellLibrary())
                    m_media.libraryItem = true;
    m_hasMedia = true;
    return true;
}

int CMyDropTargetHandler::GetDragKind() const
{
    return m_dragKind;
}

DROPEFFECT CMyDropTargetHandler::OnDragOver(QWidget*, DWORD keyState, POINT point)
{
    // Reads the data here if entering did not manage to, so a move can still pick the drag up.
    if (!m_hasMedia && !AttachMedia(GetDragData()))
        return DROPEFFECT_NONE;
    DirEntryRefCountPtr target;
    HitTestTarget(target, &point, -1, m_dragKind);
    if (!target)
        return DROPEFFECT_NONE;
    // All three effects are offered here. The event filter later cuts the answer down to what the
    // drag source permits.
    const DROPEFFECT allowed = GetAllowedEffects(target, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    const DROPEFFECT effect = allowed != DROPEFFECT_NONE ? ChooseEffect(target, allowed, keyState) : DROPEFFECT_NONE;
    DirEntryRefCountPtr highlighted;
    // The second hit test passes the effect that was chosen, which is not known until the first
    // one has found the target.
    HitTestTarget(highlighted, &point, static_cast<int>(effect), 0);
    return effect;
}

BOOL CMyDropTargetHandler::OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed,
                                  CDirRefTable& sources, CDirRefTable& added, CDirRefTable& replaced)
{
    // Runs OnDragLeave on every way out, including the early returns, so the highlight, the
    // scrolling and the stored media are cleared after the drop has used them.
    struct Leave {
        CMyDropTargetHandler* handler;
        QWidget* window;
        ~Leave() { handler->OnDragLeave(window); }
    } leave{this, window};
    if (effect == DROPEFFECT_NONE)
        return TRUE;
    // The data is read again from the drop itself rather than taken from the last move.
    if (!AttachMedia(GetDragData()))
        return FALSE;
    DirEntryRefCountPtr target;
    HitTestTarget(target, &point, -1, m_dragKind);
    if (!target)
        return FALSE;
    // Values are the derived windows' own to apply.
    if (m_media.values)
        return TRUE;
    if (m_media.online)
        return DropOnlineItemsOnTarget(target) ? TRUE : FALSE;
    if (m_media.paths.empty() || !m_dataManager)
        return FALSE;
    // The files go to the folder or program behind a shortcut; a shortcut that leads nowhere fails
    // the drop.
    if (target->IsShortcut()) {
        target = target->GetShortcutTarget();
        if (!target)
            return FALSE;
    }
    if (window)
        window->activateWindow();
    FileDropLists lists;
    const bool dropped = DropFilesOnTarget(*m_dataManager, nullptr, target, effect, m_media.paths, lists);
    // What the drop took away: the moved files that left their folders, never the sources of a copy.
    const FileDropBroadcast told =
        ComputeFileDropBroadcast(effect, lists.changed, lists.sources, lists.sourcePaths, lists.added, lists.replaced);
    // The caller's tables are filled only once a file drop has run. The earlier returns leave them
    // as they were passed in.
    changed = lists.changed;
    sources = told.deleted;
    added = lists.added;
    replaced = lists.replaced;
    return dropped ? TRUE : FALSE;
}

void CMyDropTargetHandler::OnDragLeave(QWidget*)
{
    // Another handler may have taken over the scrolling already, and its claim must stay.
    if (g_activeScrollHandler == this)
        g_activeScrollHandler = nullptr;
    DirEntryRefCountPtr none;
    HitTestTarget(none, nullptr, 0, 0);
    StopDragScroll();
    m_media = DropMediaFacts{};
    m_onlineItems.clear();
    m_hasMedia = false;
    m_dragKind = 0;
    m_allowedEffects = DROPEFFECT_NONE;
}

bool CMyDropTargetHandler::DropOnlineItemsOnTarget(DirEntryRefCountPtr target)
{
    IOnlineTransferTarget* service = m_media.online ? GetOnlineTransferTarget() : nullptr;
    if (!service || !target || m_onlineItems.isEmpty())
        return false;
    if (target->IsShortcut()) {
        target = target->GetShortcutTarget();
        if (!target)
            return false;
    }
    // A download needs a folder that the service itself accepts, tested after a shortcut has been
    // resolved.
    if (!target->IsFolder(0, true) || !service->IsOnlineDownloadTarget(target))
        return false;
    return service->DownloadOnlineItemsToFolder(m_onlineItems, target);
}

void CMyDropTargetHandler::SetDropMenuChooser(DropMenuChooser chooser)
{
    DropMenuChooserHook() = std::move(chooser);
}

UINT CMyDropTargetHandler::OnDropMenu(QWidget* window, POINT point)
{
    const DropTargetFacts target = DropTargetFactsOf(m_menuTarget);
    // The allowed and default effects must already be set by GetAllowedEffects and ChooseEffect or
    // by OnDropEx, since the menu is built from these members and not from its arguments.
    const DropMenuPlan plan = PlanDropMenu(m_allowedEffects, m_defaultEffect, target.program);
    // An installed chooser answers in place of the menu, and nothing is shown.
    if (DropMenuChooserHook())
        return DropMenuChooserHook()(plan);
    std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(kDropMenuResource, window);
    QMenu* menu = resource ? orquil::ui::GetSubMenu(resource.get(), 0) : nullptr;
    if (!menu)
        return 0;
    // actions() returns a copy of the list, so removing an action does not disturb the loop.
    // Entries without a command, such as separators, are kept.
    for (QAction* action : menu->actions()) {
        const UINT command = static_cast<UINT>(orquil::ui::GetActionCommand(action));
        if (command == 0)
            continue;
        const bool kept = std::find(plan.items.begin(), plan.items.end(), command) != plan.items.end();
        if (!kept)
            menu->removeAction(action);
        else if (command == plan.defaultItem)
            menu->setDefaultAction(action);
    }
    const QPoint at = window ? window->mapToGlobal(QPoint(point.x, point.y)) : QCursor::pos();
    // exec() waits for the user and gives null when the menu is dismissed, which becomes command 0
    // and so no effect.
    QAction* chosen = menu->exec(at);
    return chosen ? static_cast<UINT>(orquil::ui::GetActionCommand(chosen)) : 0;
}

BOOL CMyDropTargetHandler::ParseDropData(DropPayloadSummary& summary)
{
    summary = DropPayloadSummary{};
    return FALSE;
}

DROPEFFECT CMyDropTargetHandler::GetAllowedEffects(const DirEntryRefCountPtr& target, DROPEFFECT offered)
{
    DropTargetFacts facts = DropTargetFactsOf(target);
    // Whether a download is possible depends on the handler's online service, so the fact is added
    // here and not in DropTargetFactsOf.
    if (m_media.online && facts.folder) {
        IOnlineTransferTarget* service = GetOnlineTransferTarget();
        DirEntryRefCountPtr folder = target;
        if (folder && folder->IsShortcut())
            folder = folder->GetShortcutTarget();
        facts.canDownload = service && folder && service->IsOnlineDownloadTarget(folder);
    }
    // The result is also kept in the member, because OnDropMenu picks its items from it.
    m_allowedEffects = GetAllowedDropEffects(facts, m_media, offered);
    return m_allowedEffects;
}

DROPEFFECT CMyDropTargetHandler::ChooseEffect(const DirEntryRefCountPtr& target, DROPEFFECT allowed, DWORD keyState)
{
    const DropTargetFacts facts = DropTargetFactsOf(target);
    // The remembered default leaves the keys out; they change only the returned effect. The menu
    // therefore marks the same default whichever keys are held.
    m_defaultEffect = GetDefaultDropEffect(facts, m_media, allowed);
    return ChooseDropEffect(facts, m_media, allowed, keyState);
}

int CMyDropTargetHandler::OnDropEx(QWidget* window, const DirEntryRefCountPtr& target, DROPEFFECT effectList,
                                   POINT point)
{
    // Here -1 means that this was not a right-button drag and no menu was shown, in contrast to 0
    // for a cancelled menu.
    if (!m_rightDrag)
        return -1;
    m_menuTarget = target;
    // Both members have to be worked out before OnDropMenu reads them. The chosen command is
    // masked with the allowed effects at the end, so a command outside them comes back as 0.
    GetAllowedEffects(target, effectList);
    m_defaultEffect = GetDefaultDropEffect(DropTargetFactsOf(target), m_media, m_allowedEffects);
    const UINT command = OnDropMenu(window, point);
    m_menuTarget = DirEntryRefCountPtr();
    return static_cast<int>(DropMenuCommandEffect(command) & m_allowedEffects);
}

DROPEFFECT CMyDropTargetHandler::OnDragScroll(QWidget* window, DWORD, POINT point)
{
    if (!window)
        return DROPEFFECT_NONE;
    const QRect area = window->rect();
    // QRect's right() and bottom() name the last pixel, so one is added to get the exclusive edges
    // the band test expects.
    const RECT client{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    if (!IsInDragScrollBand(point, client))
        return DROPEFFECT_NONE;
    // The timer is shared, so the handler that had it must give it up before this one takes over.
    if (g_activeScrollHandler && g_activeScrollHandler != this)
        g_activeScrollHandler->StopDragScroll();
    g_activeScrollHandler = this;
    m_scrollWindow = window;
    // The delay starts once, on the first move into the band. Restarting it at each move would put
    // the first line off for as long as the pointer keeps moving.
    if (!m_scrollTimerRunning) {
        m_scrollTimerRunning = true;
        m_scrollInterval = static_cast<UINT>(kDragScrollFirstDelay);
        DropScrollTimer().start(kDragScrollFirstDelay);
    }
    return DROPEFFECT_NONE;
}

void CMyDropTargetHandler::OnDragScrollTimer()
{
    DropScrollTimer().stop();
    CMyDropTargetHandler* handler = g_activeScrollHandler;
    if (!handler)
        return;
    // The timer fires once, so the handler counts as not running until it is started again below.
    // If the scrolling ends here, the next move in the band can start it afresh.
    handler->m_scrollTimerRunning = false;
    handler->m_scrollInterval = 0;
    QWidget* window = handler->m_scrollWindow.data();
    if (!window)
        return;
    // The pointer is read at each tick, so the scrolling goes on while the mouse is held still and
    // no move events arrive.
    const QPoint cursor = window->mapFromGlobal(QCursor::pos());
    const QRect area = window->rect();
    const DragScrollStep step =
        ComputeDragScrollStep(POINT{cursor.x(), cursor.y()}, RECT{area.left(), area.top(), area.right() + 1,
                                                                   area.bottom() + 1});
    DropScrollOneLine(window, step);
    // No interval means the pointer is out of the scroll zone, and the timer stays stopped.
    if (step.interval != 0) {
        handler->m_scrollTimerRunning = true;
        handler->m_scrollInterval = step.interval;
        DropScrollTimer().start(static_cast<int>(step.interval));
    }
}

CMyDropTargetHandler* CMyDropTargetHandler::GetActiveScrollHandler()
{
    return g_activeScrollHandler;
}

void CMyDropTargetHandler::StopDragScroll()
{
    // Only a handler that started the shared timer may stop it; otherwise leaving one window could
    // end the scrolling of another.
    if (m_scrollTimerRunning && QCoreApplication::instance())
        DropScrollTimer().stop();
    m_scrollTimerRunning = false;
    m_scrollInterval = 0;
}

bool CMyDropTargetHandler::DropFilesOnTarget(CDataManager& manager, HWND owner, const DirEntryRefCountPtr& target,
                                             DROPEFFECT effect, const std::vector<std::u16string>& paths,
                                             FileDropLists& out)
{
    out.Clear();
    if (!target || paths.empty())
        return false;
    const DropTargetFacts facts = DropTargetFactsOf(target);
    // A program gets the files as arguments and nothing is copied or moved, so the lists stay
    // empty and the result is false.
    if (facts.program) {
        StartProgramWithFiles(facts.path, paths);
        return false;
    }
    if (!facts.folder)
        return false;
    std::uint32_t flags = 0;
    // The flag is set only for a copy and only when the option reads as 0; a move or a link runs
    // without it.
    if (effect == DROPEFFECT_COPY && m_dropOptions &&
        ReadOptionGroup(
            m_dropOptions->GetFileOperationOptions(), [](const CFileOperationOptions& o) { return o.CopyPreserveDBInfo; },
            1u) == 0)
        flags |= CFileOperation::kNoCatalogCopy;
    // Starting at -1 makes a drop that fails without setting a result count as an error and show
    // the message. A failed drop that gives 0, -11 or -7 shows none.
    int result = -1;
    const bool dropped = RunFileDrop(manager, owner, paths, target, effect, out, &result, flags);
    if (!dropped && result != 0 && result != -11 && result != -7) {
        std::u16string text = orquil::lang::LoadString(kDropFailedString);
        // The target's path is put in by plain replacement, so percent signs in the path are not
        // read as format marks. A text without the mark is shown as it is.
        const std::size_t at = text.find(u"%s");
        if (at != std::u16string::npos)
            text.replace(at, 2, target->GetDisplayPath());
        const std::u16string caption = QApplication::applicationDisplayName().toStdU16String();
        MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
    // Both must hold: a drop that ran but gave a result other than 0 is reported as false, though
    // without the message.
    return dropped && result == 0;
}

// ---- The target ------------------------------------------------------------------------------

CMyDropTarget::~CMyDropTarget()
{
    Revoke();
}

BOOL CMyDropTarget::Register(QWidget* window, bool forwardEvents)
{
    // A target serves one window at a time; registering again fails until Revoke has let the first
    // one go.
    if (!window || m_pWindow)
        return FALSE;
    m_pWindow = window;
    m_forwardEvents = forwardEvents;
    window->setAcceptDrops(true);
    if (forwardEvents)
        window->installEventFilter(this);
    return TRUE;
}

void CMyDropTarget::Revoke()
{
    // The window may be gone or already released, so calling this again, as the destructor may,
    // does nothing more.
    if (m_pWindow) {
        m_pWindow->removeEventFilter(this);
        m_pWindow->setAcceptDrops(false);
    }
    m_pWindow = nullptr;
}

bool CMyDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the event go on to the window. The drag events handled below return
    // true, and the window's own handlers do not see them.
    if (!m_forwardEvents || watched != m_pWindow.data() || !m_pHandler)
        return false;
    QWidget* window = m_pWindow.data();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast fits both events, as Qt derives the enter event from the move event.
        auto* move = static_cast<QDragMoveEvent*>(event);
        const QPoint p = move->position().toPoint();
        const POINT point{p.x(), p.y()};
        DWORD keys = DragKeyState(move->modifiers(), move->buttons());
        if (event->type() == QEvent::DragEnter)
            m_dragButtons = keys & (MK_DRAG_LBUTTON | MK_DRAG_RBUTTON | MK_DRAG_MBUTTON);
        // The buttons held at the enter are added to each later move, and the drop tests them too,
        // so a right-button drag is still known when an event no longer reports its button.
        keys |= m_dragButtons;
        m_pHandler->SetDragData(move->mimeData());
        // Scrolling is offered before the effect is known, so the list can scroll under the
        // pointer even where a drop would be refused.
        m_pHandler->OnDragScroll(window, keys, point);
        const DROPEFFECT effect = event->type() == QEvent::DragEnter ? m_pHandler->OnDragEnter(window, keys, point)
                                                                      : m_pHandler->OnDragOver(window, keys, point);
        // An effect the source does not permit is removed here; if nothing is left, the move is
        // ignored.
        const Qt::DropActions actions = DropEffectsToActions(effect) & move->possibleActions();
        if (actions == Qt::IgnoreAction) {
            move->ignore();
        } else {
            move->setDropAction(actions & Qt::MoveAction   ? Qt::MoveAction
                                : actions & Qt::CopyAction ? Qt::CopyAction
                                                           : Qt::LinkAction);
            move->accept();
        }
        // An enter must be taken for the moves to arrive; each move answers for itself.
        if (event->type() == QEvent::DragEnter)
            move->accept();
        return true;
    }
    case QEvent::DragLeave:
        m_pHandler->OnDragLeave(window);
        // The data pointer belongs to the drag that is ending, so the handler must not keep it.
        m_pHandler->SetDragData(nullptr);
        m_dragButtons = 0;
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QPoint p = drop->position().toPoint();
        const POINT point{p.x(), p.y()};
        m_pHandler->SetDragData(drop->mimeData());
        DROPEFFECT effect = DropActionToEffect(drop->dropAction());
        // After a right-button drag the menu decides: its effect replaces the action Qt proposed,
        // and a cancelled menu leaves none.
        if (m_dragButtons & MK_DRAG_RBUTTON) {
            m_pHandler->SetRightDrag(true);
            effect = DropMenuCommandEffect(m_pHandler->OnDropMenu(window, point));
        }
        CDirRefTable changed, sources, added, replaced;
        const BOOL dropped = effect != DROPEFFECT_NONE &&
                             m_pHandler->OnDrop(window, effect, point, changed, sources, added, replaced);
        // OnDrop is skipped when there is no effect, so the clean-up that it does on its way out
        // has to be done here.
        if (effect == DROPEFFECT_NONE)
            m_pHandler->OnDragLeave(window);
        if (dropped) {
            // The effect bits and Qt's actions share their numbers: copy is 1, move is 2 and link
            // is 4. The mask 7 keeps just these three, so a move effect of 2 becomes
            // Qt::MoveAction.
            drop->setDropAction(static_cast<Qt::DropAction>(effect & 7));
            drop->accept();
        } else {
            drop->ignore();
        }
        m_pHandler->SetDragData(nullptr);
        m_dragButtons = 0;
        return true;
    }
    default: return false;
    }
}
