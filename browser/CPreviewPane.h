#pragma once
// The Manage frame's preview pane: the current entry's picture (fitted or at a fixed scale), or an
// audio or video file playing in its plug-in's view, an information palette and a histogram strip. Loading waits for the selection to settle, a resize
// reloads once the mouse button is up, and the histogram of a small picture comes from its
// thumbnail.

#include "browser/CInfoPalette.h"
#include "browser/CPreviewOwner.h"
#include "imaging/CDIBPtr.h"
#include "platform/widgets/CWnd.h"

#include <functional>
#include <memory>

class COptions;
class CImageProfileResolver;
class CMultiMonitorColorManager;
class HistogramDisplay;
class QMenu;
class Image;
class ImageView;

/// The image view reports a finished decode to its parent with this message.
inline constexpr UINT WM_PREVIEW_VIEW_NOTIFY = WM_USER + 99; // 1123

/// A decoder plug-in's own view of an entry (audio and video files, which it plays), made by the
/// layer that hosts the plug-ins: the preview shows such entries through it instead of decoding
/// them.
class IPreviewPlugInView {
public:
    virtual ~IPreviewPlugInView() = default;
    virtual bool CanShow(const DirEntryRefCountPtr& entry) = 0;
    /// 0 once shown.
    virtual int Show(const DirEntryRefCountPtr& entry) = 0;
    /// Ends the view (a playing file stops and is let go).
    virtual void Close() = 0;
    virtual const DirEntryRefCountPtr& GetEntry() const = 0;
    virtual void SetFirstViewFlag() = 0;
    /// The window that holds the view.
    virtual QWidget* GetHostWidget() = 0;
};

/// Makes a preview's plug-in view over the frame's options as a child of the parent, which owns it.
using PreviewPlugInViewFactory = std::function<IPreviewPlugInView*(COptions* options, QWidget* parent)>;
/// Preview controls created from now on have a plug-in view from the factory (none without one).
void SetPreviewPlugInViewFactory(PreviewPlugInViewFactory factory);

/// The window that shows the owner's entry in the image view, or in the plug-in view.
class CPreviewPaneCtrl : public CWnd {
public:
    static constexpr int kControlId = 101;
    static constexpr int kImageViewId = 1;
    static constexpr UINT_PTR kLoadTimer = 1025;
    static constexpr UINT_PTR kResizeTimer = 1026;
    static constexpr DWORD kResizeDelay = 50;

    CPreviewPaneCtrl(IBrowser* browser, CPreviewOwner* owner, QWidget* parent = nullptr);
    ~CPreviewPaneCtrl() override;

    /// The docked pane's control is "PreviewCtrl" with id 101; other owners name their own.
    BOOL Create(QWidget* parent, const QString& name = QStringLiteral("PreviewCtrl"), int controlId = kControlId);
    /// Asks for the owner's entry; false when nothing changes (the same entry already shown).
    bool RequestPreview(bool force, bool relayoutOnly = false);
    void ApplyOptions();
    void ShowCurrent();
    void Clear(bool hide);
    void OnTimer(UINT_PTR id);
    const DirEntryRefCountPtr& GetCurrentEntry() const { return m_currentEntry; }
    ImageView* GetImageView() const { return m_imageView; }
    IPreviewPlugInView* GetPlugInView() const { return m_plugInView; }
    /// The view has reported the shown image's page decoded.
    bool IsShownDecoded() const { return m_shownDecoded; }
    /// The screens' colour managers the view draws through; null without colour options.
    const std::shared_ptr<CMultiMonitorColorManager>& GetColorManager() const { return m_colorManager; }
    /// The source profile last given to the colour managers (empty: the screen's default).
    const std::u16string& GetSourceProfile() const { return m_sourceProfile; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnSize(int cx, int cy) override;
    void OnPaint(CDC* dc) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ApplyScale();
    void CenterView();
    void ApplyColorProfile(const std::u16string& path);
    void OnDoubleClick();
    /// The plug-in view plays this entry.
    bool PlugInViewShows(const DirEntryRefCountPtr& entry) const;

    DirEntryRefCountPtr m_currentEntry;
    std::shared_ptr<CMultiMonitorColorManager> m_colorManager;
    ImageView* m_imageView = nullptr;
    IPreviewPlugInView* m_plugInView = nullptr;
    IBrowser* m_browser;
    CPreviewOwner* m_owner;
    std::unique_ptr<CImageProfileResolver> m_profileResolver;
    std::u16string m_sourceProfile;
    bool m_shownDecoded = false;
};

/// The histogram strip below or beside the picture.
class CPreviewInfoCtrl : public CWnd {
public:
    static constexpr int kControlId = 102;
    static constexpr UINT_PTR kShowTimer = 1027;
    /// Below this size in both directions the histogram comes from the thumbnail.
    static constexpr int kThumbnailHistogramLimit = 320;
    enum class Source { None, Thumbnail, Page };

    CPreviewInfoCtrl(IBrowser* browser, CPreviewOwner* owner, QWidget* parent = nullptr);
    ~CPreviewInfoCtrl() override;

    BOOL Create(QWidget* parent);
    /// Computes the histogram of the image (of its thumbnail when small); null only clears.
    void Update(Image* image, const DirEntryRefCountPtr& entry);
    void OnTimer(UINT_PTR id);
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool HasData() const { return m_hasData; }
    Source GetSource() const { return m_source; }
    HistogramDisplay* GetHistogram() const { return m_histogram; }
    /// The context menu: the curves the histogram draws, the current choice ticked.
    std::unique_ptr<QMenu> CreateCurvesMenu();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnSize(int cx, int cy) override;
    void OnPaint(CDC* dc) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyCurves();

    HistogramDisplay* m_histogram = nullptr;
    CPreviewOwner* m_owner;
    IBrowser* m_browser;
    bool m_horizontal = true;
    bool m_hasData = false;
    bool m_fits = false;
    Source m_source = Source::None;
};

/// The information palette of the pane; its content belongs to the properties pane.

/// The body of the preview pane: the owner of the preview control, the palette and the histogram.
class CPreviewPane : public CWnd, public CPreviewOwner {
public:
    explicit CPreviewPane(IBrowser* browser, QWidget* parent = nullptr);
    ~CPreviewPane() override;

    BOOL Create(QWidget* parent);

    bool Update(Observable* observable, void* hint) override;
    int GetPreviewDelay() override;
    int GetPreviewMode() override;
    bool ShowPlaceHolder() override;
    void OnViewNotify() override;
    void OnOptionsChanged();
    void RefreshPreview(bool force);
    void RefreshPreview() override { RefreshPreview(true); }
    void ReshowPreview() override { RefreshPreview(true); }
    /// The browser's current entry.
    void TakeBrowserEntry() override;
    void SetShownEntry(const DirEntryRefCountPtr& entry, bool force) override;
    CDIBPtr GetEntryThumbnail(const DirEntryRefCountPtr& entry) override;

    CPreviewPaneCtrl* GetPreview() const { return m_preview; }
    CPreviewInfoCtrl* GetInfoCtrl() const { return m_infoCtrl; }
    CInfoPalette* GetInfoPalette() const { return m_infoPalette; }
    int GetShowFlags() const { return m_showFlags; }
    /// Lays the parts out in the client size.
    void Layout();
    QSize sizeHint() const override;

protected:
    void OnSize(int cx, int cy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ReadShowFlags();

    CPreviewPaneCtrl* m_preview = nullptr;
    CPreviewInfoCtrl* m_infoCtrl = nullptr;
    CInfoPalette* m_infoPalette = nullptr;
    int m_showFlags = 1;
    int m_infoPosition = 1;
};
