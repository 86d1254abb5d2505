// The frame's file commands: open, new folder and shortcut, add to favourites, delete, rename, cut,
// copy and paste, copy image, copy, move and extract to a folder, go to file, properties and exit.
// Each acts on the pane that had the keyboard focus last; the frame writes the clipboard of a copy or
// cut itself and hands the rest to that pane's own operation.
#include "manage/CBrowser.h"

#include "browser/CFavoritesTreeCtrl.h"
#include "browser/CImageBasket.h"
#include "browser/CFileListController.h"
#include "browser/CWrapperWnd.h"
#include "browser/ReadOptionGroup.h"
#include "manage/CFramePaneBar.h"
#include "manage/CImageBasketBar.h"
#include "manage/NewShortcutWizardScope.h"
#include "core/ShellItemList.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/Image.h"
#include "imageio/NewFolderAndShortcut.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "imageview/ImageClipboard.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "properties/CPropertyBar2.h"

#include <QApplication>
#include <QClipboard>
#include "browser/CCopyPaste.h"
#include "browser/CCutPasteDataSource.h"
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <cstring>
#include <filesystem>

namespace {

// RegisterFileCommands hooks the handlers up under these ids, while PaneFileOperations and
// UpdateFileCommand switch on the same values, and a pane's own operation is run with them. A
// command added here therefore needs a decision in all three places.
constexpr UINT FILE_NEW_FOLDER = 2025;
constexpr UINT FILE_NEW_SHORTCUT = 2026;
constexpr UINT FILE_ADDTOFAVOURITES = 2027;
constexpr UINT FILE_PROPERTIES = 2029;
constexpr DWORD kOrganizeKeywordsCommand = 22298;
constexpr UINT FILE_EXIT = 2030;
constexpr UINT EDIT_DELETE = 2031;
constexpr UINT EDIT_RENAME = 2032;
constexpr UINT EDIT_COPYTOFOLDER = 2033;
constexpr UINT EDIT_MOVETOFOLDER = 2034;
constexpr UINT EDIT_COPYIMAGES = 2036;
constexpr UINT EDIT_EXTRACTTOFOLDER = 2061;
constexpr UINT FILE_GOTOFILE = 2064;
constexpr UINT FILE_OPEN1 = 2102;
constexpr UINT EDIT_CUT1 = 2103;
constexpr UINT EDIT_COPY1 = 2104;
constexpr UINT EDIT_PASTE1 = 2105;
constexpr UINT EDIT_PASTE2 = 2108;
// No handler is registered for this one here; OnEditRename runs it through ExecuteCommand when
// more than one file is to be renamed.
constexpr UINT TOOLS_BATCHRENAME = 2220;
constexpr UINT SELECT_TAGGED = 10657;

/// The notification that tells the panes a file command is about to change files.
constexpr int kFileCommandStarting = 49;

constexpr UINT kOpenDialogTitle = 1035;
constexpr UINT kOpenNoImages = 1036;
constexpr UINT kProgramTitle = 57344;
constexpr UINT kMoveCopyFailed = 973;
constexpr UINT kCopyToFolderTitle = 22990;
constexpr UINT kMoveToFolderTitle = 22991;
constexpr UINT kExtractToFolderTitle = 22992;
constexpr UINT kBasketDeleteQuestion = 22993;
constexpr UINT kBasketDeleteCaption = 22994;
constexpr UINT kCopyImageFailed = 605;
constexpr UINT kNewShortcutTitle = 22995;

// The values travel as plain int into OnMoveCopyToFolder and on to the folder chooser and the
// move/copy dialog, so their numbers are part of what those callbacks rely on.
enum MoveCopyType : int { kMoveType = 0, kCopyType = 1, kExtractType = 2 };

/// Some folder above the entry is the private-folder root.
bool LiesInPrivateFolder(const DirEntryRefCountPtr& entry)
{
    // Bounded: a broken parent chain never loops.
    DirEntryRefCountPtr above = entry->GetParent(false);
    // The walk starts at the parent, so the private root itself does not count as lying inside.
    // After 256 levels it gives up and the answer is false.
    for (int depth = 0; depth < 256 && !above.IsNull(); ++depth) {
        if (above->GetKind() == kEntryPrivateRoot)
            return true;
        above = above->GetParent(false);
    }
    return false;
}

/// What the file commands read of a selection.
struct FileSelection {
    // Counts the entries that are not null, so it can be smaller than the table's own count.
    int count = 0;
    // The can and all flags start true and one entry that fails clears them for good; the has, in
    // and is flags start false and one entry that fits sets them. With nine deletable files and
    // one that is not, canDelete ends false.
    bool canDelete = true;
    bool canCut = true;
    bool canCopy = true;
    bool canRename = true;
    bool hasFolders = false;
    bool allImages = true;
    bool allArchives = true;
    bool inArchive = false;
    bool isPrivate = false;
    // One item that the capabilities call a file system item is enough, even if the others are
    // virtual.
    bool hasFileSystemItems = false;

    explicit FileSelection(const CDirRefTable& entries)
    {
        for (int i = 0; i < entries.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = entries.GetAt(i);
            if (entry.IsNull())
                continue;
            ++count;
            int deletable = 0, renamable = 0, movable = 0, copyable = 0, fileSystem = 0;
            entry->GetCapabilities(deletable, renamable, movable, copyable, fileSystem);
            canDelete = canDelete && deletable != 0;
            canRename = canRename && renamable != 0;
            canCut = canCut && movable != 0;
            canCopy = canCopy && copyable != 0;
            hasFileSystemItems = hasFileSystemItems || fileSystem != 0;
            const bool folder = entry->IsFolder(0);
            hasFolders = hasFolders || folder;
            // A folder or a video clears the flag, although a video might also answer as an image.
            // A photo together with a video thus gives false.
            allImages = allImages && !folder && entry->IsImage() && !entry->IsVideo();
            allArchives = allArchives && entry->IsArchive();
            const DirEntryRefCountPtr parent = entry->GetParent(false);
            // Looks at the direct parent only, unlike isPrivate, which climbs the whole chain of
            // parents.
            inArchive = inArchive || (!parent.IsNull() && parent->IsArchiveFolder());
            isPrivate = isPrivate || LiesInPrivateFolder(entry);
        }
        // With no entry the loop has cleared nothing, and the flags that start true would enable
        // delete, cut and copy for an empty selection.
        if (count == 0)
            canDelete = canCut = canCopy = canRename = allImages = allArchives = false;
    }
};

/// The local path of an entry with a place in the file system; empty for a virtual item.
std::u16string LocalPathOf(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return {};
    std::u16string path = entry->GetPath(true);
    // Only an absolute path counts as local: "/home/u/a.jpg" comes back unchanged, while a path
    // with any other first character becomes empty. Callers take the empty string to mean that
    // there is no file.
    return !path.empty() && path.front() == u'/' ? path : std::u16string();
}

} // namespace

QString CBrowser::FileUrlOf(const std::u16string& path)
{
    return CutPasteFileUrl(path);
}

namespace {

/// A clipboard holds something a paste can take: local files, or a picture.
bool ClipboardIsPasteable()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return false;
    if (data->hasUrls()) {
        // One address that is not local refuses the whole list. Two files and one web address give
        // false, and a picture lying beside them on the clipboard is then not looked at.
        for (const QUrl& url : data->urls())
            if (!url.isLocalFile())
                return false;
        return true;
    }
    return data->hasImage();
}

// Replaces the first "%s" by plain text search and leaves the rest alone. The path is never read
// as a format, so a percent sign in a folder name is harmless, and a text without "%s" comes back
// as it was.
std::u16string FormatWithPath(const std::u16string& format, const std::u16string& path)
{
    std::u16string text = format;
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, path);
    return text;
}

// Each slot is a static inside its function: it is built on first use and shared by every frame of
// the process. It is returned by reference so that the setter can replace it. An empty slot means
// that the built-in way is used.
CBrowser::FolderChooser& FolderChooserSlot()
{
    static CBrowser::FolderChooser chooser;
    return chooser;
}

// Asked only when no folder chooser is set. Unlike the chooser it also receives the prepared
// operation.
CBrowser::MoveCopyDialog& MoveCopyDialogSlot()
{
    static CBrowser::MoveCopyDialog dialog;
    return dialog;
}

// The folder goes in as the place where the dialog starts and comes out as the choice. On cancel
// it keeps its value and the result is false.
bool ChooseFolderWithDialog(QWidget* owner, int type, std::u16string& folder)
{
    const UINT titleId =
        type == kMoveType ? kMoveToFolderTitle : type == kExtractType ? kExtractToFolderTitle : kCopyToFolderTitle;
    const std::u16string title = orquil::lang::LoadString(titleId);
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, QString::fromStdU16String(title), QString::fromStdU16String(folder));
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdU16String();
    return true;
}

// Receives the error lines of an extraction that went through with some items left out; while it
// is empty, a message box shows the lines instead.
CBrowser::ExtractErrorList& ExtractErrorListSlot()
{
    static CBrowser::ExtractErrorList list;
    return list;
}

CBrowser::BasketDeleteChooser& BasketDeleteChooserSlot()
{
    static CBrowser::BasketDeleteChooser chooser;
    return chooser;
}

CBrowser::ShortcutTargetChooser& ShortcutTargetChooserSlot()
{
    static CBrowser::ShortcutTargetChooser chooser;
    return chooser;
}

// Called for each source entry after an extraction; while it is empty, the entry's folder cache is
// invalidated instead.
CBrowser::PackedSourceReleaser& PackedSourceReleaserSlot()
{
    static CBrowser::PackedSourceReleaser releaser;
    return releaser;
}

/// The image basket's question: delete from the disk too (1), from the basket only (0), or cancel
/// (false). Yes deletes the files, No leaves them; the last choice is the default button.
bool AskBasketDeleteChoice(HWND owner, int& choice)
{
    const std::u16string text = orquil::lang::LoadString(kBasketDeleteQuestion);
    const std::u16string caption = orquil::lang::LoadString(kBasketDeleteCaption);
    // Yes is the first button and No the second, so a stored choice of 1 preselects Yes and 0
    // preselects No. On cancel the choice keeps its value.
    const UINT defaultButton = choice != 0 ? MB_DEFBUTTON1 : MB_DEFBUTTON2;
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION | defaultButton);
    if (answer == IDYES)
        choice = 1;
    else if (answer == IDNO)
        choice = 0;
    else
        return false;
    return true;
}

/// The new-shortcut wizard: asks for the item and turns the placeholder into a link to it.
void RunNewShortcutWizard(HWND owner, const std::u16string& placeholderPath)
{
    std::u16string target;
    const CBrowser::ShortcutTargetChooser& chooser = ShortcutTargetChooserSlot();
    QWidget* parent = orquil::widgets::WidgetFromHandle(owner);
    // An installed chooser takes the place of the file dialog altogether. If either is cancelled,
    // the placeholder stays as it is.
    if (chooser) {
        if (!chooser(parent, target))
            return;
    } else {
        // The dialog opens in the folder that holds the placeholder, which is where the link will
        // be.
        const QString chosen = QFileDialog::getOpenFileName(
            parent, QString::fromStdU16String(orquil::lang::LoadString(kNewShortcutTitle)),
            QString::fromStdU16String(std::filesystem::path(placeholderPath).parent_path().u16string()));
        if (chosen.isEmpty())
            return;
        target = chosen.toStdU16String();
    }
    const std::filesystem::path link(orquil::text::Utf16ToUtf8(placeholderPath));
    const std::filesystem::path to(orquil::text::Utf16ToUtf8(target));
    std::error_code error;
    // The check comes before anything is written, so a missing target leaves the placeholder
    // untouched. The overload with an error code reports trouble without throwing.
    if (target.empty() || !std::filesystem::exists(to, error))
        return;
    // The placeholder is ours and empty: the link takes its name.
    std::filesystem::path temporary = link;
    // A symbolic link cannot be created under a name that is taken, and the placeholder holds that
    // name. The link is therefore made beside it, "/home/u/New" as "/home/u/New.new", and then
    // renamed over it. Staying in the same folder keeps the rename within one file system.
    temporary += ".new";
    std::filesystem::create_symlink(to, temporary, error);
    if (error)
        return;
    std::filesystem::rename(temporary, link, error);
    // If the rename fails, the temporary link is taken away again and the placeholder remains.
    if (error)
        std::filesystem::remove(temporary, error);
}

} // namespace

// The chooser set here comes before both the move/copy dialog and the plain folder dialog in
// OnMoveCopyToFolder. Setting an empty one gives the turn back to those two.
void CBrowser::SetFolderChooser(FolderChooser chooser)
{
    FolderChooserSlot() = std::move(chooser);
}

void CBrowser::SetMoveCopyDialog(MoveCopyDialog dialog)
{
    MoveCopyDialogSlot() = std::move(dialog);
}

void CBrowser::SetExtractErrorList(ExtractErrorList list)
{
    ExtractErrorListSlot() = std::move(list);
}

void CBrowser::SetBasketDeleteChooser(BasketDeleteChooser chooser)
{
    BasketDeleteChooserSlot() = std::move(chooser);
}

void CBrowser::SetShortcutTargetChooser(ShortcutTargetChooser chooser)
{
    ShortcutTargetChooserSlot() = std::move(chooser);
}

void CBrowser::SetPackedSourceReleaser(PackedSourceReleaser releaser)
{
    PackedSourceReleaserSlot() = std::move(releaser);
}

/// Suspends the frame's folder watchers for a file command and resumes them on every way out.
class CBrowser::FileCommandWatchPause {
public:
    explicit FileCommandWatchPause(CBrowser& frame) : m_frame(frame) { m_frame.SuspendFolderWatching(); }
    ~FileCommandWatchPause() { m_frame.ResumeFolderWatching(); }
    // A copy would resume the watchers a second time for a single suspend, so copying is ruled
    // out.
    FileCommandWatchPause(const FileCommandWatchPause&) = delete;
    FileCommandWatchPause& operator=(const FileCommandWatchPause&) = delete;

private:
    CBrowser& m_frame;
};

// ---- The target of a command ----

int CBrowser::GetFileCommandPane()
{
    // Finds the pane by the focus widget and stores it in m_lastFocusPane. As UpdateFileCommand
    // calls this as well, refreshing a menu's states can move that memory too, not only running a
    // command.
    int pane = kPaneNone;
    QWidget* focus = QApplication::focusWidget();
    // A pane holds the focus when the focus widget is the pane itself or lies anywhere inside it.
    // A missing pane, or no focus at all, gives false.
    const auto holds = [focus](QWidget* widget) {
        return widget && focus && (widget == focus || widget->isAncestorOf(focus));
    };
    QWidget* list = m_fileList ? m_fileList->GetListWidget() : nullptr;
    QWidget* wrapper = m_fileList ? static_cast<QWidget*>(m_fileList->GetWrapperWnd()) : nullptr;
    const std::pair<QWidget*, int> panes[] = {
        {m_folderTree, kPaneFolderTree},   {m_categoryTree, kPaneCategories}, {m_calendar, kPaneCalendar},
        {m_imageBasket, kPaneImageBasket}, {m_burnBasket, kPaneBurnBasket},   {m_search, kPaneSearch},
        {m_properties, kPaneProperties},   {m_favorites, kPaneFavorites},     {m_privateFolders, kPanePrivateFolders},
    };
    // The file list is tested first, through both its list widget and the window around it; the
    // other panes are searched only when neither holds the focus.
    if (holds(list) || holds(wrapper)) {
        pane = kPaneFileList;
    } else {
        for (const auto& [widget, code] : panes)
            if (holds(widget))
                pane = code;
    }
    // A menu, the task pane or another window holds the focus: the pane before it is meant.
    if (pane == kPaneNone)
        return m_lastFocusPane;
    // Written only when a pane was really found. Opening a menu therefore cannot overwrite it, and
    // the command chosen there still meets the pane used before.
    m_lastFocusPane = pane;
    return pane;
}

// Walks the basket's entries and keeps the selected ones, so the result follows the basket's
// order, not the order of selecting. The table is separate from the basket, and entries may be
// removed from the basket while going through it.
CDirRefTable CBrowser::BasketSelectedEntries() const
{
    CDirRefTable selected;
    if (!m_imageBasket)
        return selected;
    for (const DirEntryRefCountPtr& entry : m_imageBasket->GetEntries())
        if (m_imageBasket->Selection().IsSelected(entry))
            selected.Add(entry);
    return selected;
}

CDirRefTable CBrowser::FileCommandEntries(int pane)
{
    // A tree's selection is its current folder.
    if (pane == kPaneFolderTree || pane == kPaneFavorites || pane == kPanePrivateFolders) {
        // Holds at most one entry. With no bar, no tree or no current folder it stays null and the
        // table comes back empty; there is no falling back to the file list's selection for these
        // three panes.
        DirEntryRefCountPtr entry;
        if (pane == kPaneFolderTree && m_folderTree)
            entry = m_folderTree->GetCurrentEntry();
        CFavoritesTreeBar* bar = pane == kPaneFavorites        ? m_favorites
                                 : pane == kPanePrivateFolders ? m_privateFolders
                                                               : nullptr;
        if (CFavoritesTreeCtrl* tree = bar ? bar->GetFavoritesTreeCtrl() : nullptr)
            entry = tree->GetCurrentEntry();
        CDirRefTable current;
        if (!entry.IsNull())
            current.Add(entry);
        return current;
    }
    // The basket counts only while it is visible and has something selected. Otherwise the command
    // falls through to SelectedEntries, as it does for the panes not named here.
    if (pane == kPaneImageBasket && m_imageBasket && m_imageBasket->isVisible()) {
        const CDirRefTable basket = BasketSelectedEntries();
        if (basket.GetCount() > 0)
            return basket;
    }
    return SelectedEntries();
}

// Null tells the caller that the pane has no operation of its own for this command, and that the
// frame must handle it or do nothing. The file list and the image basket always get null.
CPaneFileOperations* CBrowser::PaneFileOperations(int pane, UINT command)
{
    CFramePaneBar* bar = nullptr;
    switch (pane) {
    case kPaneFolderTree: bar = m_folderTree; break;
    case kPaneFavorites: bar = m_favorites; break;
    case kPanePrivateFolders: bar = m_privateFolders; break;
    case kPaneCategories: bar = m_categoryTree; break;
    case kPaneCalendar: bar = m_calendar; break;
    case kPaneBurnBasket: bar = m_burnBasket; break;
    default: return nullptr;
    }
    if (!bar)
        return nullptr;
    // Which pane carries which command with an operation of its own.
    const bool tree = pane == kPaneFolderTree || pane == kPaneFavorites || pane == kPanePrivateFolders;
    // Having a bar is not enough; the command must also be the pane's own. The calendar, for
    // example, gets its operations for a rename but null for a delete.
    bool own = false;
    switch (command) {
    case FILE_NEW_FOLDER: own = tree; break;
    case FILE_NEW_SHORTCUT: own = pane == kPaneFolderTree || pane == kPaneFavorites; break;
    case EDIT_DELETE:
    case EDIT_CUT1:
    case EDIT_COPY1:
    case EDIT_PASTE1: own = tree || pane == kPaneCategories || pane == kPaneBurnBasket; break;
    // True without a further test, since only the six panes of the switch above get this far.
    case EDIT_RENAME: own = true; break;
    default: break;
    }
    return own ? &bar->FileOperations() : nullptr;
}

// Needs exactly the case that GetSingleScopeFolder accepts, and a folder that lets items be added;
// a browsed archive is handled separately in GetPasteScopeFolder.
bool CBrowser::ScopeAcceptsNewItems()
{
    DirEntryRefCountPtr folder;
    return GetSingleScopeFolder(folder) && !folder.IsNull() && folder->CanAddItems();
}

// ---- The clipboard ----

void CBrowser::ClearCutNote()
{
    // Undoes all traces of an earlier cut together: the highlight in the tree, the timer, the
    // remembered text and the held entry. The timer belongs to the window, so without a handle
    // there is none to stop.
    if (m_folderTree)
        m_folderTree->ClearCutHighlight();
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kCutClipboardTimer);
    m_cutNoteText.clear();
    m_cutNoteEntry.Release();
}

bool CBrowser::CopySelectionToClipboard(bool cut)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor is restored by the destructor of the local object below, because this function
    // has several early returns and each must take back exactly one override.
    struct CursorRestore {
        ~CursorRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    if (selected.GetCount() == 0)
        return false;
    std::vector<std::u16string> localPaths;
    std::vector<std::u16string> ownPaths;
    // The first pass only checks. All entries must pass before the second pass collects a path, so
    // a refusal leaves the clipboard as it was.
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        int deletable = 0, renamable = 0, movable = 0, copyable = 0, fileSystem = 0;
        entry->GetCapabilities(deletable, renamable, movable, copyable, fileSystem);
        // One entry that may not go to the clipboard keeps the whole selection off it.
        if (!copyable || (cut && !movable))
            return false;
    }
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        // A virtual item has no file to hand over and is left out.
        const std::u16string local = LocalPathOf(entry);
        if (local.empty())
            continue;
        // Both lists grow together, so the same index means the same entry in each: first the
        // local path, then the path that GetPath(false) gives.
        localPaths.push_back(local);
        ownPaths.push_back(entry->GetPath(false));
    }
    // Reached with nothing when the whole selection is virtual. The function then reports false
    // and does not touch the clipboard.
    if (localPaths.empty())
        return false;

    // This function deletes the object only when Fill fails. Once SetClipboard has been called it
    // is neither used nor deleted here.
    auto* data = new CCutPasteDataSource(GetSafeHwnd());
    if (!data->Fill(localPaths, ownPaths, cut, true)) {
        delete data;
        return false;
    }
    // The local paths, joined by line breaks with none at the end: two files give
    // "/p/1.jpg\r\n/p/2.jpg". Only a cut uses the text.
    std::u16string text;
    for (std::size_t i = 0; i < localPaths.size(); ++i)
        text += (i > 0 ? u"\r\n" : u"") + localPaths[i];
    data->SetClipboard();
    // Must follow SetClipboard, so that the watch begins when the cut files are already on the
    // clipboard. A plain copy starts no watch.
    if (cut)
        WatchCutClipboard(text, selected.GetAt(0));
    return true;
}

// ---- The commands ----

void CBrowser::OnFileOpen()
{
    COptions* options = GetFrameOptions();
    CDataManager* manager = GetDataManager();
    ImageOpenDialog dialog;
    dialog.owner = this;
    dialog.multiSelect = true;
    dialog.title = orquil::lang::LoadString(kOpenDialogTitle);
    std::u16string folder;
    if (options) {
        // The options are locked only inside this block. The lock must be gone before the dialog
        // runs, which can stay open for as long as the user likes; the later blocks take it again
        // for each write.
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock()) {
            std::string native;
            if (values->DefaultFolderPIDL && SHGetDesktopFolder()->PathOf(values->DefaultFolderPIDL.get(), native))
                folder = orquil::text::Utf8ToUtf16(native);
            dialog.filterNumber = static_cast<int>(values->OpenDialogDefaultFilter);
        }
    }
    // A start folder that is gone, or not on a fixed disk, gives way to the pictures folder.
    const DirEntryRefCountPtr start =
        folder.empty() || !manager ? DirEntryRefCountPtr() : manager->GetDirEntryFromPath(folder, {});
    if (start.IsNull() || start->GetDriveType() != 3 || !start->Exists(true)) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdU16String();
        std::error_code error;
        // If there is no pictures folder either, the documents folder is used.
        if (folder.empty() || !std::filesystem::is_directory(std::filesystem::path(folder), error))
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdU16String();
        // The replacement is also stored as the new default folder, so the next open starts there
        // directly.
        if (options) {
            auto ref = options->GetBrowserOptions();
            auto guard = ref.GetGuard();
            if (CBrowserOptions* values = guard.Lock())
                values->SetDefaultFolderPidl(PathToPidl(folder, nullptr).get());
        }
    }
    dialog.initialFolder = folder;
    const bool chosen = dialog.Run();
    // Only a plain cancel ends here. A run that was not accepted but has rejected set goes on,
    // keeps the filter and reaches the warning below when no image is among the paths.
    if (!chosen && !dialog.rejected)
        return;
    if (options) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock())
            values->OpenDialogDefaultFilter = static_cast<DWORD>(dialog.filterNumber);
    }
    // Paths that lead to no entry, or to one that is not an image, are dropped without a word as
    // long as one image remains. Of three paths with one image the viewer opens that one; with
    // none the warning appears.
    CDirRefTable images;
    for (const std::u16string& path : dialog.paths) {
        const DirEntryRefCountPtr entry = manager ? manager->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr();
        if (!entry.IsNull() && entry->IsImage())
            images.Add(entry);
    }
    if (images.GetCount() > 0) {
        OpenViewer(images, 0, TRUE, 0, 0, 0, 0);
        return;
    }
    const std::u16string text = orquil::lang::LoadString(kOpenNoImages);
    const std::u16string caption = orquil::lang::LoadString(kProgramTitle);
    MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void CBrowser::OnFileNewFolder()
{
    const int pane = GetFileCommandPane();
    // Starts before the choice between the pane's operation and the file list, so both run with
    // the watchers suspended. The rescan at the end still lies inside the pause.
    FileCommandWatchPause pause(*this);
    if (CPaneFileOperations* operations = PaneFileOperations(pane, FILE_NEW_FOLDER)) {
        operations->Run(FILE_NEW_FOLDER);
        return;
    }
    if (pane != kPaneFileList || !m_fileList)
        return;
    // Running scan jobs are cancelled before the folder is made; ScanScope then reads the scope
    // afresh with the new folder in it.
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    m_fileList->NewFolder();
    ScanScope();
}

bool CBrowser::GetPasteScopeFolder(DirEntryRefCountPtr& folder)
{
    // A browsed archive is no folder of the file system, but what is pasted there becomes its member.
    DirEntryRefCountPtr found;
    // Only when the scope is no single folder is a lone archive accepted in its place. Two
    // archives in the scope give false.
    if (!GetSingleScopeFolder(found) && m_scope.GetCount() == 1) {
        const DirEntryRefCountPtr only = m_scope.GetAt(0);
        if (!only.IsNull() && only->IsArchive())
            found = only;
    }
    if (found.IsNull() || !found->CanAddItems())
        return false;
    // The caller's folder is written only on success, so after a false it still holds what it held
    // before.
    folder = found;
    return true;
}

// Stricter than ScopeAcceptsNewItems: the private root, an archive and a folder inside an archive
// are refused even when they let items be added.
bool CBrowser::ScopeTakesNewShortcut()
{
    DirEntryRefCountPtr folder;
    if (!GetSingleScopeFolder(folder) || folder.IsNull())
        return false;
    return folder->GetKind() != kEntryPrivateRoot && !folder->IsArchive() && !folder->IsArchiveFolder() &&
           folder->CanAddItems();
}

// Installs the wizard only if none is there. One that was already set is put back at once and
// m_installed is left alone, so an inner scope does not take over from an outer one.
NewShortcutWizardScope::NewShortcutWizardScope()
{
    if (const NewShortcutWizard previous = SetNewShortcutWizard(&RunNewShortcutWizard))
        SetNewShortcutWizard(previous);
    else
        m_installed = true;
}

NewShortcutWizardScope::~NewShortcutWizardScope()
{
    // Only the scope that installed the wizard removes it; otherwise a nested scope would leave
    // the outer one without a wizard.
    if (m_installed)
        SetNewShortcutWizard(nullptr);
}

void CBrowser::OnFileNewShortcut()
{
    // Also for the panes that make the shortcut themselves.
    const NewShortcutWizardScope wizard;
    const int pane = GetFileCommandPane();
    // From the folder tree the shortcut goes into the tree's current folder.
    DirEntryRefCountPtr folder = pane == kPaneFolderTree && m_folderTree ? m_folderTree->GetCurrentEntry()
                                                                         : DirEntryRefCountPtr();
    CDataManager* manager = GetDataManager();
    // Comes here for every pane but a folder tree with a current folder. The pane's own operation
    // goes first; without one, only the file list with a single folder in its scope carries on.
    if (folder.IsNull()) {
        if (CPaneFileOperations* operations = PaneFileOperations(pane, FILE_NEW_SHORTCUT)) {
            operations->Run(FILE_NEW_SHORTCUT);
            return;
        }
        if (pane != kPaneFileList || m_scope.GetCount() != 1 || !manager)
            return;
        if (!GetSingleScopeFolder(folder) || folder.IsNull())
            return;
    }
    if (!manager)
        return;
    const std::u16string path = folder->GetPath(true);
    ISaverDataManager& saver = *manager;
    const SaverEntryPtr target = saver.GetDirEntryFromPath(path);
    if (!target)
        return;
    // Begins after all the checks, so a command that ends early does not disturb the watchers. The
    // refresh below runs while they are still suspended.
    FileCommandWatchPause pause(*this);
    const int made = CreateNewShortcut(GetSafeHwnd(), target);
    if (made)
        RefreshChangedPath(path, false);
}

void CBrowser::OnFileAddToFavourites()
{
    const int pane = GetFileCommandPane();
    // Stays empty for panes other than the image basket, the file list and the folder tree; their
    // selection is not used for favourites.
    CDirRefTable entries;
    if (pane == kPaneImageBasket || pane == kPaneFileList)
        entries = FileCommandEntries(pane);
    else if (pane == kPaneFolderTree)
        entries = FileCommandEntries(kPaneFolderTree);
    if (!m_folderTree)
        return;
    m_folderTree->FileOperations().Run(FILE_ADDTOFAVOURITES, entries);
    // The favourites tree is rebuilt only when at least one entry was really added.
    if (AddEntriesToFavourites(this, this, entries) > 0 && m_favorites)
        m_favorites->RefreshTree();
}

void CBrowser::OnFileGoToFile()
{
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    if (selected.GetCount() != 1)
        return;
    BrowseToEntryAndSelect(selected.GetAt(0));
}

bool CBrowser::BrowseToEntryAndSelect(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return false;
    // Settled before any state changes: an entry without a parent gives false, and the selection
    // and a browse already waiting stay as they are.
    const DirEntryRefCountPtr parent = entry->GetParent(true);
    if (parent.IsNull())
        return false;
    std::int32_t id = entry->GetUniqueID();
    // For a shortcut the target's id is the one to select; the shortcut's own id serves only when
    // its target cannot be resolved.
    if (entry->IsShortcut())
        if (const DirEntryRefCountPtr target = entry->GetShortcutTarget(); !target.IsNull())
            id = target->GetUniqueID();
    // The wish is noted before BrowseEntries is called and replaces an earlier one. The entry is
    // held along with its id, and the list's old and saved selections are cleared so that they do
    // not compete with it.
    m_selectAfterBrowse.assign(1, id);
    m_selectAfterBrowsePending = true;
    m_selectAfterBrowseHeld.RemoveAll();
    m_selectAfterBrowseHeld.Add(entry);
    if (m_fileList) {
        m_fileList->ClearSavedSelection();
        m_fileList->ClearSelection();
    }
    CDirRefTable folders;
    folders.Add(parent);
    BrowseEntries(folders);
    return true;
}

void CBrowser::OnFileProperties()
{
    if (!m_properties)
        return;
    // The command hides the pane only when it stands alone. Sharing a place with other docks it
    // may lie behind one of them, so it is shown and raised instead.
    const bool tabbed = !tabifiedDockWidgets(m_properties).isEmpty();
    if (m_properties->isVisible() && !tabbed) {
        m_properties->hide();
        return;
    }
    m_properties->show();
    m_properties->raise();
}

void CBrowser::ShowPropertiesTab(int tab)
{
    if (m_properties)
        m_properties->ShowTab(tab, true);
}

void CBrowser::OnEditDelete()
{
    FileCommandWatchPause pause(*this);
    // Sent before the pane is asked and before any file changes, so that the panes hear of it
    // whichever of the three routes below is taken.
    NotifyUpdate(kFileCommandStarting);
    const int pane = GetFileCommandPane();
    if (CPaneFileOperations* operations = PaneFileOperations(pane, EDIT_DELETE)) {
        operations->Run(EDIT_DELETE);
        return;
    }
    if (pane == kPaneImageBasket) {
        DeleteFromImageBasket();
        return;
    }
    if (pane == kPaneFileList && m_fileList)
        m_fileList->DeleteSelected();
}

void CBrowser::DeleteFromImageBasket()
{
    if (!m_imageBasket)
        return;
    COptions* options = GetFrameOptions();
    // Without options, or when they cannot be locked, the preselected answer is to leave the files
    // on the disk.
    int choice = 0;
    if (options) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (const CBrowserOptions* values = guard.Lock())
            choice = values->ImageBasketDeleteFromFileSystem != 0 ? 1 : 0;
    }
    const BasketDeleteChooser& chooser = BasketDeleteChooserSlot();
    const bool confirmed = chooser ? chooser(this, choice) : AskBasketDeleteChoice(GetSafeHwnd(), choice);
    if (!confirmed)
        return;
    // The answer is stored before the selection is looked at, so it is remembered even if there
    // turns out to be nothing to remove.
    if (options) {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock())
            values->ImageBasketDeleteFromFileSystem = choice != 0 ? 1 : 0;
    }
    const CDirRefTable selected = BasketSelectedEntries();
    if (selected.GetCount() == 0)
        return;
    if (choice != 0) {
        // Only entries that are really gone from the disk leave the basket. If three are selected
        // and one could not be deleted, two are removed and the third stays. A negative result
        // removes none.
        if (m_fileList && m_fileList->DeleteEntries(selected) >= 0)
            for (int i = 0; i < selected.GetCount(); ++i)
                if (!selected.GetAt(i)->Exists(true))
                    m_imageBasket->Remove(selected.GetAt(i));
        return;
    }
    // The files stay on the disk here; only the basket lets go of them.
    for (int i = 0; i < selected.GetCount(); ++i)
        m_imageBasket->Remove(selected.GetAt(i));
}

void CBrowser::OnEditRename()
{
    NotifyUpdate(kFileCommandStarting);
    const int pane = GetFileCommandPane();
    if (CPaneFileOperations* operations = PaneFileOperations(pane, EDIT_RENAME)) {
        operations->Run(EDIT_RENAME);
        return;
    }
    if (pane == kPaneImageBasket) {
        // The basket uses the batch rename even for a single picture.
        ExecuteCommand(TOOLS_BATCHRENAME);
        return;
    }
    if (pane != kPaneFileList || !m_fileList)
        return;
    // One entry is renamed by the file list, two or more go to the batch rename, and with none
    // nothing happens.
    const int count = FileCommandEntries(pane).GetCount();
    if (count == 1)
        m_fileList->RenameSelected();
    else if (count > 1)
        ExecuteCommand(TOOLS_BATCHRENAME);
}

void CBrowser::OnEditCut()
{
    const int pane = GetFileCommandPane();
    // The marks of the previous cut go before the new cut is made; done afterwards, this would
    // wipe out the note the new cut has just left.
    if (pane == kPaneFolderTree || pane == kPaneFileList || pane == kPaneFavorites || pane == kPanePrivateFolders)
        ClearCutNote();
    if (CPaneFileOperations* operations = PaneFileOperations(pane, EDIT_CUT1)) {
        operations->Run(EDIT_CUT1);
        return;
    }
    if (pane == kPaneFileList)
        CopySelectionToClipboard(true);
}

void CBrowser::OnEditCopy()
{
    const int pane = GetFileCommandPane();
    if (CPaneFileOperations* operations = PaneFileOperations(pane, EDIT_COPY1)) {
        operations->Run(EDIT_COPY1);
        return;
    }
    if (pane == kPaneFileList || pane == kPaneImageBasket)
        CopySelectionToClipboard(false);
}

void CBrowser::OnEditPaste(bool intoSelectedFolder)
{
    const int pane = GetFileCommandPane();
    // Pasting into the selected folder passes by the panes' own paste and is left to the file list
    // alone.
    if (!intoSelectedFolder)
        if (CPaneFileOperations* operations = PaneFileOperations(pane, EDIT_PASTE1)) {
            FileCommandWatchPause pause(*this);
            operations->Run(EDIT_PASTE1);
            return;
        }
    if (pane != kPaneFileList || !m_fileList)
        return;
    DirEntryRefCountPtr target;
    // The focused entry becomes the target, and only if it is a folder and something is selected.
    // Otherwise the target stays null and the paste goes into the scope's folder, as a plain paste
    // does.
    if (intoSelectedFolder) {
        const CDirRefTable selected = SelectedEntries();
        const DirEntryRefCountPtr focused = m_fileList->GetFocusedEntry();
        if (selected.GetCount() > 0 && !focused.IsNull() && focused->IsFolder(0))
            target = focused;
    }
    if (target.IsNull() && !GetPasteScopeFolder(target))
        return;
    FileCommandWatchPause pause(*this);
    m_fileList->PasteIntoFolder(target);
    ScanScope();
}

namespace {

/// The file the entry's picture is read from: its own, or for an item inside an archive a copy of
/// it taken out first. Empty when there is none.
std::u16string LocalPictureFileOf(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return {};
    // A member has no file of its own to open. The archive that is its parent writes a copy and
    // gives back where it lies; if that fails, the result is empty.
    if (entry->IsArchiveMember()) {
        std::u16string copy;
        const DirEntryRefCountPtr archive = entry->GetParent(false);
        if (!archive.IsNull() && archive->GetArchiveMemberCopy(entry->GetPath(false), copy))
            return copy;
        return {};
    }
    const std::u16string path = LocalPathOf(entry);
    std::error_code error;
    // A folder, or a path that no longer exists, also gives the empty string.
    return !path.empty() && std::filesystem::is_regular_file(orquil::text::Utf16ToUtf8(path), error) ? path
                                                                                                    : std::u16string();
}

} // namespace

void CBrowser::OnEditCopyImage()
{
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    DirEntryRefCountPtr entry = m_fileList ? m_fileList->GetFocusedEntry() : DirEntryRefCountPtr();
    bool inSelection = false;
    // The focused entry is used only if it belongs to the selection, compared by id as the two may
    // be different objects. With five selected and the focus on the third, the third is copied;
    // with the focus elsewhere, the first.
    for (int i = 0; !entry.IsNull() && i < selected.GetCount(); ++i)
        inSelection = inSelection || (!selected.GetAt(i).IsNull() && selected.GetAt(i)->GetUniqueID() == entry->GetUniqueID());
    if (!inSelection)
        entry = selected.GetCount() > 0 ? selected.GetAt(0) : DirEntryRefCountPtr();
    if (entry.IsNull())
        return;
    // The picture as the program shows it: its own decoders (camera files and every plug-in
    // format), developed by the settings kept with a file it does not rewrite.
    bool copied = false;
    // Without a readable file nothing is attempted and copied stays false, so the user gets the
    // same message as after a failed copy.
    if (const std::u16string local = LocalPictureFileOf(entry); !local.empty()) {
        Image document(local.c_str(), 0);
        const std::u16string settings = KeptDevelopSettings(local);
        copied = CopyImageToClipboard(&document, 0, nullptr, nullptr, GetSafeHwnd(), GetSafeHwnd(), 0,
                                      settings.empty() ? nullptr : &settings);
    }
    if (!copied) {
        const std::u16string text = orquil::lang::LoadString(kCopyImageFailed);
        MessageBoxW(GetSafeHwnd(), text.c_str(), text.c_str(), MB_OK);
    }
}

void CBrowser::OnMoveCopyToFolder(int type)
{
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    CDataManager* manager = GetDataManager();
    if (selected.GetCount() == 0 || !manager)
        return;
    if (type == kMoveType)
        NotifyUpdate(kFileCommandStarting);
    // An extract lets go of the archives it read, also when the user cancels; not after a failure.
    bool failed = false;
    struct SourceRelease {
        const CDirRefTable& entries;
        bool active;
        const bool& failed;
        ~SourceRelease()
        {
            // Runs on every return after this point. When the chooser is cancelled, failed is
            // still false and the archives are let go; a copy or a move is not active and does
            // nothing here.
            if (!active || failed)
                return;
            const PackedSourceReleaser& releaser = PackedSourceReleaserSlot();
            for (int i = 0; i < entries.GetCount(); ++i) {
                const DirEntryRefCountPtr entry = entries.GetAt(i);
                if (entry.IsNull())
                    continue;
                if (releaser)
                    releaser(entry);
                else
                    entry->InvalidateFolderCache();
            }
        }
    } release{selected, type == kExtractType, failed};

    ISaverDataManager& saver = *manager;
    CFileOperation set(manager);
    set.ownerWindow = GetSafeHwnd();
    // Any value other than move and copy is taken as an extract.
    set.kind = type == kMoveType   ? FileOperationKind::Move
               : type == kCopyType ? FileOperationKind::Copy
                                   : FileOperationKind::Extract;
    for (int i = 0; i < selected.GetCount(); ++i)
        if (const DirEntryRefCountPtr entry = selected.GetAt(i); !entry.IsNull())
            if (SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false)))
                set.AddEntry(source);
    if (set.GetGroupCount() == 0)
        return;
    // A copy or an extract with CopyPreserveDBInfo at 0 goes without the catalog data. For a move
    // the option is not even read.
    if (type != kMoveType && GetFrameOptions() &&
        ReadOptionGroup(
            GetFrameOptions()->GetFileOperationOptions(),
            [](const CFileOperationOptions& o) { return o.CopyPreserveDBInfo; }, 1u) == 0)
        set.flags |= CFileOperation::kNoCatalogCopy;

    // Proposes the folder being browsed; it stays empty when the scope is not a single folder.
    // Whoever asks the user starts from it and writes the choice back into it.
    std::u16string folder;
    if (DirEntryRefCountPtr scope; GetSingleScopeFolder(scope) && !scope.IsNull())
        folder = scope->GetPath(true);
    const FolderChooser& chooser = FolderChooserSlot();
    const MoveCopyDialog& dialog = MoveCopyDialogSlot();
    // The first that is set is asked: the chooser, then the dialog, then the plain folder dialog.
    const bool confirmed = chooser  ? chooser(this, type, folder)
                           : dialog ? dialog(this, type, set, folder)
                                    : ChooseFolderWithDialog(this, type, folder);
    if (!confirmed || folder.empty())
        return;
    set.destination = folder;
    set.destinationEntry = saver.GetDirEntryFromPath(folder);
    DirEntryRefCountPtr destination = manager->GetDirEntryFromPath(folder, {});
    // Paints the frame at once, since the operation below starts before control returns to the
    // event loop.
    repaint();

    // Starts only after the user has chosen, so the watchers keep working while a dialog is open.
    // Being declared later than the release object it ends first: the watchers resume before the
    // archives are let go.
    FileCommandWatchPause pause(*this);
    // Keeps -1 when the destination has no entry and the operation is never started; that case
    // counts as a failure as well.
    int code = -1;
    const bool done = set.destinationEntry && manager->ExecuteOperation(set, nullptr, &code);
    if (!done) {
        // Keeps the release object from letting go of the archives when the function returns. The
        // code goes on from here to gather and send the results.
        failed = true;
        // These the data manager reported itself, or the user cancelled.
        if (code != kFileOpLinkTargetTooLong && code != kFileOpPathTooLong && code != kFileOpRefused &&
            code != kFileOpCancelled) {
            const std::u16string text = FormatWithPath(orquil::lang::LoadString(kMoveCopyFailed), folder);
            MessageBoxW(GetSafeHwnd(), text.c_str(), nullptr, MB_OK);
        }
        // What was copied or moved before the failure or the cancel is told all the same.
    }
    // A partly failed extraction lists the items it went on without.
    if (done && type == kExtractType && !set.Errors().empty()) {
        std::vector<std::u16string> lines;
        for (const FileOperationError& error : set.Errors())
            lines.push_back(FileOperationErrorText(error));
        if (const ExtractErrorList& list = ExtractErrorListSlot()) {
            list(this, lines);
        } else {
            // One line for each error, with a line break between them and none at the start.
            std::u16string text;
            for (const std::u16string& line : lines)
                text += (text.empty() ? u"" : u"\n") + line;
            MessageBoxW(GetSafeHwnd(), text.c_str(), orquil::lang::LoadString(kExtractToFolderTitle).c_str(),
                        MB_OK | MB_ICONWARNING);
        }
    }
    std::vector<SaverEntryPtr> added;
    std::vector<SaverEntryPtr> deleted;
    std::vector<SaverEntryPtr> changed;
    set.GetResults(true, &added, &deleted, &changed, nullptr);
    // Turns the operation's entries into the entries the panes work with. Null items and those
    // without a counterpart are dropped, so a table can be shorter than its list.
    const auto toTable = [manager](const std::vector<SaverEntryPtr>& items) {
        CDirRefTable table;
        for (const SaverEntryPtr& item : items)
            if (const DirEntryRefCountPtr entry = item ? manager->EntryOf(item) : DirEntryRefCountPtr();
                !entry.IsNull())
                table.Add(entry);
        return table;
    };
    FileOperationOutcome outcome;
    outcome.destination = destination;
    AddReplacedEntries(*manager, set, destination, outcome.replaced);
    outcome.added = toTable(added);
    outcome.deleted = toTable(deleted);
    outcome.changed = toTable(changed);
    BroadcastFileOperationOutcome(this, outcome);
    // Extracted pictures are scanned at once, so they show with their thumbnails and facts.
    if (type == kExtractType && outcome.added.GetCount() > 0)
        RescanEntries(outcome.added, 0);
}

void CBrowser::OnSelectTagged()
{
    const int pane = GetFileCommandPane();
    if (pane == kPaneImageBasket) {
        if (CImageBasket* basket = m_imageBasket ? m_imageBasket->GetBasket() : nullptr)
            basket->SelectTagged();
        return;
    }
    if (pane == kPaneBurnBasket) {
        if (m_burnBasket)
            m_burnBasket->SelectTagged();
        return;
    }
    if (!m_fileList)
        return;
    m_fileList->SelectTagged();
    // The focus moves to the list even if the command came from another pane, so the next file
    // command acts on what was just selected.
    if (QWidget* list = m_fileList->GetListWidget())
        list->setFocus(Qt::OtherFocusReason);
}

// ---- Update states ----

void CBrowser::UpdateFileCommand(UINT id, CCmdUI* state)
{
    const int pane = GetFileCommandPane();
    const CDirRefTable entries = FileCommandEntries(pane);
    const FileSelection selection(entries);
    const bool list = pane == kPaneFileList && m_fileList;
    bool enabled = false;
    // Asks with the same pane and id that the handlers use, so the state comes from the operation
    // that would run.
    if (CPaneFileOperations* operations = PaneFileOperations(pane, id)) {
        // A pane with an operation of its own answers for it.
        const UINT test = id == FILE_NEW_SHORTCUT ? FILE_NEW_FOLDER : id;
        state->Enable(operations->Can(test) ? TRUE : FALSE);
        return;
    }
    switch (id) {
    case FILE_NEW_FOLDER: enabled = list && ScopeAcceptsNewItems(); break;
    case FILE_NEW_SHORTCUT: enabled = list && ScopeTakesNewShortcut(); break;
    case FILE_ADDTOFAVOURITES:
        enabled = m_folderTree && selection.hasFileSystemItems && !selection.isPrivate && !selection.inArchive;
        break;
    case FILE_GOTOFILE: {
        if (selection.count != 1)
            break;
        DirEntryRefCountPtr scope;
        const DirEntryRefCountPtr entry = entries.GetAt(0);
        const DirEntryRefCountPtr target = entry->IsShortcut() ? entry->GetShortcutTarget() : DirEntryRefCountPtr();
        // In a single browsed folder the command is offered only from the basket or for a shortcut
        // that leads to a file. When the list is drawn from several places, one selected entry is
        // enough.
        enabled = !GetSingleScopeFolder(scope) || pane == kPaneImageBasket ||
                  (!target.IsNull() && !target->IsFolder(0));
        break;
    }
    case EDIT_DELETE:
        // The two panes normally answer through their own operation above; this matters when their
        // bar does not exist.
        enabled = pane != kPaneCategories && pane != kPaneBurnBasket && selection.canDelete;
        break;
    // Private entries can be renamed only one at a time; other selections may hold more, which
    // then go to the batch rename.
    case EDIT_RENAME: enabled = selection.canRename && !(selection.isPrivate && selection.count > 1); break;
    case EDIT_COPYTOFOLDER: enabled = selection.count > 0 && selection.canCopy; break;
    case EDIT_MOVETOFOLDER: enabled = selection.count > 0 && selection.canCut; break;
    case EDIT_EXTRACTTOFOLDER:
        enabled = (pane == kPaneImageBasket || pane == kPaneFileList) && selection.allArchives;
        break;
    case EDIT_COPYIMAGES: enabled = selection.count == 1 && selection.allImages; break;
    case EDIT_CUT1: enabled = selection.canCut; break;
    case EDIT_COPY1: enabled = (pane == kPaneFileList || pane == kPaneImageBasket) && selection.canCopy; break;
    case EDIT_PASTE1:
        if (!list || !ClipboardIsPasteable())
            break;
        // With one folder selected, paste is also offered when the scope is not a single folder.
        // In every other case GetPasteScopeFolder decides, which accepts a lone archive too.
        if (selection.count == 1 && selection.hasFileSystemItems && selection.hasFolders) {
            DirEntryRefCountPtr scope;
            enabled = !GetSingleScopeFolder(scope) || ScopeAcceptsNewItems();
        } else {
            DirEntryRefCountPtr scope;
            enabled = GetPasteScopeFolder(scope);
        }
        break;
    case EDIT_PASTE2:
        enabled = list && selection.hasFileSystemItems && selection.count == 1 && selection.hasFolders;
        break;
    default: break;
    }
    state->Enable(enabled ? TRUE : FALSE);
}

void CBrowser::RegisterFileCommands()
{
    OnCommand(FILE_OPEN1, [this] { OnFileOpen(); });
    OnCommand(FILE_NEW_FOLDER, [this] { OnFileNewFolder(); });
    OnCommand(FILE_NEW_SHORTCUT, [this] { OnFileNewShortcut(); });
    OnCommand(FILE_ADDTOFAVOURITES, [this] { OnFileAddToFavourites(); });
    OnCommand(FILE_PROPERTIES, [this] { OnFileProperties(); });
    OnCommand(kOrganizeKeywordsCommand, [this] {
        if (m_properties)
            m_properties->FocusOrganizeKeywords();
    });
    OnCommand(FILE_GOTOFILE, [this] { OnFileGoToFile(); });
    // The close message is posted, not sent, so this handler has returned before the frame begins
    // to close.
    OnCommand(FILE_EXIT, [this] { PostMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0); });
    OnCommand(EDIT_DELETE, [this] { OnEditDelete(); });
    OnCommand(EDIT_RENAME, [this] { OnEditRename(); });
    OnCommand(EDIT_COPYTOFOLDER, [this] { OnMoveCopyToFolder(kCopyType); });
    OnCommand(EDIT_MOVETOFOLDER, [this] { OnMoveCopyToFolder(kMoveType); });
    OnCommand(EDIT_EXTRACTTOFOLDER, [this] { OnMoveCopyToFolder(kExtractType); });
    OnCommand(EDIT_COPYIMAGES, [this] { OnEditCopyImage(); });
    OnCommand(EDIT_CUT1, [this] { OnEditCut(); });
    OnCommand(EDIT_COPY1, [this] { OnEditCopy(); });
    OnCommand(EDIT_PASTE1, [this] { OnEditPaste(false); });
    OnCommand(EDIT_PASTE2, [this] { OnEditPaste(true); });
    OnCommand(SELECT_TAGGED, [this] { OnSelectTagged(); });
    // These commands have their state worked out by UpdateFileCommand; the others registered above
    // get no state handler here. The id is captured by value because each handler outlives the
    // loop.
    for (UINT id : {FILE_NEW_FOLDER, FILE_NEW_SHORTCUT, FILE_ADDTOFAVOURITES, FILE_GOTOFILE, EDIT_DELETE, EDIT_RENAME,
                    EDIT_COPYTOFOLDER, EDIT_MOVETOFOLDER, EDIT_EXTRACTTOFOLDER, EDIT_COPYIMAGES, EDIT_CUT1, EDIT_COPY1,
                    EDIT_PASTE1, EDIT_PASTE2})
        OnUpdateCommandUI(id, [this, id](CCmdUI* state) { UpdateFileCommand(id, state); });
}
