#pragma once
// The viewer's magnifier pane: the magnifier of the image view above a strip with the power
// slider (1x to 20x in tenths) and the smoothing and fixed-power boxes, kept in the viewer options.

#include "ui/frame/COrquilDockingControlBar.h"
#include "imageview/ImageView.h"

#include <QPointer>

class CViewerOptions;
class MagnifyWindow;
class QCheckBox;
class QLabel;
class QSlider;

inline constexpr int kMagnifyBarId = 2313;
inline constexpr int kMagnifySettingsHeight = 50;
inline constexpr int kMagnifyHelpContext = 11520;
inline constexpr int kMagnifierPaneSize = 300;

/// Where the strip keeps its choices: the viewer's or the comparison's option values (each may
/// be absent; the comparison keeps no fixed-power choice).
struct MagnifyStoredSettings {
    DWORD* power = nullptr;
    DWORD* smoothing = nullptr;
    DWORD* fixed = nullptr;
};

class CMagnifySettingsWnd : public QWidget {
public:
    inline static constexpr int kPowerSlider = 1000;
    inline static constexpr int kSmoothingBox = 1001;
    inline static constexpr int kPowerLabel = 1002;
    inline static constexpr int kCaptionLabel = 1003;
    inline static constexpr int kFixedBox = 1004;

    explicit CMagnifySettingsWnd(QWidget* parent);
    /// Reads the three options into the controls and hands them to the magnifier.
    void Initialize(MagnifyWindow* magnifier, CViewerOptions* options);
    /// The same over values kept elsewhere; a fixed box without a value starts unticked and
    /// leaves the magnifier's own setting.
    void Initialize(MagnifyWindow* magnifier, const MagnifyStoredSettings& stored);
    /// One step of the slider, within 10 and 200.
    void ZoomIn();
    void ZoomOut();

    QSlider* Slider() const { return m_slider; }
    QCheckBox* SmoothingBox() const { return m_smoothing; }
    QCheckBox* FixedBox() const { return m_fixed; }
    QLabel* PowerLabel() const { return m_power; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The labels' and boxes' text in the scheme's pane text colour, readable on its background.
    void ApplyColours();
    void ApplyPower(double power);
    void OnSliderMoved(int position);
    void OnSmoothing();
    void OnFixed();

    QSlider* m_slider;
    QCheckBox* m_smoothing;
    QCheckBox* m_fixed;
    QLabel* m_power;
    QLabel* m_caption;
    MagnifyWindow* m_magnifier = nullptr;
    MagnifyStoredSettings m_stored;
};

class CMagnifyBar : public COrquilDockingControlBar {
public:
    explicit CMagnifyBar(const QString& title = {}, QWidget* parent = nullptr);
    ~CMagnifyBar() override;

    template <class GroupRef> void AttachOptions(const GroupRef& group)
    {
        auto guard = group.GetGuard();
        m_options = guard.Lock();
    }
    void SetView(ImageView* view);
    /// Hands the magnifier the view's picture and zoom.
    void Update();
    void ZoomIn();
    void ZoomOut();
    void EnsureContents();
    MagnifyWindow* GetMagnifier() const { return m_magnifier; }
    CMagnifySettingsWnd* GetSettings() const { return m_settings; }
    QWidget* GetClient() const { return m_client; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnFirstShow() override { EnsureContents(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MagnifyBarClient;
    void Layout();
    /// The page point under a point of the view window.
    void FollowCursor(QPoint viewPoint);

    // The view goes with the frame, perhaps before the pane.
    QPointer<ImageView> m_view;
    /// The view the filter was installed on, compared by address only.
    QPointer<QObject> m_watchedView;
    CViewerOptions* m_options = nullptr;
    QWidget* m_client = nullptr;
    MagnifyWindow* m_magnifier = nullptr;
    CMagnifySettingsWnd* m_settings = nullptr;
    /// The view's zoom the magnifier was last told of.
    double m_sentZoom = 0;
};
