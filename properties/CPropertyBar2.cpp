/*
 * Drives a dockable pane that shows the properties of the frame's selected entries: a painted
 * header with rating, label and tagging controls, a scrolling page of dialogs, and a tab strip
 * below it. Notices reach Update, which mostly posts messages to the bar itself; WindowProc then
 * re-reads the selection and calls RefreshAll. Dialogs are made late and filled late: m_ownedTabs
 * owns them, and m_staleTabs lists those whose content is behind the selection until
 * RefreshIfStale fills them. CreateContents must have run before the page, strip or dialogs exist,
 * so the other methods test for that first.
 */
#include "properties/CPropertyBar2.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntry.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/RichTextSubset.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/MenuResource.h"
#include "ui/controls/HeaderRowControls.h"
#include "properties/CPropertyTabCtrl.h"
#include "properties/CPropsAudioDlg.h"
#include "properties/CPropsCustomDlg.h"
#include "properties/CPropsExifDlg.h"
#include "properties/CPropsFileDlg.h"
#include "properties/CPropsImageDlg.h"
#include "properties/CPropsKeywordsDlg.h"
#include "properties/CPropsMainDlg.h"
#include "properties/CPropsMediaDlg.h"
#include "properties/CPropsNoSel.h"
#include "properties/CPropsOrganizeDlg.h"
#include "properties/CPropsCategoriesDlg.h"
#include "properties/CPropsScrollingWnd.h"
#include "properties/PaneColours.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>

using namespace orquil::props;

namespace {

constexpr UINT IDS_PROPERTIES_TITLE = 988;
constexpr UINT IDS_TAB_NO_SELECTION = 1095;
constexpr UINT IDS_TAB_FILE = 732;
constexpr UINT IDS_TAB_METADATA = 193;
constexpr UINT IDS_TAB_ORGANIZE = 22364;
constexpr DWORD kCommandNextFile = 1992;
constexpr DWORD kCommandPreviousFile = 1993;
// Tested against the flags of an options notice in Update. A notice without this bit leaves the
// bar as it is.
constexpr DWORD kHeaderRowsOptionBit = 0x2000000;
constexpr int kRow2Id = 100;
// Used as an update code beside the UpdateCode names. RefetchSelection treats it specially: it
// reads the focused entry alone instead of the whole selection.
constexpr int kFocusChanged = 12;
constexpr UINT IDR_HEADER_MENU = 22359;

// Holds the runner in a function-local static, so it is constructed on first use and shared by
// every bar. While it is empty, ShowHeaderMenu runs the popup itself.
CPropertyBar2::MenuRunner& MenuRunnerSlot()
{
    static CPropertyBar2::MenuRunner runner;
    return runner;
}

QString Text(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

int ScreenDpi(const QWidget* widget)
{
    const QScreen* screen = widget->screen();
    // A widget without a screen counts as 96 dpi, which makes the scaling in the callers a no-op.
    return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

} // namespace

/// The bar's client area: the header panel is painted here.
class CPropertyBar2::Body : public QWidget {
public:
    explicit Body(CPropertyBar2* bar) : QWidget(bar), m_bar(bar) {}
    QSize sizeHint() const override { return QSize(250, 400); }
    QSize minimumSizeHint() const override { return QSize(150, 150); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_bar->PaintHeader(painter);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The null event tells the bar that only its body changed size, so it lays out its
        // children without passing an event to the base class.
        m_bar->resizeEvent(nullptr);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Ignoring the event lets Qt offer the click to the parent widget, so clicks outside the
        // header panel can still bring up another menu.
        if (m_bar->ShowHeaderMenu(event->globalPos()))
            event->accept();
        else
            event->ignore();
    }

private:
    CPropertyBar2* m_bar;
};

// Only the empty body is made here. The strip, page and header controls wait for CreateContents,
// so a bar that is never shown or asked for costs little.
CPropertyBar2::CPropertyBar2(CDataManager* data, IBrowser* frame)
    : COrquilDockingControlBar(Text(IDS_PROPERTIES_TITLE)), m_data(data), m_frame(frame)
{
    m_body = new Body(this);
    setWidget(m_body);
}

CPropertyBar2::~CPropertyBar2()
{
    // Set first, so that a notice arriving during teardown makes Update return before it touches
    // the selection or posts a message.
    m_destroyed = true;
    m_selection.RemoveAll();
}

void CPropertyBar2::OnFirstShow() { CreateContents(); }

BOOL CPropertyBar2::CanAcceptBar(const QDockWidget* bar) const
{
    // The edit panel lies above this library; it is known by the name it gives itself.
    if (bar && bar->objectName() == QLatin1String("EditPanel"))
        return FALSE;
    return COrquilDockingControlBar::CanAcceptBar(bar);
}

CDataManager* CPropertyBar2::GetDataManager() const
{
    // The manager given at construction wins over the frame's. The result is null when there is
    // neither, so callers must allow for that.
    return m_data ? m_data : m_frame ? m_frame->GetDataManager() : nullptr;
}

// Reads which header rows are wanted and derives the header height from them. Both rows count as
// shown when the options can't be reached.
void CPropertyBar2::ReadHeaderRows()
{
    m_row1Shown = m_row2Shown = true;
    if (COptions* options = m_frame ? m_frame->GetOptions() : nullptr) {
        auto group = options->GetGenericOptions();
        auto guard = group.GetGuard();
        if (const CGenericOptions* generic = guard.Lock()) {
            m_row1Shown = generic->PropertyPaneHeaderRow1 != 0;
            m_row2Shown = generic->PropertyPaneHeaderRow2 != 0;
        }
    }
    const int dpi = ScreenDpi(this);
    const int s = MulDiv(20, dpi, 96);
    // The first term scales back to about 20, the second stays scaled. At 96 dpi this is 20 + 20 +
    // 10 = 50, and hiding one row leaves 30. At 144 dpi, s is 30, so the height is 20 + 30 + 10 =
    // 60, again 30 with one row hidden.
    m_headerHeight = MulDiv(s, 96, dpi) + s + 10;
    if (!m_row1Shown)
        m_headerHeight -= s;
    if (!m_row2Shown)
        m_headerHeight -= s;
    // The remaining 10 would still draw an empty strip; zero is the value that PaintHeader and
    // ShowHeaderMenu take as no header.
    if (!m_row1Shown && !m_row2Shown)
        m_headerHeight = 0;
}

int CPropertyBar2::Row2Top() const
{
    const int dpi = ScreenDpi(this);
    // The two MulDiv calls undo each other, so the second row starts at about 20 + 17 = 37 below a
    // shown first row at any dpi, and at 14 when it stands alone.
    return m_row1Shown ? MulDiv(MulDiv(20, dpi, 96), 96, dpi) + 17 : 14;
}

// Builds the widgets once, then fills them for the current selection. Besides the first show,
// calls such as ShowTab and FocusOrganizeKeywords reach it, so it has to work while the bar is
// still hidden.
void CPropertyBar2::CreateContents()
{
    if (m_contentsCreated)
        return;
    // Set before anything is built: MakeFileTabs, RefreshAll and the resize handling test this
    // flag, and a nested call must not build a second set.
    m_contentsCreated = true;
    m_tabs = new CPropertyTabCtrl(m_body);
    m_tabs->onSelChange = [this] { OnTabChange(); };
    m_page = new CPropsScrollingWnd(this, m_body);
    m_page->onScrollChanged = [this] { SyncScrollBar(FALSE); };
    m_scrollBar = new QScrollBar(Qt::Vertical, m_body);
    m_scrollBar->setProperty("controlId", 59920);
    // Made while the bar is being shown: children of a visible window start hidden.
    m_tabs->show();
    m_page->show();
    // A drag of the scroll bar moves the page, and a move of the page updates the scroll bar.
    // Comparing the positions first stops the two from calling each other in a loop.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_page && value != m_page->GetScrollPos())
            m_page->SetScrollPos(value);
    });

    // Must come before the header controls are placed, since their visibility and Row2Top depend
    // on the row flags.
    ReadHeaderRows();
    // Embedded: no capture, no hover tracking, no border; their messages reach this bar.
    m_tagging = new CTaggingWnd(m_body);
    m_tagging->setGeometry(19, 14, 16, 16);
    m_rating = new CRatingPopup(m_body, FALSE);
    m_rating->MoveTo(50, 14);
    m_label = new CLabelPopup(m_body, FALSE);
    m_label->MoveTo(165, 14);
    for (CValueStrip* strip : {static_cast<CValueStrip*>(m_rating), static_cast<CValueStrip*>(m_label)}) {
        strip->SetHoverTracking(false);
        strip->SetBorder(false);
    }
    for (QWidget* control : {static_cast<QWidget*>(m_tagging), static_cast<QWidget*>(m_rating),
                             static_cast<QWidget*>(m_label)})
        control->setVisible(m_row1Shown);
    // The full widths are kept because PlaceHeaderControls shrinks the controls in a narrow bar;
    // without them they could not grow back.
    m_ratingWidth = m_rating->width();
    m_labelWidth = m_label->width();

    m_row2 = new QTextEdit(m_body);
    m_row2->setProperty("controlId", kRow2Id);
    m_row2->setReadOnly(true);
    m_row2->setLineWrapMode(QTextEdit::NoWrap);
    m_row2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A right click on the line is one on the header panel: it gets the header menu.
    m_row2->setContextMenuPolicy(Qt::NoContextMenu);
    // Tall enough for one line of text: with a font height of 16 and a frame of 1 this gives 16 +
    // 4 + 2 = 22. Later calls change the width and top but reuse this height.
    m_row2->setGeometry(19, Row2Top(), 181, m_row2->fontMetrics().height() + 4 + 2 * m_row2->frameWidth());
    m_row2->setVisible(m_row2Shown);

    // Made before the first RefreshAll because an empty selection needs a dialog to show, and
    // DialogsOfTab returns nothing for this tab until it exists.
    auto noSelection = std::make_unique<CPropsNoSel>(this, m_frame, m_page);
    m_noSelectionTab = noSelection.get();
    m_noSelectionTab->GetPreferredHeight();
    m_noSelectionTab->hide();
    m_ownedTabs.push_back(std::move(noSelection));

    // The file, main and organize tabs wait for a selection: the bar first shows with none.

    if (COptions* options = m_frame ? m_frame->GetOptions() : nullptr) {
        auto group = options->GetPropertiesOptions();
        auto guard = group.GetGuard();
        // A stored value that names no tab a selection can prefer keeps the default.
        if (const CPropertiesOptions* properties = guard.Lock();
            properties && (properties->DefaultPropertyTab == static_cast<DWORD>(kTabMain) ||
                           properties->DefaultPropertyTab == static_cast<DWORD>(kTabOrganize) ||
                           properties->DefaultPropertyTab == static_cast<DWORD>(kTabFile)))
            m_preferredTab = static_cast<int>(properties->DefaultPropertyTab);
    }
    m_selection.RemoveAll();
    // The preferred tab has been read by now, so the first RebuildTabs inside RefreshAll already
    // opens on it if the selection offers it.
    RefetchSelection(0);
    RefreshAll(TRUE);
    LayoutChildren();
    ApplyPaneColours();
}

// Makes the seven dialogs that share the file tab, once. Each is hidden and marked stale, so its
// content is read only when SelectTab, RefreshAll or a getter asks for it. Before CreateContents
// this does nothing, and the getters then have no dialog to return.
void CPropertyBar2::MakeFileTabs()
{
    if (!m_contentsCreated || m_fileTabsMade)
        return;
    m_fileTabsMade = true;
    auto file = std::make_unique<CPropsFileDlg>(this, m_frame, m_page);
    m_fileTab = file.get();
    m_fileTab->GetPreferredHeight();
    m_fileTab->hide();
    AddStaleTab(std::move(file));

    auto image = std::make_unique<CPropsImageDlg>(this, m_page);
    m_imageTab = image.get();
    m_imageTab->GetPreferredHeight();
    m_imageTab->hide();
    AddStaleTab(std::move(image));

    auto exif = std::make_unique<CPropsExifDlg>(this, m_frame, m_page);
    m_exifTab = exif.get();
    m_exifTab->hide();
    AddStaleTab(std::move(exif));

    auto custom = std::make_unique<CPropsCustomDlg>(this, m_frame, m_page);
    m_customTab = custom.get();
    m_customTab->hide();
    AddStaleTab(std::move(custom));

    auto audio = std::make_unique<CPropsAudioDlg>(this, m_page);
    m_audioTab = audio.get();
    m_audioTab->GetPreferredHeight();
    m_audioTab->hide();
    AddStaleTab(std::move(audio));

    auto mediaAudio = std::make_unique<CPropsMediaAudioDlg>(this, m_page);
    m_mediaAudioTab = mediaAudio.get();
    m_mediaAudioTab->GetPreferredHeight();
    m_mediaAudioTab->hide();
    AddStaleTab(std::move(mediaAudio));

    auto video = std::make_unique<CPropsMediaVideoDlg>(this, m_page);
    m_videoTab = video.get();
    m_videoTab->GetPreferredHeight();
    m_videoTab->hide();
    AddStaleTab(std::move(video));
}

template <class Dialog> void CPropertyBar2::AddStaleTab(std::unique_ptr<Dialog> tab)
{
    // The raw pointer is taken before the move, which leaves tab empty. Both lists refer to the
    // same dialog, but only m_ownedTabs owns it.
    m_staleTabs.push_back(tab.get());
    m_ownedTabs.push_back(std::move(tab));
}

void CPropertyBar2::MakeSelectionTabs()
{
    if (!m_contentsCreated || m_selectionTabsMade)
        return;
    // The flag is set before the dialogs are constructed, so a getter called back from one of
    // their constructors can't start a second round.
    m_selectionTabsMade = true;
    MakeFileTabs();
    auto main = std::make_unique<CPropsMainDlg>(this, GetDataManager(), m_frame, m_page);
    m_mainTab = main.get();
    m_mainTab->hide();
    AddStaleTab(std::move(main));
}

// Makes the organize dialog on first demand and returns whether it exists. It is tried once only:
// after a failure later calls return false at once, and RebuildTabs stops offering the tab.
bool CPropertyBar2::MakeOrganizeTab()
{
    if (!m_contentsCreated || m_organizeTried)
        return m_organizeTab != nullptr;
    m_organizeTried = true;
    // Its category tree costs a few milliseconds: made only when first shown or asked for.
    auto organize = std::make_unique<CPropsOrganizeDlg>(this, m_frame, m_page);
    if (organize->Create()) {
        m_organizeTab = organize.get();
        m_organizeTab->hide();
        m_staleTabs.push_back(m_organizeTab);
        // From here the list owns the dialog. If Create fails instead, the local pointer destroys
        // it and m_organizeTab stays unset.
        m_ownedTabs.push_back(std::move(organize));
        return true;
    }
    // The strip may offer it already: without the tab it offers the others.
    bool offered = false;
    for (int i = 0; m_tabs && i < m_tabs->GetTabCount(); ++i)
        offered = offered || m_tabs->GetTabId(i) == kTabOrganize;
    // m_organizeTried is already true, so the new strip leaves the organize tab out and
    // m_currentTab moves to one that is still offered.
    if (offered)
        RebuildTabs();
    return false;
}

CPropsMainDlg* CPropertyBar2::GetMainTab()
{
    MakeSelectionTabs();
    return UpToDate(m_mainTab);
}

CPropsOrganizeDlg* CPropertyBar2::GetOrganizeTab()
{
    MakeOrganizeTab();
    return UpToDate(m_organizeTab);
}

// Lists the dialogs of a tab in the order SelectTab adds them to the page. The list is empty for a
// tab whose dialogs have not been made.
std::vector<CPropertyDialog*> CPropertyBar2::DialogsOfTab(int tab) const
{
    // The main, organize and no-selection tabs and the file tab's other panels come with their
    // own work; the strip offers only tabs that exist.
    if (tab == kTabFile && m_fileTabsMade)
        return {m_fileTab, m_imageTab, m_audioTab, m_mediaAudioTab, m_videoTab, m_exifTab, m_customTab};
    if (tab == kTabNoSelection && m_noSelectionTab)
        return {m_noSelectionTab};
    if (tab == kTabMain && m_mainTab)
        return {m_mainTab};
    if (tab == kTabOrganize && m_organizeTab)
        return {m_organizeTab};
    return {};
}

void CPropertyBar2::SetCaption(const QString& caption) { setWindowTitle(caption); }

// Works out which tabs suit the selection, refills the strip if they differ, and sets
// m_currentTab, the caption and the header controls. It doesn't change the page; SelectTab does
// that afterwards.
void CPropertyBar2::RebuildTabs()
{
    if (!m_tabs)
        return;
    std::vector<std::pair<int, UINT>> offered;
    if (m_selection.GetCount() > 0) {
        MakeSelectionTabs();
        if (m_mainTab && m_mainTab->IsApplicable(m_selection))
            offered.emplace_back(kTabMain, IDS_TAB_METADATA);
        // The organize tab is offered before its dialog exists, on the strength of the static
        // AppliesTo test. Only a failed attempt to make it withdraws the offer.
        if ((m_organizeTab || !m_organizeTried) && CPropsOrganizeDlg::AppliesTo(m_selection))
            offered.emplace_back(kTabOrganize, IDS_TAB_ORGANIZE);
        // The file tab takes every non-empty selection, so the strip never stays empty.
        offered.emplace_back(kTabFile, IDS_TAB_FILE);
    } else {
        offered.emplace_back(kTabNoSelection, IDS_TAB_NO_SELECTION);
    }
    // A move of the selection mostly offers the tabs already there: the strip stays.
    bool kept = m_tabs->GetTabCount() == static_cast<int>(offered.size());
    for (int i = 0; kept && i < m_tabs->GetTabCount(); ++i)
        kept = m_tabs->GetTabId(i) == offered[static_cast<std::size_t>(i)].first;
    m_tabs->setUpdatesEnabled(false);
    if (!kept) {
        m_tabs->RemoveAllTabs();
        for (const auto& [id, caption] : offered)
            m_tabs->AddTab(Text(caption), id);
    }
    const QString title = Text(IDS_PROPERTIES_TITLE);
    if (m_selection.GetCount() > 0) {
        bool preferredOffered = false;
        for (int i = 0; i < m_tabs->GetTabCount(); ++i)
            preferredOffered = preferredOffered || m_tabs->GetTabId(i) == m_preferredTab;
        // If the preferred tab is metadata but only organize and file are offered, organize is
        // shown because it comes first. m_preferredTab stays as it was, so metadata returns with
        // the next selection that offers it.
        m_currentTab = preferredOffered ? m_preferredTab : m_tabs->GetTabId(0);
        m_tabs->SetCurSelById(m_currentTab);
        // The caption comes from the strip's current tab, so the selection in the strip has to be
        // set first.
        SetCaption(title + QStringLiteral(" - ") + m_tabs->GetCurSelCaption());
        if (m_row1Shown) {
            m_tagging->show();
            m_rating->show();
            m_label->show();
        }
    } else {
        m_tabs->SetCurSelById(kTabNoSelection);
        m_currentTab = kTabNoSelection;
        SetCaption(title);
        m_tagging->hide();
        m_rating->hide();
        m_label->hide();
    }
    m_tabs->setUpdatesEnabled(true);
    if (!kept)
        m_tabs->update();
}

// Rebuilds the strip and, if the current tab differs from previousTab, swaps the dialogs on the
// page. With the same tab it returns early without filling anything, which is why RefreshAll
// refreshes the dialogs in view itself.
void CPropertyBar2::SelectTab(int previousTab, BOOL focus)
{
    RebuildTabs();
    // Done before the comparison below because a failed creation rebuilds the strip and changes
    // m_currentTab.
    if (m_currentTab == kTabOrganize)
        MakeOrganizeTab();
    if (!m_page || m_currentTab == previousTab)
        return;
    // The scroll position has to be saved before ClearDialogs empties the page. The file tab
    // returns to it; the other tabs start at 0.
    if (previousTab == kTabFile)
        m_fileTabPosition = m_page->GetScrollPos();
    m_page->ClearDialogs();
    for (CPropertyDialog* dialog : DialogsOfTab(m_currentTab)) {
        RefreshIfStale(dialog);
        m_page->AddDialog(dialog);
    }
    if (focus)
        setFocus();
    m_page->LayoutDialogs(m_currentTab == kTabFile ? m_fileTabPosition : 0);
}

void CPropertyBar2::ReselectCurrentTab()
{
    if (m_tabs)
        m_tabs->SelectTabById(m_currentTab);
}

// Marks every dialog stale, then fills only what is needed for the current selection. The callers
// fetch the selection beforehand; this doesn't read it from the frame.
void CPropertyBar2::RefreshAll(BOOL includeNoSelectionTab)
{
    (void)includeNoSelectionTab;
    if (!m_contentsCreated)
        return;
    // An edit open in a grid is written to the file it was opened for before the rows change.
    if (m_exifTab)
        m_exifTab->EndEdit();
    if (m_customTab)
        m_customTab->EndEdit();
    // Only the dialogs in view are filled now; the others when their tab is chosen or they are
    // asked for. Those made for a first selection join the stale ones inside SelectTab.
    m_staleTabs.clear();
    for (const std::unique_ptr<CPropertyDialog>& tab : m_ownedTabs)
        m_staleTabs.push_back(tab.get());
    // The old tab is passed by value, so SelectTab can still compare with it after RebuildTabs has
    // set a new m_currentTab.
    SelectTab(m_currentTab, FALSE);
    // The metadata tab also fills the header row, which is always in view.
    RefreshIfStale(m_mainTab);
    // This covers the case where the tab stayed the same and SelectTab returned early. Dialogs it
    // has already filled are no longer stale and are skipped.
    for (CPropertyDialog* dialog : DialogsOfTab(m_currentTab))
        RefreshIfStale(dialog);
    // What is left in the list belongs to tabs out of view. LeaveSelection must not lead to a
    // getter that refreshes, since that would erase from the list being walked.
    for (CPropertyDialog* dialog : m_staleTabs)
        dialog->LeaveSelection();
    m_page->LayoutDialogs(0);
}

void CPropertyBar2::RefreshIfStale(CPropertyDialog* dialog)
{
    const auto stale = std::find(m_staleTabs.begin(), m_staleTabs.end(), dialog);
    if (!dialog || stale == m_staleTabs.end())
        return;
    // Erased before the refresh, so a getter called from within RefreshContent finds the dialog up
    // to date and doesn't start the refresh again.
    m_staleTabs.erase(stale);
    dialog->RefreshContent();
}

// Lets the getters return a dialog that matches the selection even when its tab is out of view. A
// null pointer passes through unchanged.
template <class Dialog> Dialog* CPropertyBar2::UpToDate(Dialog* dialog)
{
    RefreshIfStale(dialog);
    return dialog;
}

CPropsImageDlg* CPropertyBar2::GetImageTab()
{
    MakeFileTabs();
    return UpToDate(m_imageTab);
}
CPropsExifDlg* CPropertyBar2::GetExifTab()
{
    MakeFileTabs();
    return UpToDate(m_exifTab);
}

CPropsCustomDlg* CPropertyBar2::GetCustomTab()
{
    MakeFileTabs();
    return UpToDate(m_customTab);
}
CPropsAudioDlg* CPropertyBar2::GetAudioTab()
{
    MakeFileTabs();
    return UpToDate(m_audioTab);
}
CPropsFileDlg* CPropertyBar2::GetFileTab()
{
    MakeFileTabs();
    return UpToDate(m_fileTab);
}
CPropsMediaAudioDlg* CPropertyBar2::GetMediaAudioTab()
{
    MakeFileTabs();
    return UpToDate(m_mediaAudioTab);
}
CPropsMediaVideoDlg* CPropertyBar2::GetVideoTab()
{
    MakeFileTabs();
    return UpToDate(m_videoTab);
}
CPropsNoSel* CPropertyBar2::GetNoSelectionTab() { return UpToDate(m_noSelectionTab); }

// Replaces m_selection with what the frame reports now. For a focus change that is the focused
// entry alone, even when several are selected; with no focused entry, or for any other code, it
// takes the entries of the active view. Without a frame the selection ends up empty.
void CPropertyBar2::RefetchSelection(int code)
{
    m_selection.RemoveAll();
    if (!m_frame)
        return;
    if (code == kFocusChanged) {
        DirEntryRefCountPtr focused;
        m_frame->GetFocusedEntry(focused, kSourceActiveView);
        if (!focused.IsNull())
            m_selection.Add(focused);
    }
    if (m_selection.GetCount() == 0)
        m_frame->GetEntries(kSourceActiveViewNoTree, m_selection, 1);
}

void CPropertyBar2::OnTabChange()
{
    const int previous = m_currentTab;
    m_currentTab = m_tabs->GetCurSelId();
    // The no-selection tab never becomes the preference, so clearing the selection doesn't lose
    // the tab the user chose. The preference must be set before SelectTab, because RebuildTabs
    // picks the current tab from it.
    if (m_currentTab != kTabNoSelection && m_currentTab != m_preferredTab) {
        m_preferredTab = m_currentTab;
        SavePreferredTab();
    }
    SelectTab(previous, TRUE);
}

QRect CPropertyBar2::PanelRect() const
{
    const QRect client = m_body->rect();
    // Built from two corner points, both inside the rectangle. In a body 250 wide with a header of
    // 50, it runs from 9 to 241 across and from 9 to 59 down.
    return QRect(QPoint(client.left() + 9, client.top() + 9), QPoint(client.right() - 9 + 1, m_headerHeight + 9));
}

// Replaces the popup's own exec for all bars. The runner gets the menu and the screen point and
// returns the chosen command, or 0 for none.
void CPropertyBar2::SetMenuRunner(MenuRunner runner) { MenuRunnerSlot() = std::move(runner); }

// Returns whether the click belonged to the header, not whether a command was chosen: a dismissed
// menu, or one that can't be loaded, still gives TRUE.
BOOL CPropertyBar2::ShowHeaderMenu(const QPoint& screenPoint)
{
    if (!m_contentsCreated || m_headerHeight == 0)
        return FALSE;
    const QRect panel(9, 9, m_body->width() - 18, m_headerHeight);
    if (!panel.contains(m_body->mapFromGlobal(screenPoint)))
        return FALSE;
    std::unique_ptr<QMenu> popup = orquil::ui::LoadSubMenuResource(IDR_HEADER_MENU, 0, this);
    if (!popup)
        return TRUE;
    UINT chosen = 0;
    if (MenuRunnerSlot()) {
        chosen = MenuRunnerSlot()(*popup, screenPoint);
    } else {
        QAction* picked = popup->exec(screenPoint);
        chosen = picked ? static_cast<UINT>(orquil::ui::GetActionCommand(picked)) : 0;
    }
    // The frame carries out the header's commands.
    if (chosen && m_frame && m_frame->GetFrameWindow())
        SendMessageW(m_frame->GetFrameWindow(), WM_COMMAND, chosen, 0);
    return TRUE;
}

void CPropertyBar2::PaintHeader(QPainter& painter)
{
    painter.fillRect(m_body->rect(), SchemeQColor(kPaneBackground));
    if (!m_contentsCreated || m_headerHeight == 0)
        return;
    const QRect panel = PanelRect();
    painter.fillRect(panel, SchemeQColor(kPanelFace));
    DrawPanelOutline(painter, panel);
}

void CPropertyBar2::PlaceHeaderControls()
{
    const int width = m_body->width();
    if (m_row2Shown)
        m_row2->setGeometry(19, Row2Top(), std::max(0, width - 38), m_row2->height());
    // The controls shrink to keep 19 pixels free at the right. In a body 250 wide the rating may
    // take 250 - 50 - 19 = 181 and the label 250 - 165 - 19 = 66; at 150 the label's result is
    // negative and becomes 0.
    m_rating->resize(std::max(0, std::min(m_ratingWidth, width - m_rating->x() - 19)), m_rating->height());
    m_label->resize(std::max(0, std::min(m_labelWidth, width - m_label->x() - 19)), m_label->height());
}

void CPropertyBar2::resizeEvent(QResizeEvent* event)
{
    if (event)
        COrquilDockingControlBar::resizeEvent(event);
    if (!m_contentsCreated)
        return;
    // The remembered position belongs to the old size, so the file tab opens at the top the next
    // time it is chosen.
    m_fileTabPosition = 0;
    PlaceHeaderControls();
    LayoutChildren();
    m_body->update(QRect(8, 8, m_body->width(), m_headerHeight + 10));
}

void CPropertyBar2::LayoutChildren()
{
    if (!m_tabs || !m_page)
        return;
    const QRect client = m_body->rect();
    const int strip = m_tabs->GetStripHeight();
    m_tabs->setGeometry(0, client.height() - strip, client.width(), strip);
    // The 18 covers the margin of 9 above and below the panel. With a header of 50 the page starts
    // at 68; with both rows hidden it starts at 0.
    const int top = m_headerHeight + (m_row1Shown || m_row2Shown ? 18 : 0);
    m_page->setGeometry(0, top, client.width(), std::max(0, client.height() - strip - top));
    SyncScrollBar(TRUE);
    m_body->update();
}

// Copies the page's scroll state to the bar's own scroll bar. The geometry is redone only when
// forced or when the need for a scroll bar changes, so plain scrolling stays cheap.
void CPropertyBar2::SyncScrollBar(BOOL forced)
{
    if (!m_page || !m_scrollBar)
        return;
    const bool hasScroll = m_page->HasVerticalScroll();
    {
        // Setting the range or value can emit valueChanged, which would scroll the page while its
        // state is still being copied.
        const QSignalBlocker block(m_scrollBar);
        // The page's maximum is inclusive, as in Win32 scroll bars. A maximum of 499 with a page
        // of 200 gives a last position of 300, which shows 300 to 499.
        m_scrollBar->setRange(0, std::max(0, m_page->GetScrollMax() - m_page->GetScrollPage() + 1));
        m_scrollBar->setPageStep(std::max(1, m_page->GetScrollPage()));
        m_scrollBar->setSingleStep(CScrollingWnd::kLineStep);
        m_scrollBar->setValue(m_page->GetScrollPos());
    }
    if (forced || hasScroll != m_pageHadScrollBar) {
        const int cx = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int full = m_body->width();
        const int visible = hasScroll ? full - cx : full;
        m_pageHadScrollBar = hasScroll;
        // The page keeps its full width; the bar's own scroll bar covers its right edge.
        m_scrollBar->setGeometry(visible, m_page->y(), cx, m_page->height());
        m_scrollBar->setVisible(hasScroll);
        m_scrollBar->raise();
    }
}

void CPropertyBar2::ApplyPaneColours()
{
    const QColor face = SchemeQColor(kPanelFace);
    const COLORREF background = RGB(face.red(), face.green(), face.blue());
    if (m_tagging)
        m_tagging->SetBackgroundColor(background);
    // A colour change can arrive before CreateContents has made the strips, so null is allowed
    // here.
    for (CValueStrip* strip : {static_cast<CValueStrip*>(m_rating), static_cast<CValueStrip*>(m_label)})
        if (strip)
            strip->SetBackgroundColor(background);
    if (m_row2) {
        QPalette palette = m_row2->palette();
        palette.setColor(QPalette::Base, SchemeQColor(kPanelFace));
        palette.setColor(QPalette::Text, SchemeQColor(kEditText));
        m_row2->setPalette(palette);
        m_row2->setReadOnly(true);
    }
    // The tab dialogs keep the palette they were given: they take the current scheme's again.
    for (const std::unique_ptr<CPropertyDialog>& tab : m_ownedTabs)
        tab->ApplyPaneColours();
    m_body->update();
}

// Writes the choice to the options that CreateContents reads when a bar is built. OnTabChange
// calls it for a chosen tab, so a fallback picked by RebuildTabs is not stored.
void CPropertyBar2::SavePreferredTab()
{
    COptions* options = m_frame ? m_frame->GetOptions() : nullptr;
    if (!options)
        return;
    auto group = options->GetPropertiesOptions();
    auto guard = group.GetGuard();
    if (CPropertiesOptions* properties = guard.Lock())
        properties->DefaultPropertyTab = static_cast<DWORD>(m_preferredTab);
}

BOOL CPropertyBar2::HandleShortcutKey(QKeyEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return FALSE;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Alt is tested before Ctrl, so Ctrl+Alt+K goes to the metadata tab. The key counts as handled
    // even when that tab doesn't exist yet.
    if (event->key() == Qt::Key_K && (modifiers & Qt::AltModifier)) {
        MakeSelectionTabs();
        if (m_mainTab && m_tabs) {
            m_tabs->SelectTabById(kTabMain);
            m_mainTab->FocusField(488);
        }
        return TRUE;
    }
    if (event->key() == Qt::Key_K && (modifiers & Qt::ControlModifier)) {
        FocusOrganizeKeywords();
        return TRUE;
    }
    if ((event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) && m_frame) {
        // Posted, so this key event is finished before the frame moves to another file and the
        // selection changes under the bar.
        PostMessageW(m_frame->GetFrameWindow(), WM_COMMAND,
                     event->key() == Qt::Key_PageDown ? kCommandNextFile : kCommandPreviousFile, 0);
        return TRUE;
    }
    return FALSE;
}

// Works on a bar that was never shown, since it makes the contents and the tab itself. The result
// is null if the organize tab or its category group is absent.
CCategoryTreeCtrl* CPropertyBar2::GetCategoryTreeOfOrganizeTab()
{
    CreateContents();
    MakeOrganizeTab();
    RefreshIfStale(m_organizeTab);
    return m_organizeTab && m_organizeTab->GetCategoriesGroup() ? m_organizeTab->GetCategoriesGroup()->GetTreeCtrl()
                                                                : nullptr;
}

void CPropertyBar2::FocusOrganizeKeywords()
{
    CreateContents();
    if (!MakeOrganizeTab() || !m_tabs)
        return;
    show();
    raise();
    m_tabs->SelectTabById(kTabOrganize);
    // The strip may not offer the organize tab for this selection, and then another tab is
    // current; focus must not go to an edit field out of view.
    if (m_currentTab == kTabOrganize && m_organizeTab->GetKeywordsGroup())
        m_organizeTab->GetKeywordsGroup()->FocusKeywordEdit();
}

bool CPropertyBar2::ShowMainTab()
{
    return ShowTab(kTabMain, false);
}

// Brings the bar to the front with the given tab and returns whether that tab is really current.
// With nothing selected the strip holds only the no-selection tab, so asking for metadata,
// organize or file returns false.
bool CPropertyBar2::ShowTab(int tab, bool focus)
{
    CreateContents();
    MakeSelectionTabs();
    if (tab == kTabOrganize)
        MakeOrganizeTab();
    if (!m_mainTab || !m_tabs)
        return false;
    show();
    raise();
    // A hidden bar follows no selection notices: the selection is read afresh.
    RefetchSelection(0);
    RefreshAll(TRUE);
    m_tabs->SelectTabById(tab);
    if (m_currentTab != tab)
        return false;
    if (focus)
        setFocus();
    return true;
}

BOOL CPropertyBar2::ApplyMetadataPreset(const std::u16string& name)
{
    // A true result from ShowMainTab also means m_mainTab exists, so it needs no test of its own
    // here.
    return ShowMainTab() ? m_mainTab->ApplyPresetByName(name) : FALSE;
}

void CPropertyBar2::OpenMetadataPresets()
{
    if (ShowMainTab())
        m_mainTab->SelectLastPreset();
}

// Sorts the notices by code. Selection changes are queued, changed entries cause a refresh only if
// one of them is selected, and notices without a hint are ignored. The work is mostly posted so
// that it runs after the sender has finished notifying.
bool CPropertyBar2::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || m_destroyed)
        return true;
    const HWND self = GetSafeHwnd();
    switch (update->GetCode()) {
    case UpdateCode::SelectionChanged:
    case kFocusChanged:
    case 48:
        QueueNotification(update->GetCode());
        break;
    case 15:
    case 17: {
        const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(update);
        // A hidden bar can skip this because showEvent reads everything again, and a refresh
        // already due will cover these entries too.
        if (!changed || !isVisible() || m_refreshDue)
            break;
        const CDirRefTable& entries = changed->GetEntries();
        for (int i = 0; i < entries.GetCount() && !m_refreshDue; ++i) {
            DirEntryRefCountPtr entry = entries.GetAt(i);
            for (int j = 0; j < m_selection.GetCount() && !entry.IsNull(); ++j) {
                // Entries are matched by asset rather than by pointer, so another entry object for
                // the same asset counts. The search ends at the first match, since one is enough
                // to refresh the whole bar.
                if (!m_selection.GetAt(j).IsNull() && entry->IsSameAsset(m_selection.GetAt(j))) {
                    // m_refreshQueued means a message is on its way, m_refreshDue that it still
                    // has work to do. A selection refresh in between clears only the second; a
                    // later change then sets it again and uses the same message. If posting fails,
                    // both stay false and the next change tries again.
                    if (!m_refreshQueued)
                        m_refreshQueued = PostMessageW(self, WM_PROPS_REFRESH, 0, 0) != FALSE;
                    m_refreshDue = m_refreshQueued;
                    break;
                }
            }
        }
        break;
    }
    case 21:
        // The entries are released at once rather than when the queued notice is handled, which
        // may be some time later.
        m_selection.RemoveAll();
        QueueNotification(21);
        break;
    case UpdateCode::CategoriesRefresh: {
        // A category renamed, moved or deleted: the metadata tab shows the selection's values anew.
        const auto* categories = dynamic_cast<const CategoriesRefreshUT*>(update);
        if (categories && categories->GetValue() != 0 && m_mainTab)
            PostMessageW(m_mainTab->GetSafeHwnd(), WM_PROPS_REFRESH, 0, 0);
        break;
    }
    case UpdateCode::OptionsUpdated: {
        const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
        if (!options || !(options->GetFlags() & kHeaderRowsOptionBit))
            break;
        // The layout changes at once, while the content is filled again by the queued notice.
        ApplyOptionsChange();
        QueueNotification(UpdateCode::OptionsUpdated);
        break;
    }
    default:
        break;
    }
    return true;
}

void CPropertyBar2::ApplyOptionsChange()
{
    if (!m_contentsCreated)
        return;
    ReadHeaderRows();
    if (!m_row1Shown) {
        m_tagging->hide();
        m_rating->hide();
        m_label->hide();
    }
    if (!m_row2Shown)
        m_row2->hide();
    // Comes after the rows are hidden and the new height is read, so the page moves up into the
    // freed space.
    LayoutChildren();
    // With nothing selected the first row's controls stay hidden even when the row is switched on,
    // as in RebuildTabs.
    if (m_row1Shown && m_selection.GetCount() > 0) {
        m_tagging->show();
        m_rating->show();
        m_label->show();
    }
    if (m_row2Shown) {
        // The line moves when the first row comes or goes: its top is 37 below a shown first row
        // and 14 without one.
        m_row2->setGeometry(19, Row2Top(), std::max(0, m_body->width() - 38), m_row2->height());
        m_row2->show();
    }
    ReselectCurrentTab();
}

void CPropertyBar2::QueueNotification(int code)
{
    // A burst of notices (a key held down, a selection made by steps) posts once; the handler
    // reads the selection of the moment, so the last notice's code is the one that counts.
    m_queuedCode = code;
    // If posting fails the flag stays false, so the next notice tries again instead of waiting for
    // a message that never comes.
    if (!m_notificationQueued)
        m_notificationQueued = PostMessageW(GetSafeHwnd(), WM_PROPS_NOTIFICATION, 0, 0) != FALSE;
}

void CPropertyBar2::OnNotification(int code)
{
    // Nothing is lost by dropping the notice while hidden, because showEvent reads the selection
    // again.
    if (!isVisible() || !m_contentsCreated)
        return;
    RefetchSelection(code);
    RefreshAll(TRUE);
    ++m_refreshes;
    // The entries a queued refresh is for are shown as they are now.
    m_refreshDue = false;
}

LRESULT CPropertyBar2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROPS_SYNC_SCROLLBAR:
        SyncScrollBar(wParam != 0);
        return 0;
    case WM_SYSCOLORCHANGE:
        // The header controls keep the colours they were given: they take the new scheme's.
        COrquilDockingControlBar::WindowProc(message, wParam, lParam);
        ApplyPaneColours();
        return 0;
    case WM_PROPS_NOTIFICATION:
        // Cleared before the work starts, so a notice raised during the refresh posts a new
        // message instead of being taken as covered by this one.
        m_notificationQueued = false;
        OnNotification(m_queuedCode);
        return 0;
    case WM_PROPS_REFRESH:
    {
        m_refreshQueued = false;
        const bool due = m_refreshDue;
        m_refreshDue = false;
        // A selection notice on its way, or handled since, refreshes the bar anyway.
        if (m_contentsCreated && due && !m_notificationQueued) {
            RefreshAll(FALSE);
            ++m_refreshes;
        }
        return 0;
    }
    default:
        break;
    }
    // The main tab applies them to the selection.
    // The value is read back from the control; wParam 1 is a cancelled pick.
    if (message == GetTaggingChangedMessage()) {
        MakeSelectionTabs();
        if (m_mainTab && m_tagging)
            m_mainTab->OnTaggingChanged(m_tagging->GetState());
        return 0;
    }
    if (message == GetRatingChangedMessage()) {
        MakeSelectionTabs();
        if (m_mainTab && m_rating && wParam == 0)
            m_mainTab->OnRatingChanged(m_rating->GetValue());
        return 0;
    }
    if (message == GetLabelChangedMessage()) {
        MakeSelectionTabs();
        // A negative value is not passed on, so the main tab gets only labels from 0 up.
        if (m_mainTab && m_label && wParam == 0 && m_label->GetValue() >= 0)
            m_mainTab->OnLabelChanged(m_label->GetValue());
        return 0;
    }
    return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
}

void CPropertyBar2::showEvent(QShowEvent* event)
{
    // Read before the base call, which may create the contents. Contents made during this show
    // have just been filled by CreateContents; only an earlier set may be out of date and needs a
    // refresh.
    const bool had = m_contentsCreated;
    COrquilDockingControlBar::showEvent(event);
    if (!m_contentsCreated)
        CreateContents();
    else if (had) {
        RefetchSelection(0);
        RefreshAll(TRUE);
    }
}

void CPropertyBar2::wheelEvent(QWheelEvent* event)
{
    // Wheel turns over any part of the bar that doesn't handle them scroll the page. The event is
    // accepted even without a page, so it doesn't travel on to the parent.
    if (m_page)
        m_page->OnWheel(event->angleDelta().y());
    event->accept();
}

bool CPropertyBar2::eventFilter(QObject* watched, QEvent* event)
{
    return COrquilDockingControlBar::eventFilter(watched, event);
}
