#pragma once
// The image area of Edit mode: the original, edited and preview views stacked on one rectangle, a
// tab strip in the edit colours that chooses the one shown, and IViewTabManager for the session
// and the tools.

#include "imaging/CDIBPtr.h"

#include <QWidget>

#include <string>

class CEditDIBView;
class QStackedWidget;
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
    /// The same zoom on every view (numerator at least 1), so switching views keeps it.
    void SetZoom(int numerator, int denominator);
    /// Mode 1 fits the width, 2 the height, 3 the whole picture; without allowEnlarge a picture
    /// smaller than the view shows at 100 %.
    void ZoomToFit(int mode, int allowEnlarge);
    /// The zoom shown to the user, in percent.
    int GetZoomPercent() const;
    /// One step up or down a ladder of zooms (5 % to 800 %), from the zoom shown now.
    void ZoomStep(bool in);
    /// The zoom after one step from a percentage.
    static int NextZoomPercent(int percent, bool in);
    /// The open tool's name and description in the tool info pane (empty: none).
    void SetToolInfo(const QString& name, const QString& description);
    class CViewToolInfo* GetToolInfo() const { return m_toolInfo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Relabel(int index, const QString& label);
    CEditDIBView* ViewOfTab(int index) const;

    void SyncZoomControls();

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
};
