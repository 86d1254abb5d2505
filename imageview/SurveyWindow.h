#pragma once
// The survey window: the whole picture of an image view reduced to the window, with a frame
// around the part the view shows; dragging the frame scrolls the view. The reduced copy of a large
// picture is made on a worker thread, and each window keeps its own result, so several survey
// windows never take each other's pictures.

#include "imaging/CDIBPtr.h"
#include "platform/widgets/CWnd.h"

#include <QCursor>

#include <atomic>
#include <mutex>
#include <thread>

inline constexpr UINT WM_SURVEY_METAFILE = WM_USER + 16;
inline constexpr UINT WM_SURVEY_IMAGE_SIZE = WM_USER + 17;
inline constexpr UINT WM_SURVEY_VIEW = WM_USER + 19;
inline constexpr UINT WM_SURVEY_SCROLL_TO = WM_USER + 22;
inline constexpr UINT WM_SURVEY_ZOOM = WM_USER + 23;
inline constexpr UINT WM_SURVEY_SCROLL = WM_USER + 24;
inline constexpr UINT WM_SURVEY_MAX_SCROLL = WM_USER + 25;
inline constexpr UINT WM_SURVEY_GET_SCROLL = WM_USER + 26;
inline constexpr UINT WM_SURVEY_DIRECT = WM_USER + 27;
inline constexpr UINT WM_SURVEY_SCROLL_VIEW = WM_USER + 28;
inline constexpr UINT WM_SURVEY_RESERVED_BELOW = WM_USER + 29;
inline constexpr UINT WM_SURVEY_STOP = WM_USER + 31;
inline constexpr UINT WM_SURVEY_SOURCE = WM_USER + 32;
inline constexpr UINT WM_SURVEY_COLOURS = WM_USER + 33;
inline constexpr UINT WM_SURVEY_DRAG_BEGIN = WM_USER + 34;
inline constexpr UINT WM_SURVEY_DRAG_END = WM_USER + 35;
inline constexpr UINT WM_SURVEY_MAY_DRAG = WM_USER + 36;
inline constexpr DWORD kSurveyResultTimer = 53236;

class SurveyWindow : public CWnd {
public:
    SurveyWindow(QWidget* parent, bool child);
    ~SurveyWindow() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The frame around the visible part: top, left, right and bottom as fractions of the content.
    struct Frame {
        double top = 0, left = 0, right = 1, bottom = 1;
    };
    Frame GetFrame() const { return m_frame; }
    /// The frame in client pixels.
    QRect FrameRect() const;
    CDIBPtr GetDisplay() const { return m_display; }
    CDIBPtr GetSource() const { return m_source; }
    bool IsReducing() const { return m_running.load(); }
    /// How many reductions were started and how many of them were aborted by a newer source.
    int GetReductionCount() const { return m_reductions; }
    int GetAbortedCount() const { return m_aborted.load(); }
    /// Waits for the running reduction without asking it to stop (tests).
    void WaitForReduction();
    SIZE GetImageSize() const { return SIZE{m_imageWidth, m_imageHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp();
    void OnNewSource(const CDIBPtr* source);
    void StartReduction(const CDIBPtr& source, SIZE target);
    void StopReduction();
    void TakeResult();
    void ComputeFrame();
    void MoveFrameTo(QPoint point);
    void KeepAspect(QSize& size);

    Frame m_frame;
    CDIBPtr m_display;
    CDIBPtr m_source;
    CDIBPtr m_direct;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    double m_viewZoom = 1.0;
    POINT m_viewScroll{0, 0};
    POINT m_viewMaxScroll{0, 0};
    int m_scrollView = 1;
    int m_reservedBelow = 0;
    bool m_dragging = false;
    bool m_dragNotified = false;
    COLORREF m_topColour;
    COLORREF m_bottomColour;
    HWND m_view = nullptr;
    bool m_child;
    bool m_adjusting = false;

    // The reduction of this window: its worker, its flag and its own result.
    std::thread m_thread;
    std::atomic<bool> m_keepGoing{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_aborted{0};
    std::mutex m_resultLock;
    CDIBPtr m_result;
    int m_reductions = 0;
};

/// Makes a survey window: a child of the parent, or a resizable pop-up; 200 by 200 at (0, 0).
SurveyWindow* CreateSurveyWindow(HINSTANCE module, QWidget* parent, bool child);

class QAbstractButton;

/// The overview as a pop-up of the owner over the mouse, for a view (its window) that shows the
/// picture at the zoom, scrolled to the position of the largest one: the frame of the shown part
/// lies under the mouse and is already being dragged. Where the screen's edge moves the window,
/// the mouse moves with it, so that it stays on the frame. Null without a picture. The owner
/// watches the overview's events (its button coming up ends the drag).
SurveyWindow* OpenSurveyPopup(QWidget* owner, const CDIBPtr& picture, HWND view, double zoom, POINT scroll,
                              POINT maxScroll);
/// Ends the drag, lets the overview go (the pointer cleared first, so a call from its events finds
/// nothing to close) and lets the button that held it come up.
void CloseSurveyPopup(SurveyWindow*& survey, QWidget* owner, QAbstractButton* button);
