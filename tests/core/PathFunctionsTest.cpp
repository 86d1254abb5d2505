/*
 * Checks the path helpers, most of which write into a buffer supplied by the caller. The tests
 * wrap such buffers in a small struct, run tables of inputs through the functions and compare both
 * the returned flag and the text left behind. Paths use forward slashes, with //server/share/
 * standing for a network root. Edge cases such as roots, empty names, tight capacities and source
 * and target in one buffer are covered beside the plain ones.
 */
#include "core/PathFunctions.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A zeroed path buffer with some room beyond MAX_PATH. The constructor copies without a length
// check, so the text must be shorter than the array.
struct Buffer {
    explicit Buffer(const char16_t* text = u"")
    {
        std::u16string s(text);
        std::copy(s.begin(), s.end(), data);
        data[s.size()] = 0;
    }
    // Reads up to the first null, so the tail of a longer earlier result does not show when a
    // buffer is used again.
    std::u16string str() const { return data; }
    char16_t data[MAX_PATH + 8] = {};
};

TEST(PathFunctions, TrailingSeparator)
{
    struct Case {
        const char16_t* in;
        BOOL add;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"", TRUE, u""},       {u"", FALSE, u""},     {u"/a", TRUE, u"/a/"}, {u"/a/", TRUE, u"/a/"},
        {u"/a/", FALSE, u"/a"}, {u"/a", FALSE, u"/a"}, {u"/", FALSE, u""}, // a root loses its separator too
    };
    // The buffer is changed in place. An empty path stays empty even when a separator is asked
    // for, as "/" would turn it into the root.
    for (const Case& c : cases) {
        Buffer path(c.in);
        SetTrailingBackslash(path.data, c.add);
        EXPECT_EQ(path.str(), c.out) << std::string(c.in, c.in + std::u16string(c.in).size());
    }
    char narrow[MAX_PATH] = "/x";
    SetTrailingBackslashA(narrow, TRUE);
    EXPECT_STREQ(narrow, "/x/");
}

TEST(PathFunctions, ExtensionsAndJoining)
{
    struct Case {
        const char16_t* source;
        const char16_t* extension;
        const char16_t* replaced;
    };
    const Case cases[] = {
        {u"/a.b/file", u"jpg", u"/a.b/file.jpg"}, // a dot in a folder name is not an extension
        {u"photo.tif", u"", u"photo"},
        {u"/p/photo.tif", u"png", u"/p/photo.png"},
        {u"/p/photo", u"", u"/p/photo"},
    };
    for (const Case& c : cases) {
        Buffer out;
        ReplaceExtension(c.source, c.extension, out.data);
        EXPECT_EQ(out.str(), c.replaced);
    }
    // Source and target may be the same buffer.
    Buffer inPlace(u"/x/y.raw");
    ReplaceExtension(inPlace.data, u"dng", inPlace.data);
    EXPECT_EQ(inPlace.str(), u"/x/y.dng");

    // The comparison ignores case and a leading dot in the extension. An empty extension asks
    // whether the name has none.
    EXPECT_TRUE(HasExtension(u"x.JPG", u".jpg"));
    EXPECT_TRUE(HasExtension(u"x.JPG", u"jpg"));
    EXPECT_TRUE(HasExtension(u"/d.x/noext", u""));
    EXPECT_FALSE(HasExtension(u"/d.x/noext", u"x"));

    Buffer appended;
    // The name's final dot and the extension's leading one become a single dot.
    AppendExtension(u"photo.", u".jpg", appended.data, MAX_PATH);
    EXPECT_EQ(appended.str(), u"photo.jpg");
    Buffer untouched(u"keep");
    // The capacity is 9, but photo.jpg needs 9 characters and a null, so the target is left as it
    // was. The next call offers 10 and succeeds.
    AppendExtension(u"photo", u"jpg", untouched.data, 5 + 3 + 1); // exactly name + extension + 1
    EXPECT_EQ(untouched.str(), u"keep");
    AppendExtension(u"photo", u"jpg", untouched.data, 10);
    EXPECT_EQ(untouched.str(), u"photo.jpg");

    Buffer joined;
    CopyPathAndAppend(joined.data, u"/pics", u"2024/a.jpg");
    EXPECT_EQ(joined.str(), u"/pics/2024/a.jpg");
    // Separators on both sides of the joint collapse into one. A null tail, as in the next call,
    // copies the folder alone.
    CopyPathAndAppend(joined.data, u"/pics/", u"/b.jpg");
    EXPECT_EQ(joined.str(), u"/pics/b.jpg");
    CopyPathAndAppend(joined.data, u"/pics", nullptr);
    EXPECT_EQ(joined.str(), u"/pics");
}

TEST(PathFunctions, FoldersRootsAndSplitting)
{
    Buffer path(u"/a");
    EXPECT_TRUE(GetParentFolder(path.data));
    EXPECT_EQ(path.str(), u"/");
    // At the root the result is FALSE and the path stays unchanged, so a loop that climbs until
    // FALSE comes to an end.
    EXPECT_FALSE(GetParentFolder(path.data));
    EXPECT_EQ(path.str(), u"/");
    Buffer deep(u"/a/b/c/");
    // A trailing separator does not count as a level: /a/b/c/ goes straight to /a/b.
    EXPECT_TRUE(GetParentFolder(deep.data));
    EXPECT_EQ(deep.str(), u"/a/b");
    // A network share is a root: the parent of a folder on it keeps the share's separator.
    const struct {
        const char16_t* path;
        BOOL moved;
        const char16_t* parent;
    } networkCases[] = {
        {u"//srv/share/x", TRUE, u"//srv/share/"},
        {u"//srv/share/x/", TRUE, u"//srv/share/"},
        {u"//srv/share/x/y", TRUE, u"//srv/share/x"},
        {u"//srv/share/", FALSE, u"//srv/share/"},
        {u"//srv/x", TRUE, u"//srv"},
    };
    for (const auto& c : networkCases) {
        Buffer network(c.path);
        EXPECT_EQ(GetParentFolder(network.data), c.moved) << orquil::text::Utf16ToUtf8(c.path);
        EXPECT_EQ(network.str(), c.parent) << orquil::text::Utf16ToUtf8(c.path);
    }

    EXPECT_TRUE(IsRootPath(u"/"));
    EXPECT_TRUE(IsRootPath(u"//srv/share/"));
    EXPECT_FALSE(IsRootPath(u"//srv/share/dir"));
    // A share is a root only with its closing separator.
    EXPECT_FALSE(IsRootPath(u"//srv/share"));
    EXPECT_FALSE(IsRootPath(u""));
    EXPECT_FALSE(IsRootPath(u"//srv/")) << "a server without its share is no root";
    EXPECT_FALSE(IsRootPath(u"//srv"));

    Buffer root(u"/a/b");
    EXPECT_TRUE(GetPathRoot(root.data));
    EXPECT_EQ(root.str(), u"/");
    Buffer network(u"//server/share/a");
    EXPECT_TRUE(GetPathRoot(network.data));
    EXPECT_EQ(network.str(), u"//server/share/");
    Buffer empty;
    EXPECT_FALSE(GetPathRoot(empty.data));

    Buffer stripped;
    Buffer unc(u"//server/share/a");
    // Only the server is taken off a network path; the share stays, and a separator is added at
    // the end. A local path keeps its leading separator.
    EXPECT_TRUE(StripPathRoot(unc.data, stripped.data));
    EXPECT_EQ(stripped.str(), u"share/a/");
    Buffer local(u"/a/b");
    EXPECT_TRUE(StripPathRoot(local.data, stripped.data));
    EXPECT_EQ(stripped.str(), u"/a/b/");

    Buffer folder, name;
    // With -1 the cut falls behind the first part, here the server; with 0, as in the next call,
    // it falls at the last separator.
    SplitPathFolderName(u"//srv/share/x", folder.data, name.data, -1);
    EXPECT_EQ(folder.str(), u"//srv");
    EXPECT_EQ(name.str(), u"share/x");
    SplitPathFolderName(u"/a/b/c.jpg", folder.data, name.data, 0);
    EXPECT_EQ(folder.str(), u"/a/b");
    EXPECT_EQ(name.str(), u"c.jpg");
    // Without a separator there is nothing to cut: -1 puts the whole text into the folder, and 1
    // puts it into the name.
    SplitPathFolderName(u"plain", folder.data, name.data, -1);
    EXPECT_EQ(folder.str(), u"plain");
    EXPECT_EQ(name.str(), u"");
    SplitPathFolderName(u"plain", folder.data, name.data, 1);
    EXPECT_EQ(folder.str(), u"");
    EXPECT_EQ(name.str(), u"plain");

    Buffer parent;
    EXPECT_TRUE(GetFolderOfPath(u"/a/b.jpg", parent.data));
    EXPECT_EQ(parent.str(), u"/a");
    EXPECT_FALSE(GetFolderOfPath(u"/", parent.data));
    EXPECT_EQ(parent.str(), u"/");

    Buffer longPath;
    // The short-looking name comes back unchanged and the call still reports success.
    EXPECT_TRUE(ExpandToLongPath(u"/photos/IMG~1.JPG", longPath.data));
    EXPECT_EQ(longPath.str(), u"/photos/IMG~1.JPG");
}

TEST(PathFunctions, QuotesStringsAndHash)
{
    Buffer out;
    // Copying stops at the closing quote, so the argument behind it is dropped.
    EXPECT_TRUE(StripQuotes(u"\"/My Files/a.jpg\" -x", out.data, MAX_PATH));
    EXPECT_EQ(out.str(), u"/My Files/a.jpg");
    // A capacity of 4 holds three characters and the null. The cut text is still written, but the
    // result is FALSE.
    EXPECT_FALSE(StripQuotes(u"\"abcdef\"", out.data, 4));
    EXPECT_EQ(out.str(), u"abc");
    EXPECT_FALSE(StripQuotes(u"x", out.data, 0));

    // A null source yields an allocated empty string, not null. The caller owns the array.
    std::unique_ptr<char16_t[]> copy(DuplicateWideString(nullptr));
    EXPECT_EQ(copy[0], 0);
    Buffer upper;
    // The capacity of 5 leaves three characters, so the text ends before the sharp s is reached.
    CopyUpperCase(upper.data, u"straße", 5); // capacity - 2 characters
    EXPECT_EQ(upper.str(), u"STR");
    Buffer spaced(u" a b  c ");
    RemoveSpaces(spaced.data);
    EXPECT_EQ(spaced.str(), u"abc");

    EXPECT_EQ(HashString(nullptr, 31, FALSE), 0u);
    // h = (h + 1) * c: ((0 + 1) * 'a' + 1) * 'b' = 98 * 98.
    EXPECT_EQ(HashString("ab", 100000, FALSE), 98u * 98u);
    // TRUE hashes the letters in upper case, so "ab" gives (65 + 1) * 66 = 4356, the same as "AB".
    // A modulus of 0, as in the next line, gives 0 instead of dividing by it.
    EXPECT_EQ(HashString("ab", 100000, TRUE), HashString("AB", 100000, FALSE));
    EXPECT_EQ(HashString("ab", 0, FALSE), 0u);

    // The result is a new array for the caller to free. Its text is UTF-8, so each é takes the two
    // bytes C3 A9.
    std::unique_ptr<char[]> narrow(GetShortPathAnsi(u"/photos/été.jpg"));
    EXPECT_STREQ(narrow.get(), "/photos/\xc3\xa9t\xc3\xa9.jpg");
}

TEST(PathFunctions, PatternMatching)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    // In the first row [0-4] takes the 4 and ? takes the 2. The set [!0-3] takes a character
    // outside the range, so the 4 passes there but fails [!4].
    const Case cases[] = {
        {u"IMG_0042.JPG", u"IMG_00[0-4]?.*", true},
        {u"IMG_0042.JPG", u"img*", false}, // case matters
        {u"IMG_0042.JPG", u"IMG_00[!0-3]2.JPG", true},
        {u"IMG_0042.JPG", u"IMG_00[!4]2.JPG", false},
        {u"a-b", u"a[-x]b", true}, // a leading "-" is literal
        {u"a*b", u"a\\*b", true},
        {u"axb", u"a\\*b", false},
        {u"abc", u"a[bc", false}, // an open set never matches
        {u"", u"*.jpg", true},    // an empty name matches a leading star
        {u"abc", u"abc*", true},
        {u"ab", u"abc", false},
        {u"abcd", u"abc", false},
        {u"x.jpg.bak", u"*.jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.name, c.pattern) == TRUE, c.match)
            << std::string(c.pattern, c.pattern + std::u16string(c.pattern).size());
    EXPECT_TRUE(MatchWildcard(u"file.jpg", u"*.jpg"));
    // MatchWildcard knows only the star and the question mark; brackets are plain characters to
    // it, where MatchPattern would read a set.
    EXPECT_TRUE(MatchWildcard(u"f[1].jpg", u"f[1].*"));
    EXPECT_FALSE(MatchWildcard(u"file.png", u"*.jp?"));
    // Many stars over a long name stay quick: no retrying once the name ran out.
    std::u16string longName(200, u'a');
    EXPECT_FALSE(MatchPattern(longName.c_str(), u"*a*a*a*a*a*a*a*a*a*b"));
}

TEST(PathFunctions, OnlineStoragePaths)
{
    struct Case {
        const char16_t* path;
        bool online;
    };
    // The server's name has to match as a whole part after two slashes, with the end of the path
    // or a separator behind it.
    const Case cases[] = {
        {u"//orquil-online-root", true},
        {u"//orquil-online-root/", true},
        {u"//orquil-online-root/u1/Trips/a.jpg", true},
        {u"//orquil-online-rootx/a.jpg", false}, // another server's name
        {u"/orquil-online-root/a.jpg", false},   // a local folder of that name
        {u"//orquil-online-roo", false},
        {u"", false},
        {u"/home/u1/Pictures", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOnlineStoragePath(c.path), c.online) << orquil::text::Utf16ToUtf8(c.path);

    struct StoredCase {
        const char16_t* stored;
        const char16_t* path;
    };
    // Backslashes are turned only when the path belongs to the online server. Elsewhere they stay,
    // since a backslash may be part of a local file name here, as in a\b.jpg.
    const StoredCase stored[] = {
        {u"\\\\orquil-online-root\\u1\\Trips\\a.jpg", u"//orquil-online-root/u1/Trips/a.jpg"},
        {u"\\\\orquil-online-root", u"//orquil-online-root"},
        {u"//orquil-online-root/u1/a.jpg", u"//orquil-online-root/u1/a.jpg"},
        {u"\\\\orquil-online-rootx\\a.jpg", u"\\\\orquil-online-rootx\\a.jpg"}, // another server's name
        {u"/home/u1/a\\b.jpg", u"/home/u1/a\\b.jpg"},
        {u"", u""},
    };
    for (const StoredCase& c : stored)
        EXPECT_EQ(OnlineStoragePathFromStored(c.stored), c.path) << orquil::text::Utf16ToUtf8(c.stored);
}

} // namespace
