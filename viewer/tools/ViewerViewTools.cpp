// The viewer's View-mode tools: the mouse tools of the image view, pan lock, the pixel panes
// with the plug-in view, ratings and colour labels, the slideshow pause, the fit modes, reload,
// help and the release notes, and the two caption commands.

#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "core/CFeatureTable.h"
#include "core/ui/BitmapFunctions.h"
#include "core/MessageBoxes.h"
#include "core/ProgramKey.h"
#include "edit/CEditMgr.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "manage/IBrowserFrameHost.h"
#include "shell/services/IShellDataManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/COrquilToolbarCustomize.h"
#include "ui/dialogs/HelpPages.h"
#include "filemodel/MetadataTemplate.h"
#include "metadata/CMetadataHandler.h"
#include "properties/editors/CGenericPropertyPickerDialog.h"
#include "imageview/ImageView.h"
#include "viewer/options/BrowserOptionsPartner.h"
#include "viewer/overlays/CTextOverlaysDlg.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "panes/CHistogramBar.h"
#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"
#include "properties/CPropertyBar2.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>

#include <string>

namespace vt = orquil::viewtools;

namespace {

// IsFeatureEnabled takes these numbers. The metadata command needs two of them:
// GetViewToolsCommandState asks for 41, and OnSetMetadata asks for 83 before it opens anything.
constexpr int kFeatureHistogram = 30;
constexpr int kFeatureMagnifier = 31;
constexpr int kFeatureMetadataTool = 41;
constexpr int kFeatureSetMetadata = 83;

// Function-local static, built on first use and shared by every viewer in the process. While it is
// empty, OnViewCaptions runs the dialog with its own exec().
Viewer::CaptionsDialogRunner& CaptionsRunner()
{
    static Viewer::CaptionsDialogRunner runner;
    return runner;
}

// The help pages of the viewer by their context numbers.
std::u16string HelpTopicName(int context)
{
    // The page's name is its number in decimal, so context 11 asks for the page "11".
    return orquil::text::Utf8ToUtf16(std::to_string(context));
}

} // namespace

// Replaces the runner for all viewers at once; passing an empty runner brings back the plain
// exec() in OnViewCaptions.
void Viewer::SetCaptionsDialogRunner(CaptionsDialogRunner runner)
{
    CaptionsRunner() = std::move(runner);
}

// Gives a null entry when m_nCurrent is outside the list, for instance -1 or any index into an
// empty list. Callers test IsNull() before they use the result.
DirEntryRefCountPtr Viewer::GetCurrentEntry() const
{
    if (m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return {};
    return m_entries.GetAt(m_nCurrent);
}

// Prefers the partner this viewer was given. Without one it wraps the paired browser in an adapter
// that the viewer owns and keeps between calls, and with no paired browser either it returns null.
IOptionsPartner* Viewer::GetOptionsPartner() const
{
    if (m_pOptionsPartner)
        return m_pOptionsPartner;
    CShellFrame* browser = m_shell ? m_shell->GetPairedBrowser(const_cast<Viewer*>(this)) : nullptr;
    if (!browser)
        return nullptr;
    // The adapter is built again only when the paired browser has changed, and that destroys the
    // old one: a pointer from an earlier call must not be kept across such a change.
    if (!m_pBrowserPartner || m_pBrowserPartner->GetBrowser() != browser)
        m_pBrowserPartner = std::make_unique<BrowserOptionsPartner>(browser);
    return m_pBrowserPartner.get();
}

// May run more than once. The stored captions and the mouse tool are taken up again on each call,
// while the shortcuts and the painter are installed a single time, on the first call that finds an
// image view.
void Viewer::InstallOverlayPainter()
{
    // Two sets are kept: m_captions holds the templates as stored, m_viewCaptions the expanded
    // texts that the painter draws. The second has only defaults until ApplyTextOverlays fills it.
    m_captions = TextOverlayPair::Defaults();
    m_captions.Load(kProgramRegistryKey, kOverlayTargetViewer);
    m_viewCaptions = TextOverlayPair::Defaults();
    ApplyViewTool();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || m_overlayPainterInstalled)
        return;
    // Guards against a second set of shortcuts: Qt treats two enabled shortcuts on the same keys
    // as ambiguous and does not emit activated for them, so the keys would go dead.
    m_overlayPainterInstalled = true;
    const std::pair<QKeySequence, WORD> keys[] = {{QKeySequence(Qt::Key_F1), vt::VIEWER_HELP_HELP},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_R), vt::VIEWER_VIEW_RELOAD},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_T), vt::VIEWER_SHOWCAPTIONS},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), vt::VIEWER_VIEW_CAPTIONS},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_BracketRight), vt::VIEWER_ROTATE_CW},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), vt::VIEWER_ROTATE_CCW},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_1), vt::RATING_ZERO + 1},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_2), vt::RATING_ZERO + 2},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_3), vt::RATING_ZERO + 3},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_4), vt::RATING_ZERO + 4},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_5), vt::RATING_FIVE}};
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(key, this);
        // A plain copy for the lambda, since a structured binding cannot be captured before C++20.
        const WORD id = static_cast<WORD>(command);
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnFrameCommand(id); });
    }
    // The painter reads m_viewCaptions at the time of painting, so a change of captions needs only
    // a new m_viewCaptions and a repaint, not a new painter.
    view->SetOverlayPainter([this](QPainter& painter, const RECT& area, std::vector<RECT>& covered) {
        for (const bool header : {true, false}) {
            RECT used{};
            DrawTextOverlay(m_viewCaptions, painter, area, &used, header);
            // The rectangle starts out all zero, so a header or footer that reports no area adds
            // nothing to the covered list.
            if (used.right > used.left && used.bottom > used.top)
                covered.push_back(used);
        }
    });
}

// Brings the view in line with the stored ViewTool: 1 selects, 2 zooms, and 0 or any other value
// pans. Does nothing until there is an image view.
void Viewer::ApplyViewTool()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view)
        return;
    DWORD tool = 0;
    WithViewerOptions([&](CViewerOptions& viewer) { tool = viewer.ViewTool; });
    if (tool == 1)
        view->SetSelectTool();
    else if (tool == 2)
        view->SetZoomTool();
    else
        view->SetPanTool();
}

// ---- Commands ----

bool Viewer::OnViewToolsCommand(WORD command)
{
    // True means that the command belongs to this table, even when it is disabled or its handler
    // declines it; false leaves it to the caller. Shortcuts send their commands without regard to
    // the greyed menu items, so several cases ask GetViewToolsCommandState again before they act.
    switch (command) {
    case vt::VIEWER_SCROLL_MODE: OnViewTool(0); return true;
    case vt::VIEWER_SELECT_MODE: OnViewTool(1); return true;
    case vt::VIEWER_ZOOM_MODE: OnViewTool(2); return true;
    case vt::VIEWER_PANLOCK: OnPanLock(); return true;
    case VIEWER_VIEW_HISTOGRAM:
    case VIEWER_VIEW_SURVEYWINDOW:
    case VIEWER_VIEW_MAGNIFYINGGLASS: OnViewPixelPane(command); return true;
    case VIEWER_MAG_ZOOM_IN:
    case VIEWER_MAG_ZOOM_OUT:
        // With the magnifier hidden or its feature off the command is swallowed: nothing zooms,
        // but true is still returned.
        if (IsFeatureEnabled(kFeatureMagnifier) && m_wndMagnifyBar && m_wndMagnifyBar->isVisible()) {
            if (command == VIEWER_MAG_ZOOM_IN)
                m_wndMagnifyBar->ZoomIn();
            else
                m_wndMagnifyBar->ZoomOut();
        }
        return true;
    case vt::VIEWER_VIEW_CAPTIONS: OnViewCaptions(); return true;
    case vt::VIEWER_SHOWCAPTIONS: OnShowCaptions(); return true;
    case vt::VIEWER_SS_PAUSE: m_bSlideShowPaused = true; return true;
    case vt::VIEWER_SS_PLAY: m_bSlideShowPaused = false; return true;
    // The fit modes by number: 1 fits the width, 2 the height, 3 the whole window.
    // GetViewToolsCommandState uses the same numbers for the tick.
    case vt::VIEWER_ZOOM_AUTO: OnFitZoomMode(3); return true;
    case vt::VIEWER_ZOOM_WIDTH: OnFitZoomMode(1); return true;
    case vt::VIEWER_ZOOM_HEIGHT: OnFitZoomMode(2); return true;
    case vt::VIEWER_VIEW_RELOAD: OnViewReload(); return true;
    case vt::VIEWER_HELP_HELP:
    case vt::VIEWER_HELP_KEYBOARD:
    case vt::VIEWER_HELP_CONTENTS: OnHelpCommand(command); return true;
    case vt::VIEWER_HELP_RELEASENOTES: OnReleaseNotes(); return true;
    case vt::VIEWER_TOOLS_OPTIONS: RunOptionsDialog(-1); return true;
    case vt::VIEWER_PROPERTIES_OPTIONS: RunOptionsDialog(10546); return true;
    case vt::VIEWER_ROTATE_CW:
    case vt::VIEWER_ROTATE_CCW: {
        // This check cannot be left out: OnQuickRotate looks at the modes and at saving, but not
        // at read-only files, animations or a plug-in view, which only the state function rules
        // out here.
        bool enabled = false, checked = false;
        GetViewToolsCommandState(command, enabled, checked);
        if (enabled)
            OnQuickRotate(command == vt::VIEWER_ROTATE_CW);
        return true;
    }
    case vt::VIEWER_AUTOROTATE: {
        // Asking for the state opens the file and reads its orientation tag, so a picture that is
        // upright already, with tag 1, stops here before anything is asked or turned.
        bool enabled = false, checked = false;
        GetViewToolsCommandState(command, enabled, checked);
        if (enabled)
            OnAutoRotate();
        return true;
    }
    case vt::VIEWER_TOOLS_EFFECTS:
    case vt::VIEWER_TOOLS_ADJUSTEXPOSURE:
    case vt::VIEWER_TOOLS_ROTATETOOL:
    case vt::VIEWER_TOOLS_RESIZEIMAGE: {
        bool enabled = false, checked = false;
        GetViewToolsCommandState(command, enabled, checked);
        if (enabled)
            OnToolShortcut(command);
        return true;
    }
    case vt::VIEWER_CUSTOMIZETOOLBAR: {
        bool enabled = false, checked = false;
        GetViewToolsCommandState(command, enabled, checked);
        if (enabled)
            OnCustomizeToolbar();
        return true;
    }
    case vt::VIEWER_TOOLS_SETMETADATA: {
        bool enabled = false, checked = false;
        GetViewToolsCommandState(command, enabled, checked);
        if (enabled)
            OnSetMetadata();
        return true;
    }
    default: break;
    }
    // Both ranges are continuous, and the offset from the first command is the value: 2117 is 2117
    // - 2114 = 3 stars, and 22325 is label 2.
    if ((command >= vt::RATING_ZERO && command <= vt::RATING_FIVE) ||
        (command >= vt::VIEWER_LABEL_NONE && command <= vt::VIEWER_LABEL_LAST)) {
        bool enabled = false, checked = false;
        GetViewToolsCommandState(command, enabled, checked);
        if (enabled)
            SetLabelOrRating(command);
        return true;
    }
    return false;
}

// Tells the menu and the handlers how a command stands. It also answers for the properties pane
// and the slideshow commands, which OnViewToolsCommand does not handle. The return value says only
// whether the command is known here.
bool Viewer::GetViewToolsCommandState(WORD command, bool& enabled, bool& checked)
{
    // Set before anything else, so a command that is not known here comes back enabled and
    // unticked. AddViewToolsMenuItems ignores the return value and relies on this.
    enabled = true;
    checked = false;
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    // False while a plug-in shows the file in its own view; the commands that work on the
    // picture's pixels are greyed by it.
    const bool pixels = !IsPlugInViewShowing();
    switch (command) {
    case vt::VIEWER_SCROLL_MODE:
    case vt::VIEWER_SELECT_MODE:
    case vt::VIEWER_ZOOM_MODE:
        enabled = pixels;
        // Under a plug-in view none of the three is ticked, whichever tool the image view still
        // has set.
        checked = pixels && view &&
                  (command == vt::VIEWER_SCROLL_MODE   ? view->IsPanTool()
                   : command == vt::VIEWER_SELECT_MODE ? view->IsSelectTool()
                                                   : view->IsZoomTool());
        return true;
    case vt::VIEWER_PANLOCK:
        enabled = pixels;
        WithViewerOptions([&](CViewerOptions& viewer) { checked = pixels && viewer.ViewerPanLock != 0; });
        return true;
    case VIEWER_VIEW_HISTOGRAM:
    case VIEWER_VIEW_SURVEYWINDOW:
    case VIEWER_VIEW_MAGNIFYINGGLASS: {
        // The three panes are of different classes, so the conditional operator needs the casts to
        // a common pointer type.
        QWidget* pane = command == VIEWER_VIEW_HISTOGRAM      ? static_cast<QWidget*>(m_wndHistogramBar)
                        : command == VIEWER_VIEW_SURVEYWINDOW ? static_cast<QWidget*>(m_wndSurveyBar)
                                                              : static_cast<QWidget*>(m_wndMagnifyBar);
        // 0 stands for no feature: the survey pane is offered whatever features are enabled, and
        // the test below skips it.
        const int feature = command == VIEWER_VIEW_HISTOGRAM         ? kFeatureHistogram
                            : command == VIEWER_VIEW_MAGNIFYINGGLASS ? kFeatureMagnifier
                                                                     : 0;
        if (feature && !IsFeatureEnabled(feature)) {
            enabled = false;
            return true;
        }
        // A file a decoder shows in its own view has no pixels for these panes; the magnifier
        // also needs a picture to read.
        enabled = pixels && (command != VIEWER_VIEW_MAGNIFYINGGLASS || m_pCurImage);
        checked = pane && pane->isVisible();
        return true;
    }
    case VIEWER_VIEW_PROPERTIES:
        enabled = !GetCurrentEntry().IsNull();
        checked = m_pPropertyBar && m_pPropertyBar->isVisible();
        return true;
    case vt::VIEWER_VIEW_CAPTIONS:
    case vt::VIEWER_SHOWCAPTIONS: {
        const bool feature = IsFeatureEnabled(kFeatureTextOverlays) != 0;
        // A file shown by a decoder's own view has no pixels to write over.
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        const bool media = !entry.IsNull() && entry->IsVideoOrAudio();
        enabled = feature && (command == vt::VIEWER_SHOWCAPTIONS || !m_inEditMode) && !media;
        // The tick follows the stored templates, not the expanded texts: header or footer must be
        // on, and at least one of them must have text. With both texts empty there is no tick,
        // even if both are on.
        if (command == vt::VIEWER_SHOWCAPTIONS)
            checked = (m_captions.header.enabled || m_captions.footer.enabled) &&
                      (!m_captions.header.text.empty() || !m_captions.footer.text.empty());
        return true;
    }
    // Pause and Play hang on the same flag, so just one of the two is enabled at a time, whether
    // or not a show is running.
    case vt::VIEWER_SS_PAUSE: enabled = !m_bSlideShowPaused; return true;
    case vt::VIEWER_SS_PLAY: enabled = m_bSlideShowPaused; return true;
    case vt::VIEWER_ZOOM_AUTO:
    case vt::VIEWER_ZOOM_WIDTH:
    case vt::VIEWER_ZOOM_HEIGHT:
        enabled = pixels && m_pCurImage;
        // Higher zoom modes match none of the three: with m_nZoomMode at 4 all are unticked.
        checked = m_nZoomMode == (command == vt::VIEWER_ZOOM_AUTO ? 3 : command == vt::VIEWER_ZOOM_WIDTH ? 1 : 2);
        return true;
    case vt::VIEWER_VIEW_RELOAD: enabled = !m_inEditMode && !m_inDevelopMode && m_pCurImage; return true;
    case vt::VIEWER_HELP_HELP:
    case vt::VIEWER_HELP_KEYBOARD:
    case vt::VIEWER_HELP_CONTENTS:
    case vt::VIEWER_HELP_RELEASENOTES:
    case vt::VIEWER_TOOLS_OPTIONS:
    case vt::VIEWER_PROPERTIES_OPTIONS: return true;
    case vt::VIEWER_ROTATE_CW:
    case vt::VIEWER_ROTATE_CCW: {
        // An animation would lose its frames, and a read-only file cannot take the turn.
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        // The order carries the null checks: the entry is tested first because IsReadOnly() is
        // called on it at the end, and m_pCurImage before its flag and format code are read.
        enabled = !entry.IsNull() && !m_inEditMode && !m_inDevelopMode && !m_bSaving && pixels && m_pCurImage &&
                  !m_pCurImage->GetInfoFlag1() && m_pCurImage->GetFormatCode() != 0 && !entry->IsReadOnly();
        return true;
    }
    case vt::VIEWER_TOOLS_EFFECTS:
    case vt::VIEWER_TOOLS_ADJUSTEXPOSURE: {
        // Without the periphery the mode counts as 0, which fails the test for a mode above 0 and
        // greys both tools.
        const int colorMode = m_periphery ? m_periphery->GetCurrentColorMode() : 0;
        enabled =
            m_pCurImage && m_pCurImage->GetFormatCode() != 0 && colorMode > 0 && !GetCurrentEntry().IsNull() && pixels;
        // The exposure tool works on RGB at 8 and 16 bits per channel and on 8-bit grey.
        if (command == vt::VIEWER_TOOLS_ADJUSTEXPOSURE)
            enabled = enabled && (colorMode == 40 || colorMode == 48 || colorMode == 72);
        return true;
    }
    case vt::VIEWER_TOOLS_ROTATETOOL:
    case vt::VIEWER_TOOLS_RESIZEIMAGE: return true;
    case vt::VIEWER_CUSTOMIZETOOLBAR:
        enabled = m_bottomBar && m_bottomBar->isVisible() && !COrquilToolBar::IsCustomizing();
        return true;
    case vt::VIEWER_TOOLS_SETMETADATA: {
        // An archive's member keeps its metadata; a session has no properties pane.
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        // The parent is fetched only from an entry that exists; the archive test below needs both,
        // and applies only when the parent really is an archive folder.
        const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
        enabled = IsFeatureEnabled(kFeatureMetadataTool) && !entry.IsNull() && !m_inEditMode &&
                  !(entry->IsArchiveMember() && !parent.IsNull() && parent->IsArchiveFolder(true));
        return true;
    }
    case VIEWER_TOOLS_SLIDESHOW:
    case VIEWER_TOOLS_SLIDESHOW_SETTINGS:
        // One picture of one page makes no show.
        enabled = IsFullSlideShowOffered() &&
                  (m_entries.GetCount() >= 2 || (m_pCurImage && m_pCurImage->GetPageCount() > 1));
        return true;
    case vt::VIEWER_AUTOROTATE: {
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        int orientation = 0;
        // ReadCurrentOrientation comes near the end on purpose of cost: it opens the file on disk,
        // and the tests before it spare that for folders, RAW files and sessions. A tag of 6
        // enables the command, a tag of 1 does not.
        enabled = !entry.IsNull() && !entry->IsFolder(0) && !entry->IsRAW() && !m_inEditMode && !m_inDevelopMode &&
                  ReadCurrentOrientation(orientation) && IsOrientationToTurn(orientation);
        return true;
    }
    default: break;
    }
    if ((command >= vt::RATING_ZERO && command <= vt::RATING_FIVE) ||
        (command >= vt::VIEWER_LABEL_NONE && command <= vt::VIEWER_LABEL_LAST)) {
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        // The asset must exist before its label or rating is read below; a locked entry shows the
        // commands greyed and unticked.
        enabled = !entry.IsNull() && entry->GetAsset() && !IsEntryMetadataLocked(entry);
        if (enabled && command >= vt::VIEWER_LABEL_NONE) {
            std::u16string label;
            entry->GetAsset()->GetLabel(label, 0);
            const int number = command - vt::VIEWER_LABEL_NONE;
            // "None" is ticked for an empty label text. For the others the mapper turns the text
            // into its number: 22325 gives number 2 and is ticked when the asset's label is the
            // mapper's second.
            checked = number == 0 ? label.empty() : GetColorLabelMapper().GetLabelIndex(label) == number;
        } else if (enabled) {
            checked = entry->GetAsset()->GetRating(0) == command - vt::RATING_ZERO;
        }
        return true;
    }
    return false;
}

// The choice goes through the options: it is stored first, and ApplyViewTool then reads it back,
// so the order of the two calls matters. A session keeps its own tool.
void Viewer::OnViewTool(int tool)
{
    if (m_inEditMode)
        return;
    WithViewerOptions([&](CViewerOptions& viewer) { viewer.ViewTool = static_cast<DWORD>(tool); });
    ApplyViewTool();
}

void Viewer::OnPanLock()
{
    if (m_inEditMode)
        return;
    bool locked = false;
    // locked keeps the state from before the click, so after this call !locked means that the lock
    // has just been turned on.
    WithViewerOptions([&](CViewerOptions& viewer) {
        locked = viewer.ViewerPanLock != 0;
        viewer.ViewerPanLock = locked ? 0 : 1;
    });
    // Modes 1 to 3 are the fit modes and stay as they are; from a higher mode, turning the lock on
    // sends the zoom lock command as well.
    if (!locked && m_nZoomMode > 3)
        OnFrameCommand(VIEWER_ZOOM_LOCK);
    // Forced, because after unlocking the option already reads 0 and the function would return
    // without storing the place.
    StorePanLockPosition(true);
}

// Remembers how far the picture is scrolled. Without force it works only while the lock is on, so
// it can be called freely; without a picture or a view the stored place stays as it was.
void Viewer::StorePanLockPosition(bool force)
{
    bool locked = false;
    WithViewerOptions([&](CViewerOptions& viewer) { locked = viewer.ViewerPanLock != 0; });
    if (!force && !locked)
        return;
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!m_pCurImage || !view)
        return;
    // Both stay 0 when the view holds no image yet.
    double x = 0, y = 0;
    if (view->GetImage())
        view->GetScrollFraction(&x, &y);
    const POINT limits = view->GetMaxScroll();
    // A picture that fits the window's width (height) has no place to keep across it.
    m_dPanLockX = limits.x == 0 ? 100.0 : x;
    m_dPanLockY = limits.y == 0 ? 100.0 : y;
    // The options get the fractions as measured, the members 100.0 for an axis that cannot scroll.
    // With limits.x at 0 and y at 0.5, m_dPanLockX is 100.0 and m_dPanLockY 0.5, while the options
    // take x itself and 0.5.
    WithViewerOptions([&](CViewerOptions& viewer) { viewer.SetPanLockPosition(x, y); });
}

void Viewer::OnViewPixelPane(WORD command)
{
    // On a screen below true colour the picture is read for the screen; the first pane that reads
    // its colours has it read again in full, unless an unsaved change would be lost by that.
    const auto reloadForColours = [this](bool otherPaneShown) {
        // A pane that was already showing has had the picture read in full, so a second read is
        // spared. From 24 bits upwards this does nothing.
        if (GetScreenColorDepth() < 24 && !otherPaneShown && !m_inEditMode && m_undoBuffer.GetPosition() == 0)
            OnViewReload();
    };
    // Handled before the test for a session, as the histogram may be shown and hidden while
    // editing.
    if (command == VIEWER_VIEW_HISTOGRAM) {
        if (!IsFeatureEnabled(kFeatureHistogram))
            return;
        TogglePane(m_wndHistogramBar, &CViewerOptions::ViewerShowHistogram);
        // Visibility is asked after the toggle, so the picture is read again only when the pane
        // has come up, not when it was closed.
        if (m_wndHistogramBar && m_wndHistogramBar->isVisible())
            reloadForColours(m_wndSurveyBar && m_wndSurveyBar->isVisible());
        return;
    }
    // The survey pane and the magnifier belong to View mode; a session keeps them as they are.
    if (m_inEditMode)
        return;
    if (command == VIEWER_VIEW_SURVEYWINDOW) {
        TogglePane(m_wndSurveyBar, &CViewerOptions::ViewerShowSurvey);
        if (m_wndSurveyBar && m_wndSurveyBar->isVisible())
            reloadForColours(IsFeatureEnabled(kFeatureHistogram) && m_wndHistogramBar &&
                             m_wndHistogramBar->isVisible());
    } else if (IsFeatureEnabled(kFeatureMagnifier) && m_pCurImage) {
        // Nothing happens without a picture, which matches the greyed command; unlike the other
        // two panes, the magnifier never asks for a reload.
        TogglePane(m_wndMagnifyBar, &CViewerOptions::ViewerShowMagnify);
    }
}

void Viewer::HidePixelPanesForPlugInView()
{
    // Hides only what is visible and notes it in the flag. The flag is never cleared here, so a
    // second call that finds the pane hidden already does not forget that it has to come back.
    const auto hide = [](QWidget* pane, bool& hid, bool available) {
        if (available && pane && pane->isVisible()) {
            pane->hide();
            hid = true;
        }
    };
    hide(m_wndMagnifyBar, m_bHidMagnifier, IsFeatureEnabled(kFeatureMagnifier) != 0);
    hide(m_wndHistogramBar, m_bHidHistogram, IsFeatureEnabled(kFeatureHistogram) != 0);
    hide(m_wndSurveyBar, m_bHidSurvey, true);
}

void Viewer::RestorePixelPanesAfterPlugInView()
{
    // Shows only the panes that HidePixelPanesForPlugInView hid; one the user had closed stays
    // closed. The flag is cleared in every case, so a second call changes nothing.
    const auto show = [](QWidget* pane, bool& hid, bool available) {
        if (hid && available && pane)
            pane->show();
        hid = false;
    };
    show(m_wndMagnifyBar, m_bHidMagnifier, IsFeatureEnabled(kFeatureMagnifier) != 0);
    show(m_wndHistogramBar, m_bHidHistogram, IsFeatureEnabled(kFeatureHistogram) != 0);
    show(m_wndSurveyBar, m_bHidSurvey, true);
}

// Expects a command from the rating or the label range: whatever is not a rating is taken as a
// label. The caller has checked the range.
void Viewer::SetLabelOrRating(WORD command)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    // The keys reach here too: an entry whose metadata is locked keeps it.
    if (entry.IsNull() || IsEntryMetadataLocked(entry))
        return;
    const AssetPtr asset = entry->GetAsset();
    if (!asset)
        return;
    if (command >= vt::RATING_ZERO && command <= vt::RATING_FIVE) {
        // The offset is the number of stars: 2118 - 2114 sets 4, and RATING_ZERO sets 0.
        asset->SetRating(command - vt::RATING_ZERO, 0, false);
    } else {
        // Label 0 has no name: the empty name clears the label.
        asset->SetLabel(GetColorLabelMapper().GetLabelName(command - vt::VIEWER_LABEL_NONE), 0, false);
    }
    // The entry is reported as changed first. The captions are then expanded anew, since their
    // templates are filled from the entry's data and may name the rating or label just set.
    CDirRefTable changed;
    changed.Add(entry);
    OnDirEntriesUpdated(changed);
    ApplyTextOverlays();
    UpdateStatusBar();
}

// The mode is stored and ticked even when m_bNoAutoZoom keeps the zoom from being changed now.
void Viewer::OnFitZoomMode(int mode)
{
    m_nZoomMode = mode;
    m_bZoomChosen = 0;
    WithViewerOptions([&](CViewerOptions& viewer) { viewer.ViewerZoomMode = static_cast<DWORD>(mode); });
    if (!m_bNoAutoZoom) {
        // A result of 0 or less is no usable zoom, and the present one is kept.
        const double fit = ComputeFitZoom(mode);
        if (fit > 0)
            SetZoom(fit);
    }
    UpdateStatusBar();
}

// Reads the current file from disk again. Sessions are left out, and so is an index outside the
// list, as OpenEntryImage needs a real entry.
void Viewer::OnViewReload()
{
    if (m_inEditMode || m_inDevelopMode || m_nCurrent < 0 || m_nCurrent >= m_entries.GetCount())
        return;
    ++m_nReloads;
    // The file is read again: a kept copy of it is not the file any more.
    if (m_pNextImage == m_pCurImage)
        m_pNextImage = nullptr;
    if (m_pPrevImage == m_pCurImage)
        m_pPrevImage = nullptr;
    // Has to come after the two tests above, which compare the neighbours with m_pCurImage as it
    // was.
    ReleaseCurrentImage();
    // Opening can fail, for instance when the file has gone; then nothing is presented, but the
    // captions are still brought up to date for the entry.
    m_pCurImage = OpenEntryImage(m_nCurrent, 0);
    if (m_pCurImage)
        PresentCurrentImage();
    ApplyTextOverlays();
}

void Viewer::OnHelpCommand(WORD command)
{
    // Context 0 is the contents page. It also stays 0 for the keyboard command when the focus is
    // in none of the three panes.
    int context = 0;
    QWidget* focus = QApplication::focusWidget();
    // True for the pane itself and for any widget inside it; false when no widget of the program
    // has the focus.
    const auto within = [focus](QWidget* pane) { return pane && focus && (focus == pane || pane->isAncestorOf(focus)); };
    // The order sets the priority: Contents ignores the focus, then a focused pane decides, and
    // only then the mode. F1 over the picture in View mode gives 11, in an Edit or Develop session
    // 12, and in the magnifier kMagnifyHelpContext.
    if (command == vt::VIEWER_HELP_CONTENTS)
        context = 0;
    else if (within(m_wndSurveyBar))
        context = kSurveyHelpContext;
    else if (IsFeatureEnabled(kFeatureHistogram) && within(m_wndHistogramBar))
        context = kHistogramHelpContext;
    else if (IsFeatureEnabled(kFeatureMagnifier) && within(m_wndMagnifyBar))
        context = kMagnifyHelpContext;
    else if (command == vt::VIEWER_HELP_HELP)
        context = m_inEditMode || m_inDevelopMode ? 12 : 11;
    orquil::dialogs::ShowHelpTopic(GetSafeHwnd(), HelpTopicName(context));
}

void Viewer::OnToolShortcut(WORD command)
{
    if (m_inEditMode)
        return;
    // One window at a time edits: another viewer's session refuses this one, as the mode bar does.
    if (IBrowserFrameHost* host = IBrowserFrameHost::Get(); host && !host->MayStartEditSession(GetSafeHwnd()))
        return;
    // Read while the viewer is still in View mode and used after the session has started, to pick
    // the exposure page.
    const int colorMode = m_periphery ? m_periphery->GetCurrentColorMode() : 0;
    m_nReturnMode = 1;
    // When the session does not start, no tool is opened and the mode bar is left alone; m_editMgr
    // is used only past this point.
    if (!StartEditMode())
        return;
    SyncModeBar();
    switch (command) {
    case vt::VIEWER_TOOLS_EFFECTS: m_editMgr->OpenTool(u"EFFECTS", -1, 0, 0); break;
    // Grey pictures open on the exposure page that takes them.
    case vt::VIEWER_TOOLS_ADJUSTEXPOSURE: m_editMgr->OpenTool(u"EXPOSURE", colorMode == 72 ? 2 : -1, 0, 0); break;
    // The whole Rotate/Flip sheet, on its first page.
    case vt::VIEWER_TOOLS_ROTATETOOL: m_editMgr->OpenTool(u"ROTATE", -1, 0, 0); break;
    // Resizing is the fallback, so a new tool command needs its own case here or it will open the
    // resize tool.
    default: m_editMgr->OpenTool(u"RESIZE", -1, 0, 0); break;
    }
}

void Viewer::OnSetMetadata()
{
    if (!IsFeatureEnabled(kFeatureSetMetadata) || m_inEditMode)
        return;
    // Must come first: m_pPropertyBar is used from here on without a null test.
    CreatePropertiesPane();
    // Called only for a hidden pane, so one that is already on view stays as it is.
    if (!m_pPropertyBar->isVisible())
        OnViewProperties();
    m_pPropertyBar->OpenMetadataPresets();
}

void Viewer::OnCustomizeToolbar()
{
    if (COrquilToolBar::IsCustomizing())
        return;
    // Kept in a member, as it is needed again when the sheet closes, long after this function has
    // returned.
    m_bMenuBarWasVisible = m_wndMenuBar && m_wndMenuBar->isVisible();
    if (m_bMenuBarWasVisible)
        m_wndMenuBar->hide();
    auto* sheet = new COrquilToolbarCustomize(this, 1, this);
    // finished comes for OK and Cancel alike, so the menu bar returns either way. It returns only
    // if it was visible before; otherwise the user's choice to hide it would be lost.
    connect(sheet, &QDialog::finished, this, [this] {
        if (m_bMenuBarWasVisible && m_wndMenuBar)
            m_wndMenuBar->show();
        m_bMenuBarWasVisible = false;
    });
    // open() returns at once, unlike exec(), which is why the menu bar is brought back in the
    // handler above and not after this call.
    sheet->open();
}

void Viewer::OnReleaseNotes()
{
    // Looked for beside the program's executable, so the current directory does not matter.
    const QString notes = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ReleaseNotes.rtf"));
    ShellOpenFile(GetSafeHwnd(), notes.toStdU16String());
}

// ---- Captions ----

void Viewer::ApplyTextOverlays()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    // Both sets are asked. When the captions have just been switched off, wanted is false but
    // shown is still true, and the function has to go on to take them off the picture.
    const bool wanted = m_captions.header.enabled || m_captions.footer.enabled;
    const bool shown = m_viewCaptions.header.enabled || m_viewCaptions.footer.enabled;
    if (!wanted && !shown)
        return;
    // Worked on as a copy: expanding m_captions itself would replace the templates, and the next
    // picture would show this one's values.
    TextOverlayPair expanded = m_captions;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    // Notes whether the options callback ran. The texts are expanded once on either road, with the
    // browser options where they can be had and with none otherwise.
    bool expandedWithOptions = false;
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetBrowserOptions(), [&](CBrowserOptions& browser) {
            ExpandTextOverlays(expanded, entry, &browser);
            expandedWithOptions = true;
        });
    if (!expandedWithOptions)
        ExpandTextOverlays(expanded, entry, nullptr);
    // Called while m_viewCaptions still holds the texts now on screen; the new ones replace them
    // just after.
    if (view && shown)
        view->InvalidateOverlays();
    m_viewCaptions = expanded;
    if (view) {
        view->update();
    }
}

void Viewer::OnViewCaptions()
{
    if (!IsFeatureEnabled(kFeatureTextOverlays) || m_inEditMode)
        return;
    // The fields offered for the templates are those of the current entry's metadata handler,
    // or with no picture shown those of the program's data.
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    IEntryDataManager* manager = entry.IsNull() ? nullptr : entry->GetDataManager();
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    // The frame's data is asked only when the entry has given no handler.
    if (IShellDataManager* data = handler ? nullptr : GetFrameDataManager())
        if (CDataManager* frameData = data->GetDataManager())
            handler = frameData->GetMetadataHandler();
    // The picker holds the bare handler pointer, so it must not outlive this call; it is taken
    // away again once the dialog has closed. With no handler at all, no picker is set.
    if (handler)
        CTextOverlaysDlg::SetFieldPicker([handler](QWidget* parent) -> std::u16string {
            CGenericPropertyPickerDialog picker(handler, {}, parent, nullptr, false);
            if (picker.DoModal() != IDOK)
                return {};
            std::vector<int> groups;
            std::vector<int> tags;
            for (const METADATA_TAG tag : picker.GetTags()) {
                // Tags that are no index into the handler's slots are skipped: with 10 slots, -1
                // and 10 are left out and 9 is taken. The sign is tested before the cast to an
                // unsigned type.
                if (tag < 0 || static_cast<std::size_t>(tag) >= handler->GetTagSlots().size())
                    continue;
                // The two lists run in step: groups[i] belongs to tags[i], so both are filled or
                // neither.
                groups.push_back(handler->GetTagSlot(tag).group);
                tags.push_back(tag);
            }
            return JoinMetadataDisplayPairs(*handler, groups, tags);
        });
    int answer = 0;
    {
        // No accelerator of the frame fires while the dialog is up.
        ModalDialogScope modal(this);
        CTextOverlaysDlg dialog(this, kOverlayTargetViewer, kProgramRegistryKey);
        // Called here by hand, so that a runner gets the dialog already set up, just as exec()
        // does.
        dialog.OnInitDialog();
        answer = CaptionsRunner() ? CaptionsRunner()(dialog) : dialog.exec();
    }
    // Stands before the test of the answer, so the picker is removed after Cancel too.
    CTextOverlaysDlg::SetFieldPicker({});
    if (answer != QDialog::Accepted)
        return;
    // The new templates are read back from the stored settings, not from the dialog, which is gone
    // by now. After Cancel this is not reached and m_captions stays as it was.
    m_captions = TextOverlayPair::Defaults();
    m_captions.Load(kProgramRegistryKey, kOverlayTargetViewer);
    ApplyTextOverlays();
}

void Viewer::OnShowCaptions()
{
    if (!IsFeatureEnabled(kFeatureTextOverlays) || m_inEditMode)
        return;
    // With no text there is nothing to switch on, so the command opens the dialog where texts can
    // be entered.
    if (m_captions.header.text.empty() && m_captions.footer.text.empty()) {
        OnViewCaptions();
        return;
    }
    // Header and footer are switched together. If only the header is on, the first use turns both
    // off and the next turns both on.
    const BOOL on = !(m_captions.header.enabled || m_captions.footer.enabled);
    m_captions.header.enabled = on;
    m_captions.footer.enabled = on;
    m_captions.Save(kProgramRegistryKey, kOverlayTargetViewer);
    ApplyTextOverlays();
}

// ---- Menu ----

void Viewer::AddViewToolsMenuItems(QMenu& menu)
{
    // Ticks and greying are taken once, while the menu is built, and do not follow later changes,
    // so the menu has to be built afresh each time it is shown. Building it also reads the file's
    // orientation tag for Rotate Upright.
    struct Item {
        WORD command;
        const char* text;
    };
    const auto addItems = [this](QMenu* target, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            // Command 0 stands for a separator; its null text is never read.
            if (!item.command) {
                target->addSeparator();
                continue;
            }
            bool enabled = true, checked = false;
            GetViewToolsCommandState(item.command, enabled, checked);
            // Qt shows what follows the tab in the shortcut column only as text. The keys
            // themselves are set up in InstallOverlayPainter, so a changed key has to be changed
            // in both places.
            QAction* action = target->addAction(QString::fromUtf8(item.text));
            action->setEnabled(enabled);
            // Must be set before setChecked, which Qt ignores on an action that is not checkable.
            // Toggles and mouse tools are always checkable, other items only while they are
            // ticked.
            action->setCheckable(checked || item.command == vt::VIEWER_PANLOCK || item.command == vt::VIEWER_SHOWCAPTIONS ||
                                 (item.command >= vt::VIEWER_SCROLL_MODE && item.command <= vt::VIEWER_ZOOM_MODE));
            action->setChecked(checked);
            // Copied by value, since the item list is gone by the time the action is triggered.
            const WORD id = item.command;
            connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
        }
    };
    menu.addSeparator();
    QMenu* tools = menu.addMenu(QStringLiteral("&View Tools"));
    addItems(tools, {{vt::VIEWER_SCROLL_MODE, "&Scroll Tool"},
                     {vt::VIEWER_SELECT_MODE, "S&elect Tool"},
                     {vt::VIEWER_ZOOM_MODE, "&Zoom Tool"},
                     {0, nullptr},
                     {vt::VIEWER_PANLOCK, "&Pan Lock"},
                     {0, nullptr},
                     {vt::VIEWER_ZOOM_AUTO, "&Fit Window"},
                     {vt::VIEWER_ZOOM_WIDTH, "Fit W&idth"},
                     {vt::VIEWER_ZOOM_HEIGHT, "Fit &Height"},
                     {0, nullptr},
                     {vt::VIEWER_ROTATE_CW, "Rotate &Clockwise\tCtrl+]"},
                     {vt::VIEWER_ROTATE_CCW, "Rotate C&ounterclockwise\tCtrl+["},
                     {vt::VIEWER_AUTOROTATE, "Rotate &Upright"},
                     {0, nullptr},
                     {vt::VIEWER_VIEW_RELOAD, "&Reload\tCtrl+R"}});
    QMenu* captions = menu.addMenu(QStringLiteral("&Text Overlays"));
    addItems(captions, {{vt::VIEWER_SHOWCAPTIONS, "&Show Text Overlays\tCtrl+T"},
                        {vt::VIEWER_VIEW_CAPTIONS, "&Text Overlays...\tCtrl+Shift+T"}});
    QMenu* rating = menu.addMenu(QStringLiteral("&Rating"));
    addItems(rating, {{vt::RATING_ZERO, "&No Rating"},
                      {vt::RATING_ZERO + 1, "&1 Star\tCtrl+1"},
                      {vt::RATING_ZERO + 2, "&2 Stars\tCtrl+2"},
                      {vt::RATING_ZERO + 3, "&3 Stars\tCtrl+3"},
                      {vt::RATING_ZERO + 4, "&4 Stars\tCtrl+4"},
                      {vt::RATING_FIVE, "&5 Stars\tCtrl+5"}});
    QMenu* label = menu.addMenu(QStringLiteral("Colo&r Label"));
    addItems(label, {{vt::VIEWER_LABEL_NONE, "&None"}});
    // 1 to 5 reach exactly up to VIEWER_LABEL_LAST: 22323 + 5 = 22328.
    for (int number = 1; number <= 5; ++number) {
        const WORD id = static_cast<WORD>(vt::VIEWER_LABEL_NONE + number);
        bool enabled = true, checked = false;
        GetViewToolsCommandState(id, enabled, checked);
        // A label without a name is listed by its number, such as "Label 3". Ampersands are
        // doubled below because Qt takes a single one as the mark of a shortcut letter: "A&B"
        // becomes "A&&B" and is shown as "A&B".
        QString name = QString::fromStdU16String(GetColorLabelMapper().GetLabelName(number));
        if (name.isEmpty())
            name = QStringLiteral("Label %1").arg(number);
        // The label's own name, shown as it is.
        QAction* action = label->addAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(enabled);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
    }
    QMenu* slideShow = menu.addMenu(QStringLiteral("Slide Sho&w"));
    addItems(slideShow, {{vt::VIEWER_SS_PAUSE, "&Pause"}, {vt::VIEWER_SS_PLAY, "P&lay"}});
    QMenu* help = menu.addMenu(QStringLiteral("&Help"));
    addItems(help, {{vt::VIEWER_HELP_HELP, "&Help\tF1"},
                    {vt::VIEWER_HELP_KEYBOARD, "&Keyboard Shortcuts"},
                    {vt::VIEWER_HELP_CONTENTS, "&Contents"},
                    {0, nullptr},
                    {2294, "&Technical Support"},
                    {21683, "Web Link &1"},
                    {21684, "Web Link &2"},
                    {21685, "Web Link &3"},
                    {0, nullptr},
                    {vt::VIEWER_HELP_RELEASENOTES, "&Release Notes"}});
    addItems(&menu, {{vt::VIEWER_TOOLS_OPTIONS, "&Options..."}});
}
