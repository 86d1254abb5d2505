// The develop undo history: merging of named changes, the redo tail, labels and the camera defaults.

#include "edit/develop/CDevelopUndoManager.h"

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

namespace {

// Exercises the develop undo history as a list of settings snapshots with a current position. The
// fixture resets the manager to default settings, so step 0 is that baseline and the counts below
// are one more than the steps pushed. The tests push settings that differ mainly in exposure, then
// read back the count, the position, a step's settings or its label. Undo and Redo move the
// position and hand back the settings of the step they land on, and a push made below the top cuts
// off what lay above.
CDevelopParams WithExposure(double exposure)
{
    CDevelopParams settings;
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = exposure;
    return settings;
}

class DevelopUndoStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The label test compares against strings of this bundle. A failed ASSERT in SetUp makes
        // the framework skip the test body.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        stack.Reset(CDevelopParams());
    }
    CDevelopUndoManager stack;
};

TEST_F(DevelopUndoStack, NamedChangesOfOneControlMergeIntoOneStep)
{
    stack.PushNamed(WithExposure(0.1), u"Exposure");
    stack.PushNamed(WithExposure(0.2), u"Exposure");
    stack.PushNamed(WithExposure(0.3), u"Exposure");
    // Step 0 is the baseline from SetUp and step 1 is the merged change, which holds the last of
    // the three values.
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_DOUBLE_EQ(stack.At(1).settings.Exposure.Exposure, 0.3);

    // Another control in between makes separate steps.
    CDevelopParams contrast = WithExposure(0.3);
    contrast.Exposure.Contrast = 10;
    stack.PushNamed(contrast, u"Contrast");
    // The last step is now named Contrast, so this Exposure change finds nothing to merge with.
    // The steps are baseline, Exposure 0.3, Contrast, Exposure 0.4, which gives a count of 4 and
    // position 3.
    stack.PushNamed(WithExposure(0.4), u"Exposure");
    EXPECT_EQ(stack.Count(), 4);
    EXPECT_EQ(stack.Position(), 3);

    // A merge only happens for kind 1: a kind-8 step of the same name adds a step.
    stack.PushKind8(WithExposure(0.5), u"Exposure");
    EXPECT_EQ(stack.Count(), 5);
}

TEST_F(DevelopUndoStack, SettingsEqualToTheLastStepAddNothing)
{
    stack.PushNamed(WithExposure(0.1), u"Exposure");
    // Neither another kind nor another name makes a step when the settings are the same as those
    // of the last one.
    stack.PushKind3(WithExposure(0.1));
    stack.PushNamed(WithExposure(0.1), u"Other");
    EXPECT_EQ(stack.Count(), 2);
    // Going back to an earlier value is still a change from the last step.
    stack.PushNamed(CDevelopParams(), u"Contrast");
    EXPECT_EQ(stack.Count(), 3);
}

TEST_F(DevelopUndoStack, UndoRedoAndAPushDropTheRedoTail)
{
    stack.PushNamed(WithExposure(0.1), u"A");
    stack.PushNamed(WithExposure(0.2), u"B");
    stack.PushNamed(WithExposure(0.3), u"C");

    CDevelopParams out;
    // Undo hands back the settings of the step it moves to, not of the one it leaves: from C at
    // 0.3 it returns B's 0.2.
    ASSERT_TRUE(stack.Undo(out));
    EXPECT_DOUBLE_EQ(out.Exposure.Exposure, 0.2);
    ASSERT_TRUE(stack.Undo(out));
    EXPECT_DOUBLE_EQ(out.Exposure.Exposure, 0.1);
    EXPECT_TRUE(stack.CanRedo());
    ASSERT_TRUE(stack.Redo(out));
    EXPECT_DOUBLE_EQ(out.Exposure.Exposure, 0.2);
    // The position has gone 3, 2, 1, 2 and is now back at 1, on step A, with B and C still ahead
    // as the redo tail.
    ASSERT_TRUE(stack.Undo(out));

    stack.PushNamed(WithExposure(0.9), u"D");
    // D takes index 2 in place of B, and C is gone as well: baseline, A, D.
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_FALSE(stack.CanRedo());
    EXPECT_FALSE(stack.Redo(out));
    EXPECT_DOUBLE_EQ(stack.At(2).settings.Exposure.Exposure, 0.9);

    ASSERT_TRUE(stack.Undo(out));
    ASSERT_TRUE(stack.Undo(out));
    EXPECT_FALSE(stack.CanUndo());
    // The 5.0 is a marker: an Undo refused at the baseline has to leave the caller's settings
    // untouched.
    out = WithExposure(5.0);
    EXPECT_FALSE(stack.Undo(out));
    EXPECT_DOUBLE_EQ(out.Exposure.Exposure, 5.0);
}

TEST_F(DevelopUndoStack, KindSevenReplacesTheCurrentStep)
{
    stack.PushNamed(WithExposure(0.1), u"A");
    // The step at index 1 is overwritten in place, so the count stays 2 although the exposure goes
    // from 0.1 to 0.7.
    stack.Push(WithExposure(0.7), CDevelopUndoManager::kReplaceCurrent, u"ignored");
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_DOUBLE_EQ(stack.At(1).settings.Exposure.Exposure, 0.7);

    // This manager was never Reset and has no baseline. With no current step to replace, the push
    // adds nothing.
    CDevelopUndoManager empty;
    empty.Push(WithExposure(0.7), CDevelopUndoManager::kReplaceCurrent, u"");
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(DevelopUndoStack, LabelsNameTheStepOfEachKind)
{
    // With just the baseline there is nothing to undo or redo. Both calls return false and must
    // not write to the text.
    std::u16string text = u"untouched";
    EXPECT_FALSE(stack.GetUndoLabel(text));
    EXPECT_FALSE(stack.GetRedoLabel(text));
    EXPECT_EQ(text, u"untouched");

    const std::u16string undo = orquil::lang::LoadString(26718);
    const std::u16string redo = orquil::lang::LoadString(26719);
    // An empty prefix would make the label comparisons below prove little, so the test stops here.
    ASSERT_FALSE(undo.empty());

    stack.PushKind3(WithExposure(0.1));
    ASSERT_TRUE(stack.GetUndoLabel(text));
    EXPECT_EQ(text, undo + u" " + orquil::lang::LoadString(27273));

    struct Case {
        int kind;
        std::u16string name;
        std::u16string label;
    };
    std::u16string preset = orquil::lang::LoadString(27272);
    // If the loaded text had no %s, find would return npos and replace would throw, so a changed
    // string fails here at once.
    preset.replace(preset.find(u"%s"), 2, u"Vivid");
    const Case cases[] = {
        {CDevelopUndoManager::kNamedChange, u"Exposure", u"Exposure"},
        {CDevelopUndoManager::kPresetApplied, u"Vivid", preset},
        {CDevelopUndoManager::kRevertToInitial, u"", orquil::lang::LoadString(27274)},
        {CDevelopUndoManager::kPreviousImageSettings, u"", orquil::lang::LoadString(27276)},
        {CDevelopUndoManager::kPasted, u"", orquil::lang::LoadString(27275)},
        {CDevelopUndoManager::kNamedOperation, u"Auto", u"Auto"},
    };
    double exposure = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The exposure is raised before it is used, giving 1.5, 2.0 and so on. Each pushed step
        // must differ from the last one, since equal settings add no step.
        stack.Push(WithExposure(exposure += 0.5), c.kind, c.name);
        ASSERT_TRUE(stack.GetUndoLabel(text));
        EXPECT_EQ(text, undo + u" " + c.label);
        CDevelopParams out;
        // The undo label names the current step and the redo label the one just undone, so the
        // same label is checked from both sides.
        ASSERT_TRUE(stack.Undo(out));
        ASSERT_TRUE(stack.GetRedoLabel(text));
        EXPECT_EQ(text, redo + u" " + c.label);
        // Going forward again puts the position back on the top step, so that the next push drops
        // nothing.
        ASSERT_TRUE(stack.Redo(out));
    }
    EXPECT_FALSE(stack.GetStepName(-1, text));
    // Count() - 1 is a valid index for At, yet it is refused here, just like -1.
    EXPECT_FALSE(stack.GetStepName(stack.Count() - 1, text));
}

TEST_F(DevelopUndoStack, CopiesAreDeepAndIndependent)
{
    stack.PushNamed(WithExposure(0.1), u"A");
    CDevelopUndoManager copy(stack);
    copy.PushNamed(WithExposure(0.2), u"B");
    // The push into the copy must not show in the source, which keeps its baseline and A.
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(copy.Count(), 3);
    // Assigning a manager to itself must not clear the steps it is about to copy.
    copy = copy;
    EXPECT_EQ(copy.Count(), 3);
    copy = stack;
    // Assignment replaces the whole history: the three steps of the copy become the source's two,
    // and the position follows to 1.
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Position(), 1);
    EXPECT_EQ(copy.At(1).name, u"A");
}

TEST_F(DevelopUndoStack, CameraDefaultsReachOnlyAsShotAndInactiveCurveSteps)
{
    CDevelopParams asShot = WithExposure(0.1);
    asShot.WhiteBalance.AsShot = 1;
    // The curves are inactive here but active in the defaults below, which shows that the patch
    // takes over the curve values without switching the curves on.
    asShot.BrightnessContrastCurves.Active = 0;
    CDevelopParams custom = WithExposure(0.2);
    custom.WhiteBalance.AsShot = 0;
    custom.WhiteBalance.Temperature = 3000;
    custom.WhiteBalance.Tint = -4;
    custom.BrightnessContrastCurves.Active = 1;
    custom.BrightnessContrastCurves.RGB.Gamma = 2.0;
    stack.PushNamed(asShot, u"A");
    stack.PushNamed(custom, u"B");

    CDevelopParams defaults;
    defaults.WhiteBalance.Temperature = 6100;
    defaults.WhiteBalance.Tint = 7;
    defaults.BrightnessContrastCurves.Active = 1;
    defaults.BrightnessContrastCurves.RGB.Gamma = 1.4;
    // Both steps already in the history are patched in place. A takes temperature, tint and gamma
    // from the defaults and keeps its own exposure, while B, with its own white balance and active
    // curves, keeps everything.
    stack.PatchRawDefaults(defaults);

    const CDevelopParams& a = stack.At(1).settings;
    EXPECT_EQ(a.WhiteBalance.Temperature, 6100);
    EXPECT_EQ(a.WhiteBalance.Tint, 7);
    EXPECT_EQ(a.BrightnessContrastCurves.Active, 0);
    EXPECT_DOUBLE_EQ(a.BrightnessContrastCurves.RGB.Gamma, 1.4);
    EXPECT_DOUBLE_EQ(a.Exposure.Exposure, 0.1);

    const CDevelopParams& b = stack.At(2).settings;
    EXPECT_EQ(b.WhiteBalance.Temperature, 3000);
    EXPECT_EQ(b.WhiteBalance.Tint, -4);
    EXPECT_EQ(b.BrightnessContrastCurves.Active, 1);
    EXPECT_DOUBLE_EQ(b.BrightnessContrastCurves.RGB.Gamma, 2.0);
}

} // namespace
