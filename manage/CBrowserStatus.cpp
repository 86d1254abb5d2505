// The Manage frame's status bar (the active view's count and total size, the selection or the
// focused entry, the running background tasks), its window title, and the catalogue's asset-record
// updates it passes on to its observers.
#include "manage/CBrowser.h"

#include "shell/options/OptionsPageServices.h"
#include "browser/CFileListController.h"
#include "browser/CSelectionProperties.h"
#include "browser/CViewFilter.h"
#include "browser/OverlayPainter.h"
#include "browser/StatusDate.h"
#include "browser/UpdateTypes.h"
#include "manage/CBrowserEntrySources.h"
#include "manage/CBrowserPaneView.h"
#include "manage/CTotalSizeWorker.h"
#include "manage/StatusEntryIcon.h"
#include "core/LocaleFormat.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "options/GlobalOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CAlphaBitmap.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/StatusTaskPanes.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QStyle>

#include <string>

namespace {

constexpr UINT kOneItemText = 995;
constexpr UINT kItemsText = 996;
constexpr UINT kSelectionText = 998;
constexpr UINT kApplicationName = 1034;

// The text limits here count UTF-16 units, not visible characters, because CutStatusText compares
// them with the string's size.
constexpr std::size_t kCountFieldMax = 99;
constexpr std::size_t kNameMax = 59;
// 56 units and three dots make 59, which is kNameMax.
constexpr std::size_t kNameCut = 56;
// 55 units and the four of "...*" also make 59, so a shortened name with a star still fits
// kNameMax.
constexpr std::size_t kPendingNameCut = 55;
constexpr std::size_t kPropertyTextMax = 259;
constexpr int kPaneTextMargin = 10;
constexpr int kTaskPaneWidth = 16;
constexpr int kBadgeWidth = 32;
constexpr int kBadgeHeight = 16;

/// The bundle text with each "%d" or "%s" taken by the next argument, in order; "%%" is one "%".
std::u16string FormatStatusString(const std::u16string& format, std::initializer_list<std::u16string> arguments)
{
    // "%d" and "%s" are handled alike, since the arguments arrive as text. The format "%d of %s"
    // with the arguments 3 and 7 gives "3 of 7"; surplus arguments are ignored.
    std::u16string text;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            const char16_t kind = format[i + 1];
            if (kind == u'%') {
                text += u'%';
                ++i;
                continue;
            }
            if (kind == u'd' || kind == u's') {
                // Once the arguments are used up the placeholder is still skipped, so it vanishes
                // from the text and the list is not read past its end.
                if (next != arguments.end())
                    text += *next++;
                ++i;
                continue;
            }
        }
        // A percent sign before any other character, or at the very end, is copied as it stands.
        text += format[i];
    }
    return text;
}

std::u16string Decimal(std::int64_t value)
{
    // std::to_string yields plain ASCII here, so widening char by char is exact. There is no digit
    // grouping: 12345 stays "12345".
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/// The file-format badge of the entry as a pane icon; null when its format has none.
QIcon BadgeIcon(const DirEntryRefCountPtr& entry)
{
    std::uint32_t code = 0;
    const AssetPtr asset = entry->GetAsset();
    // A code of 0 counts as no format even when the call succeeds; the caller then falls back to
    // the file icon.
    if (!asset || !asset->GetImageFormatCode(code, kReadRecordOnly) || code == 0)
        return {};
    CFormatBadges& badges = GetFormatBadges();
    badges.EnsureLoadedFromBundle();
    const HBITMAP badge = badges.GetBadge(code, entry->IsRAW());
    if (!badge)
        return {};
    // The badge's own transparency keeps the bar's colour behind it.
    QImage image(kBadgeWidth, kBadgeHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the life of the CDC, which draws into the image, before the image is
        // turned into a pixmap.
        CDC dc(&image);
        CAlphaBitmap drawer;
        drawer.Draw(&dc, 0, 0, kBadgeWidth, kBadgeHeight, 0, 0, badge, CAlphaBitmap::Normal, TRUE, 255);
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// Tries the format badge first and the system's icon for the path second. A null entry or an empty
// path gives a null icon, for which LayoutStatusPanes reserves no room.
QIcon StatusEntryIcon(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return {};
    QIcon icon = BadgeIcon(entry);
    if (!icon.isNull())
        return icon;
    const std::u16string path = entry->GetPath(true);
    if (path.empty())
        return {};
    // Made on the first call and kept for later ones. Icons and pixmaps belong to the
    // user-interface thread, so call this function only from there.
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(QString::fromStdU16String(path)));
}

// ---- The status texts ----

std::u16string CBrowser::CutStatusText(const std::u16string& text, std::size_t max)
{
    // The result has at most max units, and one fewer when the cut would split a pair. With max 56
    // and a high surrogate as the 56th unit, 55 units are returned.
    if (text.size() <= max)
        return text;
    std::size_t length = max;
    // A cut between the two halves of a pair would leave half a character.
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

// Turns the summary into five fields: the count, the selection or name, size and date, the
// picture's text, and the type. It reads no entry and touches no widget; a field left empty gets
// no pane in LayoutStatusPanes.
CBrowser::StatusTexts CBrowser::BuildStatusTexts(const StatusSummary& summary)
{
    StatusTexts texts;
    std::u16string count = summary.itemCount == 1
                               ? orquil::lang::LoadString(kOneItemText)
                               : FormatStatusString(orquil::lang::LoadString(kItemsText), {Decimal(summary.itemCount)});
    if (!summary.totalSizeText.empty())
        count = CutStatusText(count + u" (" + summary.totalSizeText + u")", kCountFieldMax);
    texts[0] = count;

    const HINSTANCE resources = orquil::lang::GetResourceHandle();
    // A selection of several entries replaces the facts of the focused one, so fields 2 to 4 stay
    // empty. Folders are left out of the number: 5 selected entries with 2 folders among them show
    // 3.
    if (summary.selectedCount > 1) {
        texts[1] = FormatStatusString(orquil::lang::LoadString(kSelectionText),
                                      {Decimal(summary.selectedCount - summary.selectedFolders),
                                       FormatFileSizeShort(resources, summary.selectionSize)});
        return texts;
    }
    if (!summary.focused)
        return texts;
    const StatusEntryFacts& entry = *summary.focused;
    std::u16string name = entry.name;
    if (!entry.shortcutTarget.empty())
        name += u" -> " + entry.shortcutTarget;
    // A name of 58 units plus the star is 59 and is kept whole. One of 59 units would need 60, so
    // it becomes 55 units plus "...*", again 59.
    if (entry.pendingChanges) {
        // The star must survive the cut to the field's width below.
        if (name.size() + 1 > kNameMax)
            name = CutStatusText(name, kPendingNameCut) + u"...*";
        else
            name += u"*";
    }
    // A name of 61 units becomes 56 and three dots, and one of 60 is cut to 59 without dots. A
    // starred name is at most 59 units by now, so it passes through unchanged.
    texts[1] = name.size() > kNameMax + 1 ? CutStatusText(name, kNameCut) + u"..." : CutStatusText(name, kNameMax);

    std::u16string sizeAndDate;
    // The size brings its own separator, so an entry without a size shows the date alone.
    if (entry.showSize)
        sizeAndDate = FormatFileSizeShort(resources, entry.size) + u", ";
    sizeAndDate += orquil::browser::StatusDateText(entry.dateKind, entry.date);
    texts[2] = sizeAndDate;
    if (entry.viewable)
        texts[3] = CutStatusText(entry.imageText, kPropertyTextMax);
    texts[4] = CutStatusText(entry.typeText, kPropertyTextMax);
    return texts;
}

// Collects what BuildStatusTexts needs about one entry. Without catalogueReads, the embed mark and
// the picture's text are asked from the record only; the picture's file may be read for its text
// only when both flags are set. A null entry gives empty facts that still carry the date kind.
CBrowser::StatusEntryFacts CBrowser::ReadStatusEntryFacts(const DirEntryRefCountPtr& entryPtr, int dateKind,
                                                          bool fileReads, bool catalogueReads)
{
    StatusEntryFacts facts;
    facts.dateKind = dateKind;
    CDirEntry* entry = entryPtr.GetEntryOrNull();
    if (!entry)
        return facts;
    facts.name = entry->GetName();
    if (entry->IsShortcut()) {
        const DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target.IsNull())
            facts.shortcutTarget = target->GetPath();
    }
    const AssetPtr asset = entry->GetAsset();
    bool pending = false;
    const int catalogueMode = catalogueReads ? kReadCatalogOnly : kReadRecordOnly;
    // The mark needs an asset, a successful query and a true answer; a failed query counts as
    // nothing pending.
    facts.pendingChanges = asset && asset->IsEmbedPending(pending, catalogueMode) && pending;
    facts.viewable = entry->IsImage() || entry->IsVideoOrAudio();
    facts.showSize = !entry->IsFolder(1, false) && (entry->IsFile(true) || facts.viewable);
    // A size that cannot be read is shown as 0 and does not drop the field.
    if (facts.showSize && !entry->GetFileSize(facts.size, kReadCatalogThenFile))
        facts.size = 0;
    facts.date = orquil::browser::ReadStatusDate(*entry, dateKind);
    if (facts.viewable && asset) {
        // With either flag missing the text is asked for without the file. If that fails for an
        // image, imageTextPending tells UpdateStatusBar to start a background read; video and
        // audio that are not images do not set it.
        if (fileReads && catalogueReads)
            asset->GetImageInfoText(facts.imageText, kReadCatalogThenFile);
        else
            facts.imageTextPending = !asset->GetImageInfoText(facts.imageText, catalogueMode) && asset->IsImage();
    }
    facts.typeText = entry->GetTypeName();
    return facts;
}

// Picks the pane whose item count the bar shows. A focused image basket that does not exist falls
// through to the burn basket, and a missing burn basket to the file list.
orquil::browser::IEntryListPane* CBrowser::GetStatusBarSource()
{
    const int focus = GetFocusedPane();
    if (focus == kPaneImageBasket)
        if (orquil::browser::IEntryListPane* basket = m_paneView->GetImageBasket())
            return basket;
    if (focus == kPaneImageBasket || focus == kPaneBurnBasket)
        if (orquil::browser::IEntryListPane* basket = m_paneView->GetBurnBasket())
            return basket;
    return m_paneView->GetFileList();
}

void CBrowser::UpdateStatusBar(const CDirRefTable& selected)
{
    // These two tests come before any work because the code below queries entries and sizes. A
    // hidden bar is not refreshed, so it needs a new update once it is shown.
    if (SkipStatusBarUpdate())
        return;
    if (!m_statusBar || !m_statusBar->GetSafeHwnd() || m_statusBar->isHidden())
        return;
    ++m_statusUpdates;
    StatusSummary summary;
    orquil::browser::IEntryListPane* source = GetStatusBarSource();
    summary.itemCount = source ? source->GetItemCount() : 0;
    const int focus = GetFocusedPane();
    // Slot 0 belongs to the file list, 1 to the image basket and 2 to the burn basket. OnTotalSize
    // fills the slots with the same numbering, so change both together.
    summary.totalSizeText = m_totalSizeTexts[focus == kPaneImageBasket ? 1 : focus == kPaneBurnBasket ? 2 : 0];

    DirEntryRefCountPtr focused;
    GetFocusedEntry(focused, kSourceActiveView);
    const CSelectionProperties* properties = GetSelectionProperties(1);
    // One selected entry is not enough for the selection text; it is shown through the focused
    // entry below.
    if (properties && properties->m_nCount > 1) {
        summary.selectedCount = properties->m_nCount;
        for (int i = 0; i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            if (!entry.IsNull() && entry->IsFolder(0, false))
                ++summary.selectedFolders;
        }
        // Folders are counted in the table the caller passed, while the sizes are summed over the
        // source pane's own selection. Entries whose size cannot be read add nothing.
        CDirRefTable sourceSelection;
        if (source)
            source->GetEntries(sourceSelection, true);
        for (int i = 0; i < sourceSelection.GetCount(); ++i) {
            std::uint64_t size = 0;
            const DirEntryRefCountPtr entry = sourceSelection.GetAt(i);
            if (!entry.IsNull() && entry->GetFileSize(size, kReadCatalogThenFile))
                summary.selectionSize += size;
        }
    } else if (!focused.IsNull()) {
        // Stays 0 when the frame has no options or the guard yields no values. The guard is
        // released at the end of the block, before the entry is read.
        int dateKind = 0;
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetBrowserOptions();
            auto guard = group.GetGuard();
            if (const CBrowserOptions* values = guard.Lock())
                dateKind = static_cast<int>(values->StatusbarDateType);
        }
        // The picture's text of a file the catalogue does not know yet: reading it opens the
        // file with its decoder, which is not for the user-interface thread. Nor is the first
        // catalogue read of an entry: it opens this thread's catalogue connection, or waits on
        // the scan that has just started. The bar shows what the record holds, and the rest
        // when it is read.
        const bool catalogueRead = m_statusCatalogueRead.count(focused->GetUniqueID()) != 0;
        summary.focused = ReadStatusEntryFacts(focused, dateKind, false, catalogueRead);
        // A finished read is taken out of the member by the swap, so it serves one update only. If
        // it belongs to this entry its text is used, even when empty, and no new read starts. That
        // stops an endless circle, because OnStatusImageText calls this method again after each
        // read.
        if (!catalogueRead || summary.focused->imageTextPending) {
            std::optional<std::pair<std::int32_t, std::u16string>> read;
            read.swap(m_statusImageText);
            if (read && read->first == focused->GetUniqueID())
                summary.focused->imageText = std::move(read->second);
            else
                StartStatusImageRead(focused);
        }
    }
    // The entry is passed for its icon only when its facts are shown; with several entries
    // selected, field 1 gets no icon.
    LayoutStatusPanes(BuildStatusTexts(summary), summary.focused ? focused : DirEntryRefCountPtr());
}

void CBrowser::LayoutStatusPanes(const StatusTexts& texts, const DirEntryRefCountPtr& iconEntry)
{
    std::vector<COrquilStatusBar::PaneWanted> panes;
    const QFontMetrics metrics(m_statusBar->font());
    for (std::size_t field = 0; field < texts.size(); ++field) {
        // Skipped fields leave no gap, so a pane's position in the bar does not tell which field
        // it shows.
        if (texts[field].empty())
            continue;
        const QString text = QString::fromStdU16String(texts[field]);
        QIcon icon = field == 1 ? StatusEntryIcon(iconEntry) : QIcon();
        // The pane's icon sits before its text.
        const int iconRoom = icon.isNull() ? 0 : 16 + 4;
        // The width is the text plus 10 for the margin, and 20 more with an icon. A text 100
        // pixels wide next to an icon asks for 130.
        panes.push_back(
            {kStatusTextPane, 0, metrics.horizontalAdvance(text) + kPaneTextMargin + iconRoom, text, std::move(icon)});
    }
    // Task panes are added only while tasks run, after the text panes and before the stretching
    // one. Both kinds share one icon.
    if (const PendingTaskPanes pending = ReadPendingTaskPanes(COrquilStatusBar::GetDefaultTasks());
        pending.typeTwo || pending.others) {
        const QIcon busy = TaskPaneIcon(pending, style());
        if (pending.typeTwo)
            panes.push_back({COrquilStatusBar::kSecondTaskPane, SBPS_NOBORDERS, kTaskPaneWidth, {}, busy});
        if (pending.others)
            panes.push_back({COrquilStatusBar::kTaskPane, SBPS_NOBORDERS, kTaskPaneWidth, {}, busy});
    }
    // The last pane takes the room that is left; the busy indicator shows in it.
    panes.push_back({0, SBPS_STRETCH | SBPS_NOBORDERS, 0, {}, {}});

    // Only the panes that differ from those shown change and paint again.
    m_statusBar->SetPanes(panes);
    // The indicator is placed after SetPanes, since its place is the last pane, whose room depends
    // on the others. Raising it keeps the bar's panes from covering it.
    LayoutBusyIndicator();
    if (m_busyIndicator && m_busyIndicator->isVisible())
        m_busyIndicator->raise();
}

// Takes ownership of the result in the message, so it is freed on each way out. The text is stored
// before the bar is updated, because UpdateStatusBar reads it from the slot.
void CBrowser::OnTotalSize(UINT message, LPARAM lParam)
{
    std::unique_ptr<orquil::browser::TotalSizeResult> result =
        orquil::window::TakeOwnedPayload<orquil::browser::TotalSizeResult>(lParam);
    if (!result)
        return;
    const int slot = message == orquil::browser::WM_TOTALSIZE_IMAGEBASKET  ? 1
                     : message == orquil::browser::WM_TOTALSIZE_BURNBASKET ? 2
                                                                           : 0;
    m_totalSizeTexts[slot] = result->text;
    CDirRefTable selected;
    GetEntries(slot == 1 ? kSourceImageBasket : slot == 2 ? kSourceBurnBasket : kSourceFileList, selected, 1);
    UpdateStatusBar(selected);
}

// ---- The picture's text read from its file ----

namespace {

// The result carries the entry's id, so the receiver can tell whether that entry still has the
// focus.
struct StatusImageText {
    std::int32_t entryId = 0;
    std::u16string text;
};

// What the reader thread needs, owned by the thread once it runs. The entry reference keeps the
// entry alive, and the quit object is shared with the frame's thread store.
struct StatusImageJob {
    HWND frame = nullptr;
    DirEntryRefCountPtr entry;
    CThreadStore::QuitThreadPtr quit;
};

// Runs on the reader thread and touches no widget; its result reaches the frame as a posted
// message. The job is freed when the function returns.
DWORD RunStatusImageRead(void* data)
{
    std::unique_ptr<StatusImageJob> job(static_cast<StatusImageJob*>(data));
    auto result = std::make_unique<StatusImageText>();
    result->entryId = job->entry->GetUniqueID();
    if (const AssetPtr asset = job->entry->GetAsset()) {
        // Fills the record from the catalogue, so that the bar reads the mark from memory.
        bool pending = false;
        asset->IsEmbedPending(pending, kReadCatalogOnly);
        // The outcome is not tested: an empty text is posted too, so that the frame learns the
        // entry has been read.
        asset->GetImageInfoText(result->text, kReadCatalogThenFile);
    }
    // A newer read (another focused entry) posts instead.
    if (!job->quit->IsQuitRequested())
        orquil::window::PostOwnedMessage(job->frame, WM_STATUS_IMAGE_TEXT, 0, std::move(result));
    // Reached with or without a posted result, so the thread leaves the store in both cases.
    job->quit->Unregister();
    return 0;
}

} // namespace

void CBrowser::StartStatusImageRead(const DirEntryRefCountPtr& entry)
{
    if (!m_statusReaders || !GetSafeHwnd() || entry.IsNull())
        return;
    // Earlier reads are asked to stop, since only the newest focus matters. A running read sees
    // the request only just before it would post its result.
    m_statusReaders->QuitAllThreads(false);
    auto job = std::make_unique<StatusImageJob>();
    job->frame = GetSafeHwnd();
    job->entry = entry;
    job->quit = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
    // Keeps a reference of its own, because job is empty after the release below.
    const CThreadStore::QuitThreadPtr quit = job->quit;
    const DWORD threadId = ThreadLib::CreateThread(RunStatusImageRead, job.get());
    // On failure the unique_ptr still owns the job and frees it.
    if (threadId == 0)
        return;
    // The order matters: ownership is given up and the thread is added to the store before it is
    // resumed. A thread already running could free the job or unregister itself too early.
    job.release();
    m_statusReaders->AddThread(quit, threadId);
    ThreadLib::ResumeThread(threadId);
}

void CBrowser::OnStatusImageText(LPARAM lParam)
{
    std::unique_ptr<StatusImageText> result = orquil::window::TakeOwnedPayload<StatusImageText>(lParam);
    if (!result)
        return;
    // Noted before the focus is checked, so an entry that has lost the focus meanwhile also counts
    // as read, and its next update may ask the catalogue directly.
    m_statusCatalogueRead.insert(result->entryId);
    DirEntryRefCountPtr focused;
    GetFocusedEntry(focused, kSourceActiveView);
    if (focused.IsNull() || focused->GetUniqueID() != result->entryId)
        return;
    // Stored just before the update, which takes it out again if it shows this entry.
    m_statusImageText.emplace(result->entryId, std::move(result->text));
    CDirRefTable selected;
    GetEntries(kSourceActiveView, selected, 1);
    UpdateStatusBar(selected);
    // Unused when the bar no longer shows the entry's facts.
    m_statusImageText.reset();
}

// ---- The window title ----

std::u16string CBrowser::BuildWindowTitle()
{
    bool fullPath = false;
    bool withCatalogue = false;
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* values = guard.Lock()) {
            fullPath = values->ShowFullPathInTitle != 0;
            withCatalogue = values->ShowDBFileInTitle != 0;
        }
    }
    std::u16string title = m_viewFilter ? m_viewFilter->GetDescription() : std::u16string();
    // A single folder is shown by its last part unless the full path is wanted: "/photos/summer"
    // becomes "summer". A description ending in a slash, such as "/", is kept whole, because
    // nothing would be left of it.
    if (m_viewFilter && m_viewFilter->GetKind() == kScopeFolders && m_viewFilter->GetFolderCount() == 1 && !fullPath) {
        const std::size_t slash = title.rfind(u'/');
        if (slash != std::u16string::npos && slash + 1 < title.size())
            title = title.substr(slash + 1);
    }
    // Nothing in the scope yet: the program's name alone.
    const std::u16string application = orquil::lang::LoadString(kApplicationName);
    title = title.empty() ? application : title + u" - " + application;
    if (withCatalogue) {
        std::u16string catalogue;
        {
            // The inner block releases the global options as soon as the catalogue's path is
            // copied.
            LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
            auto guard = global.GetGuard();
            if (const CGlobalOptions* values = guard.Lock())
                catalogue = values->DBFile;
        }
        // Folder and extension are dropped: "/data/main.db" becomes "main". A dot in first place
        // is not taken as the start of an extension, so ".db" stays as it is.
        const std::size_t slash = catalogue.rfind(u'/');
        if (slash != std::u16string::npos)
            catalogue.erase(0, slash + 1);
        const std::size_t dot = catalogue.rfind(u'.');
        if (dot != std::u16string::npos && dot > 0)
            catalogue.erase(dot);
        if (!catalogue.empty())
            title += u" - " + catalogue;
    }
    return title;
}

void CBrowser::UpdateTitle()
{
    const QString title = QString::fromStdU16String(BuildWindowTitle());
    // The title is set only when it differs, so this can be called often without needless window
    // updates.
    if (windowTitle() != title)
        setWindowTitle(title);
}

// ---- Asset-record updates ----

void CBrowser::OnAssetRecordUpdated(WPARAM value)
{
    // Told here, on the user-interface thread, as each update arrives: the observers (category
    // tree, properties, calendar) touch their widgets, and no thread is left for a close to wait on.
    DatabaseAssetUpdatedUT update(static_cast<std::int64_t>(value));
    // The update lives on this stack frame, so an observer must not keep the pointer after the
    // call.
    GetNotificationHub().NotifyObservers(&update);
}
