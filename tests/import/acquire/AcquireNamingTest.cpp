/*
 * Checks how acquired files get their names: expanding a template with fields and counters,
 * numbering a name that is taken, and settling what to do with an existing file. Template and
 * numbering tests pass their fields and taken paths in as callbacks, so they need no files on
 * disk. The duplicate test works on real files, because it must show that the old file survives
 * until the new one has replaced it. The run's policy is passed by reference and changes with the
 * first answer, so the order of the calls in that test matters.
 */
#include "AcquireTestSupport.h"

#include "import/acquire/AcquireNaming.h"

#include <gtest/gtest.h>

#include <set>

using namespace orquil::acquire;
namespace fs = std::filesystem;

namespace {

// A run of # marks gives the least width of the counter: 12 in four places is 0012, while 12345 is
// written in full. Every run takes the same number, and characters not allowed in a file name
// become dashes, so 12:30? turns into 12-30-.
TEST(AcquireNaming, TemplateCountersAndInvalidCharacters)
{
    acquire_test::LoadStrings();
    struct Case {
        std::u16string templ;
        std::u16string token; // what the metadata token gives
        int counter;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"scan_####", u"", 12, u"scan_0012"},
        {u"scan_####", u"", 12345, u"scan_12345"},
        {u"#", u"", 7, u"7"},
        {u"a###b##", u"", 7, u"a007b07"},
        {u"<t>_#", u"12:30?", 3, u"12-30-_3"},
        {u"<t>", u"a/b\\c*d", 1, u"a-b-c-d"},
    };
    for (const Case& c : cases) {
        // Stands in for the metadata fields: it swaps <t> for the case's text and leaves the #
        // marks for the expander.
        const orquil::import::TemplateTokenFormatter tokens = [&c](std::u16string_view text) {
            std::u16string out(text);
            const std::size_t at = out.find(u"<t>");
            if (at != std::u16string::npos)
                out.replace(at, 3, c.token);
            return out;
        };
        std::u16string name;
        EXPECT_TRUE(ExpandNameTemplate(c.templ, name, &tokens, c.counter));
        EXPECT_EQ(name, c.expected);
    }
    std::u16string name;
    EXPECT_FALSE(ExpandNameTemplate(u"x", name, nullptr, 1));
    EXPECT_FALSE(name.empty()); // the "no sample" text
    // A long template stays a file name even with a wide counter.
    const orquil::import::TemplateTokenFormatter plain;
    // A default-made formatter still counts as present, unlike the null pointer above. 300 letters
    // and a six-digit counter must come down to 259 characters.
    ASSERT_TRUE(ExpandNameTemplate(std::u16string(300, u'n') + u"#", name, &plain, 123456));
    EXPECT_LE(name.size(), 259u);
}

TEST(AcquireNaming, NumberedNamesStayInTheirFolder)
{
    acquire_test::LoadStrings();
    std::set<std::u16string> taken = {u"/d/a.jpg", u"/d/a_2.jpg", u"/d/a_3.jpg"};
    // Numbering starts at 2 and takes the first free name, so a.jpg becomes a_4.jpg. The path
    // given is not tested itself: noext is not taken and still becomes noext_2.
    const PathExists exists = [&taken](const std::u16string& p) { return taken.count(p) > 0; };
    std::u16string path = u"/d/a.jpg";
    ASSERT_TRUE(NumberDuplicateFileName(path, exists));
    EXPECT_EQ(path, u"/d/a_4.jpg");
    path = u"/d/noext";
    ASSERT_TRUE(NumberDuplicateFileName(path, exists));
    EXPECT_EQ(path, u"/d/noext_2");

    // A name at the length limit is shortened, never its folder.
    const std::u16string folder = u"/" + std::u16string(200, u'f') + u"/";
    // The folder has 202 characters, so 53 letters and .jpg fill the path to 259. Adding _2 would
    // make 261, so the stem has to give up letters.
    std::u16string longPath = folder + std::u16string(259 - folder.size() - 4, u'n') + u".jpg";
    ASSERT_EQ(longPath.size(), 259u);
    ASSERT_TRUE(NumberDuplicateFileName(longPath, [](const std::u16string&) { return false; }));
    EXPECT_LT(longPath.size(), 260u);
    EXPECT_EQ(longPath.substr(0, folder.size()), folder);
    EXPECT_EQ(longPath.substr(longPath.size() - 6), u"_2.jpg");

    // A folder so long that no name fits: refused, path untouched.
    const std::u16string deep = u"/" + std::u16string(254, u'f') + u"/a.jpg";
    // The folder alone takes 256 characters and leaves three, too few for _2.jpg.
    std::u16string copy = deep;
    EXPECT_FALSE(NumberDuplicateFileName(copy, [](const std::u16string&) { return false; }));
    EXPECT_EQ(copy, deep);
}

TEST(AcquireNaming, DuplicatePolicyAsksOnceAndReplaceKeepsTheOldFileUntilTheNewIsThere)
{
    acquire_test::LoadStrings();
    acquire_test::Scratch scratch("duplicates");
    const fs::path old = scratch.Path() / "a.jpg";
    acquire_test::WriteFile(old, "old");
    int asked = 0;
    int policy = kDuplicateAsk;
    std::u16string target = old.u16string();
    // The answer is written back into the policy, so the next call replaces without asking.
    DuplicateDecision d = ResolveDuplicateName(policy, target, [&] { ++asked; return kDuplicateReplace; });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(d.write);
    EXPECT_TRUE(d.replace);
    EXPECT_EQ(acquire_test::ReadFile(old), "old"); // nothing deleted yet
    d = ResolveDuplicateName(policy, target, [&] { ++asked; return kDuplicateSkip; });
    EXPECT_EQ(asked, 1); // the run's answer stands

    // A move that fails leaves the old file as it was.
    EXPECT_FALSE(MoveFileOver((scratch.Path() / "missing.jpg").u16string(), target));
    EXPECT_EQ(acquire_test::ReadFile(old), "old");
    acquire_test::WriteFile(scratch.Path() / "new.tmp", "new");
    // A read-only old file must not stop the replacement.
    fs::permissions(old, fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_TRUE(MoveFileOver((scratch.Path() / "new.tmp").u16string(), target));
    EXPECT_EQ(acquire_test::ReadFile(old), "new");

    struct Case {
        int answer;
        bool write, skip, stop;
    };
    // An answer that is still "ask" settles nothing and counts as stop. Each case starts with a
    // policy of its own, because the call overwrites it.
    for (const Case& c : {Case{kDuplicateNumber, true, false, false}, Case{kDuplicateSkip, false, true, false},
                          Case{kDuplicateStop, false, false, true}, Case{kDuplicateAsk, false, false, true}}) {
        int p = kDuplicateAsk;
        std::u16string t = target;
        const DuplicateDecision r = ResolveDuplicateName(p, t, [&] { return c.answer; });
        EXPECT_EQ(r.write, c.write) << c.answer;
        EXPECT_EQ(r.skip, c.skip) << c.answer;
        EXPECT_EQ(r.stop, c.stop) << c.answer;
        if (c.answer == kDuplicateNumber) {
            EXPECT_EQ(fs::path(t).filename(), "a_2.jpg");
        }
    }
}

TEST(AcquireNaming, DateFolderNames)
{
    EXPECT_TRUE(IsDateFolderName(u"2015-03-01"));
    // A short month, wrong separators, ten characters without dashes, a letter for a digit, and
    // empty text.
    for (const char16_t* text : {u"2015-3-01", u"2015_03_01", u"20150301xx", u"2015-03-0a", u""})
        EXPECT_FALSE(IsDateFolderName(text));
}

} // namespace
