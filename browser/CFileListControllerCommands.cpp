// The frame's commands on the file list: new folder, delete, rename, paste into a folder, and the
// overlay-icon mode and preset cycles with their on-screen image.
#include "browser/CFileListController.h"

#include "browser/FileListCommandServices.h"
#include "browser/ReadOptionGroup.h"
#include "browser/ScreenMessage.h"
#include "core/CFeatureTable.h"
#include "core/FileSystem.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "imageio/NewFolderAndShortcut.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CAlphaBitmap.h"
#include "ui/CGroupingListCtrl.h"

#include <QClipboard>
#include "browser/CCopyPaste.h"
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "platform/gdi/CDC.h"

#include <filesystem>
#include <mutex>

namespace {

/// Asks the list window to open its rename edit on the row in wParam.
constexpr unsigned kCmdBeginRenameMessage = 0x434;

// The writer runs while the guard is in scope, so a callback that reads a setting and then changes
// it does both under one lock. When Lock gives null the callback is skipped, and the caller gets
// no sign of it.
template <class Group, class Write> void WriteCommandGroup(LockedSharedRef<Group> ref, Write write)
{
    auto guard = ref.GetGuard();
    if (Group* group = guard.Lock())
        write(*group);
}

// Only one side is told: the service hook if one is set, otherwise the browser. With neither, the
// entries go unannounced.
void BroadcastAddedFromCommands(IBrowser* browser, const DirEntryRefCountPtr& folder, const CDirRefTable& entries)
{
    if (auto& broadcast = GetFileListCommandServices().broadcastAdded)
        broadcast(folder, entries, 1);
    else if (browser)
        browser->OnDirEntriesAdded(folder, entries, 1);
}

// Presets 0-7 each bring one kind to the front: 0 developed, 1 edited, 2 both.
bool CmdPresetShowsDeveloped(int preset) { return preset == 0 || preset == 2; }
// Preset 2 answers true here and in the test above, so switching off either feature is enough to
// rule it out.
bool CmdPresetShowsEdited(int preset) { return preset == 1 || preset == 2; }

// A kind outside the list gives 0. BuildOverlayModeImage keeps a cell for it all the same.
int CmdOverlayIconOf(int kind)
{
    switch (kind) {
    case kOverlayMetadata: return 2134;
    case kOverlayCategory: return 2133;
    case kOverlayAudio: return 2132;
    case kOverlayAutoRotate: return 11014;
    case kOverlayDeveloped: return 22021;
    case kOverlayEdited: return 22022;
    case kOverlayGeotagged: return 22102;
    default: return 0;
    }
}

} // namespace

// ---- New folder, delete, rename ---------------------------------------------------------------

void CFileListController::NewFolder()
{
    // Works only when the browser shows a single folder, since the new folder needs one parent.
    DirEntryRefCountPtr folder;
    if (!m_pBrowser || !m_pBrowser->GetSingleScopeFolder(folder) || !folder)
        return;
    CDataManager* manager = m_pBrowser->GetDataManager();
    if (!manager)
        return;
    // CreateNewFolder takes a saver entry, so the browsed folder is looked up again by path
    // through this interface of the manager.
    ISaverDataManager& saver = *manager;
    SaverEntryPtr target = saver.GetDirEntryFromPath(folder->GetPath(true));
    std::u16string newPath;
    if (!target || !CreateNewFolder(target, newPath) || newPath.empty())
        return;
    DirEntryRefCountPtr created = manager->GetDirEntryFromPath(newPath, folder);
    if (!created)
        return;
    // The broadcast has to come before the row lookup, because it is what tells the list of the
    // new entry. If no row is found afterwards, the folder still exists on disk and just no rename
    // edit opens.
    CDirRefTable added;
    added.Add(created);
    BroadcastAddedFromCommands(m_pBrowser, folder, added);
    const std::vector<int> rows = RowsOfEntry(created->GetUniqueID());
    // Posted, where RenameSelected sends the same message. If the entry has several rows, the
    // first one gets the edit.
    if (!rows.empty())
        PostToListWnd(kCmdBeginRenameMessage, static_cast<WPARAM>(rows.front()), 0);
}

void CFileListController::DeleteSelected()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (selected.GetCount() > 0)
        DeleteEntries(selected);
}

// Renames in one of two ways: in place when labels are shown, otherwise through the rename dialog
// followed by RenameItem. The permission checks come before the split, so they hold for both.
void CFileListController::RenameSelected()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    // Searching from -1 finds the first selected row. With several rows selected only that one
    // counts, and if it is a header nothing is renamed.
    const int row = list->GetNextSelectedItem(-1);
    if (row < 0 || row >= list->GetRowCount() || list->GetRow(row).type != GLC_ITEM)
        return;
    const Item_Tag& tag = list->GetRow(row);
    // groupRef means two things: on an item row it is the row of its header, on a header row it is
    // the group's index. An item whose groupRef is 4 leads to row 4, and if that header holds 1,
    // the item is in group 1. Without a usable header, group 0 is taken.
    int group = 0;
    if (tag.groupRef >= 0 && tag.groupRef < list->GetRowCount() && list->GetRow(tag.groupRef).type == GLC_HEADER)
        group = list->GetRow(tag.groupRef).groupRef;
    const int item = tag.itemIndex;
    if (!CanRenameItem(group, item) || !CanEditItemName(group, item))
        return;
    if (AreLabelsShown()) {
        // The list opens its edit on its edit row, not on a row the message names.
        list->SetEditItem(row);
        // With labels shown the dialog is not a fallback: if the list has no window, the method
        // ends without renaming.
        if (HWND window = GetListHwnd())
            SendMessageW(window, kCmdBeginRenameMessage, static_cast<WPARAM>(row), 0);
        return;
    }
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    if (!entry)
        return;
    const std::u16string title = entry->GetDisplayNameCached();
    std::u16string path;
    GetItemPath(group, item, path);
    const std::u16string fileName = std::filesystem::path(path).filename().u16string();
    // Compares what the user sees with the display form of the real file name, ignoring case. An
    // empty file name counts as the same.
    const bool sameName =
        fileName.empty() || QString::fromStdU16String(orquil::text::NameForDisplay(fileName))
                                    .compare(QString::fromStdU16String(title), Qt::CaseInsensitive) == 0;
    const bool unwritableFolder = entry->IsFolder(0, true) && !IsItemWritable(group, item, true);
    const int fullName = sameName && !unwritableFolder ? 1 : 0;

    // The dialog edits this string in place, starting from the shown title. A missing dialog
    // service is treated like a cancelled dialog.
    std::u16string name = title;
    auto& services = GetFileListCommandServices();
    // Dialog 114 is the application's.
    if (!services.renameDialog || services.renameDialog(GetListHwnd(), name, fullName) != IDOK)
        return;
    std::u16string extension;
    // When the title is not the whole file name, the part from the last dot is kept aside and put
    // back later. A file "a.b.jpg" shown as "a.b" keeps ".jpg", so typing "c" gives "c.jpg". When
    // title and file name are equal, the typed text is used as the complete name.
    if (!fileName.empty() && fileName != title) {
        const auto dot = fileName.rfind(u'.');
        if (dot != std::u16string::npos)
            extension = fileName.substr(dot);
    }
    // The comparison is exact, so a change of case alone still goes on to the rename.
    if (name == title)
        return;
    // The check sees the name as typed, before the kept extension is added.
    const bool valid = services.validateFileName ? services.validateFileName(GetListHwnd(), name)
                                                 : IsPlainFileNameValid(name);
    if (!valid)
        return;
    RenameItem(group, item, name + extension);
}

// ---- Paste ------------------------------------------------------------------------------------

bool CFileListController::PasteClipboardFiles(const DirEntryRefCountPtr& target)
{
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    if (!target || !manager)
        return false;
    int pasted = 0;
    // The list refreshes its own view from the broadcasts.
    return CCopyPaste::Paste(manager, m_pBrowser, GetListHwnd(), target, &pasted, false);
}

void CFileListController::PasteIntoFolder(const DirEntryRefCountPtr& target)
{
    if (!target || !m_pBrowser)
        return;
    auto& services = GetFileListCommandServices();
    // False from the file paste does not end the command; it leads on to saving a clipboard
    // picture as a file.
    if (services.pasteFiles ? services.pasteFiles(target) : PasteClipboardFiles(target))
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard that also holds URLs stops here, so a file paste that returned false is not
    // turned into a picture file.
    if (!data || !data->hasImage() || data->hasUrls())
        return;
    // Tested only after the file paste, so this kind of target refuses pictures but may still have
    // taken files.
    if (target->GetKind() == 7)
        return;
    const char16_t separator =
        m_pFrameOptions ? ReadOptionGroup(
                              m_pFrameOptions->GetFileOperationOptions(),
                              [](const CFileOperationOptions& o) { return o.RenameSeparator; }, u'_')
                        : u'_';
    const std::u16string folderPath = target->GetPath(true);
    std::filesystem::path proposed = std::filesystem::path(folderPath) / orquil::lang::LoadString(963);
    const std::u16string unique = MakeUniqueFileName(proposed.u16string(), separator);
    // The unique name is only a proposal. The service reports in this string where it really
    // saved, and an empty path counts as nothing saved.
    std::u16string saved;
    if (!services.saveClipboardImage ||
        !services.saveClipboardImage(GetListHwnd(), folderPath,
                                     std::filesystem::path(unique).filename().u16string(), saved) ||
        saved.empty())
        return;

    CDataManager* manager = m_pBrowser->GetDataManager();
    if (!manager)
        return;
    // The folder's listing here is what the list shows of it: a shown entry with the very path
    // was overwritten, anything else is new.
    DirEntryRefCountPtr overwritten;
    {
        // The lock covers just the search through the groups and is released before either
        // broadcast goes out.
        std::lock_guard lock(m_csItems);
        for (int g = 0; g < m_groups.GetGroupCount() && !overwritten; ++g)
            for (int i = 0; i < m_groups.GetGroupEntryCount(g, true); ++i) {
                const DirEntryRefCountPtr shown = m_groups.GetEntry(g, i);
                if (shown && shown->GetPath(false) == saved) {
                    overwritten = shown;
                    // Leaves the inner loop only; the test of overwritten in the outer loop's
                    // condition ends the search.
                    break;
                }
            }
    }
    CDirRefTable one;
    if (overwritten) {
        // Done before the broadcast, so that whoever reads the entry in response finds its cache
        // already invalidated.
        overwritten->InvalidateFolderCache();
        one.Add(overwritten);
        if (auto& broadcast = services.broadcastChanged)
            broadcast(one);
        else
            m_pBrowser->OnDirEntriesChanged(one);
        return;
    }
    DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(saved, target);
    if (!entry)
        return;
    one.Add(entry);
    BroadcastAddedFromCommands(m_pBrowser, target, one);
}

// ---- Overlay mode and preset ------------------------------------------------------------------

void CFileListController::CycleOverlayIconMode(bool forward)
{
    if (!m_pFrameOptions)
        return;
    WriteCommandGroup(m_pFrameOptions->GetThumbnailOptions(), [forward](CThumbnailOptions& o) {
        // Forward runs 0, 3, 1, 0 and backward 0, 1, 3, 0. Mode 2 is the preset mode, outside this
        // ring: either direction returns to the mode that CycleOverlayPreset saved. A value
        // outside 0-3 becomes 3.
        switch (o.OverlayIconMode) {
        case 0: o.OverlayIconMode = forward ? 3 : 1; break;
        case 1: o.OverlayIconMode = forward ? 0 : 3; break;
        case 2: o.OverlayIconMode = o.OverlayIconModeSaved; break;
        case 3: o.OverlayIconMode = forward ? 1 : 0; break;
        default: o.OverlayIconMode = 3; break;
        }
    });
    // Called after the write guard is gone, because building the image reads the same option
    // group.
    ShowOverlayModeMessage();
}

void CFileListController::CycleOverlayPreset(bool backward)
{
    if (!m_pFrameOptions)
        return;
    const bool develop = IsFeatureEnabled(3) != FALSE;
    const bool edit = IsFeatureEnabled(2) != FALSE;
    WriteCommandGroup(m_pFrameOptions->GetThumbnailOptions(), [&](CThumbnailOptions& o) {
        // The first call only enters preset mode: it remembers the current mode and leaves the
        // preset as it was. The return ends the callback alone, so the on-screen image still
        // appears.
        if (o.OverlayIconMode != 2) {
            o.OverlayIconModeSaved = o.OverlayIconMode;
            o.OverlayIconMode = 2;
            return;
        }
        // The remainder brings a stored value into 0-7. Stepping back adds 7 instead of
        // subtracting 1, so 0 becomes 7 and never goes negative.
        int preset = static_cast<int>(o.OverlayIconPreset % 8);
        for (int step = 0; step < 8; ++step) {
            preset = backward ? (preset + 7) % 8 : (preset + 1) % 8;
            // Skips presets of a disabled feature. With developing off, forward from 7 passes over
            // 0 and stops at 1; with both off it stops at 3. Presets 3-7 are never skipped, so the
            // loop always finds one.
            if ((!develop && CmdPresetShowsDeveloped(preset)) || (!edit && CmdPresetShowsEdited(preset)))
                continue;
            break;
        }
        o.OverlayIconPreset = static_cast<DWORD>(preset);
    });
    ShowOverlayModeMessage();
}

// Builds a strip with one 32-pixel cell for each kind, in overlay order. No kinds give a null
// image, on which ShowOverlayModeMessage shows nothing.
QImage CFileListController::BuildOverlayModeImage()
{
    const bool develop = IsFeatureEnabled(3) != FALSE;
    const bool edit = IsFeatureEnabled(2) != FALSE;
    std::vector<int> kinds;
    // Reads slots 5 to 11, so the order table needs at least twelve entries. All seven kinds make
    // a strip 224 pixels wide.
    for (int slot = 5; slot <= 11; ++slot) {
        const int kind = m_overlayOrder[static_cast<std::size_t>(slot)];
        if ((kind == kOverlayDeveloped && !develop) || (kind == kOverlayEdited && !edit))
            continue;
        kinds.push_back(kind);
    }
    if (kinds.empty())
        return {};
    const int mode = m_pFrameOptions ? ReadOptionGroup(
                                           m_pFrameOptions->GetThumbnailOptions(),
                                           [](const CThumbnailOptions& o) { return o.OverlayIconMode; }, 1)
                                     : 1;
    constexpr int kSide = 32;
    QImage strip(kSide * static_cast<int>(kinds.size()), kSide, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        QImage cell(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        // Without a bitmap the cell stays transparent but keeps its place, so later icons do not
        // shift.
        if (HBITMAP bitmap = GetOverlayBitmap(static_cast<UINT>(CmdOverlayIconOf(kinds[i])), true)) {
            CDC dc(&cell);
            CAlphaBitmap loader;
            loader.Draw(&dc, 0, 0, kSide, kSide, 0, 0, bitmap, CAlphaBitmap::Normal, TRUE, 255);
        }
        // The arithmetic needs plain colours, hence the change from premultiplied format and back.
        // A channel of 255 becomes 42 + 60 = 102 and one of 0 becomes 60, which squeezes
        // everything into 60-102.
        if (mode == 0) {
            // Faded: every colour channel c / 6 + 60, alpha kept.
            QImage plain = cell.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < kSide; ++y) {
                auto* line = reinterpret_cast<QRgb*>(plain.scanLine(y));
                for (int x = 0; x < kSide; ++x) {
                    const QRgb p = line[x];
                    line[x] = qRgba(qRed(p) / 6 + 60, qGreen(p) / 6 + 60, qBlue(p) / 6 + 60, qAlpha(p));
                }
            }
            cell = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The line is drawn after the fading, so it keeps its own grey. This painter ends with
            // the block, before the cell is drawn into the strip.
            QPainter painter(&cell);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(100, 100, 100, 255), 3));
            painter.drawLine(QPointF(1, 1), QPointF(kSide - 2, kSide - 2));
        }
        QPainter painter(&strip);
        painter.drawImage(static_cast<int>(i) * kSide, 0, cell);
    }
    return strip;
}

void CFileListController::ShowOverlayModeMessage()
{
    const QImage image = BuildOverlayModeImage();
    if (image.isNull())
        return;
    constexpr int kMessageId = 22732;
    // A message already on screen gets the new image in place, so repeated cycling reuses it. If
    // that update fails, a new message is shown.
    if (IsScreenMessageShown(kMessageId) && UpdateScreenMessageImage(kMessageId, image, 1))
        return;
    ShowScreenMessageImage(kMessageId, orquil::widgets::WidgetFromHandle(GetListHwnd()), image, 1, 0);
}
