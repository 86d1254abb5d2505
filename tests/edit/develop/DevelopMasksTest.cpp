// The selective-adjustment lists over a fake mask store, and rebuilding masks through a fake
// stroke replayer (the drawing tools' recipe host is faked: it is not the subject here).

#include "edit/develop/DevelopMasks.h"

#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/edit/EditTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stands in for the mask store and writes down what the session asks of it. SetTarget also
// replaces the current target, so a later GetTarget answers the last one set, and the session sees
// its own changes.
class FakeStore : public IDevelopMaskStore {
public:
    MaskTarget GetTarget() const override { return target; }
    int SetTarget(const MaskTarget& t) override
    {
        targetsSet.push_back(t);
        target = t;
        return 1;
    }
    void LoadList(const MaskTarget& t, const AdjustmentLayers&) override { loaded.push_back(t); }
    // Both arguments are ignored: a test picks the outcome through buildResult, where 0 plays a
    // failed read.
    int BuildLists(const CDevelopParams&, const DevelopGroupMask*) override { return buildResult; }
    bool IsMaskOverlayShown() const override { return overlayShown; }
    void AddBrushStroke(int group, int index, const std::u16string& stroke) override
    {
        strokes.push_back({group, index, stroke});
    }
    void MarkMaskChanged(int) override {}
    // Differs from the 3 that the tests use as a target's third value, so a 77 found in a target
    // can be traced to this call.
    std::int32_t GetPreviewColourValue() const override { return 77; }

    struct Stroke {
        int group, index;
        std::u16string text;
    };
    MaskTarget target{2, 2, 3};
    std::vector<MaskTarget> targetsSet;
    std::vector<MaskTarget> loaded;
    std::vector<Stroke> strokes;
    int buildResult = 1;
    bool overlayShown = false;
};

/// Paints a strip of 255 per stroke; a stroke reading "bad" cannot be replayed.
class FakeReplayer : public IDevelopStrokeReplayer {
public:
    // The kind is noted before the strokes are looked at, so failed replays are recorded too. The
    // strokes are checked before painting: a bad one at any position gives a null image and leaves
    // the black buffer as it was.
    CDIBPtr Replay(int kind, const std::vector<std::u16string>& strokes, const CDIBPtr& black) override
    {
        kinds.push_back(kind);
        for (const std::u16string& stroke : strokes)
            if (stroke == u"bad")
                return CDIBPtr();
        // One row of one-byte pixels is painted per call, however many strokes came in. The result
        // is the caller's own buffer, not a copy.
        std::memset(black->GetScanLine(0), 255, static_cast<std::size_t>(black->GetWidth()));
        return black;
    }
    std::vector<int> kinds;
};

class DevelopMasks : public ::testing::Test {
protected:
    // The texts looked up with LoadString come from this bundle, and one test compares a prompt
    // with such a text.
    void SetUp() override { orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE); }
    FakeStore store;
    CDevelopMaskSession session{&store};
    orquil::window::CScriptedPromptService prompts;
    // Declared after the service it points to. Members are destroyed in reverse order, so this
    // goes first and does not outlive the service; the same holds for the session and its store.
    orquil::window::CScopedPromptService scopedPrompts{&prompts};
};

// Kind 2, 3 or 4 picks brushes, gradients or radial gradients, and group 2 or 3 picks the tuning
// or the detail list. Group 1 is uneven: with kind 3 it gives the tuning gradients, with kind 2
// nothing. Addresses are compared, so the answer must be the list inside the settings passed in.
TEST_F(DevelopMasks, TargetsNameTheirLists)
{
    CDevelopParams settings;
    struct Case {
        MaskTarget target;
        const AdjustmentLayers* list;
    };
    const Case cases[] = {
        {{2, 2, 3}, &settings.TuningBrushes},         {{3, 2, 3}, &settings.TuningGradients},
        {{4, 2, 3}, &settings.TuningRadialGradients}, {{2, 3, 3}, &settings.DetailBrushes},
        {{3, 3, 3}, &settings.DetailGradients},       {{4, 3, 3}, &settings.DetailRadialGradients},
        {{3, 1, 3}, &settings.TuningGradients},       {{2, 1, 3}, nullptr},
        {{0, 2, 3}, nullptr},                         {{2, 0, 3}, nullptr},
    };
    for (const Case& c : cases) {
        // Joins both numbers into one label: kind 4 with group 3 reads 43.
        SCOPED_TRACE(c.target.kind * 10 + c.target.group);
        EXPECT_EQ(GetAdjustmentList(settings, c.target), c.list);
    }
}

// The group mask filters which lists reach the store. One flag set gives one load, whose target
// names the list: the tuning gradients arrive as kind 3, group 2.
TEST_F(DevelopMasks, OnlyTheMaskedListsAreLoaded)
{
    CDevelopParams settings;
    DevelopGroupMask onlyGradients;
    onlyGradients.TuningGradients = 1;
    session.LoadAdjustmentLists(&settings, &onlyGradients);
    ASSERT_EQ(store.loaded.size(), 1u);
    EXPECT_EQ(store.loaded[0], (MaskTarget{3, 2, 3}));

    store.loaded.clear();
    // A null mask means no filter: three kinds in two groups make six loads.
    session.LoadAdjustmentLists(&settings, nullptr);
    EXPECT_EQ(store.loaded.size(), 6u);
    store.loaded.clear();
    // Null settings are accepted and load nothing, even though the null mask alone would let the
    // six lists through.
    session.LoadAdjustmentLists(nullptr, nullptr);
    EXPECT_TRUE(store.loaded.empty());
}

// A result of 0 from the store is a failure and is told to the user once. Other results go back to
// the caller as they are and open no box.
TEST_F(DevelopMasks, AFailingReadAnswersZeroAfterOneBox)
{
    CDevelopParams settings;
    store.buildResult = 0;
    prompts.QueueAnswer(IDOK);
    EXPECT_EQ(session.ReadAdjustmentLists(settings, nullptr, nullptr), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(26235));

    // The 5 must come back as 5, not as a plain yes. The question count stays at 1 from the
    // failure above.
    store.buildResult = 5;
    EXPECT_EQ(session.ReadAdjustmentLists(settings, nullptr, nullptr), 5);
    EXPECT_EQ(prompts.Questions().size(), 1u);

    // A session without a store answers a neutral target instead of reading through the null
    // pointer.
    CDevelopMaskSession storeless(nullptr);
    EXPECT_EQ(storeless.GetMaskTarget(), (MaskTarget{0, 0, 3}));
}

TEST_F(DevelopMasks, TheTargetFollowsTheTabAndAStrokeWithSHeldKeepsIt)
{
    struct Case {
        bool developSheet;
        int tab;
        int group;
    };
    // On the develop sheet, tab 0 gives group 2, tab 1 gives group 3 and later tabs give 0; off
    // the sheet the group is 1. The kind 2 and the third value 3 stay the same through the loop,
    // so just the group follows the tab.
    for (const Case& c : {Case{true, 0, 2}, Case{true, 1, 3}, Case{true, 2, 0}, Case{true, 3, 0}, Case{false, 0, 1}}) {
        session.SyncMaskStoreTab(c.developSheet, c.tab);
        EXPECT_EQ(store.target, (MaskTarget{2, c.group, 3}));
    }

    store.target = {2, 3, 3};
    store.overlayShown = true;
    store.targetsSet.clear();
    // With the last argument true the stroke goes to the target already set. The list of set
    // targets was emptied above, so any change made by this call would show.
    session.OnAirbrushStroke(u"stroke one", 1, true);
    EXPECT_TRUE(store.targetsSet.empty());
    EXPECT_EQ(store.target, (MaskTarget{2, 3, 3}));
    ASSERT_EQ(store.strokes.size(), 1u);
    EXPECT_EQ(store.strokes[0].group, 3);

    // With the flag false the session sets a new target first. Its third value is the 77 of the
    // store's preview colour.
    session.OnAirbrushStroke(u"stroke two", 1, false);
    ASSERT_EQ(store.targetsSet.size(), 1u);
    EXPECT_EQ(store.targetsSet[0], (MaskTarget{4, 1, 77}));
}

// While the overlay is shown, the blend settings are overruled: opacity 40 and mode 3 become 75
// and 0. Hidden, they pass through unchanged.
TEST_F(DevelopMasks, TheMaskOverlayShowsAtThreeQuarters)
{
    BlendSettings blend;
    blend.mode = 3;
    blend.opacity = 40;
    const MaskEditBlend shown = GetMaskEditBlend(true, blend);
    EXPECT_EQ(shown.opacity, 75);
    EXPECT_EQ(shown.mode, 0);
    const MaskEditBlend hidden = GetMaskEditBlend(false, blend);
    EXPECT_EQ(hidden.opacity, 40);
    EXPECT_EQ(hidden.mode, 3);
}

TEST_F(DevelopMasks, ReplayRebuildsEachEntryAtTheGivenSize)
{
    edit_test::Factory();
    FakeReplayer replayer;
    CDevelopParams settings;
    bool success = false;
    // An entry without strokes gives no mask and still counts as a success. Callers have to read
    // the success flag, since an invalid mask alone does not mean failure. The replayer is not
    // called.
    EXPECT_FALSE(RenderDevelopMask(replayer, 0, settings, SIZE{30, 20}, {2, 2, 3}, success).IsValid());
    EXPECT_TRUE(success);
    EXPECT_TRUE(replayer.kinds.empty());

    // Both strokes go to the replayer in one call, which is why a single 4, the target's kind, is
    // recorded below.
    settings.TuningRadialGradients.entries[1].strokes = {u"r1", u"r2"};
    const CDIBPtr mask = RenderDevelopMask(replayer, 1, settings, SIZE{30, 20}, {4, 2, 3}, success);
    ASSERT_TRUE(mask.IsValid());
    EXPECT_TRUE(success);
    EXPECT_EQ(mask->GetWidth(), 30);
    EXPECT_EQ(mask->GetHeight(), 20);
    EXPECT_EQ(mask->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(replayer.kinds, std::vector<int>{4});

    // Null settings are nothing to replay, which is a success. The next call does replay the
    // radial gradient entry filled above, and neither opens a box.
    EXPECT_TRUE(ReplayDevelopMasks(replayer, nullptr, SIZE{30, 20}, nullptr));
    EXPECT_TRUE(ReplayDevelopMasks(replayer, &settings, SIZE{30, 20}, nullptr));
    EXPECT_TRUE(prompts.Questions().empty());
}

// Two entries fail in two different lists, yet the user gets one box for the whole run. A failure
// does not stop the run: the detail brush entry still gets its mask at the requested size.
TEST_F(DevelopMasks, FailingEntriesGiveOneBoxAndTheOthersReplay)
{
    edit_test::Factory();
    FakeReplayer replayer;
    CDevelopParams settings;
    settings.TuningBrushes.entries[0].strokes = {u"bad"};
    // One bad stroke fails the whole entry, even after a good one. A mask of the good strokes
    // alone is not kept.
    settings.DetailGradients.entries[3].strokes = {u"good", u"bad"};
    settings.DetailBrushes.entries[2].strokes = {u"good"};
    EXPECT_FALSE(ReplayDevelopMasks(replayer, &settings, SIZE{16, 8}, nullptr));
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_FALSE(settings.TuningBrushes.entries[0].mask.IsValid());
    EXPECT_FALSE(settings.DetailGradients.entries[3].mask.IsValid());
    ASSERT_TRUE(settings.DetailBrushes.entries[2].mask.IsValid());
    EXPECT_EQ(settings.DetailBrushes.entries[2].mask->GetWidth(), 16);
}

// Covers what happens to the entry's present mask. After a failure it stays if it has the
// requested size and is dropped otherwise; after a success the new mask takes its place.
TEST_F(DevelopMasks, AFailedRebuildKeepsTheMaskThatStillFitsAndASuccessReplacesIt)
{
    auto factory = edit_test::Factory();
    FakeReplayer replayer;
    const MaskTarget tuneBrushes{2, 2, 3};
    struct Case {
        const char* name;
        std::u16string stroke;
        SIZE old;     // the mask the entry had; 0 x 0: none
        SIZE rebuilt; // the size rebuilt at
        bool succeeds;
        // Kept means the very same image object, not one that looks alike.
        bool keepsOld;
        bool hasMask;
    } const cases[] = {
        {"fails at the same size", u"bad", {16, 8}, {16, 8}, false, true, true},
        {"fails at another size", u"bad", {16, 8}, {32, 16}, false, false, false},
        {"fails without a mask", u"bad", {0, 0}, {16, 8}, false, false, false},
        {"succeeds", u"good", {16, 8}, {16, 8}, true, false, true},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so no mask or strokes key is carried over. The key is left
        // at its default here, and a failure at the same size still keeps the mask.
        CDevelopParams settings;
        AdjustmentLayer& entry = settings.TuningBrushes.entries[4];
        entry.strokes = {c.stroke};
        // A width of 0 in the table stands for an entry that had no mask.
        CDIBPtr old = c.old.cx > 0 ? factory->GetGreyDIB(c.old.cx, c.old.cy) : CDIBPtr();
        entry.mask = old;
        EXPECT_EQ(RebuildDevelopMask(replayer, 4, settings, c.rebuilt, tuneBrushes), c.succeeds) << c.name;
        EXPECT_EQ(entry.mask.IsValid() != nullptr, c.hasMask) << c.name;
        // IsValid gives the image pointer. The first half is needed because without an old mask
        // two null pointers would compare equal and count as kept.
        EXPECT_EQ(old.IsValid() && entry.mask.IsValid() == old.IsValid(), c.keepsOld) << c.name;
        if (entry.mask.IsValid()) {
            EXPECT_EQ(entry.mask->GetWidth(), c.rebuilt.cx) << c.name;
            EXPECT_EQ(entry.mask->GetHeight(), c.rebuilt.cy) << c.name;
        }
    }
    CDevelopParams settings;
    // An entry index of 7 and a target kind of 9 are both answered with false.
    EXPECT_FALSE(RebuildDevelopMask(replayer, 7, settings, SIZE{16, 8}, tuneBrushes));
    EXPECT_FALSE(RebuildDevelopMask(replayer, 0, settings, SIZE{16, 8}, MaskTarget{9, 2, 3}));
}

// The size alone does not decide whether a mask survives a failure. The entry also holds a key of
// the strokes its mask was painted from, and a key that differs from that of the present strokes
// makes the mask stale.
TEST_F(DevelopMasks, AFailedRebuildDropsAMaskPaintedFromOtherStrokes)
{
    auto factory = edit_test::Factory();
    FakeReplayer replayer;
    const MaskTarget tuneBrushes{2, 2, 3};
    CDevelopParams settings;
    AdjustmentLayer& entry = settings.TuningBrushes.entries[1];
    entry.strokes = {u"good"};
    // A successful rebuild stores the key along with the mask, so the two change together.
    ASSERT_TRUE(RebuildDevelopMask(replayer, 1, settings, SIZE{16, 8}, tuneBrushes));
    const CDIBPtr painted = entry.mask;
    ASSERT_TRUE(painted.IsValid());
    EXPECT_EQ(entry.maskStrokesKey, StrokesKey(entry.strokes));

    // The same strokes failing (no memory, say) keep the mask: it still shows what they paint.
    entry.strokes = {u"good", u"bad"};
    // Giving the entry the key of its present strokes makes the mask count as painted from them,
    // although the second one cannot be replayed.
    const std::uint64_t sameKey = StrokesKey(entry.strokes);
    entry.maskStrokesKey = sameKey;
    EXPECT_FALSE(RebuildDevelopMask(replayer, 1, settings, SIZE{16, 8}, tuneBrushes));
    EXPECT_EQ(entry.mask.IsValid(), painted.IsValid());
    EXPECT_EQ(entry.maskStrokesKey, sameKey);

    // A stroke added since the mask was painted, that does not replay: the old mask would paint the
    // adjustment where the strokes no longer say.
    entry.maskStrokesKey = StrokesKey({u"good"});
    // The size is still 16 x 8, so the differing key is the one reason to drop the mask. The key
    // goes back to 0 with it, and no key is left describing a mask that is gone.
    EXPECT_FALSE(RebuildDevelopMask(replayer, 1, settings, SIZE{16, 8}, tuneBrushes));
    EXPECT_FALSE(entry.mask.IsValid());
    EXPECT_EQ(entry.maskStrokesKey, 0u);

    // Both lists join to "abc", so the key has to take in where one stroke ends and the next
    // begins. In the same way an empty list must differ from a list holding one empty stroke.
    EXPECT_NE(StrokesKey({u"ab", u"c"}), StrokesKey({u"a", u"bc"}));
    EXPECT_NE(StrokesKey({}), StrokesKey({u""}));
}

} // namespace
