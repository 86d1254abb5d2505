// The rules of the metadata editing commands: what the copy dialog starts with, the caption loop,
// keyword lines and the restore commands' choices.

#include "manage/MetadataEditSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orquil::browser {
namespace {

TEST(CopyMetadataSteps, StartingBoxesFollowWhatTheItemCarriesAndItsFormat)
{
    struct Case {
        const char* name;
        // A null optional means the question about the item could not be answered, which is
        // different from the answer "no". The last row expects the choice's own defaults for that
        // case, even for a GIF.
        std::optional<bool> iptc;
        std::optional<bool> exif;
        bool raw;
        const char* format;
        CopyMetadataChoice expected;
    };
    // The expected boxes are positional. In these rows the first and fourth follow IPTC and the
    // second stays ticked. The third and fifth need EXIF and also a format that can take it: "GIF
    // carrying EXIF" has them off, while the raw item has them on with the code CR2.
    const Case cases[] = {
        {"JPEG with both", true, true, false, "JPG", {true, true, true, true, true}},
        {"GIF carrying EXIF", true, true, false, "GIF", {true, true, false, true, false}},
        {"RAW of any format code", false, true, true, "CR2", {false, true, true, false, true}},
        {"TIFF without IPTC", false, true, false, "TIFF", {false, true, true, false, true}},
        {"PNG without EXIF", true, false, false, "PNG", {true, true, false, true, false}},
        {"queries failed: both stay ticked", std::nullopt, std::nullopt, false, "GIF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CopyMetadataStartChoice(c.iptc, c.exif, c.raw, c.format), c.expected);
    }
}

TEST(DescribeSteps, ApplyToAllOnTheFirstCaptionsEveryEntryWithOneDialog)
{
    struct Case {
        const char* name;
        std::size_t count;
        std::vector<CaptionAnswer> answers;
        int asked;
        std::vector<std::u16string> captions;
        // One element per dialog shown, so its length has to agree with asked. The flag is true
        // just for the first dialog of several entries.
        std::vector<bool> offered;
    };
    // In the cancel row the first answer writes "a". The second is refused, so its text "ignored"
    // is dropped and the third entry is not asked about. That leaves two dialogs counted, the
    // cancelled one included, and "old" in the last two captions.
    const Case cases[] = {
        {"apply to all on the first of three", 3, {{true, u"sea", true}}, 1, {u"sea", u"sea", u"sea"}, {true}},
        {"one by one", 3, {{true, u"a", false}, {true, u"b", false}, {true, u"c", true}}, 3, {u"a", u"b", u"c"},
         {true, false, false}},
        {"cancel on the second stops", 3, {{true, u"a", false}, {false, u"ignored", false}}, 2, {u"a", u"old", u"old"},
         {true, false}},
        {"one entry: no apply-to-all, a tick means nothing", 1, {{true, u"x", true}}, 1, {u"x"}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> captions(c.count, u"old");
        std::vector<bool> offered;
        std::size_t next = 0;
        const int asked = DescribeEntries(
            c.count,
            [&](std::size_t i) { return CaptionRequest{captions[i], u"name", true}; },
            [&](const CaptionRequest& request) {
                offered.push_back(request.offerApplyToAll);
                // Answers are used up in order. Once they run out a default answer is returned, so
                // a loop that asks too often shows up as a wrong count and not as a read past the
                // vector.
                return next < c.answers.size() ? c.answers[next++] : CaptionAnswer{};
            },
            [&](std::size_t i, const std::u16string& text) { captions[i] = text; });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(offered, c.offered);
    }
}

TEST(KeywordSteps, LinesSplitTrimAndDropRepeatsAndEditsChangeOnlyWhatMoved)
{
    // Semicolons and line breaks separate keywords, while "|" stays inside one as part of its
    // path. The empty piece between ";;" is dropped, and "beach" falls out as a repeat of "Beach",
    // whose first spelling is kept.
    EXPECT_EQ(SplitKeywordText(u" Beach ; Places|Sea;;beach\n Family "),
              (std::vector<std::u16string>{u"Beach", u"Places|Sea", u"Family"}));
    EXPECT_TRUE(SplitKeywordText(u" ; \n ").empty());
    EXPECT_EQ(JoinKeywordText({u"a", u"b|c"}), u"a; b|c");

    struct Case {
        const char* name;
        std::vector<std::u16string> shared;
        std::u16string typed;
        std::vector<std::u16string> add;
        std::vector<std::u16string> remove;
    };
    // Comparison ignores case on both sides. With Beach and Family shared, typing "family" removes
    // Beach and does not add Family again in the new spelling.
    const Case cases[] = {
        {"one added", {u"Beach"}, u"Beach; Family", {u"Family"}, {}},
        {"one removed", {u"Beach", u"Family"}, u"family", {}, {u"Beach"}},
        {"case alone changes nothing", {u"Beach"}, u"BEACH", {}, {}},
        {"all cleared", {u"Beach", u"Sea"}, u"", {}, {u"Beach", u"Sea"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeywordEdit edit = DiffKeywords(c.shared, SplitKeywordText(c.typed));
        EXPECT_EQ(edit.add, c.add);
        EXPECT_EQ(edit.remove, c.remove);
    }
}

TEST(RestoreSteps, RestoreOriginalNeedsAKeptOrDevelopedEntryOutsideArchives)
{
    RestoreCandidate plain;
    RestoreCandidate kept;
    kept.hasOriginal = true;
    RestoreCandidate developedInArchive;
    developedInArchive.developed = true;
    developedInArchive.inArchive = true;
    EXPECT_FALSE(CanRestoreOriginal({}));
    // The archive rule outweighs the developed mark, and a plain entry adds nothing. The next
    // check shows that one qualifying entry is enough for the whole selection.
    EXPECT_FALSE(CanRestoreOriginal({plain, developedInArchive}));
    EXPECT_TRUE(CanRestoreOriginal({plain, kept}));

    RestoreCandidate full;
    // isImage is not set here, yet the entry is accepted and clearing isImage below refuses it, so
    // a new candidate counts as an image by default.
    full.editable = full.developed = full.hasOriginal = true;
    EXPECT_TRUE(TakesRestoreDeveloped(full));
    for (bool RestoreCandidate::*field : {&RestoreCandidate::editable, &RestoreCandidate::developed,
                                          &RestoreCandidate::hasOriginal, &RestoreCandidate::isImage}) {
        // A fresh copy for each field keeps exactly one condition missing at a time, so a refusal
        // can be put down to that field.
        RestoreCandidate missing = full;
        missing.*field = false;
        EXPECT_FALSE(TakesRestoreDeveloped(missing));
    }
    RestoreCandidate movie = full;
    movie.isMediaFile = true;
    EXPECT_FALSE(TakesRestoreDeveloped(movie));
}

TEST(AutoRotateSteps, OrientationTextReadsItsLeadingNumber)
{
    EXPECT_EQ(OrientationFromText(u"6"), 6);
    EXPECT_EQ(OrientationFromText(u"8 (rotate 270)"), 8);
    EXPECT_EQ(OrientationFromText(u"Horizontal"), 0);
    EXPECT_EQ(OrientationFromText(u""), 0);
    // The fourteen digits come back as 999999, so the result is bounded and does not follow the
    // number's real value.
    EXPECT_EQ(OrientationFromText(u"99999999999999"), 999999) << "a long run of digits never overflows";
}

} // namespace
} // namespace orquil::browser
