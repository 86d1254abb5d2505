// The develop page's selective-adjustment masks and the tool that paints them.

#include "develop/page/CDevelopMaskStore.h"

#include "develop/SelectiveAdjustmentEntries.h"
#include "edit/CEditDIBView.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"
#include "edit/develop/DevelopMaskPainter.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowFunctions.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Keeps six lists of masked adjustments and the repair strokes as stroke text, and paints masks
// from that text when settings are written. A tool placed on the view by SetActive or
// SetRepairBrush reports mouse paths; ViewMapping carries them back to the undeveloped picture,
// they are stored as text, and the page is told to render. WriteEntries then fills the settings,
// taking masks from the cache behind PaintedMask. Mask editing and repairing exclude each other:
// starting one ends the other. Sliders, brush controls and overlay keys arrive as window messages
// in WindowProc.
struct ListOfKey {
    DevelopMaskKey key;
    AdjustmentLayers CDevelopParams::*list;
    std::int32_t DevelopGroupMask::*flag;
};

// The position in this table is also the index into m_lists, m_painted and the overlay flags.
// Index 0 has to stay the tuning brushes, because live painting tests for it and WriteLiveEntries
// uses it directly.
constexpr std::array<ListOfKey, 6> kLists{{
    {{2, 2, 3}, &CDevelopParams::TuningBrushes, &DevelopGroupMask::TuningBrushes},
    {{3, 2, 3}, &CDevelopParams::TuningGradients, &DevelopGroupMask::TuningGradients},
    {{4, 2, 3}, &CDevelopParams::TuningRadialGradients, &DevelopGroupMask::TuningRadialGradients},
    {{2, 3, 3}, &CDevelopParams::DetailBrushes, &DevelopGroupMask::DetailBrushes},
    {{3, 3, 3}, &CDevelopParams::DetailGradients, &DevelopGroupMask::DetailGradients},
    {{4, 3, 3}, &CDevelopParams::DetailRadialGradients, &DevelopGroupMask::DetailRadialGradients},
}};

// GetList returns a reference, so an unknown key needs an empty list that outlives the call.
const AdjustmentLayers kNoList{};

bool ValidEntry(int entry)
{
    return entry >= 0 && entry < static_cast<int>(AdjustmentLayers::kEntries);
}

} // namespace

// ---- the store ----

int CDevelopMaskStore::ListIndex(const DevelopMaskKey& key)
{
    // The key's third number is not compared. {3, 3, anything} gives 4, while a key with category
    // 0 matches nothing and gives -1.
    for (std::size_t i = 0; i < kLists.size(); ++i)
        if (kLists[i].key.kind == key.kind && kLists[i].key.category == key.category)
            return static_cast<int>(i);
    return -1;
}

namespace {

/// Hears the spot-heal group's size and feathering.
class RepairValuesWindow : public CWnd {
public:
    // A hidden window that serves as a message address. It is separate from the store's own window
    // because both receive kSelAdjBrushSettings, there for the mask brush and here for the repair
    // brush. It writes straight into the two integers it was given, so it must not outlive them.
    RepairValuesWindow(QWidget* parent, int& size, int& feather) : CWnd(parent), m_size(size), m_feather(feather)
    {
        Create(u"", RECT{0, 0, 0, 0}, parent, 0);
        hide();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kSelAdjBrushSettings && wParam) {
            // wParam points to two integers, size then feathering. A size of 0 is raised to 1,
            // while a feathering of 0 is allowed.
            const auto* values = reinterpret_cast<const int*>(wParam);
            m_size = std::clamp(values[0], 1, 100);
            m_feather = std::clamp(values[1], 0, 100);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    int& m_size;
    int& m_feather;
};

} // namespace

CDevelopMaskStore::CDevelopMaskStore(IDevelopCallback* page, QWidget* parent) : CWnd(parent), m_page(page)
{
    Create(u"", RECT{0, 0, 0, 0}, parent, 0);
    hide();
    m_repairValues = std::make_unique<RepairValuesWindow>(parent, m_repairSize, m_repairFeather);
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        m_lists[i].groupKind = kLists[i].key.kind;
        m_lists[i].groupFamily = kLists[i].key.category;
    }
}

CDevelopMaskStore::~CDevelopMaskStore()
{
    // The tool is taken off the view before it is destroyed, so the view is not left pointing at
    // it. The values window goes next, while the members it refers to still exist.
    RemoveTool();
    m_repairValues.reset();
}

// Falls back to entry 0 when no callback is set or it returns an index out of range, so callers
// can use the result as an index without checking it.
int CDevelopMaskStore::SelectedEntry(const DevelopMaskKey& key) const
{
    const int entry = selectedEntry ? selectedEntry(key) : 0;
    return ValidEntry(entry) ? entry : 0;
}

const AdjustmentLayers& CDevelopMaskStore::GetList(const DevelopMaskKey& key) const
{
    const int list = ListIndex(key);
    return list >= 0 ? m_lists[static_cast<std::size_t>(list)] : kNoList;
}

// With no list being edited, the key returned has kind and category 0, for which ListIndex gives
// -1.
DevelopMaskKey CDevelopMaskStore::GetActiveKey() const
{
    return m_activeList >= 0 ? kLists[static_cast<std::size_t>(m_activeList)].key : DevelopMaskKey{0, 0, 3};
}

// Without a mask all six lists are replaced; with one, just the flagged lists are, and the others
// keep their strokes and painted masks.
void CDevelopMaskStore::Load(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    CDevelopParams replay(0);
    bool any = false;
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        if (mask && !(mask->*kLists[i].flag))
            continue;
        const AdjustmentLayers& from = in.*kLists[i].list;
        AdjustmentLayers& into = m_lists[i];
        // The list is first reset to a full set of default entries. Stored lists that are shorter
        // leave the rest at defaults, and entries beyond kEntries are dropped.
        into.entries.assign(AdjustmentLayers::kEntries, AdjustmentLayer{});
        for (std::size_t e = 0; e < into.entries.size() && e < from.entries.size(); ++e) {
            into.entries[e] = from.entries[e];
            // A mask that comes with the settings is not taken over; masks are painted from the
            // strokes and kept in m_painted.
            into.entries[e].mask = CDIBPtr();
            any = any || !from.entries[e].strokes.empty();
        }
        into.overlayColor = from.overlayColor;
        replay.*kLists[i].list = into;
    }
    // Stored strokes are painted once now, so that one that does not replay is told about at
    // once (one box for all); the others keep their masks.
    const SIZE size = m_page ? m_page->GetFullImageSize() : SIZE{};
    if (!any || size.cx < 1 || size.cy < 1)
        return;
    CDevelopStrokePainter painter;
    ReplayDevelopMasks(painter, &replay, size, orquil::widgets::HandleFromWidget(window()));
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        if (mask && !(mask->*kLists[i].flag))
            continue;
        const AdjustmentLayers& painted = replay.*kLists[i].list;
        for (std::size_t e = 0; e < painted.entries.size() && e < AdjustmentLayers::kEntries; ++e) {
            const AdjustmentLayer& entry = painted.entries[e];
            if (entry.strokes.empty())
                continue;
            // A failed entry is remembered with no mask and not painted again for these strokes.
            m_painted[i][e] = Painted{entry.strokes, size, entry.mask};
        }
    }
}

// Returns the cached mask while size and strokes are unchanged, and otherwise paints and caches a
// new one. An invalid result is cached as well, so strokes that fail are not tried again until
// they or the size change. An entry without strokes has no mask.
CDIBPtr CDevelopMaskStore::PaintedMask(int list, int entry, SIZE size)
{
    const AdjustmentLayer& layer = m_lists[static_cast<std::size_t>(list)].entries[static_cast<std::size_t>(entry)];
    Painted& painted = m_painted[static_cast<std::size_t>(list)][static_cast<std::size_t>(entry)];
    if (layer.strokes.empty() || size.cx < 1 || size.cy < 1)
        return CDIBPtr();
    const bool sameSize = painted.size.cx == size.cx && painted.size.cy == size.cy;
    if (sameSize && painted.strokes == layer.strokes)
        return painted.mask;
    const DevelopMaskKey& listKey = kLists[static_cast<std::size_t>(list)].key;
    // A brush entry that only gained strokes paints the new ones over the mask it had.
    if (sameSize && listKey.kind == 2 && painted.mask.IsValid() && painted.strokes.size() < layer.strokes.size() &&
        std::equal(painted.strokes.begin(), painted.strokes.end(), layer.strokes.begin())) {
        // With 3 strokes painted and 5 now stored, the first 3 being equal, strokes 3 and 4
        // (counted from 0) are painted over the cached mask. If that gives no valid mask, all
        // strokes are painted from the start below.
        const std::vector<std::u16string> added(layer.strokes.begin() + static_cast<std::ptrdiff_t>(painted.strokes.size()),
                                                layer.strokes.end());
        CDevelopStrokePainter painter;
        if (CDIBPtr mask = painter.Replay(2, added, painted.mask); mask.IsValid()) {
            painted = Painted{layer.strokes, size, mask};
            return mask;
        }
    }
    // The renderer reads its strokes from a settings object, so a temporary one is made that holds
    // this list alone.
    CDevelopParams settings(0);
    settings.*kLists[static_cast<std::size_t>(list)].list = m_lists[static_cast<std::size_t>(list)];
    CDevelopStrokePainter painter;
    bool success = true;
    const DevelopMaskKey& key = kLists[static_cast<std::size_t>(list)].key;
    CDIBPtr mask = RenderDevelopMask(painter, entry, settings, size, MaskTarget{key.kind, key.category, key.third},
                                     success);
    painted = Painted{layer.strokes, size, mask};
    return mask;
}

// Copies one list into the settings together with its masks, painting those that are out of date.
// The store's own entries stay as they are; the mask fields are set on copies.
void CDevelopMaskStore::WriteEntries(CDevelopParams& out, const DevelopMaskKey& key)
{
    const int list = ListIndex(key);
    if (list < 0)
        return;
    const AdjustmentLayers& from = m_lists[static_cast<std::size_t>(list)];
    AdjustmentLayers& into = out.*kLists[static_cast<std::size_t>(list)].list;
    const SIZE size = m_page ? m_page->GetFullImageSize() : SIZE{};
    // Resized before the loop, which reads the old flags from the same places it writes to.
    into.entries.resize(AdjustmentLayers::kEntries);
    into.overlayColor = from.overlayColor;
    into.maskState = 0; // painted on the undeveloped picture: the geometry carries them
    bool anyShown = false;
    for (std::size_t e = 0; e < AdjustmentLayers::kEntries; ++e) {
        AdjustmentLayer entry = from.entries[e];
        if (entry.strokes.empty() && !entry.Differs(AdjustmentLayer{})) {
            // An untouched entry keeps the flags the settings came with: opening a slot that is
            // never painted or set changes nothing of the picture's settings.
            entry.Enabled = into.entries[e].Enabled;
            entry.Active = into.entries[e].Active;
        }
        entry.mask = PaintedMask(list, static_cast<int>(e), size);
        // The key identifies the strokes a mask was painted from, and is 0 when there is no mask.
        entry.maskStrokesKey = entry.mask.IsValid() ? StrokesKey(entry.strokes) : 0;
        // The entries of the list being edited show their masks in the overlay colour on page
        // previews while their overlay is on.
        const bool shown = list == m_activeList && IsOverlayShown(key, static_cast<int>(e));
        entry.maskValid = shown && entry.mask.IsValid() ? 1 : 0;
        anyShown = anyShown || shown;
        into.entries[e] = entry;
    }
    // The overlay colour travels in the tuning brushes' list, whichever list is being shown. It is
    // set last because the copy above writes the same field when that list is the one being
    // written.
    if (anyShown)
        out.TuningBrushes.overlayColor = static_cast<std::int32_t>(m_colour);
}

// Drops the painted masks of one list, so its entries are painted from all their strokes the next
// time they are written.
void CDevelopMaskStore::Invalidate(const DevelopMaskKey& key)
{
    if (const int list = ListIndex(key); list >= 0)
        m_painted[static_cast<std::size_t>(list)] = {};
}

// Returns the entries, repair strokes and overlay flags to their starting state. It does not
// report a change, and the active list, the tool and the overlay mode stay as they are.
void CDevelopMaskStore::Clear()
{
    EndLiveStroke();
    m_repairStrokes.clear();
    m_cloneSourceSet = m_cloneAnchored = false;
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        m_lists[i].entries.assign(AdjustmentLayers::kEntries, AdjustmentLayer{});
        m_painted[i] = {};
    }
    // Another picture: its entries are all fresh.
    m_showOverlay = {};
    m_hintShown = {};
    m_autoShown = {};
    m_temporaryShow = false;
}

// Takes the tool off the view before destroying it, and puts back the input setting the view had.
// If the view has been given another tool meanwhile, that tool and its input setting are left
// alone.
void CDevelopMaskStore::RemoveTool()
{
    EndLiveStroke();
    if (m_toolView && m_tool && m_toolView->GetTool() == m_tool.get()) {
        m_toolView->SetTool(nullptr);
        m_toolView->SetToolInput(m_viewHadToolInput);
    }
    m_toolView = nullptr;
    m_tool.reset();
}

// The wheel message is sent rather than posted, so the controls have handled it before the
// observer is asked for its values.
void CDevelopMaskStore::OnToolWheel(int delta)
{
    // The brush controls and the spot-heal group take wheel turns the view hands on as 1366.
    if (const HWND target = m_wheelTarget ? orquil::widgets::HandleFromWidget(m_wheelTarget) : nullptr)
        SendMessageW(target, kSelAdjWheel, static_cast<WPARAM>(static_cast<std::intptr_t>(delta)), 0);
    // The spot-heal group sends its values when asked.
    if (m_repairMode != 0 && m_repairObserver)
        m_repairObserver->OnNotify(31, nullptr);
}

void CDevelopMaskStore::AbandonLiveStroke()
{
    // The repair stroke is dropped first because its return value is needed: EndLiveStroke clears
    // the same text without telling whether there was one. When nothing was live, no render is
    // asked for.
    const bool repair = DropLiveRepair();
    if (!IsLivePainting() && !repair)
        return;
    // The preview shows dabs that no stroke keeps: it is rendered again without them.
    EndLiveStroke();
    if (m_page && m_notifying)
        m_page->OnSettingsChanged(1);
}

// Switching off has an effect just for the list being edited. If the brushes are active and the
// gradient group reports itself off, the brush tool stays in place.
void CDevelopMaskStore::SetActive(const DevelopMaskKey& key, bool on, QWidget* controls)
{
    AbandonLiveStroke();
    const int list = ListIndex(key);
    if (!on) {
        if (list == m_activeList && list >= 0) {
            // S held as the tool goes: its release would find nothing being edited.
            if (m_temporaryShow) {
                // This must come before m_activeList is reset, since ApplyOverlayCommand refuses
                // code 4 when nothing is being edited.
                const std::int32_t hide[3] = {4, SelectedEntry(key), static_cast<std::int32_t>(m_colour)};
                ApplyOverlayCommand(hide, &key);
            }
            m_activeList = -1;
            RemoveTool();
        }
        return;
    }
    if (list < 0)
        return;
    // The old tool has to leave the view here, because assigning m_tool below destroys it.
    RemoveTool();
    m_repairMode = 0;
    m_repairObserver = nullptr;
    m_activeList = list;
    m_wheelTarget = controls;
    CEditDIBView* view = viewSource ? viewSource() : nullptr;
    // The tool exists even without a view; it is then simply not attached, and m_toolView stays
    // null.
    m_tool = std::make_unique<CDevelopMaskTool>(*this, key.kind);
    if (!view)
        return;
    m_toolView = view;
    // Remembered before it is changed below, so that RemoveTool can restore it.
    m_viewHadToolInput = view->GetToolInput();
    view->SetTool(m_tool.get());
    // Painting needs no Alt held: the view gives the tool every mouse event.
    view->SetToolInput(true);
    UpdateOverlayAutoShow();
}

// An entry's own flag shows its mask whether or not the entry is selected. The overlay check and
// the held button count just for the selected entry of the list being edited.
bool CDevelopMaskStore::IsOverlayShown(const DevelopMaskKey& key, int entry) const
{
    const int list = ListIndex(key);
    if (list < 0 || !ValidEntry(entry))
        return false;
    if (m_showOverlay[static_cast<std::size_t>(list)][static_cast<std::size_t>(entry)])
        return true;
    // The overlay check and the show-mask button follow the selected entry.
    return (m_overlayMode == 1 || m_maskHeld) && list == m_activeList && entry == SelectedEntry(key);
}

bool CDevelopMaskStore::IsMaskOverlayShown() const
{
    if (m_activeList < 0)
        return false;
    const DevelopMaskKey key = GetActiveKey();
    return IsOverlayShown(key, SelectedEntry(key));
}

// A snapshot of what decides how the overlay looks, compared before and after a command so that a
// render is requested only on a difference. The automatic flags are left out because they do not
// change the picture.
struct CDevelopMaskStore::OverlayState {
    int mode;
    bool held;
    COLORREF colour;
    EntryFlags shown;
    bool operator==(const OverlayState&) const = default;
};

CDevelopMaskStore::OverlayState CDevelopMaskStore::CaptureOverlay() const
{
    return OverlayState{m_overlayMode, m_maskHeld, m_colour, m_showOverlay};
}

// The command is three integers: code, entry, colour. Code 1 switches the overlay on, 2 off, 3
// shows an entry for a moment and 4 ends that. The result tells whether the command was accepted,
// not whether it changed something.
bool CDevelopMaskStore::ApplyOverlayCommand(const std::int32_t* command, const DevelopMaskKey* given)
{
    if (!command)
        return false;
    const int code = command[0];
    if (code < 1 || code > 4)
        return false;
    // A missing key, or one that names no list, stands for the list being edited.
    const DevelopMaskKey key = given && ListIndex(*given) >= 0 ? *given : GetActiveKey();
    const int list = ListIndex(key);
    // Showing for a moment needs an entry being edited.
    if ((code == 3 || code == 4) && (m_activeList < 0 || list < 0))
        return false;
    const OverlayState before = CaptureOverlay();
    m_temporaryShow = code == 3;
    const int current = SelectedEntry(key);
    // A flag set by a command is no longer automatic, so AutoShowStep will not take it back later.
    auto show = [&](int entry, bool on) {
        if (list >= 0 && ValidEntry(entry)) {
            m_showOverlay[static_cast<std::size_t>(list)][static_cast<std::size_t>(entry)] = on;
            m_autoShown[static_cast<std::size_t>(list)][static_cast<std::size_t>(entry)] = false;
        }
    };
    if (code == 1 || code == 2) {
        m_overlayMode = code;
        if (code == 2 && list >= 0) {
            // The check cleared hides every overlay of the list, not only the selected entry's:
            // one shown for another entry earlier would otherwise stay with nothing to hide it.
            for (std::size_t e = 0; e < AdjustmentLayers::kEntries; ++e)
                show(static_cast<int>(e), false);
        }
        show(current, code == 1);
    } else if (command[1] == current) {
        // The check already shows it; S changes nothing, not even the colour.
        if (m_overlayMode == 1)
            return true;
        show(current, code == 3);
    } else if (code == 3) {
        show(command[1], true);
    } else {
        // The selection moved while the key was down. The entry shown then is hidden, and the
        // selected one goes back to what the check says: {4, 2, colour} with entry 5 selected and
        // the check on hides 2 and shows 5.
        show(command[1], false);
        show(current, m_overlayMode == 1);
    }
    // Keeps the three colour bytes: 0xFF112233 becomes 0x112233.
    m_colour = static_cast<COLORREF>(command[2]) & 0xFFFFFF;
    if (m_activeList >= 0 && !(CaptureOverlay() == before))
        Changed();
    return true;
}

// Shows the overlay by itself on an untouched entry and takes it away once the entry has been
// changed. It returns whether the overlay should be visible and reports a flag change through the
// parameter, leaving it to the caller to render.
bool CDevelopMaskStore::AutoShowStep(bool& changed)
{
    changed = false;
    if (m_activeList < 0 || !m_page || m_page->IsGrayscaleImage())
        return false;
    const DevelopMaskKey key = GetActiveKey();
    const auto list = static_cast<std::size_t>(m_activeList);
    const auto entry = static_cast<std::size_t>(SelectedEntry(key));
    bool& flag = m_showOverlay[list][entry];
    bool& automatic = m_autoShown[list][entry];
    const bool neutral = !m_lists[list].entries[entry].Differs(AdjustmentLayer{});
    // Mode 0 means that neither code 1 nor code 2 has been received. Once the user has used the
    // check, no entry gets the hint.
    if (neutral && m_overlayMode == 0 && !m_hintShown[list][entry]) {
        if (setOverlayCheck)
            setOverlayCheck(key, true);
        if (!flag) {
            // Marked automatic so that the branch below may clear it. A flag that was already on
            // stays the user's own.
            flag = automatic = true;
            changed = true;
        }
        return true;
    }
    // An overlay the user asked for stays on, whatever the entry's values are.
    if ((flag && !automatic) || m_overlayMode == 1)
        return true;
    if (m_overlayMode == 0 && setOverlayCheck)
        setOverlayCheck(key, false);
    // Once offered the entry is no longer fresh; what the hint showed goes with it.
    if (automatic) {
        flag = automatic = false;
        changed = true;
    }
    // The hint is given once per entry. Selecting a fresh entry shows it, moving a slider clears
    // it, and setting the slider back to neutral does not bring it back.
    m_hintShown[list][entry] = true;
    return false;
}

bool CDevelopMaskStore::UpdateOverlayAutoShow()
{
    bool changed = false;
    const bool shown = AutoShowStep(changed);
    if (changed)
        Changed();
    return shown;
}

int CDevelopMaskStore::NibPixels(SIZE view) const
{
    return MaskNibPixels(m_nib, view);
}

/// View picture points on the undeveloped picture the masks and repairs are laid out on: the view
/// shows the developed picture, so its points go back through the geometry.
struct CDevelopMaskStore::ViewMapping {
    ViewMapping(IDevelopCallback& page, SIZE viewSize)
        : view(viewSize), full(page.GetFullImageSize()), developed(page.GetDevelopedImageSize()), settings(0),
          mapped(full.cx > 0 && full.cy > 0 && developed.cx > 0 && developed.cy > 0),
          mapper(&settings, full, 0, 0)
    {
        // The mapper is built a second time below because the settings and the raw orientation are
        // known only from here on; the one in the initializer list is a placeholder.
        page.GetDevelopSettings(settings);
        int angle = 0, mirror = 0;
        page.GetRawOrientation(angle, mirror);
        mapper = DevelopGeometryMapper(&settings, full, angle, mirror);
        if (mapped)
            mapper.ComputeSizes();
    }
    // Divides by the view size, so it must be at least 1 by 1; the methods that create a mapping
    // check this first. A point at x 200 in a view 800 wide becomes 0.25.
    std::pair<double, double> ToSource(POINT p) const
    {
        return FractionToSource(static_cast<double>(p.x) / view.cx, static_cast<double>(p.y) / view.cy);
    }
    /// A point given as fractions of the view picture.
    std::pair<double, double> FractionToSource(double fx, double fy) const
    {
        // When a picture size is missing there is no geometry to undo, and the fractions are used
        // as they are.
        if (!mapped)
            return {fx, fy};
        double sx = fx, sy = fy;
        mapper.MapFractionToSource(fx, fy, developed, full, &sx, &sy);
        return {sx, sy};
    }
    /// The view picture point of a point of the undeveloped picture (fractions).
    POINT ToView(std::pair<double, double> f) const
    {
        if (!mapped)
            return {static_cast<LONG>(std::lround(f.first * view.cx)), static_cast<LONG>(std::lround(f.second * view.cy))};
        // Goes from fraction to full-size pixel, then developed pixel, then view pixel, rounding
        // on the way, so a point mapped to the source and back can shift slightly. A developed x
        // of 1500 out of 3000 lands at 300 in a view 600 wide.
        const POINT in{static_cast<LONG>(std::lround(f.first * full.cx)),
                       static_cast<LONG>(std::lround(f.second * full.cy))};
        POINT out{};
        mapper.MapToOutput(in, &out);
        return {static_cast<LONG>(std::lround(static_cast<double>(out.x) * view.cx / developed.cx)),
                static_cast<LONG>(std::lround(static_cast<double>(out.y) * view.cy / developed.cy))};
    }
    /// A length in view pixels relative to the undeveloped picture's width + height.
    double RelativeLength(double pixels) const
    {
        // With a view 600 wide, a developed width of 3000 and a full picture of 4000 x 3000, 30
        // view pixels give 30 * 5 / 7000, about 0.021. The scale comes from the widths alone, so
        // the view is taken to have the developed picture's proportions.
        const double scale = mapped ? static_cast<double>(developed.cx) / view.cx : 1.0;
        const double sides = mapped ? static_cast<double>(full.cx) + full.cy : static_cast<double>(view.cx) + view.cy;
        return pixels * scale / sides;
    }
    /// The undeveloped picture's size (the view's when nothing maps).
    double Width() const { return mapped ? full.cx : view.cx; }
    double Height() const { return mapped ? full.cy : view.cy; }

    // Members are initialized in this order: mapped reads the sizes, and mapper is given the
    // address of settings, so both must stay after what they use.
    SIZE view, full, developed;
    CDevelopParams settings;
    bool mapped;
    DevelopGeometryMapper mapper;
};


// Feathering is cut to whole view pixels before it becomes a fraction: 25 percent of a nib of 30
// is 7 pixels, a softness of 7/30. Live and finished strokes both come through here and so get the
// same edge.
MaskStrokeShape CDevelopMaskStore::BrushShape(const ViewMapping& mapping, const std::vector<POINT>& dabs,
                                              bool erase) const
{
    const int nib = NibPixels(mapping.view);
    const int feather = static_cast<int>(m_feather / 100.0 * nib);
    MaskStrokeShape shape;
    shape.erase = erase;
    shape.size = mapping.RelativeLength(nib);
    shape.softness = static_cast<double>(feather) / nib;
    for (const POINT& p : dabs)
        shape.points.push_back(mapping.ToSource(p));
    return shape;
}

// Receives the whole path so far on each move, but records just the dabs that are new since the
// last call as a segment of their own.
void CDevelopMaskStore::OnToolLiveStroke(const std::vector<POINT>& points, bool erase, SIZE view)
{
    // Live painting is the tuning brushes' alone.
    if (points.empty() || view.cx < 1 || view.cy < 1 || !m_page || m_activeList != 0 || !onLivePaint)
        return;
    const DevelopMaskKey key = GetActiveKey();
    const int entry = SelectedEntry(key);
    // If another entry has become selected during the drag, the segments so far are dropped and
    // counting starts again for the new one.
    if (m_liveEntry != entry) {
        EndLiveStroke();
        m_liveEntry = entry;
    }
    const int nib = NibPixels(view);
    const std::vector<POINT> dabs = MaskBrushDabs(points, nib);
    // The last dab of the path so far may be its end rather than a step: it is laid again.
    const std::size_t first = m_liveDabs > 0 ? m_liveDabs - 1 : 0;
    if (first >= dabs.size())
        return;
    // With 5 dabs laid before and 8 now, first is 4 and dabs 4 to 7 are added; the next call then
    // starts from 7.
    const std::vector<POINT> added(dabs.begin() + static_cast<std::ptrdiff_t>(first), dabs.end());
    m_liveDabs = dabs.size();
    const ViewMapping mapping(*m_page, view);
    CAirbrushInstructions record = MaskBrushRecord(BrushShape(mapping, added, erase));
    m_liveSegments.push_back(record.ToText());
    // The dabs' bounding box grown by half the nib, on the picture.
    const LONG reach = nib / 2 + 2;
    // Right and bottom are exclusive, hence the added 1. With a nib of 20 the reach is 12, and a
    // single dab at (100, 50) gives 88, 38, 113, 63 before it is clipped to the view.
    RECT rect{added.front().x, added.front().y, added.front().x + 1, added.front().y + 1};
    for (const POINT& p : added) {
        rect.left = std::min(rect.left, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.right = std::max(rect.right, p.x + 1);
        rect.bottom = std::max(rect.bottom, p.y + 1);
    }
    rect.left = std::max<LONG>(0, rect.left - reach);
    rect.top = std::max<LONG>(0, rect.top - reach);
    rect.right = std::min<LONG>(view.cx, rect.right + reach);
    rect.bottom = std::min<LONG>(view.cy, rect.bottom + reach);
    // Covers this move's dabs, not the whole stroke. It is stored before the callback, so
    // WriteLiveEntries can already pass it on if the callback leads there.
    m_liveRect = rect;
    onLivePaint(rect);
}

// Forgets the live brush and repair strokes without asking for a render; AbandonLiveStroke is the
// variant that does.
void CDevelopMaskStore::EndLiveStroke()
{
    m_liveRepair.clear();
    m_liveEntry = -1;
    m_liveSegments.clear();
    m_liveDabs = 0;
    m_liveRect = RECT{};
}

void CDevelopMaskStore::WriteLiveEntries(CDevelopParams& out)
{
    if (!IsLivePainting())
        return;
    const DevelopMaskKey key = kLists[0].key;
    AdjustmentLayer& layer = m_lists[0].entries[static_cast<std::size_t>(m_liveEntry)];
    // The live segments are added to the stored entry for the length of this call only, so its
    // stroke count and flags are remembered here and put back afterwards.
    const std::size_t kept = layer.strokes.size();
    const AdjustmentLayer before = layer;
    // The dabs so far paint over the entry's mask as strokes of their own, each move's few.
    layer.strokes.insert(layer.strokes.end(), m_liveSegments.begin(), m_liveSegments.end());
    // Switched on so that the first stroke on an unused entry is visible while it is being drawn.
    layer.Enabled = layer.Active = 1;
    // The mask cache now holds the stored strokes plus the segments. On the next move these are
    // the beginning of a longer list, so PaintedMask adds just the new segment. The finished
    // stroke breaks that match, and the mask is then painted again from the stored strokes.
    WriteEntries(out, key);
    // The segments were added at the end, so cutting back to the old count removes exactly those.
    layer.strokes.resize(kept);
    layer.Enabled = before.Enabled;
    layer.Active = before.Active;
    out.TuningBrushes.Active = 1;
    out.TuningBrushes.repaintRect = m_liveRect;
    out.TuningBrushes.livePainting = 1;
    out.TuningBrushes.paintedEntry = m_liveEntry;
}

void CDevelopMaskStore::OnToolStroke(int kind, const std::vector<POINT>& points, bool erase, SIZE view)
{
    // Done before the checks, so a stroke that is refused below leaves no live dabs behind either.
    EndLiveStroke();
    if (points.empty() || view.cx < 1 || view.cy < 1 || !m_page)
        return;
    if (kind == kCloneKind || kind == kHealKind) {
        OnRepairStroke(kind, points, view);
        return;
    }
    if (m_activeList < 0)
        return;
    const DevelopMaskKey key = GetActiveKey();
    // A stroke from a tool of another kind than the active list is ignored.
    if (key.kind != kind)
        return;
    if (kind != 2 && (points.size() < 2 || (points.front().x == points.back().x && points.front().y == points.back().y)))
        return; // a gradient needs a drag: a click leaves the entry's gradient as it is
    const ViewMapping mapping(*m_page, view);
    MaskStrokeShape shape;
    shape.erase = erase;
    if (kind == 2) {
        shape = BrushShape(mapping, MaskBrushDabs(points, NibPixels(view)), erase);
    } else {
        // A radial gradient's circle is round on the undeveloped picture, through the drag's end.
        shape = MaskGradientShape(kind == 4, mapping.ToSource(points.front()), mapping.ToSource(points.back()),
                                  mapping.Width(), mapping.Height());
        // MaskGradientShape returned a whole new shape, so the flag set above has to be set again.
        shape.erase = erase;
    }
    AddStroke(key, SelectedEntry(key), shape);
    // S let go while the button was down: its release never came, so the stroke ends it.
    if (kind == 2 && m_temporaryShow && !m_showKeyDown) {
        // The current colour is passed along because the command would otherwise overwrite it.
        const std::int32_t hide[3] = {4, SelectedEntry(key), static_cast<std::int32_t>(m_colour)};
        ApplyOverlayCommand(hide, &key);
    }
}

int CDevelopMaskStore::RepairNibPixels(SIZE view) const
{
    return MaskNibPixels(m_repairSize, view);
}

// The source is kept in fractions of the undeveloped picture, so it stays put when the view size
// changes. Clearing the anchor lets the next finished stroke set a new distance.
void CDevelopMaskStore::SetCloneSource(POINT point, SIZE view)
{
    if (!m_page || view.cx < 1 || view.cy < 1)
        return;
    const ViewMapping mapping(*m_page, view);
    m_cloneSource = mapping.ToSource(point);
    m_cloneSourceSet = true;
    m_cloneAnchored = false;
}

// Builds the record for live and finished repair strokes alike. Live calls pass false for
// keepAnchor, so a drag that is abandoned does not fix the clone distance.
std::u16string CDevelopMaskStore::RepairStrokeText(int kind, const std::vector<POINT>& points, SIZE view,
                                                   bool keepAnchor)
{
    const ViewMapping mapping(*m_page, view);
    const int nib = RepairNibPixels(view);
    const int feather = static_cast<int>(m_repairFeather / 100.0 * nib);
    CRepairToolInstructions record;
    record.mode = kind;
    record.size = MaskFraction(mapping.RelativeLength(nib));
    record.softness = MaskFraction(static_cast<double>(feather) / nib);
    for (const POINT& p : MaskBrushDabs(points, nib)) {
        const auto [x, y] = mapping.ToSource(p);
        record.points.push_back(InstructionPoint{MaskFraction(x), MaskFraction(y)});
    }
    // A click gives a single dab, which is doubled so that the record has at least two points.
    if (record.points.size() == 1)
        record.points.push_back(record.points[0]);
    std::pair<double, double> source, start;
    if (m_cloneSourceSet) {
        // The source keeps its distance to where the first stroke after it began.
        const std::pair<double, double> anchor = m_cloneAnchored ? m_cloneAnchor : mapping.ToSource(points.front());
        if (keepAnchor && !m_cloneAnchored) {
            m_cloneAnchor = anchor;
            m_cloneAnchored = true;
        }
        // Source and start are stored as a pair whose difference is the distance. With the source
        // at x 0.2 and the first stroke begun at 0.5, a later stroke at 0.7 still records 0.2 and
        // 0.5, keeping the distance at 0.3.
        source = m_cloneSource;
        start = anchor;
    } else {
        // No source picked: the pixels one and a half nibs beside the stroke, on the side that
        // stays on the picture.
        const LONG reach = static_cast<LONG>(std::lround(nib * 1.5)) + feather;
        POINT from = points.front();
        // With a nib of 20 and a feathering of 5 pixels the reach is 35. In a view 800 wide, a
        // stroke begun at x 100 takes its source at 135, and one begun at 780 takes it at 745
        // because 815 would be outside.
        from.x += from.x + reach < view.cx ? reach : -reach;
        source = mapping.ToSource(from);
        start = mapping.ToSource(points.front());
    }
    record.source = InstructionPoint{MaskFraction(source.first), MaskFraction(source.second)};
    record.start = InstructionPoint{MaskFraction(start.first), MaskFraction(start.second)};
    return record.ToText();
}

void CDevelopMaskStore::OnRepairStroke(int kind, const std::vector<POINT>& points, SIZE view)
{
    // The finished stroke takes the live one's place, in the same render.
    m_liveRepair.clear();
    if (kind != m_repairMode || points.empty() || view.cx < 1 || view.cy < 1)
        return;
    // A finished stroke fixes the anchor, which later strokes then share until a new source is
    // picked or the repair mode changes.
    StoreRepairStroke(kind, RepairStrokeText(kind, points, view, true));
}

void CDevelopMaskStore::OnToolLiveRepairStroke(int kind, const std::vector<POINT>& points, SIZE view)
{
    if (kind != m_repairMode || points.empty() || view.cx < 1 || view.cy < 1 || !m_page)
        return;
    std::u16string text = RepairStrokeText(kind, points, view, false);
    // Unlike live brush painting, the whole stroke is built again on each move. When the text
    // comes out the same, no new preview is requested.
    if (text == m_liveRepair)
        return;
    m_liveRepair = std::move(text);
    if (onLiveRepair)
        onLiveRepair();
}

// Returns whether there was a live stroke, which tells the caller if the preview needs another
// render.
bool CDevelopMaskStore::DropLiveRepair()
{
    if (m_liveRepair.empty())
        return false;
    m_liveRepair.clear();
    return true;
}

// Returns a copy with the live stroke last, so the preview can include it while m_repairStrokes
// holds finished strokes alone.
std::vector<std::u16string> CDevelopMaskStore::GetShownRepairStrokes() const
{
    std::vector<std::u16string> strokes = m_repairStrokes;
    if (!m_liveRepair.empty())
        strokes.push_back(m_liveRepair);
    return strokes;
}

// Takes a finished stroke whose coordinates are fractions of the view picture and stores it for
// the undeveloped one. It depends neither on the current repair mode nor on the clone source.
bool CDevelopMaskStore::AddRepairStroke(const CRepairToolInstructions& stroke, SIZE view)
{
    if ((stroke.mode != kCloneKind && stroke.mode != kHealKind) || stroke.points.empty() || view.cx < 1 ||
        view.cy < 1 || !m_page)
        return false;
    const ViewMapping mapping(*m_page, view);
    CRepairToolInstructions record = stroke;
    auto toSource = [&mapping](const InstructionPoint& p) {
        const auto [x, y] = mapping.FractionToSource(p.x, p.y);
        return InstructionPoint{MaskFraction(x), MaskFraction(y)};
    };
    for (InstructionPoint& p : record.points)
        p = toSource(p);
    record.source = toSource(stroke.source);
    record.start = toSource(stroke.start);
    // The given size is a fraction of the view's width plus height. In an 800 x 600 view 0.02 is
    // 28 pixels, which are then converted as a nib would be. Softness is relative to the nib and
    // needs no conversion.
    record.size = MaskFraction(mapping.RelativeLength(static_cast<double>(stroke.size) * (view.cx + view.cy)));
    StoreRepairStroke(stroke.mode, record.ToText());
    return true;
}

// The stroke is stored before anyone is told, so a listener that reads the strokes already finds
// it. When onRepairStroke is set it takes the place of the general change report.
void CDevelopMaskStore::StoreRepairStroke(int kind, const std::u16string& text)
{
    m_repairStrokes.push_back(text);
    if (m_repairObserver)
        m_repairObserver->OnNotify(32, nullptr); // the group switches on
    if (onRepairStroke)
        onRepairStroke(kind);
    else
        Changed();
}

void CDevelopMaskStore::SetRepairBrush(bool on, int mode, IObserver* observer, QWidget* controls)
{
    AbandonLiveStroke();
    if (!on || (mode != kCloneKind && mode != kHealKind)) {
        // Switching off while no repair mode is on does nothing, so a mask tool in use is not
        // disturbed.
        if (m_repairMode != 0) {
            m_repairMode = 0;
            m_repairObserver = nullptr;
            if (m_activeList < 0)
                RemoveTool();
        }
        return;
    }
    // Going from cloning to healing or back keeps the picked source, but the distance is measured
    // afresh at the next stroke.
    if (m_repairMode != mode)
        m_cloneAnchored = false;
    // Ends mask editing, so that the view's tool and the strokes it reports have one owner.
    m_activeList = -1;
    RemoveTool();
    m_repairMode = mode;
    m_repairObserver = observer;
    m_wheelTarget = controls;
    m_tool = std::make_unique<CDevelopMaskTool>(*this, mode);
    if (CEditDIBView* view = viewSource ? viewSource() : nullptr) {
        m_toolView = view;
        m_viewHadToolInput = view->GetToolInput();
        view->SetTool(m_tool.get());
        view->SetToolInput(true);
    }
    if (m_repairObserver)
        m_repairObserver->OnNotify(31, nullptr); // the values, please
}

HWND CDevelopMaskStore::GetRepairValuesWindow() const
{
    return m_repairValues ? m_repairValues->GetSafeHwnd() : nullptr;
}



// Brush strokes add up in an entry, while a gradient replaces the one before. A gradient shape
// with fewer than two points is ignored and the old gradient stays.
void CDevelopMaskStore::AddStroke(const DevelopMaskKey& key, int entry, const MaskStrokeShape& shape)
{
    if (shape.points.empty())
        return;
    if (key.kind == 2) {
        AddStrokeText(key, entry, MaskBrushRecord(shape).ToText());
        return;
    }
    if (shape.points.size() < 2)
        return;
    CGradientInstructions record(key.kind == 4);
    PlaceMaskGradient(record, shape);
    // Stored as a whole number from 0 to 100, unlike a brush's softness, which is a fraction of
    // the nib.
    if (key.kind == 4)
        record.softness = std::clamp(m_radialFeather, 0, 100);
    // One gradient per entry: a new drag replaces it.
    const int list = ListIndex(key);
    if (list >= 0 && ValidEntry(entry))
        m_lists[static_cast<std::size_t>(list)].entries[static_cast<std::size_t>(entry)].strokes.clear();
    AddStrokeText(key, entry, record.ToText());
}

// Reads the active gradient entry's last stroke into the record. The result is false for brushes,
// for an entry without strokes, for text that cannot be read and for a gradient of the other type.
// The key and entry may already have been written then, so callers must check the result before
// using them.
bool CDevelopMaskStore::SelectedGradient(DevelopMaskKey& key, int& entry, CGradientInstructions& record) const
{
    if (m_activeList < 0)
        return false;
    key = GetActiveKey();
    if (key.kind != 3 && key.kind != 4)
        return false;
    entry = SelectedEntry(key);
    const AdjustmentLayer& layer = m_lists[static_cast<std::size_t>(m_activeList)].entries[static_cast<std::size_t>(entry)];
    record = CGradientInstructions(key.kind == 4);
    return !layer.strokes.empty() && record.FromText(layer.strokes.back()) && (record.radial != 0) == (key.kind == 4);
}

bool CDevelopMaskStore::InvertSelectedEntry()
{
    if (m_activeList < 0)
        return false;
    const DevelopMaskKey key = GetActiveKey();
    if (key.kind == 2) {
        // Brushes are turned over by a step of their own, so the strokes replay inverted.
        CAirbrushInstructions record;
        // This record has no dabs and carries the inversion alone. It is added after the strokes
        // before it, so strokes painted later are not turned over by it.
        record.invert = 1;
        AddStrokeText(key, SelectedEntry(key), record.ToText());
        return true;
    }
    DevelopMaskKey gradientKey{};
    int entry = 0;
    CGradientInstructions record(key.kind == 4);
    if (!SelectedGradient(gradientKey, entry, record))
        return false; // nothing placed yet
    // A linear gradient turns over by trading its ends, a radial one by its inside-out flag; the
    // entry keeps its one gradient.
    InvertMaskGradient(record);
    m_lists[static_cast<std::size_t>(m_activeList)].entries[static_cast<std::size_t>(entry)].strokes.clear();
    AddStrokeText(gradientKey, entry, record.ToText());
    return true;
}

// Gives both ends of the selected gradient in view pixels. When it returns false, the two points
// are left as they were.
bool CDevelopMaskStore::GetSelectedGradientDrag(SIZE view, POINT& from, POINT& to) const
{
    DevelopMaskKey key{};
    int entry = 0;
    CGradientInstructions record(false);
    if (!m_page || view.cx < 1 || view.cy < 1 || !SelectedGradient(key, entry, record))
        return false;
    const MaskStrokeShape drag = MaskGradientDrag(record);
    const ViewMapping mapping(*m_page, view);
    from = mapping.ToView(drag.points[0]);
    to = mapping.ToView(drag.points[1]);
    return true;
}

void CDevelopMaskStore::MoveSelectedGradientHandle(int handle, POINT point, SIZE view)
{
    DevelopMaskKey key{};
    int entry = 0;
    CGradientInstructions record(false);
    if ((handle != 0 && handle != 1) || !m_page || view.cx < 1 || view.cy < 1 ||
        !SelectedGradient(key, entry, record))
        return;
    const ViewMapping mapping(*m_page, view);
    // When the move is refused, the stored gradient has not been touched yet, so it stays as it
    // was.
    if (!MoveMaskGradientHandle(record, handle, mapping.ToSource(point), mapping.Width(), mapping.Height()))
        return;
    AdjustmentLayer& layer = m_lists[static_cast<std::size_t>(m_activeList)].entries[static_cast<std::size_t>(entry)];
    layer.strokes.clear();
    AddStrokeText(key, entry, record.ToText());
}

// Brush strokes, new gradients, inversions and moved handles all end up here. The entry is
// switched on before onStroke and the change report, so both see it in use; inverting an untouched
// brush entry therefore switches it on too.
void CDevelopMaskStore::AddStrokeText(const DevelopMaskKey& key, int entry, const std::u16string& text)
{
    const int list = ListIndex(key);
    if (list < 0 || !ValidEntry(entry))
        return;
    AdjustmentLayers& layers = m_lists[static_cast<std::size_t>(list)];
    layers.AddStroke(static_cast<std::size_t>(entry), text);
    AdjustmentLayer& layer = layers.entries[static_cast<std::size_t>(entry)];
    layer.Enabled = 1;
    layer.Active = 1;
    if (onStroke)
        onStroke(key, entry);
    Changed();
}

// Resets values, strokes and the cached mask together. It reports nothing; the caller asks for the
// render.
void CDevelopMaskStore::ClearEntry(const DevelopMaskKey& key, int entry)
{
    const int list = ListIndex(key);
    if (list < 0 || !ValidEntry(entry))
        return;
    m_lists[static_cast<std::size_t>(list)].entries[static_cast<std::size_t>(entry)] = AdjustmentLayer{};
    m_painted[static_cast<std::size_t>(list)][static_cast<std::size_t>(entry)] = Painted{};
}

// Asks the page for a new render. While m_notifying is off, changes are stored silently.
void CDevelopMaskStore::Changed()
{
    if (m_page && m_notifying)
        m_page->OnSettingsChanged(0);
}

// Several messages carry pointers to the sender's data. These are read during the call and not
// kept, so such messages have to be sent, not posted.
LRESULT CDevelopMaskStore::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kSelAdjValuesMessage: {
        // The selected entry's values from its sliders; the group reports the change after.
        const auto* values = reinterpret_cast<const SelectiveAdjustmentValues*>(wParam);
        const auto* target = reinterpret_cast<const std::int32_t*>(lParam);
        if (!values || !target)
            return 0;
        const DevelopMaskKey key{target[0], target[1], target[2]};
        const int list = ListIndex(key);
        if (list < 0)
            return 0;
        AdjustmentLayer& entry =
            m_lists[static_cast<std::size_t>(list)].entries[static_cast<std::size_t>(SelectedEntry(key))];
        // Only the fields of the key's own category are written; the other category's values in
        // the entry stay untouched.
        if (key.category == 2) {
            entry.Exposure = values->exposure;
            entry.FillLight = values->fillLight;
            entry.Contrast = values->contrast;
            entry.Saturation = values->saturation;
            entry.Clarity = values->clarity;
        } else {
            entry.Sharpness = values->sharpness;
            entry.seventhAdjustment = values->secondDetail;
        }
        // Values set end the hint of a fresh entry; the group's change report renders it.
        bool changed = false;
        AutoShowStep(changed);
        return 0;
    }
    case kSelAdjEntryMessage: {
        // wParam selects the event: 3 brings an entry's flags, 6 removes an entry, and 0 to 2
        // report a new selection for kinds 2 to 4, so 1 stands for linear gradients. A selection
        // has category 0 and entry -1 because the message does not carry them.
        if (wParam == 3 && lParam) {
            // {entry, in use, active, kind, category, third}
            const auto* state = reinterpret_cast<const std::int32_t*>(lParam);
            const DevelopMaskKey key{state[3], state[4], state[5]};
            const int list = ListIndex(key);
            if (list < 0 || !ValidEntry(state[0]))
                return 0;
            AdjustmentLayer& entry =
                m_lists[static_cast<std::size_t>(list)].entries[static_cast<std::size_t>(state[0])];
            const bool changed = entry.Enabled != state[1] || entry.Active != state[2];
            entry.Enabled = state[1] ? 1 : 0;
            entry.Active = state[2] ? 1 : 0;
            if (changed)
                Changed();
        } else if (wParam == 6 && lParam) {
            // {kind, category, third, entry}: the entry goes with its strokes.
            const auto* removed = reinterpret_cast<const std::int32_t*>(lParam);
            const DevelopMaskKey key{removed[0], removed[1], removed[2]};
            // ClearEntry checks the key and the entry itself, so an entry out of range removes
            // nothing.
            ClearEntry(key, removed[3]);
            if (onEntryChanged)
                onEntryChanged(key, 6, removed[3]);
            Changed();
            if (m_tool && m_tool->GetView())
                m_tool->GetView()->update();
        } else if (wParam <= 2) {
            // Another entry selected in a group of that kind; the page knows which tab it is on.
            if (onEntryChanged)
                onEntryChanged(DevelopMaskKey{static_cast<int>(wParam) + 2, 0, 3}, static_cast<int>(wParam), -1);
            // The newly selected entry may be untouched and due its overlay hint, while leaving
            // the earlier entry does not use up that entry's hint.
            UpdateOverlayAutoShow();
            // The handles on the picture are the newly selected entry's gradient.
            if (m_tool && m_tool->GetView())
                m_tool->GetView()->update();
        }
        return 0;
    }
    // No render is requested: strokes already stored carry their own size and softness, so new
    // settings count for the next stroke.
    case kSelAdjBrushSettings:
        if (const auto* brush = reinterpret_cast<const std::int32_t*>(wParam)) {
            m_nib = std::clamp(brush[0], 1, 100);
            m_feather = std::clamp(brush[1], 0, 100);
        }
        return 0;
    // The callback receives the clamped value, and this method leaves it to the callback to update
    // a gradient that is already placed.
    case kSelAdjFeather:
        m_radialFeather = std::clamp(static_cast<int>(wParam), 0, 100);
        if (onRadialFeather)
            onRadialFeather(m_radialFeather);
        return 0;
    case kSelAdjOverlay:
        // lParam: the controls' {kind, category, third}.
        if (const auto* target = reinterpret_cast<const std::int32_t*>(lParam)) {
            const DevelopMaskKey key{target[0], target[1], target[2]};
            return ApplyOverlayCommand(reinterpret_cast<const std::int32_t*>(wParam), &key) ? 1 : 0;
        }
        return ApplyOverlayCommand(reinterpret_cast<const std::int32_t*>(wParam), nullptr) ? 1 : 0;
    case kSelAdjShowMaskHeld:
        // The show-mask button: the entry's mask over the preview while it is held.
        if (m_maskHeld != (wParam != 0)) {
            // Acts when the state changes, so repeated messages while the button is held do not
            // cause more renders.
            m_maskHeld = wParam != 0;
            if (m_activeList >= 0)
                Changed();
        }
        return 0;
    case kSelAdjKeyB:
        // B inside the controls toggles the brush as it does over the page.
        if (onKeyB)
            onKeyB();
        return 0;
    case kSelAdjInvert: return InvertSelectedEntry() ? 1 : 0;
    case kSelAdjClear:
        // The gradient of the selected entry goes; its values stay.
        if (m_activeList >= 0) {
            // The cached mask needs no reset, because PaintedMask returns none for an entry
            // without strokes before it looks at the cache.
            const DevelopMaskKey key = GetActiveKey();
            m_lists[static_cast<std::size_t>(m_activeList)]
                .entries[static_cast<std::size_t>(SelectedEntry(key))]
                .strokes.clear();
            Changed();
        }
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
