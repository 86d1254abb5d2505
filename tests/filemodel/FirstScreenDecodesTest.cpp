// The first screen's decodes from a start: which pictures of a folder come first, what a take
// answers, and a stop's end of what is under way or never begun.

#include "BrowseTestSupport.h"
#include "tests/support/PumpUntil.h"

#include "filemodel/browse/FirstScreenDecodes.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::browse;

// Exercises decodes begun ahead for a folder's first pictures. A chooser passed to Start names the
// paths, a given number of threads begins them in order, and Take hands each one out once as a
// future. The tests wait on BegunCount before taking, because a path asked for before its decode
// has begun is refused and dropped. Results are compared with a direct DecodeListPicture call, and
// a stop, a replacement or an end must leave nothing to take.
constexpr ListDecodeForm kForm{130, 97, false, false};

class FirstScreenDecodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This runs before the plug-ins are constructed; a member initialiser for them would
        // reverse that order.
        EnsureCoreApp();
        m_plugIns = std::make_unique<DecoderPlugIns>();
    }
    std::u16string Path(const std::string& name) const
    {
        // An empty name adds only a separator, so Path("") names the folder itself.
        return orquil::text::Utf8ToUtf16((m_dir.path() / name).string());
    }
    std::vector<std::u16string> MakePictures(int count)
    {
        std::vector<std::u16string> paths;
        for (int i = 0; i < count; ++i) {
            const std::string name = "p" + std::to_string(i) + ".jpg";
            // Widths grow by 16 (picture 0 is 240 by 180, picture 5 is 320 by 189), so a decode
            // handed out for the wrong path shows in its native width.
            WriteTestJpeg(m_dir.path() / name, 240 + 16 * i, 180 + 9 * (i % 4), i);
            paths.push_back(Path(name));
        }
        return paths;
    }

    // Members are destroyed in reverse, so the plug-ins go before the folder. Objects local to a
    // test body are gone before either.
    ScopedTempDir m_dir;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
};

TEST(FirstScreenDecodeWidth, TwoOfEveryThreeCoresAtLeastOneAndNoMoreThanTheWalksDecodesAhead)
{
    struct Case {
        unsigned hardwareThreads; // 0: the count is unknown
        int width;
    };
    // Two thirds rounded down, then held between 1 and 15: 8 threads give 16 / 3 = 5, 1 thread
    // gives 0 and is raised to 1, 24 give 16 and are cut to 15.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{8, 5}, Case{15, 10},
                          Case{16, 10}, Case{24, 15}, Case{128, 15}})
        EXPECT_EQ(FirstScreenDecodeWidth(c.hardwareThreads), c.width) << c.hardwareThreads << " threads";
}

TEST_F(FirstScreenDecodesTest, TheFirstPicturesAreThoseAListShowsFirstThatTheWalkDecodesAhead)
{
    // All get the same kind of content, so the choice rests on the names. The expected order
    // compares numbers by value and ignores case: P2 comes before p9 and p9 before p10, where
    // plain text order would put p10 ahead of p9.
    for (const char* name : {"p10.jpg", "p9.jpg", "P2.jpg", "p1.png", ".hidden.jpg", "notes.txt", "scan.tif",
                             "noextension"})
        WriteTestJpeg(m_dir.path() / name, 64, 48);
    fs::create_directories(m_dir.path() / "p0.jpg"); // a folder named as a picture
    struct Case {
        std::size_t count;
        std::vector<std::string> names;
    };
    // The count cuts the sorted list, so 3 drops p10.jpg, although it was the first file written.
    const Case cases[] = {
        {10, {"p1.png", "P2.jpg", "p9.jpg", "p10.jpg"}},
        {3, {"p1.png", "P2.jpg", "p9.jpg"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::u16string> expected;
        for (const std::string& name : c.names)
            expected.push_back(Path(name));
        EXPECT_EQ(FirstPicturesOfFolder(Path(""), c.count), expected);
    }
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(FirstPicturesOfFolder(Path("not-there"), 10).empty());
}

TEST_F(FirstScreenDecodesTest, EachTakeAnswersThePicturesOwnDecodeOnceAndOnlyInItsForm)
{
    const std::vector<std::u16string> paths = MakePictures(6);
    std::vector<std::u16string> chosen = paths;
    chosen.push_back(paths[2]); // chosen twice: decoded once
    FirstScreenDecodes decodes(kForm, 3);
    ASSERT_TRUE(decodes.Start([chosen] { return chosen; }));
    EXPECT_FALSE(decodes.Start([chosen] { return chosen; })) << "started once";

    // What the chooser gave is there to take once its decode has begun.
    ASSERT_TRUE(PumpUntil([&] { return decodes.BegunCount() == static_cast<int>(paths.size()); }));
    std::optional<std::future<DecodedPicture>> first = decodes.Take(paths[0], kForm);
    // A refused take for another form or box must not use the decode up: the loop below still
    // takes paths[1] in its own form.
    EXPECT_FALSE(decodes.Take(paths[1], {130, 97, true, true}).has_value()) << "another form";
    EXPECT_FALSE(decodes.Take(paths[1], {160, 120, false, false}).has_value()) << "another box";
    EXPECT_FALSE(decodes.Take(Path("p99.jpg"), kForm).has_value()) << "not chosen";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        // Picture 0 was handed out above, so its future is moved in here; a second Take would
        // answer nothing.
        std::optional<std::future<DecodedPicture>> taken = i == 0 ? std::move(first) : decodes.Take(paths[i], kForm);
        ASSERT_TRUE(taken.has_value());
        EXPECT_FALSE(decodes.Take(paths[i], kForm).has_value()) << "taken already";
        const DecodedPicture early = taken->get();
        // The reference is decoded afresh on this thread from the same file and in the same form.
        const DecodedPicture own = DecodeListPicture(paths[i], kForm, true, nullptr, nullptr);
        ASSERT_TRUE(early.decoded && !early.error);
        ASSERT_TRUE(early.list.IsValid() && own.list.IsValid());
        EXPECT_TRUE(early.listBytes.empty()) << "the store encodes it as it stores it";
        EXPECT_EQ(early.image->GetNativeWidth(0), own.image->GetNativeWidth(0));
        EXPECT_EQ(early.mode, own.mode);
        ASSERT_EQ(early.list->GetWidth(), own.list->GetWidth());
        ASSERT_EQ(early.list->GetHeight(), own.list->GetHeight());
        // Sizes are asserted equal first, so the memcmp over own's size cannot run past the end of
        // early's pixels.
        ASSERT_EQ(early.list->GetImageSize(), own.list->GetImageSize());
        EXPECT_EQ(std::memcmp(early.list->GetBits(), own.list->GetBits(), own.list->GetImageSize()), 0)
            << "the same pixels";
    }
    // Only successful takes count: the refused ones above leave the total at six.
    EXPECT_EQ(decodes.TakenCount(), static_cast<int>(paths.size()));
}

TEST_F(FirstScreenDecodesTest, AFileWrittenSinceItsDecodeBeganIsNotTaken)
{
    const std::vector<std::u16string> paths = MakePictures(3);
    FirstScreenDecodes decodes(kForm, 1);
    // The chooser may run after Start returns, so what it captures by reference must live on;
    // paths is declared before decodes and outlives it.
    ASSERT_TRUE(decodes.Start([&] { return paths; }));
    ASSERT_TRUE(PumpUntil([&] { return decodes.BegunCount() == 3; }));
    // The decode of p1 had begun on the earlier file and may hold its pixels, so it must no longer
    // be handed out.
    WriteTestJpeg(m_dir.path() / "p1.jpg", 500, 100, 9); // a copy that was still coming in
    fs::remove(m_dir.path() / "p2.jpg");
    EXPECT_TRUE(decodes.Take(paths[0], kForm).has_value()) << "unchanged";
    EXPECT_FALSE(decodes.Take(paths[1], kForm).has_value()) << "written since";
    EXPECT_FALSE(decodes.Take(paths[2], kForm).has_value()) << "gone";
}

TEST_F(FirstScreenDecodesTest, APictureNotBegunWhenTakenIsLeftToTheWalkAndNeverBegins)
{
    const std::vector<std::u16string> paths = MakePictures(40);
    FirstScreenDecodes decodes(kForm, 1);
    ASSERT_TRUE(decodes.Start([&] { return paths; }));
    ASSERT_TRUE(PumpUntil([&] { return decodes.BegunCount() >= 1; }));
    // One thread has forty to decode in order: the last has not begun (unless this thread was
    // held up for all of them, which the count below allows for).
    const bool lastTaken = decodes.Take(paths.back(), kForm).has_value();
    // Empty either way: the first call took the decode, or it struck the path off before its turn
    // came.
    EXPECT_FALSE(decodes.Take(paths.back(), kForm).has_value()) << "not there to take later";
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        std::optional<std::future<DecodedPicture>> one;
        // Each path must have begun before it is asked for, as an early Take would drop it and
        // fail the next assertion.
        ASSERT_TRUE(PumpUntil([&] { return decodes.BegunCount() > static_cast<int>(i); }));
        one = decodes.Take(paths[i], kForm);
        ASSERT_TRUE(one.has_value()) << i;
        EXPECT_TRUE(one->get().decoded) << i;
    }
    // All 40 begin if the last was taken in time; otherwise the refused Take removed it and 39 do.
    EXPECT_EQ(decodes.BegunCount(), static_cast<int>(paths.size()) - (lastTaken ? 0 : 1));
}

TEST_F(FirstScreenDecodesTest, AStopEndsEveryTakenDecodeAndLeavesNothingToTake)
{
    const std::vector<std::u16string> paths = MakePictures(24);
    auto decodes = std::make_unique<FirstScreenDecodes>(kForm, 2);
    ASSERT_TRUE(decodes->Start([&] { return paths; }));
    ASSERT_TRUE(PumpUntil([&] { return decodes->BegunCount() >= 2; }));
    std::vector<std::future<DecodedPicture>> taken;
    // Paths that have not begun give no future and are skipped, so between 2 and 24 are collected.
    for (const std::u16string& path : paths)
        if (auto one = decodes->Take(path, kForm))
            taken.push_back(std::move(*one));
    ASSERT_GE(taken.size(), 2u);
    decodes->Stop();
    // A repeated stop must be harmless.
    decodes->Stop();
    EXPECT_FALSE(decodes->Take(paths[0], kForm).has_value());
    // Each one has ended, whether its decode was made, cut short or never begun: none is left
    // waiting, and only a whole decode answers with a picture.
    for (std::future<DecodedPicture>& one : taken) {
        // A zero wait only asks for the state. Asserting it first keeps get() from blocking the
        // test on a future that never ends.
        ASSERT_EQ(one.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        try {
            // get() rethrows what a decode that was cut short or never begun stored; the empty
            // handler accepts that as an ending too.
            const DecodedPicture decoded = one.get();
            EXPECT_TRUE(decoded.decoded && decoded.list.IsValid());
        } catch (const std::exception&) {
        }
    }
    decodes.reset();

    // Nor does a stop before the chooser has run leave anything.
    FirstScreenDecodes stopped(kForm, 2);
    ASSERT_TRUE(stopped.Start([&] { return paths; }));
    stopped.Stop();
    EXPECT_FALSE(stopped.Take(paths[0], kForm).has_value());
    // Stop is final even when no decode had begun.
    EXPECT_FALSE(stopped.Start([&] { return paths; })) << "a stopped one does not start again";
}

TEST_F(FirstScreenDecodesTest, OnlyTheInstalledDecodesAreTakenAndEndingThemStopsThem)
{
    const std::vector<std::u16string> paths = MakePictures(2);
    auto first = std::make_shared<FirstScreenDecodes>(kForm, 1);
    ASSERT_TRUE(first->Start([&] { return paths; }));
    // Starting does not install: the free function answers nothing until the object is handed to
    // InstallFirstScreenDecodes.
    EXPECT_FALSE(TakeFirstScreenDecode(paths[0], kForm).has_value()) << "none installed";
    InstallFirstScreenDecodes(first);
    ASSERT_TRUE(PumpUntil([&] { return first->BegunCount() == 2; }));
    std::optional<std::future<DecodedPicture>> taken = TakeFirstScreenDecode(paths[0], kForm);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->get().decoded);

    // Installing others stops those installed before.
    auto second = std::make_shared<FirstScreenDecodes>(kForm, 1);
    ASSERT_TRUE(second->Start([&] { return paths; }));
    InstallFirstScreenDecodes(second);
    // paths[1] had begun in first and was never taken, so only the stop can explain the empty
    // answer. The local shared_ptr keeps first alive to be asked.
    EXPECT_FALSE(first->Take(paths[1], kForm).has_value());
    ASSERT_TRUE(PumpUntil([&] { return second->BegunCount() == 2; }));
    EXPECT_TRUE(TakeFirstScreenDecode(paths[1], kForm).has_value());
    EndFirstScreenDecodes();
    // The same holds for paths[0] in second, which had begun and was not taken before the end.
    EXPECT_FALSE(second->Take(paths[0], kForm).has_value());
    EXPECT_FALSE(TakeFirstScreenDecode(paths[0], kForm).has_value());
}

} // namespace
} // namespace orquil::test
