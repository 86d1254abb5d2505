// Paths of old catalogues in their legacy code page: components, prefixes, walking one level at a
// time, and bytes the code page does not define.

#include "catalog/requests/CAnsiPathWalker.h"

#include <gtest/gtest.h>

namespace {

// A refused start gives the marker text, which keeps it apart from a walk that starts but has no
// segments left. The limit of 20 ends the loop should a walk never finish.
std::vector<std::string> Walk(CAnsiPathWalker& walker, const char* prefix)
{
    std::vector<std::string> segments;
    if (!walker.StartAfter(prefix))
        return {"<no walk>"};
    std::string segment;
    while (walker.NextSegment(segment) && segments.size() < 20)
        segments.push_back(segment);
    return segments;
}

} // namespace

TEST(AnsiPathWalkerTest, ComponentsAndPrefixes)
{
    EXPECT_EQ("name.jpg", CAnsiPathWalker("name.jpg").GetLastComponent());
    EXPECT_EQ("c.jpg", CAnsiPathWalker("C:\\a\\b", "c.jpg").GetLastComponent());
    EXPECT_EQ("C:\\a\\b\\c", CAnsiPathWalker("C:\\a\\b\\", "c").GetPath());
    EXPECT_EQ("", CAnsiPathWalker(nullptr).GetPath());

    // A prefix counts only at a component boundary and in any case: c:\photos matches, C:\Pho does
    // not, since it cuts Photos in two. The path also counts as under itself.
    const CAnsiPathWalker path("C:\\Photos\\Trip\\x.jpg");
    struct Case {
        const char* prefix;
        bool under;
    };
    for (const Case& c : {Case{"C:\\Photos\\Trip\\x.jpg", true}, Case{"c:\\photos", true}, Case{"C:", true},
                          Case{"C:\\Pho", false}, Case{"", false}, Case{nullptr, false}, Case{"D:\\", false}})
        EXPECT_EQ(c.under, path.IsUnder(c.prefix)) << (c.prefix ? c.prefix : "(null)");
}

TEST(AnsiPathWalkerTest, AWalkGivesOneSegmentPerLevel)
{
    struct Case {
        const char* path;
        const char* prefix;
        bool plainLeadingSeparator;
        std::vector<std::string> segments;
    };
    // The prefix is skipped whole: after c:\A the path C:\a\b\c.jpg gives b and c.jpg. A trailing
    // separator adds no empty segment. A single leading separator swallows the first component
    // unless it is declared plain: \top\d gives d, or top and d.
    const Case cases[] = {
        {"C:\\a\\b\\c.jpg", "", false, {"C:", "a", "b", "c.jpg"}},
        {"C:\\a\\b\\c.jpg", "c:\\A", false, {"b", "c.jpg"}},
        {"C:\\a", "C:\\a", false, {}},
        {"C:\\a\\b", "C:\\x", false, {"<no walk>"}},
        {"\\\\server\\share\\d", "", false, {"server", "share", "d"}},
        {"\\top\\d", "", false, {"d"}},
        {"\\top\\d", "", true, {"top", "d"}},
        {"C:\\a\\", "", false, {"C:", "a"}},
    };
    for (const Case& c : cases) {
        CAnsiPathWalker walker(c.path);
        // Set before the walk starts, because it decides where the first segment begins.
        walker.SetNoNetworkPrefix(c.plainLeadingSeparator);
        EXPECT_EQ(c.segments, Walk(walker, c.prefix)) << c.path << " after " << c.prefix;
    }
    CAnsiPathWalker walker("a/b");
    walker.SetSeparator('/');
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Walk(walker, ""));
    std::string segment;
    // A finished walk keeps answering 0.
    EXPECT_EQ(0, walker.NextSegment(segment));
    EXPECT_EQ(0, walker.StartAfter(nullptr));
}

TEST(AnsiPathWalkerTest, BytesOutsideTheLegacyCodePageAreRefused)
{
    // Byte E9 is one character in Windows-1252 and becomes the two bytes C3 A9 in UTF-8. The full
    // path, by contrast, stays in the legacy code page.
    const CAnsiPathWalker good("caf\xE9\\x");
    std::string utf8;
    ASSERT_TRUE(good.ToUtf8(utf8));
    EXPECT_EQ("caf\xC3\xA9\\x", utf8);
    std::string full;
    EXPECT_GT(good.GetFullPath(full), 0u);
    EXPECT_EQ("x", CAnsiPathWalker(full.c_str()).GetLastComponent());
    EXPECT_NE(std::string::npos, full.find("caf\xE9"));

    // Windows-1252 defines no character for byte 81, so both conversions must fail, and a failed
    // ToUtf8 leaves its output as it was.
    const CAnsiPathWalker bad("bad\x81name");
    utf8 = "untouched";
    EXPECT_FALSE(bad.ToUtf8(utf8));
    EXPECT_EQ("untouched", utf8);
    EXPECT_EQ(0u, bad.GetFullPath(full));

    // Another code page named by the setting.
    CAnsiPathWalker::SetLegacyCodePage("ISO-8859-1");
    // The object was built before the setting changed, so the code page is looked up at conversion
    // time.
    EXPECT_TRUE(bad.ToUtf8(utf8));
    // The setting is static and would otherwise reach later tests.
    CAnsiPathWalker::SetLegacyCodePage("");
    EXPECT_EQ("WINDOWS-1252", CAnsiPathWalker::GetLegacyCodePage());
}

TEST(AnsiPathWalkerTest, LongPathsAreCarriedWhole)
{
    // With 303 characters this is longer than MAX_PATH, 260. Cut to that length, the two paths
    // below would become equal.
    const std::string folder = "C:\\" + std::string(300, 'd');
    const CAnsiPathWalker first((folder + "\\one.jpg").c_str());
    const CAnsiPathWalker second((folder + "\\two.jpg").c_str());
    EXPECT_NE(first.GetPath(), second.GetPath());
    EXPECT_EQ("one.jpg", first.GetLastComponent());
    EXPECT_EQ("two.jpg", CAnsiPathWalker(folder.c_str(), "two.jpg").GetLastComponent());
    EXPECT_FALSE(first.IsUnder((folder + "\\two.jpg").c_str()));

    CAnsiPathWalker walker((folder + "\\a\\b.jpg").c_str());
    EXPECT_EQ((std::vector<std::string>{"a", "b.jpg"}), Walk(walker, folder.c_str()));

    // The full form keeps every byte too: a long path is never cut into another one.
    std::string full;
    ASSERT_GT(first.GetFullPath(full), 0u);
    EXPECT_EQ("one.jpg", CAnsiPathWalker(full.c_str()).GetLastComponent());
}
