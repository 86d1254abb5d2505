#pragma once
// A tool sheet as the edit session sees it. The sheets themselves (the tab filter sheet and its
// pages) come with the filter pages; the session reaches them only through this interface.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class QKeyEvent;
class QWidget;

/// The capability record a sheet fills when it opens: two feature words and its title.
struct SheetCaps {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    char16_t title[256] = {};
};

/// What the session hands the sheet with every render.
struct SheetRenderRequest {
    int preview = 1; ///< 0 for the final render of an apply
    int hint = 0;
    int quality = 0; ///< 0 fast pass, 1 high-quality pass, 2 final render
    SIZE workingSize{0, 0};
    SIZE sourceSize{0, 0};
    int sourceCropped = 0;
    RECT rect{0, 0, 0, 0};
    RECT mapped{0, 0, 0, 0};
    int force = 0;
    int finalResult = 0; ///< set by the sheet: show the result as it is, without compositing
};

/// What a sheet tells of itself so that the session can open it again as it was.
struct ToolState {
    std::u16string key;
    int page = -1;      ///< the page choice, or the current tab's index when remembered
    int remembered = 0; ///< 1 when the tool's tabs are remembered and page is the current tab
};

/// Answers 0 to ask the filter to stop.
using SheetRenderProgress = std::function<int(int position, int total)>;

class IFilterBase {
public:
    virtual ~IFilterBase() = default;

    virtual std::u16string GetKey() const = 0;
    virtual void GetCapabilities(SheetCaps& caps) = 0;
    virtual std::u16string GetPageTitle() const = 0;
    /// The name an applied step gets in the history: the title, or the method the page applies.
    virtual std::u16string GetOperationTitle() const { return GetPageTitle(); }
    /// The parameters of the current settings (XML); equal texts render equal previews.
    virtual std::u16string GetParameterText() const = 0;
    virtual int HasChanges(int keepOpen) = 0;
    /// The filtered image of the source's rectangle at scale n/d; null on failure or a stop.
    virtual CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int n,
                                        int d, const SheetRenderProgress& progress, SheetRenderRequest& request) = 0;

    virtual int IsOverlayTool() const { return 0; }
    virtual int IsDevelopSheet() const { return 0; }
    /// 1 and 2 change the two-pass flow: 1 goes on after a failed fast pass, 2 also pumps nothing.
    virtual int GetRenderMode() const { return 0; }
    /// 0 when the sheet does not want the preview updated for the change just made.
    virtual int WantsPreviewUpdate() { return 1; }
    virtual void OnCancelled() {}
    virtual void Reinitialise(const CDIBPtr&) {}
    virtual void StorePresets() {}
    /// The presets bar takes the settings the tool was last used with.
    virtual void SelectLastUsed() {}
    /// 1 while the tool paints on the view (brushes, selections): closing it keeps its settings.
    virtual int DrawsOnView() const { return 0; }
    virtual void PrepareNextEdit() {}
    /// The page the filter dialog host shows; null for a sheet without one.
    virtual QWidget* CreatePageWindow(QWidget* /*parent*/) { return nullptr; }
    /// The sheet opens on this page index; -1 all pages.
    virtual void SelectPage(int /*page*/) {}
    /// The active page back to its defaults.
    virtual void ResetActivePage() {}
    /// The exposure-warning switch of the filter dialog host, for the active page.
    virtual void SetExposureWarning(int /*on*/) {}
    /// The help context of the active page; 0 for the general page.
    virtual int GetHelpContext() const { return 0; }
    /// The class of the active page ("CCurvesDlg", ...) and, for the generic effect page, its
    /// effect number: the recorded step's operation name is looked up from them.
    virtual std::u16string GetPageClassName() const { return {}; }
    virtual int GetEffectNumber() const { return 0; }
    /// A key press, release or shortcut check that reached the edit view, for the active page's
    /// keys; true when taken (for a shortcut check: when the page wants the key as a press).
    virtual bool OfferViewKey(const QKeyEvent& /*key*/) { return false; }
    /// A hint from a drawing tool for the active page to show (the repair page's status line).
    virtual void SetStatusText(const std::u16string& /*text*/) {}
    /// Fills the state; answers the current tab's index when the tool remembers its tab, else 0.
    virtual int GetToolState(ToolState& state) const
    {
        state = ToolState{GetKey(), -1, 0};
        return 0;
    }
};
