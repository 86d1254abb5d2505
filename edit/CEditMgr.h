#pragma once
// The edit session of the picture one viewer frame shows: the working image and its selection
// mask, the open tool sheet, its live preview (a fast pass at reduced size, then full quality),
// applying it as an undoable operation, and the frame's deferred actions on one-shot timers.
// Everything runs on the user-interface thread; a render pumps messages from its progress
// call-back, so every re-entering path checks the rendering flag and defers instead of nesting.

#include "edit/BlendSettings.h"
#include "edit/CEditViewTool.h"
#include "edit/IBrushHost.h"
#include "edit/IDevelopSessionLink.h"
#include "edit/IDrawingToolControl.h"
#include "edit/IFilterBase.h"
#include "edit/IFilterCB.h"
#include "edit/IHostAppCB.h"
#include "edit/ISelectionHost.h"
#include "edit/RSFDivisor.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Histogram.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CCachedScaledImageFactory;
class CEditDIBView;
class CFilterGrid;
class CLayerManager;
class CLayerView;
class IEditImageView;
class IEditTimerWindow;
class IHostAppCB;
class QWidget;

/// The keys of the tool sheets, in the order the factory tries them (exact letter case).
bool IsKnownToolKey(std::u16string_view key);

class CEditMgr : public IFilterCB, public ISelectionHost, public IBrushHost {
public:
    /// Builds a sheet for a known key; null when that sheet does not exist (yet).
    using SheetMaker = std::function<std::unique_ptr<IFilterBase>(const std::u16string& key, int page, int pixelFormat,
                                                                  int formatCode, CEditMgr& session)>;
    /// Milliseconds of a steady clock; tests put their own in.
    using Clock = std::function<std::int64_t()>;

    CEditMgr();
    ~CEditMgr() override;
    CEditMgr(const CEditMgr&) = delete;
    CEditMgr& operator=(const CEditMgr&) = delete;

    int Attach(IEditImageView* view, IEditTimerWindow* timers, IHostAppCB* host, int showPanelText);
    int EndSession();
    void SetSheetMaker(SheetMaker maker) { m_sheetMaker = std::move(maker); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    /// What PumpMessages runs (the event loop's pending events); tests replace it.
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
    /// Called whenever the open sheet or the image changes, so the panel shows the right face.
    void SetSheetChangedHandler(std::function<void()> handler) { m_sheetChanged = std::move(handler); }

    // The working image.
    void SetImage(const CDIBPtr& image, const CDIBPtr& mask, int reinitSheet, int flags);
    const CDIBPtr& GetImage() const { return m_pDIB; }
    bool HasWorkingImage() const { return m_pDIB.IsValid(); }
    const CDIBPtr& GetMask() const { return m_pMaskDIB; }
    /// The colour targeting mask (255 fully targeted): multiplied into the mask a tool's result is
    /// composited through, in previews and on Apply. An empty mask ends targeting.
    void SetTargetingMask(const CDIBPtr& mask);
    const CDIBPtr& GetTargetingMask() const { return m_pTargetingMask; }
    /// The local adjustment mask of the open tool (255 full effect), painted with the selective-edit
    /// brush or placed as a gradient: like the targeting mask it confines the tool's result, in
    /// previews and on Apply, and both multiply when both are set. An empty mask ends it.
    void SetLocalAdjustmentMask(const CDIBPtr& mask);
    const CDIBPtr& GetLocalAdjustmentMask() const { return m_pLocalMask; }
    /// Whether the open tool can take a local adjustment mask: a tool sheet is open whose tool the
    /// edit tool table marks as taking one, on a picture of 8- or 16-bit colour or 8-bit grey.
    bool IsMaskableImage() const;
    /// What the selective-edit tools hear: 1 an adjustment was applied and the tool stays open, 2
    /// the tool's controls close (applied, cancelled or replaced), 3 a tool was opened.
    enum MaskToolEvent : int { kMaskApplied = 1, kMaskToolClosing = 2, kMaskToolOpened = 3 };
    void SetMaskToolHandler(std::function<void(int event)> handler) { m_maskTool = std::move(handler); }
    /// B (kind 2) or G (kind 3) over the picture: the selective-edit button of the kind turns over.
    /// False when no mask tool can be chosen, so the key goes on.
    void SetMaskToggleHandler(std::function<bool(int kind)> handler) { m_maskToggle = std::move(handler); }
    bool ToggleMaskTool(int kind) { return m_maskToggle && m_maskToggle(kind); }
    /// What discards (true: a new image) or hides (false: the tool closed) the targeting window.
    void SetTargetingControlsHandler(std::function<void(bool discard)> handler)
    {
        m_targetingControls = std::move(handler);
    }
    /// What shows (or hides) the blend row and, when a tool opens, resets it.
    void SetBlendRowHandler(std::function<void(bool show, bool reset)> handler)
    {
        m_blendRow = std::move(handler);
    }
    /// What shows (or hides) the selection outline toggle: while a tool that does not hide it is open.
    void SetOutlineButtonHandler(std::function<void(bool show)> handler) { m_outlineButton = std::move(handler); }
    /// The open tool can be limited to the selection and blended: a picture of 8- or 16-bit colour
    /// or 8-bit grey, and a tool that does not refuse selections.
    bool AreSelectionControlsAvailable() const;
    int GetPixelFormat() const { return m_nPixelFormat; }
    void SetFormatCode(int code) { m_nFormatCode = code; }
    /// The RGB histogram of the image (the working image for null or an unknown buffer).
    const Histogram* GetHistogram(const CDIBPtr& image) override;

    // Tools.
    int OpenTool(const std::u16string& key, int page, int fromBrowser, int embedded);
    void CloseTool(int cancelled);
    /// An open tool (not Develop's page) whose settings hold work not applied yet.
    bool HoldsUnappliedWork();
    /// Asks the open tool whether it may close for a frame request (PostAction kind 10 Manage,
    /// 11 View, 12 Online): true when it holds no unapplied work. Otherwise the tool
    /// keeps its work, the user is told why over the view, and the request runs once the tool is
    /// applied or cancelled (another tool opened, or the session ended, drops it).
    bool RequestToolClose(int reason);
    int GetHeldRequest() const { return m_nHeldRequest; }
    /// The last CloseTool was a cancel; a Done that changed nothing closes with 0.
    bool WasToolCancelled() const { return m_nCloseArg != 0; }
    IFilterBase* GetSheet() const { return m_pSheet.get(); }
    const SheetCaps& GetCaps() const { return m_Caps; }
    /// Makes the view tool of a kind (0-13); null for kinds it does not know. The program puts in
    /// the table of the interactive tools, which lives above this library.
    using ViewToolMaker = std::function<std::unique_ptr<CEditViewTool>(int kind)>;
    void SetViewToolMaker(ViewToolMaker maker) { m_viewToolMaker = std::move(maker); }
    /// Closes the current view tool, then makes the tool of the kind and hands it to the edit view
    /// (which calls its SetView); the new tool, or null for a kind outside 0-13 or without a maker.
    CEditViewTool* CreateViewTool(int kind, const int* record = nullptr);
    CEditViewTool* GetViewTool() const override { return m_viewTool.get(); }
    /// The view's straightening grid, made (hidden) and handed to the view when missing.
    CFilterGrid* GetOrCreateGrid();
    CFilterGrid* GetGrid() const { return m_grid.get(); }
    /// Takes the grid from the view and deletes it.
    void DeleteGrid();
    /// Takes the tool from the view and deletes it; safe without one.
    void CloseViewTool();
    /// Repaints the view the tool was handed to at once and updates its cursor for the tool.
    void RefreshViewToolView();
    CEditViewTool* SetViewTool(int kind) override { return CreateViewTool(kind); }
    CFilterGrid* CreateGrid() override { return GetOrCreateGrid(); }
    int GetViewToolKind() const { return m_nViewTool; }
    void RemoveViewTool() { CloseViewTool(); }

    // Preview.
    int RequestPreview(int always, int clearSecondary, int refreshMasks, int force) override;
    int SuspendPreview(int suspend) override;
    void SetPreviewOption(int option) override { m_nPreviewOption = option; }
    ColorManagerPtr GetDisplayColorManager() override;
    /// A page's view command (4 zoom in, 5 zoom out, 6 fit, 7 actual size), run after the page's
    /// own call through the session's deferred host actions.
    void PostViewCommand(int code) override
    {
        if (code >= 4 && code <= 7)
            PostAction(code);
    }
    /// The resolution an applied tool gives its result (a resize or crop to a print size); taken
    /// only during the final render, so a preview leaves the picture's own.
    void SetOutputResolution(int pixelsPerMetre) override;
    int GetPreviewOption() const { return m_nPreviewOption; }
    void SchedulePreview(int a, int clearSecondary, int always);
    int FilterImage(IEditImageView* view, int preview, int highQuality, int remember);
    int RenderProgress(int position, int total);
    void PumpMessages();
    void OnViewChanged();
    bool IsRendering() const { return m_bRendering != 0; }
    const RSFDivisor& GetDivisor() const { return m_iRSFDivisor; }
    void ResetDivisor() { m_iRSFDivisor.Reset(); }

    // Apply, undo, save.
    void Apply(int keepOpen, int deferRefresh);
    void RequestApply(int keepOpen);
    void UndoStep(int redo) override;
    int GetUndoSteps(int redo) override
    {
        return m_pHost ? (redo ? m_pHost->GetRedoCount() : m_pHost->GetUndoCount(0)) : 0;
    }
    /// Saves the steps recorded so far as the named recipe; false (with a reason) when it fails.
    bool SaveRecipe(const std::u16string& name, std::u16string* error = nullptr);
    /// Applies the named recipe to the working image, each of its steps one undoable step; the
    /// number of steps applied, 0 when the recipe cannot be read (with a reason).
    int ApplyRecipe(const std::u16string& name, std::u16string* error = nullptr);
    int SaveAs(int a, int b);
    void Save();
    void ExportWithSettings();
    int CopyToClipboard();
    /// The edited picture, with the open tool's effect, alone on the monitor; 0 when there is none.
    int ShowFullScreenPreview(QWidget* owner);
    /// What the full-screen preview shows: the open tool's effect over the whole picture, else the
    /// shown preview, else the picture.
    CDIBPtr GetFullScreenImage();

    // Deferred actions and timers.
    void PostAction(int kind);
    /// Z held over a tool (0) shows the picture without the pending edit, released (1) the result
    /// again. Answers 0 for the text bubble tool, whose Z is a letter of its text.
    int HoldViewTab(int released) override;
    void SetRenderHint(int hint) override { m_nRenderHint = hint; }
    int GetRenderHint() const override { return m_nRenderHint; }
    /// A drawing tool's hint for the open sheet's active page (the clone source just set, ...).
    void SendTextToSheet(const std::u16string& text);
    void PostGoToImage(int index);
    void PostSwitchToImage(int index, int flag);
    void OnTimer(int id);
    /// Blend settings the frame writes directly.
    BlendSettings& GetBlend() { return m_Blend; }
    void LeaveEditMode();
    /// Done (0) or Cancel (1) of the edit-mode page: the viewer leaves Edit mode.
    void CloseEditMode(int cancelled);
    int IsToolAvailable(std::u16string_view key, int pixelFormat) const;

    // IFilterCB.
    CDIBPtr* GetDisplayImage(CDIBPtr* out, int forDisplay) override;
    /// The working image at a size, from the cache of scaled copies; convertDeep gives 8 bits a
    /// channel for a 16-bit-a-channel picture.
    CDIBPtr ScaledWorkingImage(SIZE size, int convertDeep);
    void SetSheetCapabilities(const std::uint32_t caps[2], int reinit, int arg) override;
    void SetHostTag(int tag) override { m_nHostTag = tag; }
    int GetHostTag() override { return m_nHostTag; }
    void SetMaskFeather(int feather) override { m_Blend.feather = feather; }
    void SetMaskEnabled(int enabled) override { m_Blend.selectionEnabled = enabled; }
    void SetBlendEnabled(int enabled) override { m_Blend.blendEnabled = enabled; }

    // The layer stack of a canvas: the working image as its bottom layer, shown by the view.
    CLayerManager* CreateLayers(CLayerView* view);
    /// Deletes the stack; the view shows the working image again.
    void RemoveLayers();
    CLayerManager* GetLayerManager() const { return m_pLayers.get(); }

    // The selection and the drawing tools, as the selections and brush pages ask for them. The
    // choice of tool goes to the frame's drawing-tool controller (none: the pages' choices do nothing).
    void SetDrawingToolControl(IDrawingToolControl* control) { m_pDrawingControl = control; }
    IDrawingToolControl* GetDrawingToolControl() const { return m_pDrawingControl; }
    /// Takes a new selection (the frame's posted new-selection message): a mask of another size
    /// than the working image, or not 8-bit, is dropped; null clears the selection.
    bool TakeSelectionMask(const CDIBPtr& mask);
    /// Told after every selection the session takes, with the mask it replaced (null for none):
    /// the frame marks it in its other views and hands the replaced one to the selections page.
    void SetSelectionChangedHandler(std::function<void(const CDIBPtr& replaced)> handler)
    {
        m_selectionChanged = std::move(handler);
    }
    /// Hands a view tool the selection's bounds (image pixels, the selected pixels' box) and
    /// clears the selection; false without a selection or with an empty one.
    bool TakeSelectionBounds(RECT& bounds);
    void SelectDrawingTool(int kind, int variant) override;
    void SetMagicWand(int threshold, int global, int mode) override;
    CDIBPtr GetSelectionMask() override { return m_pMaskDIB; }
    void SetSelectionMask(const CDIBPtr& mask) override { TakeSelectionMask(mask); }
    SIZE GetImageSize() override;
    void ShowMask(const CDIBPtr& mask) override;
    DrawingToolSettings* GetDrawingToolSettings() override;
    void ApplyDrawingToolSettings() override;
    /// The host's undo position (the steps that can be undone).
    int GetUndoPosition() override;
    /// Undoes one step at a time down to the position (steps that do not move it end the loop);
    /// with discard the undone steps cannot be redone.
    void SetUndoPosition(int position, int discard) override;
    bool IsShiftDown() override;
    void SetBrushSize(double width, double feather) override;
    void ShowPageMapView(bool show) override;
    void ShowEditedPicture() override;
    int SwapOutlineAnimation(int on) override;
    void ShowViewMessage(int id, const std::u16string& text, double seconds) override;
    void DismissViewMessage(int id) override;
    bool GetMetadataText(int pick, std::u16string& text, int expand) override;
    void SetToolObserver(IObserver* observer) override;

    IHostAppCB* GetHost() const override { return m_pHost; }
    IEditImageView* GetView() const { return m_pView; }
    CEditDIBView* GetEditView() const override;
    int GetDisableDevelopBackground() const { return m_bNoDevelopBackground; }
    int GetDevelopNotify() const { return m_bDevelopNotify; }
    /// The frame's develop view flag; an empty working image clears it.
    void SetDevelopViewFlag(int flag) { m_nDevelopViewFlag = flag; }
    int GetDevelopViewFlag() const { return m_nDevelopViewFlag; }

    // Develop mode: the develop session beside this one (owned by the frame, null for none). It
    // takes this session's background options when it is handed over.
    void SetDevelopSession(IDevelopSessionLink* develop);
    IDevelopSessionLink* GetDevelopSession() const { return m_pDevelop; }
    /// The develop session keeps develop settings for the picture.
    bool HoldsDevelopSettings() const { return m_pDevelop && m_pDevelop->HoldsDevelopSettings(); }
    /// The open sheet is the develop sheet, with its develop session.
    bool DevelopSheetOpen() const;
    /// The frame's develop commands (kinds 0-13, while the develop sheet is open); 0 otherwise.
    int DevelopCommand(int kind, void* arg);
    /// The developed picture while the develop sheet is open over a working image; null otherwise.
    CDIBPtr GetDevelopedImage(const SIZE* fitSize, SIZE* sizeOut, int* stale, int flags);

    /// The feathered selection mask for a render at the mask's own size; the mask itself without
    /// feather, null without a selection or when the blur fails.
    CDIBPtr GetFeatheredMask();
    /// The result blended over the working image through the selection and the blend settings;
    /// the result itself when neither applies, null when a needed composite fails.
    CDIBPtr ApplyBlendAndSelection(const CDIBPtr& result);
    /// The feather blur radius of a mask of that size at the current feather.
    int FeatherRadiusFor(int width, int height) const;

private:
    struct LastRender {
        std::u16string text;
        bool crop = false;
        bool scaled = false;
        RECT rect{0, 0, 0, 0};
        double zoom = 0;
        bool fullImage = false;
        bool shrunk = false;
        int option = 1;
        bool valid = false;
    };
    struct HistogramCache {
        CDIBPtr image; // held, so the buffer's identity cannot be taken by another image
        Histogram histogram;
        bool valid = false;
        void Clear() { *this = HistogramCache{CDIBPtr(), Histogram(), false}; }
    };

    void ArmTimer(int id, int milliseconds);
    void StopTimer(int id);
    void RunTimerAction(int id);
    bool NeedsRender(const std::u16string& text, bool crop, bool scaled, const RECT& rect, double zoom) const;
    RECT ComputePreviewRect(IEditImageView* view) const;
    void RenderPreviewTimer();
    void DestroySheet();
    void CloseSheetUi();
    bool AdaptMaskToImage(const CDIBPtr& image);
    void ClearHistograms();
    std::int64_t Now() const;
    void NotifySheetChanged();

    BlendSettings m_Blend;
    IEditImageView* m_pView = nullptr;
    IEditTimerWindow* m_pTimers = nullptr;
    IHostAppCB* m_pHost = nullptr;
    int m_outlineBeforeTool = -1; ///< outline animation a page switched off, -1 none
    std::unique_ptr<IFilterBase> m_pSheet;
    SheetCaps m_Caps;
    int m_bPreviewEnabled = 1;
    CDIBPtr m_pDIB;
    CDIBPtr m_pDisplayDIB;
    /// The working image's scaled copies for zoomed-out previews; made anew for each new image.
    std::unique_ptr<CCachedScaledImageFactory> m_pScaledImages;
    CDIBPtr m_pMaskDIB;
    CDIBPtr m_pTargetingMask;
    std::function<void(bool)> m_targetingControls;
    std::function<void(bool, bool)> m_blendRow;
    std::function<void(bool)> m_outlineButton;
    CDIBPtr m_pLocalMask;
    std::function<void(int)> m_maskTool;
    std::function<bool(int)> m_maskToggle;
    int m_nOpenPage = -1;
    /// The open sheet came from the effects browser: closing it goes back there.
    int m_bSheetFromBrowser = 0;
    /// Whether a targeting or a local adjustment mask confines the tool's result.
    bool HasLimitMask() const { return m_pTargetingMask.IsValid() || m_pLocalMask.IsValid(); }
    /// The targeting and local adjustment masks at a size, multiplied when both are set, cut to a
    /// rectangle of that size when one is given; null when there is neither or it cannot be made.
    CDIBPtr LimitMaskFor(SIZE size, const RECT* crop) const;
    int m_bRenderPending = 0;
    int m_bRendering = 0;
    int m_nServicingTimer = 0;
    int m_bApplying = 0;
    int m_bHighQualityPass = 0;
    int m_bSuspended = 0;
    int m_bPumping = 0;
    int m_bRequestDuringRender = 0;
    int m_nTimerPeriod = 10;
    std::int64_t m_renderStart = 0;
    std::int64_t m_lastPump = 0;
    int m_bReportProgress = 1;
    int m_bPreviewSuppressed = 0;
    int m_nPixelFormat = 0;
    int m_nOpenFormat = 0;
    LastRender m_LastPreviewParams;
    int m_nPreviewOption = 1;
    int m_nOutputResolution = 0; // pixels per metre asked for by the final render; 0 none
    bool m_bFinalRender = false;
    int m_nHostTag = 0;
    HistogramCache m_HistWorking;
    HistogramCache m_HistOther[2];
    int m_nLastOtherFilled = 1;
    int m_nFormatCode = 0;
    int m_nRenderHint = 0;
    int m_bCancelRender = 0;
    int m_bSchedulingEnabled = 1;
    RSFDivisor m_iRSFDivisor;
    struct FeatheredMask {
        CDIBPtr mask;
        int feather = 0;
        SIZE size{0, 0};
    };
    std::unique_ptr<FeatheredMask> m_pFeatheredMask;
    int m_nGoToIndex = 0;
    int m_nSwitchIndex = 0;
    int m_nSwitchFlag = 0;
    std::u16string m_strReopenKey;
    int m_nReopenPage = -1;
    int m_nReopenTab = -1; ///< the tab to come back on, for a tool that remembers it
    int m_nCloseArg = 0;
    /// The frame request the open tool holds back (0 none), posted once the tool is done.
    int m_nHeldRequest = 0;
    /// A tool asked for while a render of the open one ran: opened by timer 4 once it unwound.
    struct PendingOpen {
        std::u16string key;
        int page, fromBrowser, embedded;
    };
    std::optional<PendingOpen> m_pendingOpen;
    int m_bForceRender = 0;
    int m_bHoldPreview = 0;
    int m_nViewTool = -1;
    ViewToolMaker m_viewToolMaker;
    std::unique_ptr<CEditViewTool> m_viewTool;
    QPointer<CEditDIBView> m_toolView;
    QPointer<CEditDIBView> m_keyView; // the attached view, which hands the sheet its keys
    std::unique_ptr<CFilterGrid> m_grid;
    QPointer<CEditDIBView> m_gridView; // the view the tool was handed to, null once it is gone
    int m_bNoDevelopBackground = 0;
    int m_bDevelopNotify = 0;
    int m_nDevelopViewFlag = 0;
    IDevelopSessionLink* m_pDevelop = nullptr;
    SheetMaker m_sheetMaker;
    Clock m_clock;
    std::function<void()> m_pump;
    std::function<void()> m_sheetChanged;
    std::function<void(const CDIBPtr&)> m_selectionChanged;
    std::unique_ptr<CLayerManager> m_pLayers;
    QPointer<CLayerView> m_pLayerView; // null once the view is gone
    IDrawingToolControl* m_pDrawingControl = nullptr;
};
