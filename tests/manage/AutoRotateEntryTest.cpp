// The turn chosen for each EXIF orientation, and what AutoRotateEntry asks of its frame.

#include "manage/AutoRotateEntry.h"
#include "FrameTestEntries.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using orquil::browser::AutoRotateEntry;
using orquil::browser::GetAutoRotateAngle;
using orquil::browser::IAutoRotateHost;

// Stands for an empty optional in the tables. It cannot be mistaken for a turn, since the turns in
// the table are 0, 90, 180 and 270, and 0 is a real answer: the orientation-aware transform.
constexpr int kNone = -1;

// One orientation with its two possible outcomes. A single `other` column is enough because
// ExifRotate and force, alone or together, must lead to the same answer.
struct AngleCase {
    int orientation;
    int plainTurn; ///< ExifRotate off, no force
    int other;     ///< ExifRotate on, or force
};

// Mirrored orientations (2, 4, 5, 7) are never turned by a plain angle: 2, 4 and 7 take the
// orientation-aware transform (0), as they do with ExifRotate on.
const AngleCase kAngleCases[] = {
    {0, kNone, kNone}, {1, kNone, kNone}, {2, 0, 0}, {3, 180, 0}, {4, 0, 0},
    {5, kNone, kNone}, {6, 90, 0},        {7, 0, 0}, {8, 270, 0}, {9, kNone, kNone},
};

TEST(AutoRotateEntryTest, AngleByOrientationExifRotateAndForce)
{
    // Ten orientations, including 0 and 9 outside the valid range 1 to 8, each with the four
    // combinations of the two switches.
    for (const AngleCase& test : kAngleCases) {
        for (const bool exifRotate : {false, true}) {
            for (const bool force : {false, true}) {
                SCOPED_TRACE(testing::Message() << "orientation " << test.orientation << " ExifRotate " << exifRotate
                                                << " force " << force);
                // The plain turn applies only when both switches are off. Orientation 6 gives 90
                // in that one case and 0 in the other three.
                const int expected = !exifRotate && !force ? test.plainTurn : test.other;
                const std::optional<int> angle = GetAutoRotateAngle(test.orientation, exifRotate, force);
                EXPECT_EQ(angle.value_or(kNone), expected);
            }
        }
    }
}

// A frame whose answers are set through its fields and which counts what it is asked. The defaults
// describe the case where everything succeeds, so each test below changes just the one answer it
// is about.
class RotateHost final : public IAutoRotateHost {
public:
    bool ReadOrientation(const DirEntryRefCountPtr&, int& value) override
    {
        // The value is written even when the host reports no orientation, so the untagged case
        // below hands over a 6 together with false. The caller has to go by the return value, not
        // by the number.
        value = orientation;
        return hasOrientation;
    }
    bool IsHeldBack(const DirEntryRefCountPtr&) override { return heldBack; }
    bool IsExifRotateOn() override { return exifRotate; }
    bool ConfirmRotate() override
    {
        ++questions;
        return confirmAnswer;
    }
    bool Transform(const DirEntryRefCountPtr&, int angle) override
    {
        // Recorded before the result is returned, so a failing transform still shows which angle
        // was tried.
        angles.push_back(angle);
        return transformWorks;
    }
    void OnRotated(const DirEntryRefCountPtr&) override { ++rotated; }
    void ShowError(int textId) override { errors.push_back(textId); }

    int orientation = 6;
    bool hasOrientation = true;
    bool heldBack = false;
    bool exifRotate = false;
    bool confirmAnswer = true;
    bool transformWorks = true;
    int questions = 0;
    int rotated = 0;
    std::vector<int> angles;
    std::vector<int> errors;
};

TEST(AutoRotateEntryTest, RunsTheTransformAndReportsWhatStopsIt)
{
    const DirEntryRefCountPtr entry = orquil::test::MakeNamedEntry("portrait.jpg");

    RotateHost turned;
    // The last argument is the force flag. Without it orientation 6 is turned by 90; the failing
    // case below passes true and asks for 0 instead.
    EXPECT_TRUE(AutoRotateEntry(turned, entry, true, false));
    EXPECT_EQ(turned.questions, 1);
    EXPECT_EQ(turned.angles, std::vector<int>{90});
    EXPECT_EQ(turned.rotated, 1);
    EXPECT_TRUE(turned.errors.empty());

    RotateHost heldBack;
    heldBack.heldBack = true;
    // The held-back check comes before the question and the transform: the error is shown and
    // neither of the others happens.
    EXPECT_FALSE(AutoRotateEntry(heldBack, entry, true, true));
    EXPECT_EQ(heldBack.errors, std::vector<int>{orquil::browser::kAutoRotateHeldBackText});
    EXPECT_TRUE(heldBack.angles.empty());
    EXPECT_EQ(heldBack.questions, 0);

    RotateHost declined;
    declined.confirmAnswer = false;
    // A declined question ends the call with false before the transform.
    EXPECT_FALSE(AutoRotateEntry(declined, entry, true, true));
    EXPECT_TRUE(declined.angles.empty());
    EXPECT_EQ(declined.rotated, 0);

    RotateHost failing;
    failing.transformWorks = false;
    // The transform was tried, so its angle is on record, but the error text is shown and
    // OnRotated is not called.
    EXPECT_FALSE(AutoRotateEntry(failing, entry, false, true));
    EXPECT_EQ(failing.angles, std::vector<int>{0});
    EXPECT_EQ(failing.errors, std::vector<int>{orquil::browser::kAutoRotateFailedText});
    EXPECT_EQ(failing.rotated, 0);

    RotateHost upright;
    // Orientation 1 is already upright and yields no angle, so this ends quietly: no question, no
    // transform and no error. A missing orientation ends the same way.
    upright.orientation = 1;
    EXPECT_FALSE(AutoRotateEntry(upright, entry, true, true));
    RotateHost untagged;
    untagged.hasOrientation = false;
    EXPECT_FALSE(AutoRotateEntry(untagged, entry, true, true));
    // A null entry is refused even by a host that would have turned a real one.
    EXPECT_FALSE(AutoRotateEntry(turned, DirEntryRefCountPtr(), true, true));
    for (const RotateHost* host : {&upright, &untagged})
        EXPECT_TRUE(host->angles.empty() && host->errors.empty() && host->questions == 0);
}

} // namespace
