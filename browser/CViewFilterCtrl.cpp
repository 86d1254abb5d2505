/*
 * Shows the current browse scope in a bar holding a path box, an optional quick search box and a
 * button for full-screen mode. Create builds the child widgets, and LayoutBoxes positions them
 * with the rectangles that ComputePlacement works out from plain numbers. Refresh reads the scope
 * and either feeds the path box or, in selective browsing, hides it and leaves a caption for
 * OnPaint. The states of both boxes are saved and restored together, also under a step number in a
 * map. A box that could not be created stays null, so its pointer is tested before use.
 */
#include "browser/CViewFilterCtrl.h"

#include "browser/CViewFilter.h"
#include "browser/IBrowser.h"
#include "browser/PathComboHistory.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr UINT kFullScreenTextId = 1069;
/// The frame's command that switches full-screen mode.
constexpr DWORD kFullScreenCommand = 2075;

// The guard stays in scope until the return, so the option is read while it is held. With no
// browser, no options or no group behind the lock the answer is true.
bool ReadShowQuickSearch(IBrowser* browser)
{
    COptions* options = browser ? browser->GetOptions() : nullptr;
    if (!options)
        return true;
    auto browserOptions = options->GetBrowserOptions();
    auto guard = browserOptions.GetGuard();
    if (CBrowserOptions* group = guard.Lock())
        return group->ShowSimpleSearch != 0;
    return true;
}

/// The scope's text for the path box: one folder's path, or the caption that names the scope's
/// parts (a list of paths or names would not say what kind of scope it is).
std::u16string ViewFilterCaption(const CViewFilter& scope, IBrowser* browser)
{
    // A folder scope that lost its folders names nothing.
    if (scope.GetKind() == kScopeFolders && scope.GetFolderCount() == 0)
        return {};
    return scope.GetCaption(browser);
}

} // namespace

// In a bar 700 wide the search gets 200 and the path box 700 - 9 - 200 = 491. At 500 the path box
// keeps 400 and the search takes the remaining 91. At 409 nothing remains beyond the 400, so the
// search rectangle stays empty and the path box gets 403.
CViewFilterCtrl::Placement CViewFilterCtrl::ComputePlacement(int barWidth, int boxHeight, bool withQuickSearch,
                                                             int buttonWidth)
{
    Placement placement;
    int pathWidth = barWidth - 2 * kMargin;
    int searchWidth = 0;
    if (withQuickSearch) {
        if (barWidth > kWideBarWidth) {
            searchWidth = kQuickSearchWidth;
            pathWidth = barWidth - 3 * kMargin - searchWidth;
        } else if (barWidth - 3 * kMargin > kPathBoxKeptWidth) {
            pathWidth = kPathBoxKeptWidth;
            searchWidth = barWidth - 3 * kMargin - kPathBoxKeptWidth;
        }
    }
    // The button's room comes out of the path box alone, and the search moves left with it. With a
    // bar of 700 and a button of 80, the button starts at 614, the path box shrinks from 491 to
    // 405, and the search runs from 411 up to 611.
    if (buttonWidth > 0) {
        placement.button = QRect(barWidth - buttonWidth - 2 * kMargin, kMargin, buttonWidth, boxHeight);
        pathWidth -= buttonWidth + 2 * kMargin;
    }
    placement.pathBox = QRect(kMargin, kMargin, std::max(0, pathWidth), boxHeight);
    if (searchWidth > 0)
        placement.quickSearch = QRect(kMargin + std::max(0, pathWidth) + kMargin, kMargin, searchWidth, boxHeight);
    return placement;
}

CViewFilterCtrl::CViewFilterCtrl(CViewFilter* scope, IBrowser* browser) : m_scope(scope), m_browser(browser)
{
    // Qt does not clear the background of an opaque widget, so OnPaint must fill the whole
    // rectangle before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CViewFilterCtrl::~CViewFilterCtrl()
{
    // The path box writes its history when it goes; it goes before the bar's handle.
    delete m_quickSearch;
    m_quickSearch = nullptr;
    delete m_pathBox;
    m_pathBox = nullptr;
    DestroyHandle();
}

// Returns FALSE only when the bar's own window cannot be made. A box that fails is deleted and set
// to null, and the bar goes on without it.
BOOL CViewFilterCtrl::Create(QWidget* parent, std::optional<bool> showQuickSearch)
{
    setObjectName(QStringLiteral("ViewFilterCtrl"));
    if (!CWnd::Create({}, RECT{0, 0, 0, 0}, parent, 0))
        return FALSE;
    // An explicit choice wins over the option. The option is still read in that case, since the
    // argument of value_or is evaluated before the call.
    if (showQuickSearch.value_or(ReadShowQuickSearch(m_browser))) {
        m_quickSearch = new CQuickSearch(m_browser);
        if (!m_quickSearch->Create(this, kQuickSearchId)) {
            delete m_quickSearch;
            m_quickSearch = nullptr;
        }
    }
    m_pathBox = new CPathBox(m_browser);
    if (!m_pathBox->Create(this, kPathBoxId)) {
        delete m_pathBox;
        m_pathBox = nullptr;
    }
    if (m_pathBox && m_quickSearch) {
        // Both boxes equally high: the edit field and the list items. The path box is laid out
        // at its preferred height, which is its field's height once it shows.
        m_quickSearch->SetItemHeight(-1, m_pathBox->GetPreferredHeight());
        m_quickSearch->SetItemHeight(0, m_pathBox->GetItemHeight(0));
    }
    // GetDesiredHeight uses the box's actual height, so the box must have its preferred height
    // before the bar is sized below.
    if (m_pathBox)
        m_pathBox->resize(m_pathBox->width(), m_pathBox->GetPreferredHeight());
    // Shown only while the frame is full screen; it leaves that mode.
    m_fullScreenButton = new QPushButton(QString::fromStdU16String(orquil::lang::LoadString(kFullScreenTextId)), this);
    m_fullScreenButton->setObjectName(QStringLiteral("FullScreenButton"));
    m_fullScreenButton->setProperty("controlId", kFullScreenButtonId);
    m_fullScreenButton->setFocusPolicy(Qt::NoFocus);
    m_fullScreenButton->hide();
    m_buttonWidth = m_fullScreenButton->fontMetrics().horizontalAdvance(m_fullScreenButton->text()) + 10;
    QObject::connect(m_fullScreenButton, &QPushButton::clicked, this, [this] {
        if (m_browser && m_browser->GetFrameWindow())
            SendMessageW(m_browser->GetFrameWindow(), WM_COMMAND, kFullScreenCommand, 0);
    });
    resize(width(), GetDesiredHeight());
    LayoutBoxes();
    show();
    return TRUE;
}

void CViewFilterCtrl::SetDataManager(IEntryDataManager* dataManager)
{
    m_dataManager = dataManager;
    if (m_pathBox)
        m_pathBox->SetDataManager(dataManager);
}

int CViewFilterCtrl::GetDesiredHeight() const
{
    return (m_pathBox ? m_pathBox->height() : 0) + 2 * kMargin;
}

void CViewFilterCtrl::LayoutBoxes()
{
    if (!m_pathBox)
        return;
    const Placement placement = ComputePlacement(width(), m_pathBox->GetPreferredHeight(), m_quickSearch != nullptr,
                                                 m_buttonShown ? m_buttonWidth : 0);
    m_pathBox->setGeometry(placement.pathBox);
    if (m_fullScreenButton) {
        m_fullScreenButton->setGeometry(placement.button);
        m_fullScreenButton->setVisible(m_buttonShown);
    }
    if (m_quickSearch) {
        m_quickSearch->setGeometry(placement.quickSearch);
        m_quickSearch->setVisible(!placement.quickSearch.isEmpty());
    }
}

void CViewFilterCtrl::ShowFullScreenButton(bool shown)
{
    m_buttonShown = shown;
    LayoutBoxes();
}

void CViewFilterCtrl::OnSize(int cx, int cy)
{
    (void)cx;
    (void)cy;
    LayoutBoxes();
}

void CViewFilterCtrl::Refresh()
{
    if (!m_pathBox || !m_scope)
        return;
    const std::uint32_t kind = m_scope->GetKind();
    if (kind & kScopeSelectiveBrowsing) {
        m_pathBox->hide();
        // The bar names the combined scope itself; the tip shows what does not fit.
        m_caption = m_scope->GetCaption(m_browser);
        setToolTip(QString::fromStdU16String(m_caption));
        update();
        return;
    }
    m_caption.clear();
    setToolTip(QString());
    m_pathBox->show();
    const std::u16string caption = ViewFilterCaption(*m_scope, m_browser);
    int icon = -1;
    // Declared outside the branch so that a copied item-ID list still exists when SetScope is
    // called with it.
    CPidlHolder list;
    // The kind must equal the folder kind exactly here, with no other bit set. Two folders, or one
    // whose entry is null, go to the path box with icon -1 and no copied item-ID list.
    if (kind == kScopeFolders && m_scope->GetFolderCount() == 1) {
        const DirEntryRefCountPtr folder = m_scope->GetFolders().GetAt(0);
        if (!folder.IsNull()) {
            IEntryDataManager* dataManager = m_dataManager;
            if (!dataManager && m_browser)
                dataManager = static_cast<IEntryDataManager*>(m_browser->GetDataManager());
            icon = GetPathIconIndex(dataManager, nullptr, caption, FALSE);
            folder->CopyPIDL(list);
        }
    }
    m_pathBox->SetScope(caption, static_cast<int>(kind), icon, list.Get());
    update();
}

ViewFilterCtrlState CViewFilterCtrl::SaveState()
{
    ViewFilterCtrlState state;
    // For the path box below, the call stands before the earlier result in the "or", so its state
    // is read even when the quick search has already made the whole valid.
    if (m_quickSearch && m_quickSearch->GetSafeHwnd())
        state.valid = m_quickSearch->GetState(state.quickSearch) != FALSE;
    // Each box is kept on its own: a bar without the quick search still keeps the path box's
    // search text for the step.
    if (m_pathBox && m_pathBox->GetSafeHwnd())
        state.valid = (m_pathBox->GetSearchState(state.pathBox) != FALSE) || state.valid;
    state.empty = state.quickSearch.texts.empty() && state.quickSearch.selected == -2 && state.pathBox.IsEmpty();
    return state;
}

void CViewFilterCtrl::RestoreState(const ViewFilterCtrlState& state)
{
    if (!state.valid)
        return;
    if (m_quickSearch && m_quickSearch->GetSafeHwnd())
        m_quickSearch->RestoreState(state.quickSearch);
    if (m_pathBox && m_pathBox->GetSafeHwnd())
        m_pathBox->RestoreSearchState(state.pathBox);
}

void CViewFilterCtrl::SaveStepState(int step)
{
    m_stepStates[step] = SaveState();
}

BOOL CViewFilterCtrl::RestoreStepState(int step)
{
    // A lookup with find adds no entry for an unknown step, as operator[] would. A step stored
    // with an invalid state counts as missing.
    const auto found = m_stepStates.find(step);
    if (found == m_stepStates.end() || !found->second.valid)
        return FALSE;
    RestoreState(found->second);
    return TRUE;
}

void CViewFilterCtrl::ForgetStepsFrom(int step)
{
    // With states for steps 1, 2 and 4, a call with 3 erases only step 4, because lower_bound also
    // accepts a step that has no entry.
    m_stepStates.erase(m_stepStates.lower_bound(step), m_stepStates.end());
}

const ViewFilterCtrlState* CViewFilterCtrl::GetStepState(int step) const
{
    const auto found = m_stepStates.find(step);
    return found == m_stepStates.end() ? nullptr : &found->second;
}

void CViewFilterCtrl::OnPaint(CDC* dc)
{
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    const COLORREF background = GetSchemeColor(kBackgroundColor);
    painter->fillRect(rect(), QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    if (m_caption.empty())
        return;
    QFont font = this->font();
    font.setBold(true);
    painter->setFont(font);
    const COLORREF text = GetSchemeColor(kCaptionTextColor);
    painter->setPen(QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    const QRect area = rect().adjusted(kCaptionIndent, 0, 0, 0);
    // The text is shortened with the bold font's metrics and the width left after the indent: a
    // bar of 300 leaves 275. Measured with the normal font, bold text could run past the edge.
    const QString caption =
        QFontMetrics(font).elidedText(QString::fromStdU16String(m_caption), Qt::ElideRight, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}
