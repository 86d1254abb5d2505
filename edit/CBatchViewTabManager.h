#pragma once
// The batch wizard's preview area: a tab strip over three edit image views, one per tab, with a
// zoom bar below them (compare button, zoom text, zoom slider, fit, 100 %, navigator, and the
// previous and next buttons that the page answers).

#include "imaging/CDIBPtr.h"
#include "platform/widgets/CWnd.h"

#include <QPushButton>
#include <QString>

#include <array>
#include <vector>

class CEditDIBView;
class CBatchViewTabManager;
class QLabel;
class QSlider;
class QTabBar;
class SurveyWindow;

/// The strip indices of the first, second and third tab, shared with the batch operations page.
struct BatchViewTabIndices {
    static int first;
    static int second;
    static int third;
};

/// The navigator button: the overview is up while it is held.
class CSurveyButtonEx : public QPushButton {
public:
    explicit CSurveyButtonEx(QWidget* parent = nullptr);
    QPoint GetPressPoint() const { return m_pressPoint; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPoint m_pressPoint;
};

/// The compare button: pressing it and releasing it each switch between the first and the second
/// tab of the manager it is attached to.
class CPushButtonEx : public QPushButton {
public:
    explicit CPushButtonEx(QWidget* parent = nullptr);
    void Attach(CBatchViewTabManager* manager) { m_manager = manager; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Switch();
    CBatchViewTabManager* m_manager = nullptr;
};

class CBatchViewTabManager : public CWnd {
public:
    static constexpr DWORD IDC_TABS = 26510;
    static constexpr DWORD IDC_VIEW = 59648;
    static constexpr DWORD IDC_ZOOM_SLIDER = 1247;
    static constexpr DWORD IDC_ZOOM_TEXT = 1246;
    static constexpr DWORD IDC_FIT = 26204;
    static constexpr DWORD IDC_ACTUAL = 26203;
    static constexpr DWORD IDC_NAVIGATOR = 26200;
    static constexpr DWORD IDC_PREVIOUS = 27089;
    static constexpr DWORD IDC_NEXT = 27088;
    static constexpr DWORD IDC_COMPARE = 1244;
    /// What the previous and next buttons post to the parent.
    static constexpr UINT WM_BATCH_PREVIOUS = WM_USER + 1;
    static constexpr UINT WM_BATCH_NEXT = WM_USER + 2;
    static constexpr int kHeader = 30;

    explicit CBatchViewTabManager(QWidget* parent = nullptr);
    ~CBatchViewTabManager() override;

    /// Makes the strip and, with extras, the zoom bar; the slider spans minPercent..maxPercent on a
    /// logarithmic track. The third tab is selected.
    void Initialize(bool extras, int minPercent = 5, int maxPercent = 800);
    void SetFirstImage(const CDIBPtr& image);
    void SetSecondImage(const CDIBPtr& image);
    /// The tab's label followed by a blank and the text; with replace the label is left out.
    void SetFirstTabText(const QString& text, bool replace);
    void SetSecondTabText(const QString& text, bool replace);
    void ShowThirdTab(bool show);
    void ShowTabStrip(bool show);
    /// Selects a tab of the strip; the new view gets the zoom mode's zoom (the last view's zoom and
    /// shown part in mode 0). Nothing happens for the tab shown unless forced.
    void SelectViewTab(int index, bool force);
    /// Shows the second tab when the first is shown, else the first (the compare button's switch).
    void ShowOtherOfFirstTwo();
    /// Zooms the first and second tabs' views to percent / base.
    void SetViewsZoom(int percent, int base);
    int GetZoomPercent() const;
    void EnableZoomControls(bool enable);
    void EnableCompare(bool enable);
    void EnablePrevious(bool enable);
    void EnableNext(bool enable);
    /// The fit zoom in percent for a picture of this size; 100 for a negative or empty size or
    /// without the zoom bar.
    int FitZoomFor(int width, int height) const;
    void UseTwoTabs();
    void UseOneTab();
    void ZoomToFit();
    void ZoomToActualSize();
    /// The slider's zoom applied to the views (a slider move).
    void OnSliderZoom(int percent);
    void OpenNavigator();
    void CloseNavigator();

    /// The tooltip of a control id; empty for any other.
    static QString TipText(int controlId);

    QTabBar* GetTabs() const { return m_tabs; }
    CEditDIBView* GetView(int number) const { return number >= 0 && number < 3 ? m_views[number] : nullptr; }
    CEditDIBView* GetCurrentView() const { return m_current; }
    int GetZoomMode() const { return m_zoomMode; }
    QLabel* GetZoomText() const { return m_zoomText; }
    QSlider* GetZoomSlider() const { return m_slider; }
    QPushButton* GetButton(DWORD id) const;
    SurveyWindow* GetSurveyWindow() const { return m_survey; }

    /// Room for the whole zoom bar and a view below the strip.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void InsertTab(int index, int viewNumber, const QString& caption);
    void RemoveTab(int index);
    int TabOfView(int viewNumber) const;
    void Relabel(int viewNumber, int label, const QString& text, bool replace);
    void ApplyZoom(int percent);
    void UpdateZoomText();
    void PostToParent(UINT message);
    QPushButton* MakeButton(DWORD id, const QString& glyph);

    std::array<CEditDIBView*, 3> m_views{};
    /// The view number of each tab of the strip (the strip's own tab data holds text colours).
    std::vector<int> m_tabViews;
    CEditDIBView* m_current = nullptr;
    QTabBar* m_tabs = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_zoomText = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_actual = nullptr;
    CSurveyButtonEx* m_navigator = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    CPushButtonEx* m_compare = nullptr;
    SurveyWindow* m_survey = nullptr;
    int m_minPercent = 5;
    int m_maxPercent = 800;
    int m_zoomMode = 0;
    bool m_extras = false;
    bool m_stripShown = true;
    int m_previousTab = -1;
    int m_referenceWidth = 0;
    int m_referenceHeight = 0;
};
