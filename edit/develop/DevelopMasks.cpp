/*
 * Finds the adjustment list a mask target names and rebuilds the masks in those lists from their
 * recorded strokes. One table, kLists, serves the lookup, the loading into the store and the full
 * replay, so its order is also the load and replay order. A replay runs from ReplayDevelopMasks
 * through RebuildDevelopMask to RenderDevelopMask, which paints through the replayer it is given.
 * RebuildDevelopMask then decides, by size and stroke key, whether an older mask may stay after a
 * failure. The session methods forward targets and strokes to the store and fall back to a neutral
 * answer without one.
 */
#include "edit/develop/DevelopMasks.h"

#include "core/MessageBoxes.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <array>
#include <cstring>

namespace {

constexpr UINT IDS_MASK_READ_FAILED = 26235;
constexpr UINT IDS_MASK_READ_CAPTION = 26236;
constexpr int kOverlayOpacity = 75;

// Ties a target to the settings member that holds its list and to the group flag that switches it.
// Pointers to members let one constant table serve whichever settings object a caller passes.
struct ListOfTarget {
    MaskTarget target;
    AdjustmentLayers CDevelopParams::*list;
    std::int32_t DevelopGroupMask::*flag;
};

constexpr std::array<ListOfTarget, 6> kLists{{
    {{2, 2, 3}, &CDevelopParams::TuningBrushes, &DevelopGroupMask::TuningBrushes},
    {{3, 2, 3}, &CDevelopParams::TuningGradients, &DevelopGroupMask::TuningGradients},
    {{4, 2, 3}, &CDevelopParams::TuningRadialGradients, &DevelopGroupMask::TuningRadialGradients},
    {{2, 3, 3}, &CDevelopParams::DetailBrushes, &DevelopGroupMask::DetailBrushes},
    {{3, 3, 3}, &CDevelopParams::DetailGradients, &DevelopGroupMask::DetailGradients},
    {{4, 3, 3}, &CDevelopParams::DetailRadialGradients, &DevelopGroupMask::DetailRadialGradients},
}};

void ShowMaskError(HWND owner)
{
    ResourceMessageBox(orquil::lang::GetResourceHandle(), owner, IDS_MASK_READ_FAILED, IDS_MASK_READ_CAPTION,
                       MB_ICONERROR);
}

} // namespace

MaskHintStep UpdateMaskScreenMessage(const MaskTarget& target, bool overlayShown, bool needsFinalRender,
                                     bool hintShown)
{
    // The hint needs all four conditions to appear, but only the hidden overlay takes it away:
    // when the final rendering arrives while the overlay still shows, the answer is Keep.
    if (target.kind == 2 && overlayShown && needsFinalRender && !hintShown)
        return MaskHintStep::Show;
    if (!overlayShown && hintShown)
        return MaskHintStep::Dismiss;
    return MaskHintStep::Keep;
}

AdjustmentLayers* GetAdjustmentList(CDevelopParams& settings, const MaskTarget& target)
{
    // Only the gradient kinds are moved from group 1 to 2: {3, 1, 3} finds TuningGradients, while
    // the brush target {2, 1, 3} matches no row and gives null. The third value takes no part in
    // the match.
    const int group = target.group == 1 && target.kind != 2 ? 2 : target.group;
    for (const ListOfTarget& entry : kLists)
        if (entry.target.kind == target.kind && entry.target.group == group)
            return &(settings.*entry.list);
    return nullptr;
}

const AdjustmentLayers* GetAdjustmentList(const CDevelopParams& settings, const MaskTarget& target)
{
    // Casting const away is sound here because the other overload only picks an address, and the
    // result becomes a pointer to const again on return.
    return GetAdjustmentList(const_cast<CDevelopParams&>(settings), target);
}

MaskEditBlend GetMaskEditBlend(bool overlayShown, const BlendSettings& blend)
{
    if (overlayShown)
        return {kOverlayOpacity, 0};
    return {blend.opacity, blend.mode};
}

void CDevelopMaskSession::LoadAdjustmentLists(const CDevelopParams* settings, const DevelopGroupMask* mask)
{
    if (!settings || !m_store)
        return;
    // A list whose flag is 0 is passed over without any call, so nothing here empties it in the
    // store.
    for (const ListOfTarget& entry : kLists)
        if (!mask || mask->*entry.flag)
            m_store->LoadList(entry.target, settings->*entry.list);
}

int CDevelopMaskSession::ReadAdjustmentLists(const CDevelopParams& settings, const DevelopGroupMask* mask,
                                             HWND owner)
{
    if (!m_store)
        return 0;
    const int result = m_store->BuildLists(settings, mask);
    if (result == 0) {
        // The box's answer (OK, 1) is not the caller's success.
        ShowMaskError(owner);
        return 0;
    }
    return result;
}

MaskTarget CDevelopMaskSession::GetMaskTarget() const
{
    return m_store ? m_store->GetTarget() : MaskTarget{};
}

void CDevelopMaskSession::SyncMaskStoreTab(bool developSheet, int tab)
{
    if (!m_store)
        return;
    int group = 1;
    if (developSheet)
        group = tab == 0 ? 2 : tab == 1 ? 3 : 0;
    // The kind is read back from the store so that it survives a change of tab: with kind 3
    // current, tab 1 gives {3, 3, 3}. A tab that maps to group 0 gives a target for which
    // GetAdjustmentList finds no list.
    m_store->SetTarget(MaskTarget{m_store->GetTarget().kind, group, 3});
}

void CDevelopMaskSession::OnAirbrushStroke(const std::u16string& stroke, int selectedIndex, bool sHeld)
{
    if (!m_store)
        return;
    // The group is taken before SetTarget can replace the target below, so the stroke lands in the
    // list that was current while it was drawn.
    const MaskTarget target = m_store->GetTarget();
    m_store->MarkMaskChanged(selectedIndex);
    m_store->AddBrushStroke(target.group, selectedIndex, stroke);
    if (m_store->IsMaskOverlayShown() && !sHeld)
        m_store->SetTarget(MaskTarget{4, selectedIndex, m_store->GetPreviewColourValue()});
}

CDIBPtr IDevelopStrokeReplayer::ReplayOnBlack(int kind, const std::vector<std::u16string>& strokes, SIZE size)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    // A new picture from the factory is black already.
    CDIBPtr black = factory ? factory->GetGreyDIB(size.cx, size.cy) : CDIBPtr();
    return black.IsValid() ? Replay(kind, strokes, black) : CDIBPtr();
}

CDIBPtr RenderDevelopMask(IDevelopStrokeReplayer& replayer, int index, const CDevelopParams& settings, SIZE size,
                          const MaskTarget& key, bool& success)
{
    // Null has two meanings, which only this flag separates. It stays true when there is nothing
    // to paint, which covers an unknown target, an index out of range, no strokes or an empty
    // size, and turns false only when replaying or converting fails.
    success = true;
    const AdjustmentLayers* list = GetAdjustmentList(settings, key);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->entries.size())
        return CDIBPtr();
    const std::vector<std::u16string>& strokes = list->entries[static_cast<std::size_t>(index)].strokes;
    if (strokes.empty() || key.kind < 2 || key.kind > 4 || size.cx < 1 || size.cy < 1)
        return CDIBPtr();
    CDIBPtr replayed = replayer.ReplayOnBlack(key.kind, strokes, size);
    // Callers get an 8-bit grey mask whatever format the replayer painted in; a failed conversion
    // counts as a failed replay.
    if (replayed.IsValid())
        replayed = ConvertDIBPixelFormat(replayed, PF_GREY8, nullptr, nullptr, nullptr, 0);
    if (!replayed.IsValid()) {
        success = false;
        return CDIBPtr();
    }
    return replayed;
}

std::uint64_t StrokesKey(const std::vector<std::u16string>& strokes)
{
    // FNV-1a over every stroke with its length, so that moving text between strokes changes it.
    std::uint64_t key = 14695981039346656037ull;
    // Feeds a value as eight bytes, lowest first, so lengths and characters weigh the same. The
    // strokes "ab", "c" feed 2, a, b, 1, c, whereas "a", "bc" feed 1, a, 2, b, c.
    const auto add = [&key](std::uint64_t value) {
        for (int i = 0; i < 8; ++i, value >>= 8) {
            key ^= value & 0xff;
            key *= 1099511628211ull;
        }
    };
    for (const std::u16string& stroke : strokes) {
        add(stroke.size());
        for (char16_t c : stroke)
            add(c);
    }
    // Zero is reserved: in maskStrokesKey it means that no strokes are known for the mask, so a
    // hash that happens to be 0 becomes 1.
    return key == 0 ? 1 : key;
}

bool RebuildDevelopMask(IDevelopStrokeReplayer& replayer, int index, CDevelopParams& settings, SIZE size,
                        const MaskTarget& key)
{
    AdjustmentLayers* list = GetAdjustmentList(settings, key);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->entries.size())
        return false;
    bool success = true;
    CDIBPtr mask = RenderDevelopMask(replayer, index, settings, size, key, success);
    AdjustmentLayer& entry = list->entries[static_cast<std::size_t>(index)];
    const std::uint64_t strokesKey = StrokesKey(entry.strokes);
    // Success with a null mask is the entry without strokes: its old mask is dropped and the key
    // goes back to 0.
    if (success) {
        entry.mask = mask;
        // After a failure a mask with key 0 is judged by its size alone, since there is nothing to
        // compare its strokes with.
        entry.maskStrokesKey = mask.IsValid() ? strokesKey : 0;
    } else if (entry.mask.IsValid() &&
               (entry.mask->GetWidth() != size.cx || entry.mask->GetHeight() != size.cy ||
                (entry.maskStrokesKey != 0 && entry.maskStrokesKey != strokesKey))) {
        entry.mask = CDIBPtr();
        entry.maskStrokesKey = 0;
    }
    return success;
}

bool ReplayDevelopMasks(IDevelopStrokeReplayer& replayer, CDevelopParams* settings, SIZE size, HWND owner)
{
    if (!settings)
        return true;
    bool allReplayed = true;
    for (const ListOfTarget& entry : kLists) {
        AdjustmentLayers& list = settings->*entry.list;
        // The rebuild stands left of && so that it runs for each entry; the other way round, the
        // first failure would short-circuit the remaining ones and leave their masks stale.
        for (std::size_t i = 0; i < list.entries.size(); ++i)
            allReplayed = RebuildDevelopMask(replayer, static_cast<int>(i), *settings, size, entry.target) && allReplayed;
    }
    if (!allReplayed)
        ShowMaskError(owner);
    return allReplayed;
}
