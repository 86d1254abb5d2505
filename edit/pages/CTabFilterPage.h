#pragma once
// The base of every filter page: one tab of a tool sheet that shows the controls of one adjustment,
// renders it into a preview when the host asks, gives and takes its settings as an XML parameter
// text and owns a presets bar. The controls are the page's state: reading parameters sets them,
// writing parameters reads them back.

#include "edit/CSubject.h"
#include "edit/IFilterCB.h"
#include "edit/pages/PageTypes.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/window/WindowMessages.h"
#include "ui/CDialog.h"

#include <memory>
#include <string>

class CPresetControlsDialog;
class CFancySlider;
class QKeyEvent;
class QScrollBar;

/// Messages of the page controls (the slider sends the first with wParam = its window).
inline constexpr DWORD kPageSliderChanged = WM_USER + 50;

class CTabFilterPage : public orquil::ui::CDialog, public IObserver {
public:
    explicit CTabFilterPage(int templateId, QWidget* parent = nullptr);
    ~CTabFilterPage() override;

    // Operations every page supplies.
    virtual BOOL AttachManager(PageInfo& info, IFilterCB* host) = 0;
    virtual BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                     int denominator, ImagingProgress progress, void* context,
                                     RenderRequest& request) = 0;
    virtual std::u16string GetPageTitle() const = 0;
    /// The name an applied step of the page gets in the history; a page with several methods may
    /// name the one it applies.
    virtual std::u16string GetOperationTitle() const { return GetPageTitle(); }
    virtual void GetXMLParameterString(std::u16string& text) = 0;

    /// Builds the window as a child of the parent; false when that fails.
    virtual BOOL CreatePage(QWidget* parent);
    virtual std::u16string GetPageDescription() const { return GetPageTitle(); }
    virtual void SetXMLParameterString(const PresetEntry& entry, int flag);
    virtual BOOL FillPresetEntry(PresetEntry& entry, int variant);
    virtual BOOL StoreParameters(IDefaultConfigListSet& list);
    virtual void GetXMLCompareString(std::u16string& text) { GetXMLParameterString(text); }
    virtual void OnPageActivate() {}
    virtual void OnPageDeactivate() { DetachFromTool(); }
    virtual void ResetAfterApply() {}
    virtual BOOL CanApply() { return TRUE; }
    virtual BOOL UsesPresets() const { return TRUE; }
    virtual BOOL UsesSchemeColors() const { return m_schemeColors; }
    virtual void SetSchemeColors(int on) { m_schemeColors = on; }
    virtual int GetExtendedControls() const { return m_extendedControls; }
    virtual void SetExtendedControls(int value) { m_extendedControls = value; }
    virtual int PrepareRender();
    virtual void UpdateHistogram(const CDIBPtr&) {}
    virtual void OnImageChanged() {}
    virtual int GetTopicId() const { return 0; }
    virtual BOOL UsesClippingKey() const { return FALSE; }
    virtual int GetPageKind() const { return 0; }
    virtual void ResetToDefaults() {}
    virtual BOOL FillsSheet() const { return FALSE; }
    /// Closing the tool without applying: a brush page takes its strokes back. Nothing by default.
    virtual void RevertToolEdits() {}
    /// A selection that a drawing tool or the session replaced; the selections page keeps it for
    /// its restore button, every other page lets it go.
    virtual void KeepPreviousSelection(const CDIBPtr&) {}
    /// Undo while the page is open takes its last selection change back; 0 when the page has none.
    virtual int UndoLastSelection() { return 0; }
    /// The mask the host's mask painting works on (the S key names it).
    virtual int GetActiveMaskIndex() const { return 0; }
    /// The page's class as a recorded step names it ("CCurvesDlg", ...); empty for a page that
    /// does not replay.
    virtual std::u16string GetPageClassName() const { return {}; }
    /// A hint the sheet passes on from a drawing tool; a page without a status line drops it.
    virtual void SetStatusText(const std::u16string&) {}

    // IObserver: events of the current view tool, handed to OnToolNotify. An eyedropper's sample
    // is shown in the eyedropper's readout first.
    void OnNotify(int code, void* data) final;
    /// An event of the view tool the page observes; nothing by default.
    virtual void OnToolNotify(int, void*) {}

    void SetSourceImage(const CDIBPtr& image) { m_source = image; }
    const CDIBPtr& GetSourceImage() const { return m_source; }
    void RememberRenderKey(int numerator, int denominator, const RECT& rect, int pixelFormat);
    bool IsSameRenderKey(int numerator, int denominator, const RECT& rect, int pixelFormat) const;
    /// The picture behind the key changed: no later render counts as the same, so the engines
    /// drop what they cached for the old one.
    void ForgetRenderKey() { RememberRenderKey(0, 0, RECT{0, 0, 0, 0}, 0); }
    /// The capability table allows the page's kind for the pixel format.
    bool SupportsImageFormat(int pixelFormat) const;
    IFilterCB* GetHost() const { return m_host; }
    void SetHost(IFilterCB* host) { m_host = host; }
    int GetViewOption() const { return m_viewOption; }
    void SetViewOption(int option) { m_viewOption = option; }
    CPresetControlsDialog* GetPresetsBar() const { return m_presets.get(); }
    /// The clipping key (E) as the session holds it: its render hint.
    int IsClippingKeyHeld() const { return m_host ? m_host->GetRenderHint() : 0; }

    // Scrolling of a page taller than the space it has.
    void UpdateScrollRange();
    void ResetScroll();
    int GetScrollPos() const { return m_scrollPos; }
    int GetContentHeight() const { return m_contentHeight; }
    int GetVisibleHeight() const { return m_visibleHeight; }
    bool HasScrollBar() const { return m_visibleHeight < m_contentHeight; }
    /// A wheel turn over the page: (delta / 120) x 4 pixels, integer division.
    void ScrollByWheel(int delta);
    /// A scroll bar code (line, page, thumb, top, bottom) with its position.
    void ScrollByCode(int code, int position);
    /// Called when the scroll state changed, so the sheet mirrors it.
    void SetScrollListener(std::function<void()> listener) { m_scrollListener = std::move(listener); }

    /// The key filter ahead of the page's controls; true when the key was consumed.
    bool FilterKey(bool down, int virtualKey, bool ctrl, bool shift, bool autoRepeat, bool focusInEdit);
    /// A key press or release through the key filter, with the widget that has the focus (null for
    /// none, or the edit view); true when consumed.
    bool TakeKey(const QKeyEvent& key, const QWidget* focus);
    /// A key the filter would consume on its press or release: taken before the frame's shortcuts.
    bool ClaimsKey(const QKeyEvent& key, const QWidget* focus) const;

    /// The messages the page's controls send; true when handled.
    virtual bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam);
    /// The colour questions of the controls (WM_CTLCOLOR*): the scheme's panel colours when the page
    /// uses them; 0 leaves the control its defaults.
    LRESULT AnswerControlColors(UINT message, WPARAM wParam);
    /// The page's background and text colours as it paints them.
    COLORREF GetBackgroundColor() const;
    COLORREF GetTextColor() const;

protected:
    using orquil::ui::CDialog::OnNotify;
    /// Places the page's controls on the surface; returns the content height.
    virtual int BuildControls(QWidget* surface) = 0;
    /// The usual AttachManager: keeps the host and hands the sheet the flags, kind and page title.
    BOOL AttachPage(PageInfo& info, IFilterCB* host, std::uint32_t flags, std::uint32_t kind);
    BOOL OnInitDialog() override;
    std::unique_ptr<QDialog> LoadTemplate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    /// The host's RequestPreview (0, 1, 1, 0) after a parameter changed.
    void RefreshPreview();
    void DetachFromTool();
    /// The eyedropper on the picture, reporting to this page (code 1 a pick, 8 a hover); closed
    /// again when the page is left. Mode 0 leaves the mouse to the view, 1 and 3 pick a colour,
    /// 2 a black point, 4 a white point (the cursor shows which).
    static constexpr int kColourPickerTool = 0;
    void AskForColourPicker(int mode);
    void CloseColourPicker();
    /// A slider at x = 7 with its ideal size, its top kept.
    void FitSlider(CFancySlider* slider);
    QWidget* GetSurface() const { return m_surface; }
    void InstallKeyFilter();

private:
    void ScrollTo(int position);

    std::unique_ptr<CPresetControlsDialog> m_presets;
    IFilterCB* m_host = nullptr;
    CDIBPtr m_source;
    RECT m_keyRect{0, 0, 0, 0};
    int m_keyNumerator = 0;
    int m_keyDenominator = 0;
    int m_keyFormat = 0;
    int m_schemeColors = 1;
    int m_extendedControls = 0;
    int m_viewOption = 0;
    int m_contentHeight = 0;
    int m_scrollPos = 0;
    int m_visibleHeight = 0;
    QWidget* m_surface = nullptr;
    QWidget* m_inner = nullptr;
    std::function<void()> m_scrollListener;
};
