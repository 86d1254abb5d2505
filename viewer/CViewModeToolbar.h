#pragma once
// The viewer's tool bar: the main command buttons on the left, then the navigator button, the zoom
// slider and the short zoom tool bar on the right. It tells the frame the zoom chosen on the slider
// (WM_USER+194 with the percentage) and follows the frame's zoom without telling it back. Held
// down, the navigator button shows the whole picture with the frame of the part in view under the
// mouse; dragging moves the view.

#include "platform/widgets/CWnd.h"

#include <QPointer>

#include <functional>
#include <vector>

class COrquilToolBar;
class CZoomSlider;
class ImageView;
class QAction;
class QToolButton;
class SurveyWindow;

inline constexpr UINT WM_VIEWER_TOOLBAR_ZOOM = 0x0400 + 194;

class CViewModeToolbar : public CWnd {
public:
    inline static constexpr int kMainToolBarId = 59407;
    inline static constexpr int kZoomToolBarId = 59409;
    inline static constexpr int kZoomSliderId = 21970;
    inline static constexpr int kNavigatorButtonId = 16998;
    inline static constexpr int kShowOriginalId = 22125;

    struct Button {
        WORD command;
        QString text;
        QKeySequence key;
    };

    explicit CViewModeToolbar(QWidget* parent = nullptr);
    ~CViewModeToolbar() override;

    /// Creates the bar under the frame window (which gets its messages) with its buttons.
    BOOL Create(QWidget* frame, HWND frameWindow, const std::vector<Button>& mainButtons,
                const std::vector<Button>& zoomButtons, const std::function<void(WORD)>& run);
    /// Follows the frame's zoom (1.0 = 100 %): the slider moves, nothing is sent.
    void SetZoomDisplay(double zoom);
    int GetLastZoomPercent() const { return m_nLastZoomPercent; }
    CZoomSlider* GetZoomSlider() const { return m_wndZoomSlider; }
    COrquilToolBar* GetMainToolBar() const { return m_wndMainToolBar; }
    QAction* FindButton(WORD command) const;
    /// The frame's view, whose picture the navigator shows.
    void SetView(ImageView* view);
    /// The navigator button shows while the picture is larger than the view.
    void UpdateNavigatorButton();
    QToolButton* GetNavigatorButton() const { return m_btnSurvey; }
    /// Held down, the frame shows the original (WM_USER+195 with lParam 1, 0 on release). The
    /// frame shows it only for a file that has one.
    QToolButton* GetShowOriginalButton() const { return m_btnShowOriginal; }
    /// The overview while the navigator button is held; null otherwise.
    SurveyWindow* GetNavigatorWindow() const { return m_hSurveyWnd; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QSize sizeHint() const override;

protected:
    void OnSize(int cx, int cy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The slider and its zoom box in the colour scheme's tool bar colours.
    void ApplySchemeColours();
    void AddButtons(COrquilToolBar* bar, const std::vector<Button>& buttons, const std::function<void(WORD)>& run);
    void OpenNavigator();
    void CloseNavigator();

    COrquilToolBar* m_wndMainToolBar = nullptr;
    COrquilToolBar* m_wndZoomToolBar = nullptr;
    CZoomSlider* m_wndZoomSlider = nullptr;
    QToolButton* m_btnShowOriginal = nullptr;
    QToolButton* m_btnSurvey = nullptr;
    // The caption's width plus 10 once the button is made.
    int m_nShowOriginalWidth = 80;
    HWND m_frameWindow = nullptr;
    int m_nLastZoomPercent = -1;
    SurveyWindow* m_hSurveyWnd = nullptr;
    // The view can go before the bar when the frame is torn down. Held as a widget, so that the
    // events of a view being destroyed can be matched without treating it as a view any more.
    QPointer<QWidget> m_viewWidget;
    ImageView* m_pView = nullptr;
};
