#pragma once
// The image area of Edit mode: the original, edited and preview views stacked on one rectangle, a
// tab strip in the edit colours that chooses the one shown, and IViewTabManager for the session
// and the tools.

#include "imaging/CDIBPtr.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEditDIBView;
class IHostAppCB;
class QStackedWidget;
class QTimer;
class QTabBar;

class IViewTabManager {
public:
    virtual ~IViewTabManager() = default;
    virtual CEditDIBView* GetEditedView() = 0;
    /// Puts the image into the edited view; a reference width other than the image's records
    /// that a reduced copy stands for a picture that wide.
    virtual void SetTabImage(const CDIBPtr& image, int referenceWidth) = 0;
    /// The selected tab; -2 without a window.
    virtual int GetCurrentTab() = 0;
    virtual void SetTabText(const std::u16string& text, int alternative) = 0;
};

/// The colour targeting window the manager opens over the views: it hands every new targeting mask
/// to the manager's handler.
class ITargetingControls {
public:
    virtual ~ITargetingControls() = default;
    virtual QWidget* GetWindow() = 0;
    /// The newest finished mask; empty until a slider has moved and its mask is ready.
    virtual CDIBPtr GetShownMask() const = 0;
    /// Hands the last mask on again (the window shown after it was hidden).
    virtual void PublishMask() = 0;
};

/// The program-wide tab indices: original 0, edited 1, preview 2; -1, 0, 1 without the original tab.
struct ViewTabIndices {
    static int original;
    static int edited;
    static int preview;
};

class CViewTabManager : public QWidget, public IViewTabManager {
public:
    static constexpr int IDC_TABS = 26510;
    static constexpr int kOriginalLabel = 26710;
    static constexpr int kEditedLabel = 26711;
    static constexpr int kPreviewLabel = 26603;
    static constexpr int IDC_ACTUAL = 26203;
    static constexpr int IDC_FIT = 26204;

    explicit CViewTabManager(QWidget* parent = nullptr);
    ~CViewTabManager() override;

    CEditDIBView* GetEditedView() override { return m_edited; }
    void SetTabImage(const CDIBPtr& image, int referenceWidth) override;
    int GetCurrentTab() override;
    void SetTabText(const std::u16string& text, int alternative) override;

    CEditDIBView* GetOriginalView() const { return m_original; }
    CEditDIBView* GetPreviewView() const { return m_preview; }
    CEditDIBView* GetCurrentView() const;
    QTabBar* GetTabs() const { return m_tabs; }
    double GetDisplayRatio() const { return m_displayRatio; }

    void SetOriginalImage(const CDIBPtr& image);
    void SetPreviewViewImage(const CDIBPtr& image);
    void ClearImages();
    void SelectViewTab(int index);
    void ShowOriginalTab(bool show);
    void SetPreviewTabText(const std::u16string& text);
    /// Keeps the manager covering its parent, whatever the parent's size.
    void FollowParent();
    /// The same zoom on every view (numerator at least 1), so switching views keeps it. With refresh
    /// the open tool's preview follows: at once, or, after a zoom by hand of a tool that does not
    /// re-render on zoom, the unfiltered picture at once and the preview a second later.
    void SetZoom(int numerator, int denominator, int refresh = 1);
    /// A zoom the user asked for (slider, step, 100 %): the frame records it as set by hand.
    void ZoomByHand(int numerator, int denominator);
    /// The frame, which keeps whether the user zoomed by hand.
    void SetHost(IHostAppCB* host) { m_host = host; }
    /// How long the unfiltered picture shows after a zoom by hand before the preview resumes.
    static constexpr int kResumePreviewMs = 1000;
    QTimer* GetResumePreviewTimer() const { return m_resumePreview; }
    /// Mode 1 fits the width, 2 the height, 3 the whole picture; without allowEnlarge a picture
    /// smaller than the view shows at 100 %.
    void ZoomToFit(int mode, int allowEnlarge);
    /// Shows or hides the tab strip and the zoom controls.
    void ShowViewControls(bool show);
    bool AreViewControlsShown() const { return m_viewControlsShown; }
    /// Setting it has the views keep every picture they get fitted whole (never enlarged), as a
    /// tool that grows the picture needs.
    void SetViewFlag(bool on);
    bool GetViewFlag() const { return m_viewFlag; }
    /// The zoom shown to the user, in percent.
    int GetZoomPercent() const;
    /// One step up or down a ladder of zooms (5 % to 800 %), from the zoom shown now.
    void ZoomStep(bool in);
    /// The zoom after one step from a percentage.
    static int NextZoomPercent(int percent, bool in);
    /// The open tool's name and description in the tool info pane (empty: none).
    void SetToolInfo(const QString& name, const QString& description);
    class CViewToolInfo* GetToolInfo() const { return m_toolInfo; }

    // Colour targeting.
    static constexpr int IDC_TARGETING = 27684;
    static constexpr int kTargetingWindowId = 2894;
    using TargetingMaker = std::function<std::unique_ptr<ITargetingControls>(
        QWidget* parent, const CDIBPtr& source, std::function<void(const CDIBPtr&)> onMask)>;
    /// What makes the targeting window (it lives above this library); the Targeting button shows
    /// only once there is one.
    void SetTargetingMaker(TargetingMaker maker);
    /// Where a new targeting mask goes (the edit session); an empty mask ends targeting.
    void SetTargetingMaskHandler(std::function<void(const CDIBPtr&)> handler) { m_onTargetingMask = std::move(handler); }
    /// The Targeting button: hides a shown window, shows a hidden one, or opens it on the edited
    /// view's picture.
    void OnTargetingCommand();
    /// The window's mask, or empty without a window.
    CDIBPtr GetTargetingMask() const;
    void DestroyTargetingControls();
    void HideTargetingControls();
    ITargetingControls* GetTargetingControls() const { return m_targeting.get(); }
    class QPushButton* GetTargetingButton() const { return m_targetingButton; }

    // The navigator: while its button is held, an overview of the picture under the mouse whose
    // frame drags the current view.
    static constexpr int IDC_NAVIGATOR = 26200;
    class QPushButton* GetNavigatorButton() const { return m_navigator; }
    void OpenNavigator();
    void CloseNavigator();
    class SurveyWindow* GetSurveyWindow() const { return m_survey; }
    /// The navigator is offered only while the picture is larger than the view.
    void UpdateNavigatorButton();
    bool IsPictureLargerThanView() const;

    // The selection outline toggle: the marching ants of the edited and preview views on or off.
    static constexpr int IDC_OUTLINE = 27249;
    void ShowSelectionOutlineButton(bool show);
    bool IsSelectionOutlineChecked() const;
    class QPushButton* GetOutlineButton() const { return m_outlineButton; }

    // The original button: held down, it shows the picture without the pending change; released,
    // the result again.
    static constexpr int IDC_ORIGINAL_BUTTON = 27245;
    class QPushButton* GetOriginalButton() const { return m_originalButton; }
    /// What a press (true) and the release (false) show; without one the original tab shows while
    /// the button is held and the tab shown before comes back.
    void SetOriginalButtonHandler(std::function<void(bool pressed)> handler) { m_onOriginalButton = std::move(handler); }
    /// Develop mode labels the original button its own way and offers no histogram.
    void SetDevelopMode(bool on);
    /// The button's label for the mode and whether a tool is open.
    void UpdateOriginalButton();

    // The histogram toggle and the pane it shows over the views, counting the shown view's picture.
    static constexpr int IDC_HISTOGRAM = 26206;
    static constexpr int kHistogramSide = 250;
    class QPushButton* GetHistogramButton() const { return m_histogramButton; }
    void ShowHistogramButton(bool show);
    /// Shows the pane when hidden or hides it; true when it is shown now.
    bool ToggleHistogram();
    bool IsHistogramShown() const;
    class HistogramDisplay* GetHistogramDisplay() const { return m_histogram; }
    QWidget* GetHistogramPane() const { return m_histogramPane; }
    /// Counts the shown view's picture again (at most kHistogramSide pixels on its longer side).
    void RefreshHistogram();

    /// Gives the view of a tab the current view's zoom and shown part, without switching to it.
    void SyncViewPosition(int index);

    // The blend row above the views while a tool is open.
    class CBlendRow* GetBlendRow() const { return m_blendRow; }
    void ShowBlendRow(bool show);
    bool IsBlendRowShown() const { return m_blendRowShown; }
    /// First blend mode and full opacity, told to the blend handlers.
    void ResetBlendRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relabel(int index, const QString& label);
    CEditDIBView* ViewOfTab(int index) const;

    void SyncZoomControls();
    void ResumePreview();
    void OnOriginalButton(bool pressed);
    void OnTabChanged(int index);
    void PlaceHistogramPane();
    void ScheduleHistogram();
    static void CopyPosition(CEditDIBView* from, CEditDIBView* to);

    QTabBar* m_tabs = nullptr;
    class QSlider* m_zoomSlider = nullptr;
    class QLabel* m_zoomText = nullptr;
    class CViewToolInfo* m_toolInfo = nullptr;
    QStackedWidget* m_stack = nullptr;
    CEditDIBView* m_original = nullptr;
    CEditDIBView* m_edited = nullptr;
    CEditDIBView* m_preview = nullptr;
    double m_displayRatio = 1.0;
    bool m_originalRemoved = false;
    class CBlendRow* m_blendRow = nullptr;
    class QPushButton* m_navigator = nullptr;
    class QPushButton* m_outlineButton = nullptr;
    class SurveyWindow* m_survey = nullptr;
    bool m_blendRowShown = false;
    bool m_viewControlsShown = true;
    bool m_viewFlag = false;
    std::vector<QWidget*> m_zoomControls;
    class QPushButton* m_targetingButton = nullptr;
    TargetingMaker m_targetingMaker;
    std::unique_ptr<ITargetingControls> m_targeting;
    std::function<void(const CDIBPtr&)> m_onTargetingMask;
    class QPushButton* m_originalButton = nullptr;
    std::function<void(bool)> m_onOriginalButton;
    int m_tabBeforePress = -1;
    bool m_developMode = false;
    bool m_toolOpen = false;
    class QPushButton* m_histogramButton = nullptr;
    QWidget* m_histogramPane = nullptr;
    class QLabel* m_histogramTitle = nullptr;
    class HistogramDisplay* m_histogram = nullptr;
    bool m_histogramPending = false;
    CEditDIBView* m_shownView = nullptr;
    IHostAppCB* m_host = nullptr;
    QTimer* m_resumePreview = nullptr;
};
