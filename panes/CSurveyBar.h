#pragma once
// The viewer's survey pane: the survey window of the image view above a strip with a zoom slider
// (10 % to 2000 %). While shown it follows the view: its picture, zoom and scroll position.

#include "ui/frame/COrquilDockingControlBar.h"
#include "imageview/ImageView.h"

#include <QPointer>

#include <QTimer>

#include <functional>

class QLabel;
class QSlider;
class SurveyWindow;

inline constexpr int kSurveyBarId = 2314;
inline constexpr int kSurveyControlsId = 1236;
inline constexpr int kSurveyControlsHeight = 25;
inline constexpr int kSurveyHelpContext = 11530;

class CSurveyWindowControls : public QWidget {
public:
    inline static constexpr int kSliderId = 1001;
    inline static constexpr int kLabelId = 1002;

    explicit CSurveyWindowControls(QWidget* parent);
    /// The view's zoom in percent: the slider shows a tenth of it.
    void SetZoomPercent(int percent);
    QSlider* Slider() const { return m_slider; }
    QLabel* Label() const { return m_label; }
    /// Where a slider move sends the zoom (a factor, 1.0 for 100 %).
    std::function<void(double)> zoomSetter;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateLabel();
    QSlider* m_slider;
    QLabel* m_label;
    bool m_showingZoom = false;
};

class CSurveyBar : public COrquilDockingControlBar {
public:
    explicit CSurveyBar(const QString& title = {}, QWidget* parent = nullptr);
    ~CSurveyBar() override;

    /// The view it shows and where the slider's zoom goes.
    void SetView(ImageView* view, std::function<void(double)> zoomSetter);
    /// Hands the survey the view's picture and state; only while the pane is visible.
    void Update();
    /// Sends the view's zoom, scroll position and limits when they changed.
    void FollowView();
    SurveyWindow* GetSurveyWindow() const { return m_survey; }
    CSurveyWindowControls* GetControls() const { return m_controls; }
    QWidget* GetClient() const { return m_client; }
    void EnsureContents();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnFirstShow() override { EnsureContents(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SurveyBarClient;
    void Layout();

    // The view goes with the frame, perhaps before the pane.
    QPointer<ImageView> m_view;
    std::function<void(double)> m_zoomSetter;
    QWidget* m_client = nullptr;
    SurveyWindow* m_survey = nullptr;
    CSurveyWindowControls* m_controls = nullptr;
    QTimer m_follow;
    double m_lastZoom = -1;
    POINT m_lastScroll{-1, -1};
    POINT m_lastMax{-1, -1};
    const void* m_lastPicture = nullptr;
};
