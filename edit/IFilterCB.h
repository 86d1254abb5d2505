#pragma once
// The call-backs tool sheets, their pages and the edit tools reach their host through. Operations
// a host does not offer keep the defaults here (other hosts, such as the batch pages, rely on them).

#include "core/CMultiMonitorColorManager.h"
#include "imaging/CDIBPtr.h"

#include <cstdint>
#include <string>

class CEditDIBView;
class CEditViewTool;
class CFilterGrid;
class Histogram;
class IHostAppCB;

class IFilterCB {
public:
    virtual ~IFilterCB() = default;

    /// Schedules a preview render; 0 when refused.
    virtual int RequestPreview(int always, int clearSecondary, int refreshMasks, int force) = 0;
    virtual int SuspendPreview(int /*suspend*/) { return 0; }
    virtual CDIBPtr* GetDisplayImage(CDIBPtr* out, int forDisplay) = 0;
    virtual CDIBPtr* GetWorkingImage(CDIBPtr* out) { return GetDisplayImage(out, 0); }
    virtual void SetSheetCapabilities(const std::uint32_t caps[2], int reinit, int arg) = 0;
    virtual void SetHostTag(int) {}
    virtual int GetHostTag() { return 0; }
    virtual void SetMaskFeather(int) {}
    virtual void SetMaskEnabled(int) {}
    virtual void SetBlendEnabled(int) {}

    /// The histogram of a preview image (the working image's for an empty one); null when none.
    virtual const Histogram* GetHistogram(const CDIBPtr& /*image*/) { return nullptr; }
    /// Steps the view can undo (redo 0) or redo (redo 1), and taking one of them.
    virtual int GetUndoSteps(int /*redo*/) { return 0; }
    virtual void UndoStep(int /*redo*/) {}
    /// 4 zoom in, 5 zoom out, 6 fit, 7 actual size.
    virtual void PostViewCommand(int /*code*/) {}
    /// Z held (released 0) shows another view tab, released (1) the previous one; 0 leaves the key.
    virtual int HoldViewTab(int /*released*/) { return 0; }
    /// The render hint that goes into every render request of the sheet: 1 while E is held (the
    /// clipping warning turns over), 0 otherwise.
    virtual void SetRenderHint(int /*hint*/) {}
    virtual int GetRenderHint() const { return 0; }
    /// The mask handling hears the S key go down (code 3) or up (4) for the mask of that index;
    /// nonzero when it took the key.
    virtual int NotifyKeyState(int /*code*/, int /*maskIndex*/) { return 0; }
    /// The first (B) and second (G) mask buttons of the host's panel toggled; 0 when there is no
    /// panel or the tool allows no masks.
    virtual int ToggleMaskButtonB() { return 0; }
    virtual int ToggleMaskButtonG() { return 0; }

    /// Replaces the edit view's tool by one of the kind (1 crop frame, 6 straightening line, ...);
    /// the new tool, or null where the host has no view tools.
    virtual CEditViewTool* SetViewTool(int /*kind*/) { return nullptr; }
    virtual CEditViewTool* GetViewTool() const { return nullptr; }
    /// The frame the session works for (its view-tab manager, its undo buffer); null where the
    /// host has none.
    virtual IHostAppCB* GetHost() const { return nullptr; }
    /// The Edit mode's image view (Space held pans it); null where the host has none.
    virtual CEditDIBView* GetEditView() const { return nullptr; }
    /// The view's straightening grid, made when missing; null where the host has none.
    virtual CFilterGrid* CreateGrid() { return nullptr; }
    /// The resolution (pixels per metre) the result of the next apply is to carry.
    virtual void SetOutputResolution(int /*pixelsPerMetre*/) {}
    /// A setting of the scaled preview (1 normal; a page sets 0 while Alt shows what a slider
    /// takes away); a change makes the next preview render even with unchanged parameters.
    virtual void SetPreviewOption(int /*option*/) {}
    /// The edit view's display colour manager, for pages that draw pictures of their own.
    virtual ColorManagerPtr GetDisplayColorManager() { return {}; }
    /// The on-screen message over the edit view (one at a time; the id names it), hidden after
    /// that many seconds (0: until dismissed).
    virtual void ShowViewMessage(int /*id*/, const std::u16string& /*text*/, double /*seconds*/) {}
    virtual void DismissViewMessage(int /*id*/) {}
    /// The frame's metadata placeholders: pick lets the user choose fields (their placeholders come
    /// back in text), expand replaces the placeholders in text by the picture's values.
    virtual bool GetMetadataText(int /*pick*/, std::u16string& /*text*/, int /*expand*/) { return false; }
};
