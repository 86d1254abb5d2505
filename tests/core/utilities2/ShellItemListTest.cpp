#include "core/ShellItemList.h"

#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// A list made of raw items of the given payloads.
std::vector<std::byte> Framed(std::initializer_list<std::string_view> items)
{
    std::vector<std::byte> bytes;
    for (std::string_view item : items) {
        const std::size_t size = item.size() + 2;
        bytes.push_back(static_cast<std::byte>(size & 0xFF));
        bytes.push_back(static_cast<std::byte>(size >> 8));
        for (char ch : item)
            bytes.push_back(static_cast<std::byte>(ch));
    }
    bytes.push_back(std::byte{0});
    bytes.push_back(std::byte{0});
    return bytes;
}

UniquePidl List(std::initializer_list<std::string_view> items)
{
    return PidlFromBytes(Framed(items));
}

std::vector<std::byte> BytesOf(LPCITEMIDLIST list)
{
    const auto bytes = PidlBytes(list);
    return {bytes.begin(), bytes.end()};
}

TEST(ShellItemList, SizesAndFramingRoundTrip)
{
    const auto two = List({std::string(18, 'a'), std::string(12, 'b')});
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(GetPidlSize(two.get()), 36u);
    EXPECT_EQ(GetPidlSize(nullptr), 0u);
    EXPECT_EQ(BytesOf(two.get()), Framed({std::string(18, 'a'), std::string(12, 'b')}));
    EXPECT_EQ(BytesOf(DuplicatePidl(two.get()).get()), BytesOf(two.get()));
    EXPECT_EQ(DuplicatePidl(nullptr), nullptr);

    // Built from a path, the list's bytes are exactly the framed components.
    orquil::test::ScopedTempDir dir;
    orquil::test::WriteFile(dir.path() / "b c.jpg", "");
    const auto parsed = PathToPidl(U(dir.path() / "b c.jpg"), nullptr);
    ASSERT_NE(parsed, nullptr);
    const auto again = PidlFromBytes(PidlBytes(parsed.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BytesOf(again.get()), BytesOf(parsed.get()));
    const auto last = [&] {
        UniquePidl item;
        SplitLastPidlItem(parsed.get(), &item);
        return BytesOf(item.get());
    }();
    EXPECT_EQ(last, Framed({"b c.jpg"}));
}

TEST(ShellItemList, RefusesBrokenFraming)
{
    const std::vector<std::vector<std::byte>> broken = {
        {},                                                       // nothing
        {std::byte{0}},                                           // half a terminator
        {std::byte{5}, std::byte{0}, std::byte{'a'}},             // item past the end
        {std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}}, // count below its own size
        {std::byte{3}, std::byte{0}, std::byte{'a'}},             // no terminator
        {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}}, // bytes after the terminator
    };
    for (const auto& bytes : broken)
        EXPECT_EQ(PidlFromBytes(bytes), nullptr) << bytes.size();
    const auto empty = PidlFromBytes(Framed({}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetPidlSize(empty.get()), 2u);
}

TEST(ShellItemList, JoinSplitAndWalk)
{
    const auto one = List({"home"});
    const auto joined = ConcatPidls(one.get(), nullptr);
    EXPECT_EQ(BytesOf(joined.get()), Framed({"home"}));
    EXPECT_EQ(BytesOf(ConcatPidls(nullptr, one.get()).get()), Framed({"home"}));
    EXPECT_EQ(ConcatPidls(nullptr, nullptr), nullptr);
    const auto three = ConcatPidls(one.get(), List({"u", "a.jpg"}).get());
    EXPECT_EQ(BytesOf(three.get()), Framed({"home", "u", "a.jpg"}));

    UniquePidl last;
    const auto parent = SplitLastPidlItem(three.get(), &last);
    EXPECT_EQ(BytesOf(parent.get()), Framed({"home", "u"}));
    EXPECT_EQ(BytesOf(last.get()), Framed({"a.jpg"}));
    const auto alone = SplitLastPidlItem(one.get(), &last);
    EXPECT_EQ(BytesOf(alone.get()), Framed({}));
    EXPECT_EQ(BytesOf(last.get()), Framed({"home"}));
    const auto none = SplitLastPidlItem(List({}).get(), &last);
    EXPECT_EQ(BytesOf(none.get()), Framed({}));
    EXPECT_EQ(BytesOf(last.get()), Framed({}));

    EXPECT_EQ(BytesOf(CopyFirstPidlItem(three.get()).get()), Framed({"home"}));
    LPCITEMIDLIST second = NextPidlItem(three.get());
    ASSERT_NE(second, nullptr);
    LPCITEMIDLIST third = NextPidlItem(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(NextPidlItem(third), nullptr);
    EXPECT_EQ(BytesOf(third), Framed({"a.jpg"}));

    const auto other = List({"home", "v"});
    EXPECT_EQ(BytesOf(SkipCommonPidlPrefix(three.get(), other.get())), Framed({"u", "a.jpg"}));
    EXPECT_EQ(SkipCommonPidlPrefix(three.get(), nullptr), three.get());
}

TEST(ShellItemList, ParseNameAndCompare)
{
    orquil::test::ScopedTempDir dir;
    fs::create_directories(dir.path() / "album" / "sub");
    orquil::test::WriteFile(dir.path() / "album" / "a.jpg", "");
    orquil::test::WriteFile(dir.path() / "album" / ".hidden", "");

    ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_STREAM;
    const auto album = PathToPidl(U(dir.path() / "album"), &attributes);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER);

    const auto photo = PathToPidl(U(dir.path() / "album" / "." / "sub" / ".." / "a.jpg"), nullptr);
    ASSERT_NE(photo, nullptr);
    const auto desktop = SHGetDesktopFolder();
    EXPECT_EQ(ShellFolderGetDisplayName(*desktop, photo.get(), SHGDN_FORPARSING), U(dir.path() / "album" / "a.jpg"));
    EXPECT_EQ(ShellFolderGetDisplayName(*desktop, photo.get(), SHGDN_NORMAL), u"a.jpg");
    EXPECT_EQ(ShellFolderGetDisplayName(*desktop, photo.get(), SHGDN_INFOLDER | SHGDN_FORPARSING), u"a.jpg");
    EXPECT_EQ(ShellFolderGetDisplayName(*desktop, List({}).get(), SHGDN_FORPARSING), u"/");

    // Relative to a folder bound from a list.
    const auto folder = BindToShellFolder(album.get());
    ASSERT_NE(folder, nullptr);
    const auto relative = ParsePathToPidl(*folder, u"a.jpg", nullptr);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(BytesOf(relative.get()), Framed({"a.jpg"}));
    orquil::test::WriteFile(dir.path() / "outside.jpg", "");
    EXPECT_EQ(ParsePathToPidl(*folder, u"../outside.jpg", nullptr), nullptr) << "outside the folder";
    EXPECT_EQ(ParsePathToPidl(*folder, U(dir.path() / "outside.jpg"), nullptr), nullptr);
    EXPECT_NE(ParsePathToPidl(*folder, u"sub/../a.jpg", nullptr), nullptr);
    EXPECT_EQ(ParsePathToPidl(*folder, u"missing.jpg", nullptr), nullptr);
    ULONG hidden = SFGAO_HIDDEN | SFGAO_STREAM;
    EXPECT_NE(ParsePathToPidl(*folder, u".hidden", &hidden), nullptr);
    EXPECT_EQ(hidden, SFGAO_HIDDEN | SFGAO_STREAM);

    // Compare: the same item however it was reached, and nothing else.
    const auto joined = ConcatPidls(album.get(), relative.get());
    EXPECT_TRUE(IsSamePidl(joined.get(), photo.get()));
    EXPECT_FALSE(IsSamePidl(album.get(), photo.get()));
    EXPECT_FALSE(IsSamePidl(nullptr, photo.get()));
    EXPECT_LT(desktop->CompareIDs(0, album.get(), photo.get()), 0);
    EXPECT_GT(desktop->CompareIDs(0, photo.get(), album.get()), 0);

    ULONG childAttributes = SFGAO_FOLDER | SFGAO_STREAM;
    LPCITEMIDLIST children[] = {relative.get()};
    EXPECT_TRUE(GetPidlAttributes(album.get(), 1, children, &childAttributes));
    EXPECT_EQ(childAttributes, SFGAO_STREAM);
    ULONG failed = SFGAO_STREAM;
    EXPECT_FALSE(GetPidlAttributes(photo.get(), 1, children, &failed));
    EXPECT_EQ(failed, 0u);
}

TEST(ShellItemList, BindingAndLimits)
{
    orquil::test::ScopedTempDir dir;
    orquil::test::WriteFile(dir.path() / "file", "");
    EXPECT_NE(GetShellFolderForPath(U(dir.path())), nullptr);
    EXPECT_EQ(GetShellFolderForPath(U(dir.path() / "file")), nullptr);
    const auto root = BindToShellFolder(List({}).get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetPath(), "/");

    const std::u16string tooLong = u"/" + std::u16string(kMaxShellPathLength, u'a');
    EXPECT_EQ(PathToPidl(tooLong, nullptr), nullptr);

    // Items that would lead out of a folder name nothing.
    for (std::string_view name : {"..", "a/b", "."}) {
        const auto bad = List({name});
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(ShellFolderGetDisplayName(*SHGetDesktopFolder(), bad.get(), SHGDN_FORPARSING), std::nullopt);
    }
}

TEST(ShellItemList, DisplayNameTextBecomesListUpToMaxPath)
{
    orquil::test::ScopedTempDir dir;
    orquil::test::WriteFile(dir.path() / "photo.jpg", "");
    const std::u16string file = U(dir.path() / "photo.jpg");

    const UniquePidl list = GetPidlDisplayName(file);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ShellFolderGetDisplayName(*SHGetDesktopFolder(), list.get(), SHGDN_FORPARSING), file);

    EXPECT_EQ(GetPidlDisplayName(U(dir.path() / "missing.jpg")), nullptr);
    EXPECT_EQ(GetPidlDisplayName(u""), nullptr);
    // 261 characters are refused before the file system is asked, even for a path that exists.
    fs::path deep = dir.path();
    while (deep.string().size() < 240)
        deep /= "abcdefghij";
    fs::create_directories(deep);
    const std::u16string atLimit = U(deep) + u"/" + std::u16string(MAX_PATH - U(deep).size() - 1, u'x');
    orquil::test::WriteFile(fs::path(orquil::text::Utf16ToUtf8(atLimit)), "");
    EXPECT_NE(GetPidlDisplayName(atLimit), nullptr);
    const std::u16string overLimit = atLimit + u"y";
    orquil::test::WriteFile(fs::path(orquil::text::Utf16ToUtf8(overLimit)), "");
    EXPECT_EQ(GetPidlDisplayName(overLimit), nullptr);
}

} // namespace
