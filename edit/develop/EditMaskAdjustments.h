#pragma once
// Edit mode's selective adjustments: the filter dialog's brush, linear and radial gradient buttons
// confine the open tool to a mask painted or placed on the picture. Edit mode keeps slot 0 of
// each kind and only its mask image; the masks are painted by the same painter that paints the
// develop page's selective adjustments from their strokes. A brush mask outlives the adjustment it
// was painted for in a private temporary file, from which a later brushed adjustment takes it back.

#include "edit/develop/MaskPaintTool.h"
#include "imaging/CDIBPtr.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "platform/widgets/CWnd.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CEditDIBView;
class CEditMgr;
class CFilterDlg;
class CSelectiveAdjustmentControlsDlg;

class CEditMaskAdjustments : public CWnd, public IMaskPaintTarget {
public:
    /// The on-screen hint a fresh mask shows until its first stroke.
    static constexpr int kFreshMaskMessageId = 27635;
    static constexpr UINT kBrushHintText = 26219;
    static constexpr UINT kGradientHintText = 26220;
    /// The brush mask file's name in its folder.
    static constexpr const char16_t* kBrushMaskFileName = u"BrushMask.zel";

    /// Listens to the session's tool events and the dialog's selective-edit buttons (either may be
    /// null in tests, which then call the operations themselves).
    CEditMaskAdjustments(CEditMgr& session, CFilterDlg* dialog, QWidget* parent = nullptr);
    /// Deletes the brush mask file and its folder.
    ~CEditMaskAdjustments() override;

    /// A selective-edit button: the mask tool of the kind (2 brush, 3 linear, 4 radial) on or off.
    /// With from (3 or 4) the brush starts from that gradient's mask.
    void SelectMaskTool(int kind, bool on, int from = 0);
    /// The session's tool events (CEditMgr::MaskToolEvent).
    void OnSessionEvent(int event);
    /// The mask tool in use: 0 none, else its kind.
    int GetKind() const { return m_kind; }
    CMaskPaintTool* GetTool() const { return m_tool.get(); }
    CSelectiveAdjustmentControlsDlg* GetControls(int kind) const;

    /// Slot 0's mask of a kind; null when there is none.
    CDIBPtr GetMask(int kind) const;
    /// The current kind's mask, made (black, the tool nowhere) when missing; false when it cannot be.
    bool EnsureCurrentMask();
    CDIBPtr GetCurrentMask();
    /// Empties the current mask to black; with all every kind's mask and state goes first.
    void ResetBrushMask(bool all);
    /// Turns the current mask over: a brush mask's pixels, a radial gradient's inside and outside;
    /// a linear gradient keeps its mask. False when there is nothing to turn over.
    bool InvertCurrentMask();
    /// The current mask white: the tool applies everywhere.
    void FillCurrentMask();
    /// The last saved brush mask back in the brush's slot; false when there is none of the picture's
    /// size.
    bool ReuseLastBrushMask();
    /// The mask instead of the preview while the show-mask button is held.
    void ShowMaskInView(bool show);
    /// {code, slot, colour}: 1 and 3 show the mask over the picture in the colour, 2 and 4 hide it;
    /// 3 and 4 are refused while the overlay was chosen shown (mode 1). False for a null command or
    /// without a mask tool.
    bool ApplyOverlayCommand(const std::int32_t* command);
    bool IsOverlayVisible() const { return m_overlayVisible; }
    int GetOverlayMode() const { return m_overlayMode; }
    /// Slot 0's modified state of a kind: armed by a reset of all masks, modified by the second
    /// stroke or the first one after arming.
    void ArmModified(int kind);
    bool IsModified(int kind) const;
    /// Whether a freshly made or emptied mask waits for its first stroke.
    bool IsFreshMask() const { return m_freshMask; }

    /// The brush mask file in a private folder of the user's temporary folder, made on first need;
    /// empty when no folder can be made.
    std::u16string GetBrushMaskFilePath();
    /// Writes the brush's mask to the file and releases it; false (the mask kept) when there is
    /// none or it cannot be written.
    bool SaveBrushMask();
    /// The saved brush mask into the brush's slot when it has the picture's size; the slot's mask.
    CDIBPtr LoadBrushMask();

    // IMaskPaintTarget.
    void OnToolStroke(int kind, const std::vector<POINT>& points, bool erase, SIZE view) override;
    bool GetSelectedGradientDrag(SIZE view, POINT& from, POINT& to) const override;
    void MoveSelectedGradientHandle(int handle, POINT point, SIZE view) override;
    void OnToolWheel(int delta) override;
    COLORREF GetStrokeColour() const override { return m_colour; }
    int NibPixels(SIZE view) const override { return MaskNibPixels(m_nib, view); }
    CDIBPtr GetOverlayMask() const override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Slot {
        CDIBPtr mask;
        bool empty = true;
        int modifiedState = 0; ///< 0 untouched, 1 armed, 2 modified
        bool hasGradient = false;
        CGradientInstructions gradient{false};
    };
    Slot& SlotOf(int kind) { return m_slots[static_cast<std::size_t>(kind >= 3 && kind <= 4 ? kind - 2 : 0)]; }
    const Slot& SlotOf(int kind) const
    {
        return m_slots[static_cast<std::size_t>(kind >= 3 && kind <= 4 ? kind - 2 : 0)];
    }
    SIZE ImageSize() const;
    CDIBPtr BlackMask() const;
    void SetPainted(int kind);
    /// The slot's gradient painted anew onto a black mask.
    void PaintGradient(int kind);
    /// The current mask to the session, which previews the tool through it.
    void GiveMaskToSession();
    /// Shows the hint while the mask is fresh, takes it away once painted.
    void UpdateMaskHint();
    void ResetAll();
    void PutToolOnView();
    void RemoveToolFromView();
    void RefreshView();
    CSelectiveAdjustmentControlsDlg* MakeControls(int kind);

    CEditMgr& m_session;
    QPointer<CFilterDlg> m_dialog;
    int m_kind = 0;
    std::array<Slot, 3> m_slots{};
    std::unique_ptr<CMaskPaintTool> m_tool;
    QPointer<CEditDIBView> m_toolView;
    CEditViewTool* m_viewToolBefore = nullptr;
    bool m_viewHadToolInput = false;
    std::array<QPointer<CSelectiveAdjustmentControlsDlg>, 3> m_controls{};
    int m_nib = 20;
    int m_feather = 20;
    int m_radialFeather = 30;
    COLORREF m_colour = RGB(255, 0, 0);
    int m_overlayMode = 0;
    bool m_overlayVisible = false;
    bool m_freshMask = true;
    bool m_showingMask = false;
    bool m_hintShown = false;
    std::string m_folder; ///< the brush mask file's private folder, empty until made
};
