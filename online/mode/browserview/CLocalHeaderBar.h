#pragma once
// The thin bar between the online pane and the local pane of the online file browser view: the
// local pane's title with a collapse toggle, a compact transfer read-out with a progress bar while
// uploads or downloads run, an upload and a download button, and a link that synchronises the
// sync list at once. Notifications of the view and the online model may come from any thread: they
// only post a redraw of the buttons.

#include "core/Observable.h"
#include "online/mode/browserview/LocalHeaderBarReadout.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QRect>
#include <QWidget>

#include <QImage>

#include <functional>
#include <map>
#include <string>

class COnlineChangeNotifier;
class QProgressBar;
class QSplitter;

inline constexpr int kLocalHeaderBarId = 59670;
inline constexpr int kLocalHeaderBarHeight = 22;
inline constexpr UINT_PTR kHeaderReadoutTimer = 100;
inline constexpr UINT_PTR kHeaderButtonsTimer = 101;
inline constexpr UINT WM_HEADER_REDRAW_BUTTONS = WM_APP + 1100;

/// What the bar asks of its hosts; every hook is optional.
struct LocalHeaderBarHooks {
    /// The transfer figures; false while nothing is queued.
    std::function<bool(HeaderTransferFigures&)> readFigures;
    /// The read-out became active: the model's statistics start timing from now.
    std::function<void()> startFigures;
    /// The read-out became idle: the model's statistics go back to zero.
    std::function<void()> resetFigures;
    /// The upload and download tests with the source they report.
    std::function<bool(int& source)> canUpload;
    std::function<bool(int& source)> canDownload;
    std::function<void(int source)> upload;
    std::function<void(int source)> download;
    /// Synchronises every folder of the sync list now.
    std::function<void()> syncAll;
    /// Opens (or brings forward) the transfer status window.
    std::function<void()> showTransferStatus;
};

class CLocalHeaderBar : public QWidget, public CWindowBase, public Observer {
public:
    /// The splitter holds the online pane above the bar and the local pane below it. The bar joins
    /// both observables (either may be null) and leaves them when it goes.
    CLocalHeaderBar(QSplitter* splitter, Observable* viewObservable, COnlineChangeNotifier* onlineNotifier,
                    QWidget* parent = nullptr);
    ~CLocalHeaderBar() override;

    void SetHooks(LocalHeaderBarHooks hooks) { m_hooks = std::move(hooks); }
    /// Starts the read-out (1000 ms) and button (500 ms) timers.
    void StartTimers();

    bool IsLocalPaneExpanded() const;
    void SetLocalPaneExpanded(bool expanded);

    /// The read-out step of the timer (fromTimer) or of painting.
    void RefreshReadout(bool fromTimer);
    /// The button step of the timer: runs both tests, redraws a button whose state changed.
    void RefreshButtons();

    // Layout, in client coordinates.
    QRect LinkRect() const;
    QRect UploadRect() const;
    QRect DownloadRect() const;
    QRect ToggleRect() const;
    QRect ProgressRect() const;
    QRect TextRect() const;

    bool IsReadoutShown() const { return m_readoutShown; }
    QProgressBar* GetProgress() const { return m_progress; }
    const std::u16string& GetReadoutText() const { return m_readoutText; }
    bool IsUploadEnabled() const { return m_uploadEnabled; }
    bool IsDownloadEnabled() const { return m_downloadEnabled; }
    int GetButtonRedraws() const { return m_buttonRedraws; }
    double GetCollapseRatio() const { return m_ratio; }
    /// A left click at the point, as the mouse gives it.
    void Click(QPoint point);

    QSize sizeHint() const override { return QSize(1000, kLocalHeaderBarHeight); }
    QSize minimumSizeHint() const override { return QSize(100, kLocalHeaderBarHeight); }

    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    /// A click on the progress bar opens the transfer status window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont BoldFont() const;
    QFont LinkFont() const;
    void Leave();

    QSplitter* m_splitter;
    Observable* m_viewObservable;
    COnlineChangeNotifier* m_onlineNotifier;
    LocalHeaderBarHooks m_hooks;
    QProgressBar* m_progress = nullptr;
    std::u16string m_title;
    std::u16string m_link;
    std::u16string m_readoutText;
    /// The toggle's and the buttons' icons by their ids; null where the bundle has none.
    std::map<UINT, QImage> m_icons;
    double m_ratio = 0.5;
    std::int64_t m_shownJobs = 0;
    bool m_readoutShown = false;
    bool m_uploadEnabled = false;
    bool m_downloadEnabled = false;
    int m_uploadSource = 0;
    int m_downloadSource = 0;
    int m_buttonRedraws = 0;
    bool m_observingView = false;
    bool m_observingOnline = false;
};
