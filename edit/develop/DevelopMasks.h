#pragma once
// The selective-adjustment masks as the session sees them: which list of the develop settings a
// target names, loading and reading the lists into the brush-mask store, the target that follows
// the develop page's tab and the brush strokes, and rebuilding the masks from their recorded
// strokes.

#include "edit/BlendSettings.h"
#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

/// One selective-adjustment list: kind 2 brush, 3 linear gradient, 4 radial gradient (0 none);
/// group 2 Tune, 3 Detail (1 Edit mode, 0 none); the third value is always 3.
struct MaskTarget {
    std::int32_t kind = 0;
    std::int32_t group = 0;
    std::int32_t third = 3;
    bool operator==(const MaskTarget&) const = default;
};

/// The list of the target; group 1 counts as Tune for the gradient lists. Null for any other target.
AdjustmentLayers* GetAdjustmentList(CDevelopParams& settings, const MaskTarget& target);
const AdjustmentLayers* GetAdjustmentList(const CDevelopParams& settings, const MaskTarget& target);

/// What the session uses of the brush-mask store.
class IDevelopMaskStore {
public:
    virtual ~IDevelopMaskStore() = default;
    virtual MaskTarget GetTarget() const = 0;
    virtual int SetTarget(const MaskTarget& target) = 0;
    /// Loads one list of the settings for the target.
    virtual void LoadList(const MaskTarget& target, const AdjustmentLayers& list) = 0;
    /// Builds the lists of the masked groups (all without a mask); 0 on failure.
    virtual int BuildLists(const CDevelopParams& settings, const DevelopGroupMask* mask) = 0;
    virtual bool IsMaskOverlayShown() const = 0;
    virtual void AddBrushStroke(int group, int index, const std::u16string& stroke) = 0;
    virtual void MarkMaskChanged(int index) = 0;
    virtual std::int32_t GetPreviewColourValue() const = 0;
};

/// How the brushed effect is blended while its mask is edited: the mask overlay shows at 75 %
/// opacity in normal mode, otherwise the session's blend settings apply.
struct MaskEditBlend {
    int opacity = 100;
    int mode = 0;
};
MaskEditBlend GetMaskEditBlend(bool overlayShown, const BlendSettings& blend);

/// The hint over the view while a brushed mask shows over a picture still developed in haste.
inline constexpr int kMaskOverQuickRenderMessageId = 736;
inline constexpr int kMaskOverQuickRenderText = 26209;
enum class MaskHintStep { Keep, Show, Dismiss };
/// Shown for a brush target whose mask overlay shows while the picture under it still waits for
/// its finished rendering; taken away once no overlay shows (the list closed too).
MaskHintStep UpdateMaskScreenMessage(const MaskTarget& target, bool overlayShown, bool needsFinalRender,
                                     bool hintShown);

class CDevelopMaskSession {
public:
    explicit CDevelopMaskSession(IDevelopMaskStore* store) : m_store(store) {}

    /// Loads the masked lists (every list without a mask) in target order; nothing without settings.
    void LoadAdjustmentLists(const CDevelopParams* settings, const DevelopGroupMask* mask);
    /// The store's result; 0 after one error box (strings 26235 and 26236) when it could not build them.
    int ReadAdjustmentLists(const CDevelopParams& settings, const DevelopGroupMask* mask, HWND owner);
    /// The store's target, {0, 0, 3} without a store.
    MaskTarget GetMaskTarget() const;
    /// Makes {current kind, group of the page's tab, 3} current: Tune 2, Detail 3, other tabs 0,
    /// and 1 outside the develop sheet.
    void SyncMaskStoreTab(bool developSheet, int tab);
    /// An airbrush stroke of the develop sheet: added to the current group's brush list. While the
    /// mask overlay shows, the store is pointed at the stroke's entry, unless S is held, which keeps
    /// the target.
    void OnAirbrushStroke(const std::u16string& stroke, int selectedIndex, bool sHeld);

private:
    IDevelopMaskStore* m_store;
};

/// Replays recorded strokes onto a mask: the drawing tools' recipe host.
class IDevelopStrokeReplayer {
public:
    virtual ~IDevelopStrokeReplayer() = default;
    /// The mask with the strokes of that kind painted on it; null when a stroke cannot be replayed.
    virtual CDIBPtr Replay(int kind, const std::vector<std::u16string>& strokes, const CDIBPtr& blackMask) = 0;
    /// The same on a new black mask of that size; null also when there is no memory for it.
    virtual CDIBPtr ReplayOnBlack(int kind, const std::vector<std::u16string>& strokes, SIZE size);
};

/// The mask of one entry rebuilt at the size; null (success kept) for an entry without strokes,
/// null with success false when the replay failed.
CDIBPtr RenderDevelopMask(IDevelopStrokeReplayer& replayer, int index, const CDevelopParams& settings, SIZE size,
                          const MaskTarget& key, bool& success);
/// A key of the strokes, to tell whether a mask was painted from the strokes an entry holds now.
std::uint64_t StrokesKey(const std::vector<std::u16string>& strokes);
/// Rebuilds the entry's mask in place. A failed rebuild leaves the mask the entry had when that one
/// is of the size asked for and was painted from the same strokes (one of another size would not
/// fit the picture, one of other strokes would paint the wrong area) and answers false.
bool RebuildDevelopMask(IDevelopStrokeReplayer& replayer, int index, CDevelopParams& settings, SIZE size,
                        const MaskTarget& key);
/// Rebuilds every entry's mask; after all entries, one error box (owned by owner) when any failed.
/// False when one failed.
bool ReplayDevelopMasks(IDevelopStrokeReplayer& replayer, CDevelopParams* settings, SIZE size, HWND owner);
