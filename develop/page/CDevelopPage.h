#pragma once
// The develop page of Develop mode: the settings of the image being developed (current, previous
// and initial), its four tabs of adjustment groups, the history with undo and redo, the settings
// menu with copy, paste, presets, revert, reset and the previous image's settings, the preview
// render of every change and the proof of the whole image in the background.
//
// Tabs and groups reach the page only through IDevelopCallback; the edit session reaches it
// through its sheet (CDevelopDlg) and the host interface below.

#include "develop/page/CDevelopBackgroundProcessor.h"
#include "develop/page/DevelopRawSource.h"
#include "develop/page/DevelopScopeMenu.h"
#include "core/vocabulary/DevelopModeObjects.h"
#include "develop/page/IDevelopCallback.h"
#include "edit/develop/CDevelopUndoManager.h"
#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"
#include "imaging/Progress.h"
#include "imaging/develop/DevelopRequest.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDevelopGroup;
class HistogramSet;
class CDevelopMaskStore;
class CMultiMonitorColorManager;
class CDevelopSession;
class CEditDIBView;
class CTasksPane;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;

/// What the page needs of the edit session that shows it.
class IDevelopPageHost {
public:
    virtual ~IDevelopPageHost() = default;
    /// A new preview of the current settings, later.
    virtual void RequestPreview() = 0;
    /// The picture at full resolution.
    virtual CDIBPtr GetWorkingImage() = 0;
    virtual bool IsRawFile() = 0;
    /// The picture came with RAW decode data.
    virtual bool HasRawDecode() = 0;
    virtual bool IsGrayscaleImage() = 0;
    virtual bool IsBusy() = 0;
    /// Previews may be rendered from the loaded picture.
    virtual bool HasSourceForPreview() = 0;
    /// The view shows the finished picture: a preview is the input itself.
    virtual bool ShowsFinishedImage() = 0;
    /// The on-screen message of that id (the page's own are kPageMessageId), replacing any other.
    virtual void ShowScreenMessage(int id, const std::u16string& text, double seconds) = 0;
    /// Takes the on-screen message away when it is the one of that id: at once, or fading out.
    virtual void DismissScreenMessage(int /*id*/, bool /*now*/) {}
    /// Whether the on-screen message of that id is the one shown.
    virtual bool IsScreenMessageShown(int /*id*/) { return false; }
    /// The message over the picture shown at once, for work that holds the user-interface thread;
    /// false when another on-screen message is shown (it stays) or there is no picture to show it on.
    virtual bool ShowWorkingMessage(int /*id*/, const std::u16string& /*text*/) { return false; }
    /// The monitor the edit view is on.
    virtual QRect GetMonitorRect() = 0;
    /// Esc: true when the session took it (a tool or a pending step to end).
    virtual bool HandleEscape() { return false; }
    /// F and F11: the developed picture alone on the monitor.
    virtual void ShowFullScreenPreview() {}
    /// The edit view's zoom: 4 in, 5 out, 6 fit, 7 actual size.
    virtual void ZoomCommand(int) {}
    /// The edit view's tool.
    virtual CEditViewTool* SetViewTool(int) { return nullptr; }
    virtual CEditViewTool* GetViewTool() { return nullptr; }
    virtual void ClearViewTool() {}
    /// The edit view the selective adjustments are painted on; null without one.
    virtual CEditDIBView* GetEditView() { return nullptr; }
    /// A numbered notification for the frame's drawing tool (22: the radial gradient's feather).
    virtual void HostCommand(int /*command*/, int /*value*/) {}
    /// The frame's camera white-balance preset of the picture; FALSE without a frame to ask.
    virtual BOOL GetShotWhiteBalance(int* /*preset*/) { return FALSE; }
    /// The caption of the edit view's tool (the retouch brush's while it paints, the sheet's again
    /// after it).
    virtual void SetToolCaption(const std::u16string& /*caption*/) {}
    /// The edit view shows the picture through these monitors' colour managers (null: none).
    virtual void AttachColorManager(std::shared_ptr<CMultiMonitorColorManager> /*manager*/, bool /*redraw*/) {}
};

/// The tab of a develop page: its groups in a column of collapsible sections.
class CDevelopTab : public QWidget {
public:
    CDevelopTab(int index, IDevelopCallback* callback, QWidget* parent);
    ~CDevelopTab() override;
    int GetIndex() const { return m_index; }
    static std::u16string TabName(int index);
    void GetParameters(CDevelopParams& out);
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask);
    /// The settings groups this tab's groups edit.
    void GetParameterMask(DevelopGroupMask& mask) const;
    const std::vector<CDevelopGroup*>& GetGroups() const { return m_groups; }
    CDevelopGroup* FindGroup(const std::u16string& name) const;
    CTasksPane* GetPane() const { return m_pane; }
    /// With auto collapse on, opening a section closes others, from the bottom up, until the
    /// column fits; with apply, at once for the active group's section.
    void SetAutoCollapse(BOOL on, BOOL apply);
    /// The group the user last touched, drawn highlighted; null before any.
    CDevelopGroup* GetActiveGroup() const { return m_activeGroup; }
    void ActivateGroup(CDevelopGroup* group);
    /// A click on a section's caption: a collapsed one opens and its group becomes the active one
    /// (closing others as auto collapse, turned round by Shift, says); an open one of another
    /// group only becomes active; the active group's closes.
    void OnCaptionClicked(int section, Qt::KeyboardModifiers modifiers);
    void ExpandAll();
    void CollapseAll();
    void OnImageLoaded();
    void OnImageUnloaded();
    /// The sections' expand states by group name, under "GroupExpandStates".
    void SaveExpandStates() const;
    void LoadExpandStates();
    /// The tab's menu: copy, paste, the tab's presets, revert, reset, previous (red eye never).
    DevelopScopeMenu& GetMenu() { return m_menu; }
    QToolButton* GetMenuButton() const { return m_menuButton; }
    /// The help button opens the tab's topic: the Geometry and Repair tabs' own, the Tune and
    /// Detail tabs' that of the selective-adjustment mode on, or theirs without one.
    QToolButton* GetHelpButton() const { return m_helpButton; }
    int GetHelpContext() const;
    void ResetToDefaults();
    void RevertToInitialSettings();
    /// The Tune tab's stack for the picture and settings: no colour groups for a grey picture, the
    /// black-and-white mix in place of advanced colour with that treatment, the output profile only
    /// for RAW pictures. Nothing changes when the stack is the same, unless always.
    void RebuildStack(const CDevelopParams& settings, bool always);
    bool StackHolds(const CDevelopGroup* group, const CDevelopParams& settings) const;
    /// The groups in the column now, in order.
    const std::vector<CDevelopGroup*>& GetStackedGroups() const { return m_stacked; }

    // Selective adjustments (Tune and Detail tabs): brushes, gradients, radial gradients.
    /// 2, 3 or 4 by the mode switched on, 0 with none.
    int GetSelectiveAdjustmentMode() const;
    /// A kind's mode on or off as its button would: one mode at a time; gradients need a
    /// preview source. Kind 0 switches every mode off.
    void SetSelectiveAdjustmentMode(int kind, bool on);
    void ToggleSelectiveAdjustmentMode(int kind);
    class CDevelopSAGroup* GetSelectiveGroup(int kind) const;
    QToolButton* GetModeButton(int kind) const;
    /// The small light beside a kind's mode button: lit while that kind has something painted.
    void SetModeIndicator(int kind, bool lit);
    bool IsModeIndicatorLit(int kind) const;

    // The panel above the column: the Tune tab's histogram, the Detail tab's 1:1 preview; null
    // on the other tabs. Its button shows or hides it.
    CDevelopGroup* GetPanel() const { return m_panel; }
    QToolButton* GetPanelButton() const { return m_panelButton; }
    bool IsPanelShown() const;
    /// As the panel button: the Detail tab renders its preview again when shown.
    void SetPanelShown(bool shown);
    /// The Tune tab's clipping display: previews mark clipped pixels while it is on.
    QToolButton* GetClippingButton() const { return m_clippingButton; }
    bool IsClippingShown() const;
    /// As the clipping button: the user's state, kept in "ShowClipping".
    void SetClippingShown(bool shown);
    /// A key of the tab: E held on the Tune tab swaps the clipping display, its release
    /// brings the user's state back. True when taken.
    bool OnKey(int key, bool down);
    /// E on the Geometry tab: with the crop frame on the picture its overlay is hidden while the
    /// key is held (repeats change nothing). True when taken.
    bool TakeCropOverlayKey(bool down, bool repeat);

    // The Geometry tab's crop frame: its grid (kept in "ShowGrid") and the button that hides the
    // overlay while held; the Repair tab's red-eye outlines (kept in "ShowRedEyeOutline"). Null
    // on the other tabs.
    QToolButton* GetGridButton() const { return m_gridButton; }
    QToolButton* GetHideOverlayButton() const { return m_hideOverlayButton; }
    QToolButton* GetOutlineButton() const { return m_outlineButton; }
    /// A view tool came onto the picture: the crop frame and the red-eye tool follow the buttons.
    void OnToolChanged(class CEditViewTool* tool);
    bool IsCropOverlayHidden() const { return m_overlayHidden; }

private:
    void HideCropOverlay(bool hidden);
    /// The Geometry and Repair tabs' buttons over the column, as the user left them.
    void AddToolButtons(class QBoxLayout* layout);
    void SaveToolButtons() const;
    int SectionOf(const CDevelopGroup* group) const;
    /// Closes open sections other than the one given, from the last up, while the column with
    /// extra more pixels would not fit.
    void AutoCollapse(int section, int extra);
    void ShowActiveGroup();
    /// The sections' caption texts in the scheme's text colour and the groups' column centred in
    /// the pane, after sections are added; after a system colour change (colourChange) the
    /// captions of the groups not active are dimmed a quarter towards the pane's background.
    void ApplySectionLook(bool colourChange = false);
    void ShowSelectiveGroups();
    std::array<QToolButton*, 3> m_modeButtons{};
    std::array<QWidget*, 3> m_indicators{};
    std::array<class CDevelopSAGroup*, 3> m_selective{};
    CDevelopGroup* m_panel = nullptr;
    QToolButton* m_panelButton = nullptr;
    QToolButton* m_clippingButton = nullptr;
    bool m_savedClipping = false;
    QToolButton* m_gridButton = nullptr;
    QToolButton* m_hideOverlayButton = nullptr;
    QToolButton* m_outlineButton = nullptr;
    bool m_overlayHidden = false;
    int m_index;
    IDevelopCallback* m_callback;
    DevelopScopeMenu m_menu;
    QToolButton* m_menuButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    CTasksPane* m_pane = nullptr;
    std::vector<CDevelopGroup*> m_groups;
    std::vector<CDevelopGroup*> m_stacked;
    CDevelopGroup* m_activeGroup = nullptr;
    BOOL m_autoCollapse = TRUE;
    /// The widest group seen plus its section's insets, never below 130: the centred column.
    int m_widestGroup = 130;
};

class CDevelopPage : public QWidget, public IDevelopCallback, public IDevelopKeyTarget {
public:
    /// Makes the page's develop processors; the pipeline's own unless a test puts in another.
    using ProcessorMaker = std::function<std::unique_ptr<CDevelopProcessorBase>()>;
    enum Tab : int { kTune = 0, kDetail = 1, kGeometry = 2, kRepair = 3 };
    /// Proof flags.
    static constexpr int kProofNoOutputProfile = 1;
    static constexpr int kProofFinal = 2;
    static constexpr int kProofLowQuality = 4;
    static constexpr int kProofDoNotStart = 8;
    static constexpr int kProofClearCaches = 16;
    /// A RAW proof at or above this many megapixels is screen-fitted unless a final one is asked.
    static constexpr int kScreenFitMegapixels = 30;
    /// The on-screen message ids: the page's own messages, and the notice that the full-quality
    /// demosaic has completed.
    static constexpr int kPageMessageId = 1;
    static constexpr int kDemosaicCompletedMessageId = 451;
    /// "Rendering..." while the develop view sources are made.
    static constexpr int kRenderingMessageId = 27284;
    /// A tab the user picks is switched to this long after the pick.
    static constexpr int kTabSwitchDelayMs = 50;

    /// With a develop session, the page runs on it (it outlives the page and keeps the develop
    /// state for the next page of the same picture); without one, on a session of its own.
    explicit CDevelopPage(QWidget* parent = nullptr, ProcessorMaker maker = {}, CDevelopSession* session = nullptr);
    ~CDevelopPage() override;
    CDevelopPage(const CDevelopPage&) = delete;
    CDevelopPage& operator=(const CDevelopPage&) = delete;

    void AttachHost(IDevelopPageHost* host) { m_host = host; }
    IDevelopPageHost* GetHost() const { return m_host; }
    static std::u16string GetPageTitle();
    /// A preview's request: the page's template (its RAW description) rendering the source, the
    /// view-sized picture (for a RAW picture the linear copy of its mosaic), at its own size and
    /// depth. Its zoom is the source's share of the picture the full-size render develops
    /// (fullSize; the mosaic of a RAW picture), at most 1.
    static DevelopRequest MakePreviewRequest(const DevelopRequest& base, const CDIBPtr& source, SIZE fullSize);
    /// A preview developed from a request of MakePreviewRequest in the depth of the input it was
    /// rendered for: 8 bits a channel for an input of 8; null when the conversion fails.
    static CDIBPtr InInputsDepth(const CDIBPtr& developed, const CDIBPtr& input);

    // Per image.
    void OnImageUnloaded();
    void OnImageLoaded();
    /// Loads settings text: current and initial settings, history reset.
    void SetXMLParameterString(const std::u16string& text);
    void GetXMLParameterString(std::u16string& text);
    BOOL HasUnsavedChanges();
    /// Stores the current settings as the previous image's, unless they are at their defaults.
    BOOL RememberAsPrevious();
    const CDevelopParams& GetCurrentSettings() const { return m_current; }

    // RAW data, after the decode of a RAW picture.
    /// The decoder's description of the mosaic, the shot's white balance and the decoder's curve
    /// text: the template every request of the picture starts from.
    void SetRawSource(const DevelopRawSource& raw);
    /// The camera's mosaic: the proof develops it, previews a view-sized linear copy of it.
    void SetRawMosaic(const CDIBPtr& mosaic);
    /// FALSE until the shot's multipliers arrived with the RAW data.
    BOOL GetRawCameraValues(double out[4]) const override;
    const RAWRenderSettings* GetRAWRenderSettings() override;
    BOOL EstimateRawNeutral(double multipliers[3]) override;
    BOOL SampleRawNeutral(double fx, double fy, double multipliers[3]) override;
    BOOL GetShotWhiteBalance(int* preset) override;
    bool HasRawMosaic() const { return RawMosaic().IsValid(); }
    /// The develop session the page runs on: it keeps the picture's develop source (a RAW
    /// picture's mosaic) and the view-sized copy of it that previews develop.
    CDevelopSession& GetDevelopSession() const { return *m_session; }
    /// Hands the settings text and the history to the session that outlives the page and lets go
    /// of it for one of its own; nothing the second time.
    void LeaveDevelopSession();
    /// Whether the RAW picture's curve text gave camera curves (the RAW rendering's tone curves).
    bool HasCameraCurves() const { return m_cameraCurvesPresent != 0; }
    const DevelopCurveGroup* GetCameraToneCurves() override { return m_cameraCurvesPresent ? &m_cameraCurves : nullptr; }
    /// What every request of the picture starts from (the RAW description among it).
    const DevelopRequest& GetRequestTemplate() const { return m_template; }

    // Tabs.
    void SwitchToTab(int index);
    /// Takes the page's tool off the edit view (the host is still needed for that).
    void ReleaseViewTool();
    int GetActiveTab() const { return m_activeTab; }
    CDevelopTab* GetTab(int index) const;
    QTabBar* GetTabBar() const { return m_tabBar; }
    QTimer* GetTabSwitchTimer() const { return m_tabTimer; }
    void ExpandAll();
    void CollapseAll();
    /// Which tabs differ from their defaults (the tab marks and the reset button).
    void UpdateTabStates(BOOL clear);
    int GetTabState(int index) const { return m_tabStates[static_cast<std::size_t>(index & 3)]; }

    // History and settings commands.
    const CDevelopUndoManager& GetHistory() const { return m_history; }
    BOOL GetUndoText(std::u16string& text) const { return m_history.GetUndoLabel(text) ? TRUE : FALSE; }
    BOOL GetRedoText(std::u16string& text) const { return m_history.GetRedoLabel(text) ? TRUE : FALSE; }
    void UpdateHistoryButtons();
    void CopySettings();
    BOOL PasteSettings();
    void RevertSettings();
    void ResetSettings();
    BOOL ApplyPreviousSettings();
    bool HasPreviousSettings() override;
    BOOL ApplyPreviousSettings(const DevelopGroupMask& mask) override;
    void SavePreset();
    BOOL SavePresetAs(const std::u16string& name, const DevelopGroupMask& mask);
    BOOL ApplyPreset(const std::u16string& name);
    void ManagePresets();
    /// Answers the page's questions (replace a preset); a message box unless a test puts in its own.
    void SetConfirm(std::function<bool(const QString&)> confirm) { m_confirm = std::move(confirm); }
    /// The settings menu as it would be shown now (the caller owns it); its actions carry the commands.
    std::unique_ptr<QMenu> BuildSettingsMenu();
    /// Runs a command of the settings menu (presets are 1 … n in name order).
    void RunSettingsCommand(int command);
    void ShowSettingsMenu();
    /// The page's context menu: expand all, auto collapse, collapse all.
    std::unique_ptr<QMenu> BuildContextMenu();
    void RunContextCommand(int command);
    QToolButton* GetUndoButton() const { return m_undo; }
    QToolButton* GetRedoButton() const { return m_redo; }
    QToolButton* GetResetButton() const { return m_reset; }

    // Colour on screen.
    /// The colour managers of the edit view: display for a RAW picture, which its output profile
    /// is applied to (at once, unless keep: then when the picture has loaded), second for other
    /// pictures, which keep their own profiles. The edit view is attached to the one that fits.
    BOOL SetColorManagers(std::shared_ptr<CMultiMonitorColorManager> display,
                          std::shared_ptr<CMultiMonitorColorManager> second, int keep, int redraw);
    /// The managers the edit view is attached to: a RAW picture's previews are in its output space.
    std::shared_ptr<CMultiMonitorColorManager> GetDisplayColorManager() override
    {
        return IsRawImage() && m_displayColorManager ? m_displayColorManager : m_secondColorManager;
    }

    // Renders.
    /// The preview of input with the current settings; FALSE when it fails or one runs already.
    BOOL RenderFilteredImage(const CDIBPtr& input, CDIBPtr& output, ImagingProgress progress, void* context);
    int GetRenderStatus() const { return m_renderStatus; }
    void StartProof(int flags);
    /// The proof of the current settings, waited for unless flag 8; complete is 0 for a screen-fitted,
    /// low-memory or missing proof.
    CDIBPtr GetDevelopedImageProof(int* complete, int flags);
    void SetIdleProofEnabled(int enabled) { m_idleProofEnabled = enabled; }
    int IsIdleProofEnabled() const { return m_idleProofEnabled; }
    CDevelopBackgroundProcessor& GetProofRenderer() { return m_proof; }
    /// After a preview render (posted to itself): the idle proof.
    void OnRenderDone();
    /// While a tuning brush stroke is painted: the rectangle of the shown preview under its newest
    /// dabs rendered again and laid over it. False when the preview shown is not the last render.
    bool RenderLivePaint(const RECT& rect);
    /// The Tune tab's histogram group shows the preview's histograms and clipping.
    void ShowPreviewHistograms(const CDIBPtr& preview);
    /// The same from the histograms the render processor gathered while tuning, when it has some;
    /// false when it has none.
    bool ShowTunedHistograms();
    /// 1: the Tune tab's histograms and the Detail tab's 1:1 preview show the developed picture;
    /// 0: the picture before developing (while the view compares with it). Both follow at once.
    void SetPreviewShowProcessed(int flag);
    int GetPreviewShowProcessed() const { return m_showProcessed; }
    /// The settings, the request and the source of a preview render of the input.
    bool PreparePreview(const CDIBPtr& input, CDevelopParams& settings, DevelopRequest& request, CDIBPtr& source);
    /// The render processor's light statistics to the lighting group.
    void ShowLightStatistics();

    // IDevelopCallback.
    void GetDevelopSettings(CDevelopParams& out) override;
    int SetDevelopSettings(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void OnSettingsChanged(int reason) override;
    void OnSettingsChangedWithHistory(const std::u16string& text, int reason) override;
    BOOL IsRawImage() override;
    BOOL IsGrayscaleImage() override;
    void GetInitialSettings(CDevelopParams& out) override { out = m_initial; }
    void ShowScreenMessage(const std::u16string& text, double seconds) override;
    void Undo() override;
    void Redo() override;
    void AddHistoryEntry(int kind, const std::u16string& text) override;
    BOOL IsAtDefaults(const DevelopGroupMask* mask, BOOL ignoreActive) override;
    BOOL GetAutoCollapse() override { return m_autoCollapse; }
    CDIBPtr GetOriginalImage() override { return m_host ? m_host->GetWorkingImage() : CDIBPtr(); }
    CDIBPtr GetDevelopedPreview() override { return m_lastPreview; }
    BOOL HasSourceForPreview() override { return m_host && m_host->HasSourceForPreview() ? TRUE : FALSE; }
    SIZE GetFullImageSize() override;
    SIZE GetDevelopedImageSize() override;
    SIZE GetUncroppedImageSize() override;
    /// The developed size with the automatic crop placed, or with no crop.
    SIZE DevelopedSizeOf(bool cropped);
    int ComputeGeometryOutline(const CDevelopParams& settings, std::vector<POINT>& points, POINT& centre,
                               SIZE& size) override;
    void GetRawOrientation(int& angle, int& mirror) override;
    CEditViewTool* SetViewTool(int kind) override { return m_host ? m_host->SetViewTool(kind) : nullptr; }
    CEditViewTool* GetViewTool() override { return m_host ? m_host->GetViewTool() : nullptr; }
    void StartingTargetedAdjustment(const void* group) override;
    /// The Detail tab's preview region rendered at full resolution with the current settings.
    void UpdateDetailPreview() override;
    /// The Detail tab's 1:1 preview; null before the tab is built.
    class CDevelopPreviewGroup* DetailPreviewGroup() const;
    /// The Geometry tab's crop group.
    class CDevelopCropGroup* CropGroup() const;
    /// The crop frame on the view (with the rotate group hearing its wheel), or off; a
    /// straightening line in progress ends either way.
    void ShowGeometryTools(bool on);
    void ReactivateTab() override;
    /// The Detail tab's Alt probes into a render's request.
    void SetDetailProbes(DevelopRequest& request) const;
    void ClearViewTool() override
    {
        if (m_host)
            m_host->ClearViewTool();
    }
    void SetAutoCollapse(BOOL on, BOOL apply) override;
    // The selective adjustments' masks.
    void SetActiveMask(const DevelopMaskKey& key, BOOL on, CSelectiveAdjustmentControlsDlg* tool) override;
    void WriteMaskEntries(CDevelopParams& out, const DevelopMaskKey& key) override;
    void InvalidateMask(const DevelopMaskKey& key) override;
    CDevelopMaskStore* GetMaskStore() const { return m_masks; }
    // The Repair tab's heal and clone strokes.
    void SetRepairBrushTool(BOOL on, int mode, CDevelopGroup* owner, IObserver* observer) override;
    void WriteRepairSettings(CDevelopParams& out) override;
    BOOL SampleToneEQMaps(double x, double y, int& first, int& second) override;
    /// The bytes of two 8-bit maps of one size at a point of the picture in fractions (y = 0 the
    /// top line): the nearest of their pixels spread from edge to edge. FALSE outside 0 … 1.
    static BOOL SampleToneEQMaps(const CDIBPtr& firstMap, const CDIBPtr& secondMap, double x, double y, int& first,
                                 int& second);
    void LoadRepairSettings(const CDevelopParams& in) override;

    /// The develop keys, offered by the page list's key hook: Ctrl+Z and Ctrl+Y, Esc, F and F11, Z (the
    /// picture before developing while held), Space (the hand while held) and backslash (the guide).
    bool TakeDevelopKey(const QKeyEvent& key) override;

    /// What Z and Space held show on the view ends: their release may go to another window.
    void LetGoOfHeldViewKeys();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildWindow();
    void ApplyOutputDefaults(CDevelopParams& settings) const;
    /// The profile a RAW picture's developed pixels are in, onto the display colour manager.
    void ApplyOutputProfileToDisplay();
    void AttachColorManagers(bool redraw);
    void PlaceAutomaticCrop(CDevelopParams& settings, SIZE imageSize) const;
    std::unique_ptr<CDevelopProcessorBase> MakeProcessor() const;
    /// The histograms of the preview source developed with the defaults, once per source.
    void UpdateUnprocessedHistograms(const CDIBPtr& input, const CDIBPtr& source, const DevelopRequest& request);
    /// The Tune tab's histograms as the show-processed flag asks; preview: the last one, for the
    /// developed histograms when the render processor gathered none.
    void RefreshTuneHistograms(const CDIBPtr& preview);
    /// The view's comparison with the picture before developing, on or off, and the panels with it.
    void ShowComparison(bool on);
    DevelopRequest BuildProofRequest(int flags, bool& screenFitted);
    /// The linear copy of the mosaic a preview of input develops, kept by the session.
    CDIBPtr RawViewSourceFor(const CDIBPtr& input);
    /// The session's develop source of a RAW picture: the camera's mosaic, or its demosaic once
    /// the session's job has made it.
    CDIBPtr RawMosaic() const;
    /// The camera's mosaic as the decoder gave it (the neutral estimate reads its sites).
    CDIBPtr m_cameraMosaic;
    /// Tells the session what the RAW picture's develop source still needs.
    void OweFullQualityDemosaic();
    /// Shows or takes away the hint that the brushed mask lies over a hasty rendering.
    void UpdateMaskScreenMessage();
    void DeleteDevelopPresetKey(const std::u16string& name);
    std::function<bool(const QString&)> m_confirm;

    IDevelopPageHost* m_host = nullptr;
    ProcessorMaker m_maker;
    CDevelopMaskStore* m_masks = nullptr;
    /// The edit view's tool caption after the retouch brush went on or off.
    void ShowRepairBrushCaption(bool wasOn);
    /// Whether nothing is painted or placed in the key's masks.
    bool IsMaskEmpty(const DevelopMaskKey& key) const;
    /// The selective group of the key (category 0: the tab shown, Tune or Detail).
    class CDevelopSAGroup* SelectiveGroupOf(const DevelopMaskKey& key) const;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_reset = nullptr;
    QToolButton* m_presets = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTimer* m_tabTimer = nullptr;
    std::array<CDevelopTab*, 4> m_tabs{};
    std::array<int, 4> m_tabStates{};

    /// What the session asks of its host and its pipeline, answered by the page; made before the
    /// session and gone after it.
    class SessionLinks;
    std::unique_ptr<SessionLinks> m_sessionLinks;
    std::unique_ptr<CDevelopSession> m_ownSession;
    CDevelopSession* m_session = nullptr;
    bool m_sharedSession = false;
    std::unique_ptr<CDevelopProcessorBase> m_renderProcessor;
    std::unique_ptr<CDevelopProcessorBase> m_detailProcessor;
    CDevelopBackgroundProcessor m_proof;
    CDevelopParams m_current;
    CDevelopParams m_previous;
    CDevelopParams m_initial;
    CDevelopUndoManager m_history;
    int m_renderStatus = 3;
    int m_rendering = 0;
    std::u16string m_lastPresetName;
    DevelopGroupMask m_groupSelection{};
    int m_applying = 0;
    BOOL m_autoCollapse = TRUE;
    int m_activeTab = kTune;
    int m_proofUpToDate = 1;
    int m_proofComplete = 0;
    int m_proofFormat = 0;
    int m_proofHadSource = 0;
    int m_idleProofEnabled = 1;
    int m_showProcessed = 1;
    /// The histograms of the picture before developing, and the preview source they were taken from.
    std::unique_ptr<HistogramSet> m_unprocessedHistograms;
    std::array<double, 2> m_unprocessedFigures{};
    CDIBPtr m_histogramSource;
    /// A RAW picture's shot light and camera curves into the history and the held settings.
    void PatchRawDefaults();
    DevelopRequest m_template;
    int m_rawInfoPresent = 0;
    int m_cameraValuesPresent = 0;
    /// The decoder's tone curves of a RAW picture, when its curve text held usable ones.
    DevelopCurveGroup m_cameraCurves;
    int m_cameraCurvesPresent = 0;
    /// The picture the last preview was rendered from, and the preview's size.
    CDIBPtr m_lastPreviewInput;
    SIZE m_lastPreviewSize{};
    /// That preview, as the view shows it (live paint lays its parts in).
    CDIBPtr m_lastPreview;
    std::shared_ptr<CMultiMonitorColorManager> m_displayColorManager;
    std::shared_ptr<CMultiMonitorColorManager> m_secondColorManager;
    /// 1 while a RAW picture's output profile waits to be applied to the display manager.
    int m_profilePending = 1;
    /// Bumped when the image goes: a posted render end of the old image finds another number.
    std::uint64_t m_imageGeneration = 0;
};
