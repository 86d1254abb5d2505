#pragma once
// The preview of the comparison's images: a plain top-level window that shows them one at a time
// at a chosen zoom, with a tool bar and keys to step through the images and the pages of a
// multi-page image, to zoom and to go full screen. Its owner is disabled while it is open.

#include <QPointer>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class Image;
class ImageView;
class QAction;
class QToolBar;

namespace orquil::compare {

/// The preview's zoom steps in percent.
inline constexpr std::array<int, 20> kPreviewZoomSteps = {5,   10,  15,  20,   30,   50,   70,   100,  150,  200,
                                                          300, 500, 700, 1000, 1500, 2000, 3000, 5000, 7000, 10000};
/// The next step above (below) the percentage; the ends stay.
int PreviewZoomIn(int percent);
int PreviewZoomOut(int percent);
/// The zoom in percent at which a picture of the native size fills the available size (the work
/// area less the window's frame and tool bar), 1 to 10000; without shrink at least 100, without
/// enlarge at most 100. 0 for a picture without width or height.
int PreviewFitZoom(QSize available, QSize native, bool shrink, bool enlarge);

} // namespace orquil::compare

class CImageViewFrame : public QWidget {
public:
    /// owner: disabled from Create until the preview closes.
    explicit CImageViewFrame(QWidget* owner);
    ~CImageViewFrame() override;

    void SetGamma(double gamma) { m_gamma = gamma; }
    void AddPath(const std::u16string& path) { m_paths.push_back(path); }
    /// Shows the first path; false (nothing shown, the owner left enabled) without paths.
    bool Create();

    int GetIndex() const { return m_index; }
    int GetZoom() const { return m_zoom; }
    int GetPage() const;
    int GetPageCount() const;
    bool IsFullScreenMode() const { return m_fullScreen; }
    ImageView* GetView() const { return m_view; }

    void ShowImage(int index);
    void StepImage(int step, bool wrap);
    void StepPage(int step);
    void SetZoom(int percent);
    /// Zooms so that the window with the whole picture fills the work area.
    void ZoomToWorkArea(bool shrink, bool enlarge);
    void ToggleFullScreen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Load();
    /// The client size for the picture at the zoom, with the tool bar: at least 200 wide, within
    /// the available size.
    QSize FittedClientSize(QSize available) const;
    /// Sizes the window to the picture around its present centre, inside the work area.
    void FitToPicture();
    void UpdateTitle();
    void UpdateActions();

    QPointer<QWidget> m_owner;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_area = nullptr;
    ImageView* m_view = nullptr;
    std::vector<std::u16string> m_paths;
    std::array<QAction*, 9> m_actions{};
    int m_index = 0;
    int m_zoom = 100;
    double m_gamma = 1.0;
    bool m_fullScreen = false;
    bool m_ownerReleased = false;
};
