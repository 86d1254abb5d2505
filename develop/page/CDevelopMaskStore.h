#pragma once
// The develop page's selective-adjustment masks: the entries of the six lists (their values, their
// recorded strokes, in use and active), the masks painted from the strokes at the picture's size,
// and the tool that paints brush strokes and draws gradients on the edit view. The groups' child
// dialogs report to its window; the page writes its entries into the settings it renders.

#include "develop/page/IDevelopCallback.h"
#include "edit/CEditViewTool.h"
#include "edit/CSubject.h"
#include "edit/develop/MaskPaintTool.h"
#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"
#include "platform/widgets/CWnd.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAirbrushInstructions;
class CGradientInstructions;
class CRepairToolInstructions;
class CEditDIBView;
class CDevelopMaskStore;

/// The develop page's mask tool.
using CDevelopMaskTool = CMaskPaintTool;

class CDevelopMaskStore : public CWnd, public IMaskPaintTarget {
public:
    /// The retouch brush's kinds.
    static constexpr int kCloneKind = CMaskPaintTool::kCloneKind;
    static constexpr int kHealKind = CMaskPaintTool::kHealKind;

    /// The seven entries' list of a key; kinds 2-4 of category 2 (Tune) or 3 (Detail).
    static int ListIndex(const DevelopMaskKey& key);

    CDevelopMaskStore(IDevelopCallback* page, QWidget* parent);
    ~CDevelopMaskStore() override;

    /// The edit view the tool goes on (null while there is none).
    std::function<CEditDIBView*()> viewSource;
    /// The entry selected in the key's group.
    std::function<int(const DevelopMaskKey&)> selectedEntry;
    /// A stroke went into the entry (the page makes its slot used and the kind switched on).
    std::function<void(const DevelopMaskKey&, int entry)> onStroke;
    /// Another entry was selected in a group of the key's kind (code 0-2, category 0: the page's
    /// tab), or the key's entry was removed (code 6).
    std::function<void(const DevelopMaskKey&, int code, int entry)> onEntryChanged;

    /// Takes the masked lists (every list without a mask) from the settings: values, strokes, flags.
    void Load(const CDevelopParams& in, const DevelopGroupMask* mask);
    /// The key's entries into the settings' list, with their masks painted at the picture's size.
    void WriteEntries(CDevelopParams& out, const DevelopMaskKey& key);
    /// Drops the key's painted masks; they are painted again when next written.
    void Invalidate(const DevelopMaskKey& key);
    /// Everything goes (another picture).
    void Clear();
    /// Whether changes reach the page (off while the page sets itself up).
    void SetNotifying(bool on) { m_notifying = on; }

    /// Mask editing of the key on or off: the tool goes on or off the edit view. Wheel turns over
    /// the picture go to the controls.
    void SetActive(const DevelopMaskKey& key, bool on, QWidget* controls = nullptr);
    bool IsActive() const { return m_activeList >= 0; }
    DevelopMaskKey GetActiveKey() const;
    CDevelopMaskTool* GetTool() const { return m_tool.get(); }

    /// The tool's finished stroke in the view picture's pixels (view the picture's size).
    void OnToolStroke(int kind, const std::vector<POINT>& points, bool erase, SIZE view) override;
    /// A tuning brush stroke so far, while the button is down: its newest dabs go into the
    /// selected entry's mask and only the rectangle under them is rendered again.
    void OnToolLiveStroke(const std::vector<POINT>& points, bool erase, SIZE view) override;
    /// The live stroke's dabs drop (the finished stroke takes their place, or it was abandoned).
    void EndLiveStroke() override;
    bool IsLivePainting() const { return m_liveEntry >= 0; }
    /// The rectangle of the view picture the newest dabs changed; empty while no stroke is live.
    RECT GetLiveRect() const { return m_liveRect; }
    /// The tuning brushes with the live stroke's dabs painted in and the live-painting state set,
    /// for the render of the live rectangle alone.
    void WriteLiveEntries(CDevelopParams& out);
    /// A live stroke's dabs went in: render the rectangle (view picture pixels) again.
    std::function<void(const RECT&)> onLivePaint;
    /// A stroke in the undeveloped picture's fractions into the active key's selected entry.
    void AddStroke(const DevelopMaskKey& key, int entry, const MaskStrokeShape& shape);
    /// The selected entry's gradient of the list being edited as the drag that draws it, in view
    /// picture pixels: a linear gradient's start and end, a radial one's centre and the point of
    /// its circle right of the centre. False without a gradient list being edited or a gradient.
    bool GetSelectedGradientDrag(SIZE view, POINT& from, POINT& to) const override;
    /// Handle 0 (the start; a radial gradient's centre, its circle going along) or 1 (the end;
    /// the circle's point) of the selected gradient moved to a view picture point. The gradient
    /// keeps its other handle, feather and inversion; a move that would leave it no length does
    /// nothing.
    void MoveSelectedGradientHandle(int handle, POINT point, SIZE view) override;
    void AddStrokeText(const DevelopMaskKey& key, int entry, const std::u16string& text);
    /// Turns the selected entry of the list being edited over: a brush entry gets an inverting
    /// step, a linear gradient trades its ends, a radial one adjusts inside its circle instead of
    /// around it (or back). False when nothing is edited or the gradient entry has no gradient.
    bool InvertSelectedEntry();
    /// The entry's strokes and values go.
    void ClearEntry(const DevelopMaskKey& key, int entry);

    const AdjustmentLayers& GetList(const DevelopMaskKey& key) const;

    // The Repair tab's heal and clone strokes.
    /// The retouch brush on in mode 11 (heal) or 10 (clone), or off; the observer hears 31 (send
    /// the values) and 32 (a stroke was painted).
    void SetRepairBrush(bool on, int mode, IObserver* observer, QWidget* controls = nullptr);
    /// A wheel turn over the picture: to the brush's controls.
    void OnToolWheel(int delta) override;
    int GetRepairMode() const { return m_repairMode; }
    /// Where the spot-heal group sends its size and feathering.
    HWND GetRepairValuesWindow() const;
    const std::vector<std::u16string>& GetRepairStrokes() const { return m_repairStrokes; }
    void SetRepairStrokes(const std::vector<std::u16string>& strokes) { m_repairStrokes = strokes; }
    /// The clone or heal stroke so far while the button is down: the previews show it (the
    /// settings the page writes carry it, the retouch switched on) until it is finished or
    /// abandoned; the page's own settings and history take only the finished stroke.
    void OnToolLiveRepairStroke(int kind, const std::vector<POINT>& points, SIZE view) override;
    /// The repair strokes the previews show: the finished ones and the one being painted.
    std::vector<std::u16string> GetShownRepairStrokes() const;
    bool IsPaintingRepairLive() const { return !m_liveRepair.empty(); }
    /// A live repair stroke changed: the preview is rendered again.
    std::function<void()> onLiveRepair;
    /// A develop clone or heal stroke painted elsewhere (the airbrush), its points fractions of a
    /// view picture of that size: into the repair list as the brush's own strokes go. False for
    /// a stroke of another kind or without points.
    bool AddRepairStroke(const CRepairToolInstructions& stroke, SIZE view);
    /// The clone source at a view picture point; the next stroke anchors to it.
    void SetCloneSource(POINT point, SIZE view) override;
    /// B pressed inside the mask tool's controls.
    std::function<void()> onKeyB;
    /// The radial gradient's feather slider moved (the value in percent).
    std::function<void(int feather)> onRadialFeather;
    /// A heal or clone stroke went into the settings (the page records it).
    std::function<void(int mode)> onRepairStroke;
    /// The brush's nib width and feather as the controls set them (percent).
    int GetNibWidth() const { return m_nib; }
    int GetFeather() const { return m_feather; }
    int GetRadialFeather() const { return m_radialFeather; }
    /// The nib in the view picture's pixels (a quarter of its diagonal at 100).
    int NibPixels(SIZE view) const override;
    /// The retouch brush's nib in the view picture's pixels, from the spot-heal group's size.
    int RepairNibPixels(SIZE view) const override;
    COLORREF GetStrokeColour() const override { return m_colour; }

    /// An overlay command {code, entry, colour}, from the controls' overlay check and colour
    /// (codes 1 shown, 2 hidden: the overlay mode, for the selected entry) or from S held and
    /// released (3 and 4: the named entry's overlay for a moment). The key is the controls' own
    /// one, or the key being edited when it names no list. False for a null command, and for 3
    /// and 4 while no mask is being edited.
    bool ApplyOverlayCommand(const std::int32_t* command, const DevelopMaskKey* key);
    /// Shows the overlay by itself while a fresh entry is worked on with its values untouched,
    /// once per entry: the overlay check goes on, and off again once the values change (unless
    /// the overlay mode was chosen meanwhile). True while the overlay is shown for it.
    bool UpdateOverlayAutoShow();
    /// 0 none chosen, 1 shown, 2 hidden (the last of codes 1 and 2).
    int GetOverlayMode() const { return m_overlayMode; }
    /// Whether the entry's mask goes over the preview when its list is being edited.
    bool IsOverlayShown(const DevelopMaskKey& key, int entry) const;
    /// Whether the selected entry of the list being edited shows its mask over the preview.
    bool IsMaskOverlayShown() const;
    /// S down or up, whether or not the page acted on it (it ignores S while a button is down).
    void SetShowKeyDown(bool down) { m_showKeyDown = down; }
    /// Sets or clears the overlay check of the key's group.
    std::function<void(const DevelopMaskKey&, bool)> setOverlayCheck;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Painted {
        std::vector<std::u16string> strokes;
        SIZE size{};
        CDIBPtr mask;
    };
    CDIBPtr PaintedMask(int list, int entry, SIZE size);
    /// What view picture points and lengths are on the undeveloped picture.
    struct ViewMapping;
    /// The list being edited when it holds gradients, its selected entry and that entry's gradient.
    bool SelectedGradient(DevelopMaskKey& key, int& entry, CGradientInstructions& record) const;
    void OnRepairStroke(int kind, const std::vector<POINT>& points, SIZE view);
    /// The recording of a repair stroke through the path; keepAnchor fixes the clone anchor of
    /// the first stroke after a new source, a live stroke only borrows it.
    std::u16string RepairStrokeText(int kind, const std::vector<POINT>& points, SIZE view, bool keepAnchor);
    /// The live repair stroke goes; true when there was one.
    bool DropLiveRepair();
    void StoreRepairStroke(int kind, const std::u16string& text);
    /// A brush stroke through the dabs (view picture pixels) on the undeveloped picture.
    MaskStrokeShape BrushShape(const ViewMapping& mapping, const std::vector<POINT>& dabs, bool erase) const;
    int SelectedEntry(const DevelopMaskKey& key) const;
    void RemoveTool();
    /// A live stroke that ends without its stroke (the tool goes mid-drag).
    void AbandonLiveStroke();
    void Changed();
    /// Whether anything of the overlays drawn for the active list differs from before.
    struct OverlayState;
    OverlayState CaptureOverlay() const;
    bool AutoShowStep(bool& changed);

    IDevelopCallback* m_page;
    bool m_notifying = false;
    std::array<AdjustmentLayers, 6> m_lists{};
    std::array<std::array<Painted, AdjustmentLayers::kEntries>, 6> m_painted{};
    int m_activeList = -1;
    /// The recording of the repair stroke being painted; empty while none is.
    std::u16string m_liveRepair;
    std::unique_ptr<CDevelopMaskTool> m_tool;
    QPointer<CEditDIBView> m_toolView;
    QPointer<QWidget> m_wheelTarget;
    bool m_viewHadToolInput = false;
    int m_nib = 20;
    int m_feather = 20;
    int m_radialFeather = 30;
    COLORREF m_colour = RGB(255, 0, 0);
    bool m_maskHeld = false;
    int m_overlayMode = 0;
    bool m_temporaryShow = false; ///< the last overlay command was 3 (S held)
    bool m_showKeyDown = false;
    using EntryFlags = std::array<std::array<bool, AdjustmentLayers::kEntries>, 6>;
    EntryFlags m_showOverlay{};
    EntryFlags m_hintShown{};
    EntryFlags m_autoShown{}; ///< shown by UpdateOverlayAutoShow, not by a command

    // The tuning brush stroke being painted: its dabs so far as short strokes of the entry.
    int m_liveEntry = -1;
    std::vector<std::u16string> m_liveSegments;
    std::size_t m_liveDabs = 0;
    RECT m_liveRect{};

    int m_repairMode = 0;
    IObserver* m_repairObserver = nullptr;
    std::vector<std::u16string> m_repairStrokes;
    int m_repairSize = 25;
    int m_repairFeather = 25;
    std::unique_ptr<CWnd> m_repairValues;
    bool m_cloneSourceSet = false;
    bool m_cloneAnchored = false;
    std::pair<double, double> m_cloneSource{};
    std::pair<double, double> m_cloneAnchor{};
};
