#pragma once
// The effects gallery: while it is open the edit view shows, instead of the photo, a dark grey
// picture of the view's size with every effect drawn as a thumbnail of the current image at the
// effect's defaults, with its name. Pointing highlights a thumbnail; clicking opens the effect.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/effects/SliderEffectEngines.h"
#include "ui/frame/CTasksPane.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CTasksPane;

namespace orquil::effects {

struct ThumbnailLayout {
    int width = 130;
    int height = 0;
    int spacing = 0; ///< extra horizontal space between thumbnails
};

/// The thumbnail size for a gallery of W x H holding n thumbnails of a w x h source.
ThumbnailLayout ComputeThumbnailSize(int galleryWidth, int galleryHeight, int sourceWidth, int sourceHeight,
                                     int count);

struct GalleryRow {
    int commandId;
    std::u16string_view key;
    int effect;
    int nameId;
};
/// The gallery's effects with the command, tool key and effect number that open each.
const std::vector<GalleryRow>& GalleryRows();

} // namespace orquil::effects

/// What the gallery needs of the edit view; the edit session offers it, tests fake it.
class IGalleryView {
public:
    virtual bool HasView() = 0;
    /// The size of the view's window.
    virtual SIZE GetViewSize() = 0;
    virtual CDIBPtr GetViewImage() = 0;
    /// Shows an image in the view (scroll centre kept, repainted).
    virtual void SetViewImage(const CDIBPtr& image) = 0;
    /// on: grey background, fit, zoom and navigation hidden; off: the view as it was.
    virtual void SetGalleryMode(bool on) = 0;
    virtual void ShowMessage(int id, const std::u16string& text, double seconds) = 0;
    virtual bool IsMessageShown(int id) = 0;
    virtual void DismissMessage(int id) = 0;
    /// Opens a tool at a page, after the current call has returned.
    virtual void OpenTool(const std::u16string& key, int page) = 0;

protected:
    ~IGalleryView() = default;
};

/// The gallery side of a page's host; null when it has none.
IGalleryView* GalleryViewOf(IFilterCB* host);

/// An effect page's first preview can take a while: while this lives the view says so (message
/// 27493, text 26169). Nothing once the page has rendered, or without a view.
class FirstRenderNotice {
public:
    static constexpr int kMessageId = 27493;
    static constexpr int kTextId = 26169;
    FirstRenderNotice(IFilterCB* host, bool renderedOnce);
    ~FirstRenderNotice();
    FirstRenderNotice(const FirstRenderNotice&) = delete;
    FirstRenderNotice& operator=(const FirstRenderNotice&) = delete;

private:
    IGalleryView* m_view = nullptr;
};

class CEffectsBrowserDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26003;
    static constexpr int kTitleId = 26624;
    static constexpr int kBusyMessage = 8735;
    static constexpr int kBusyTextId = 26171;
    static constexpr int kOpenTimer = 22;
    static constexpr int kRefreshTimer = 23;
    static constexpr COLORREF kGrey = 0x5A5A5A;

    using Clock = std::function<std::int64_t()>;

    explicit CEffectsBrowserDlg(QWidget* parent = nullptr);
    ~CEffectsBrowserDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void GetXMLParameterString(std::u16string& text) override { text.clear(); }
    void SetXMLParameterString(const PresetEntry&, int) override {}
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    BOOL UsesPresets() const override { return FALSE; }
    int GetTopicId() const override { return 12900; }
    int GetPageKind() const override { return 21; }
    void OnToolNotify(int code, void* data) override;

    /// Milliseconds of a steady clock; tests put their own in.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    /// Timers start through this; the page's own by default. Tests fire them by hand with OnTimer.
    using TimerStarter = std::function<void(int id, int milliseconds)>;
    void SetTimerStarter(TimerStarter starter) { m_startTimer = std::move(starter); }
    void OnTimer(int id);
    bool IsTimerPending(int id) const { return m_pendingTimers.count(id) != 0; }
    /// A task of the list chosen (by command id).
    void OnTaskChosen(int commandId);
    /// The task list's hot task (by command id).
    void OnTaskHot(int commandId);

    /// Builds the items for a pixel format (done on first use).
    void BuildGallery(int pixelFormat);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    std::u16string GetItemName(int index) const;
    int GetItemEffect(int index) const;
    RECT GetItemTile(int index) const;
    bool HasThumbnail(int index) const;
    int GetHighlighted() const;
    bool IsComplete() const { return m_complete != 0; }
    const orquil::effects::ThumbnailLayout& GetLayout() const { return m_layout; }
    /// The item under a point given as fractions of the view (y from the bottom); -1 for none.
    int HitTest(double x, double y) const;
    /// The task list: the effects grouped as the effects menu groups them (null before the page
    /// has its window).
    CTasksPane* GetTasksPane() const { return m_tasks; }
    /// The registry subkey that keeps the task list's open and closed groups.
    static constexpr const char16_t* kExpandStatesName = u"EffectsBrowser";

    /// The task list fills the page: no scroll bar of the page's own.
    BOOL FillsSheet() const override { return TRUE; }

protected:
    int BuildControls(QWidget* surface) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item;

    bool PrepareView();
    /// The photo back in the view, as it was before the gallery; nothing outside the gallery.
    void RestoreView();
    /// The task list and the surfaces that hold it as large as the page.
    void FillPageWithTasks();
    void ClearCache();
    CDIBPtr Compose(const CDIBPtr& source);
    CDIBPtr ComposeHighlight() const;
    void StartTimer(int id, int milliseconds);
    void OpenCommand(int commandId);
    std::int64_t Now() const;

    std::vector<std::unique_ptr<Item>> m_items;
    bool m_built = false;
    int m_complete = 0;
    int m_pending = -1;
    CDIBPtr m_restore;
    CDIBPtr m_greyShown;     ///< the grey picture the view shows for the gallery
    QImage m_shadow;         ///< every thumbnail's shadow, made once per thumbnail size
    QImage m_highlightFrame; ///< the mark of a pointed-at thumbnail, at its size
    QImage m_pressedFrame;   ///< the same while the button is down on it
    CDIBPtr m_sourceThumb;
    CDIBPtr m_gallery;
    orquil::effects::ThumbnailLayout m_layout;
    SIZE m_gallerySize{0, 0};
    Clock m_clock;
    TimerStarter m_startTimer;
    std::set<int> m_pendingTimers;
    QPointer<CTasksPane> m_tasks;
    bool m_inGalleryMode = false;
};
