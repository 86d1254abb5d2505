#include "core/Shortcut.h"

#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

struct Bytes {
    std::string data;
    void U16(std::uint16_t v) { data += static_cast<char>(v & 0xFF), data += static_cast<char>(v >> 8); }
    void U32(std::uint32_t v) { U16(static_cast<std::uint16_t>(v)), U16(static_cast<std::uint16_t>(v >> 16)); }
    void Text(std::string_view s) { data.append(s), data += '\0'; }
    void Counted(std::u16string_view s)
    {
        U16(static_cast<std::uint16_t>(s.size()));
        for (char16_t ch : s)
            U16(ch);
    }
};

// A shell link as Windows writes one: header, link info with a local path or a network share,
// and the name and relative path as counted UTF-16 strings.
std::string MakeLnk(bool network)
{
    Bytes b;
    b.U32(0x4C);
    const unsigned char clsid[] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    b.data.append(reinterpret_cast<const char*>(clsid), sizeof clsid);
    b.U32(0x02 | 0x04 | 0x08 | 0x80); // link info, name, relative path, Unicode
    b.data.append(76 - b.data.size(), '\0');

    Bytes info;
    if (!network) {
        Bytes volume;
        volume.U32(0x11), volume.U32(3), volume.U32(0x1234ABCD), volume.U32(0x10);
        volume.data += '\0';
        const std::string base = "C:\\Photos\\2013\\";
        const std::uint32_t baseOffset = 0x1C + static_cast<std::uint32_t>(volume.data.size());
        const std::uint32_t suffixOffset = baseOffset + static_cast<std::uint32_t>(base.size()) + 1;
        info.U32(0), info.U32(0x1C), info.U32(1), info.U32(0x1C), info.U32(baseOffset), info.U32(0);
        info.U32(suffixOffset);
        info.data += volume.data;
        info.Text(base);
        info.Text("Caf\xe9.jpg"); // Western code page
    } else {
        Bytes share;
        share.U32(0), share.U32(0), share.U32(0x14), share.U32(0), share.U32(0);
        share.Text("\\\\server\\share");
        share.data[0] = static_cast<char>(share.data.size());
        const std::uint32_t suffixOffset = 0x1C + static_cast<std::uint32_t>(share.data.size());
        info.U32(0), info.U32(0x1C), info.U32(2), info.U32(0), info.U32(0), info.U32(0x1C);
        info.U32(suffixOffset);
        info.data += share.data;
        info.Text("x.jpg");
    }
    const std::uint32_t size = static_cast<std::uint32_t>(info.data.size());
    for (int i = 0; i < 4; ++i)
        info.data[i] = static_cast<char>(size >> (8 * i));
    b.data += info.data;
    b.Counted(u"Holiday");
    b.Counted(u"..\\pics\\Café.jpg");
    return b.data;
}

std::span<const std::byte> AsBytes(const std::string& s)
{
    return std::as_bytes(std::span(s.data(), s.size()));
}

TEST(Shortcut, CreateAndResolveSymbolicLinks)
{
    orquil::test::ScopedTempDir dir;
    orquil::test::WriteFile(dir.path() / "a.jpg", "");
    orquil::test::WriteFile(dir.path() / "b.jpg", "");
    const fs::path link = dir.path() / "shortcut";
    ASSERT_EQ(CreateShortcutForPath(U(dir.path() / "a.jpg"), U(link), u"ignored"), S_OK);
    EXPECT_TRUE(fs::is_symlink(link));
    std::u16string target = u"stale";
    EXPECT_EQ(ResolveShortcut(nullptr, U(link), target, 0, true, false, nullptr), S_OK);
    EXPECT_EQ(target, U(dir.path() / "a.jpg"));

    // Replaced in place by a new shortcut of the same name.
    ASSERT_EQ(CreateShortcutForPath(U(dir.path() / "b.jpg"), U(link), nullptr), S_OK);
    EXPECT_EQ(ResolveShortcut(nullptr, U(link), target, 0, true, false, nullptr), S_OK);
    EXPECT_EQ(target, U(dir.path() / "b.jpg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);

    EXPECT_EQ(CreateShortcutForPath(U(dir.path() / "missing"), U(link), nullptr), E_FAIL);
    EXPECT_EQ(CreateShortcutForPath(U(dir.path() / "a.jpg"), U(dir.path()), nullptr) < 0, true);

    // A relative link is answered as an absolute path; a dangling one only without resolving.
    fs::create_symlink("sub/../a.jpg", dir.path() / "relative");
    EXPECT_EQ(ResolveShortcut(nullptr, U(dir.path() / "relative"), target, 0, false, false, nullptr), S_OK);
    EXPECT_EQ(target, U(dir.path() / "a.jpg"));
    fs::create_symlink("gone.jpg", dir.path() / "dangling");
    EXPECT_LT(ResolveShortcut(nullptr, U(dir.path() / "dangling"), target, 0, true, false, nullptr), 0);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(ResolveShortcut(nullptr, U(dir.path() / "dangling"), target, 0, false, false, nullptr), S_OK);
    EXPECT_EQ(target, U(dir.path() / "gone.jpg"));
}

TEST(Shortcut, InternetShortcutsOnlyWhenAskedFor)
{
    orquil::test::ScopedTempDir dir;
    const fs::path url = dir.path() / "site.url";
    orquil::test::WriteFile(
        url, "[Other]\r\nURL=wrong\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=https://example.org/a b\r\n");
    std::u16string target;
    EXPECT_LT(ResolveShortcut(nullptr, U(url), target, 0, false, false, nullptr), 0);
    EXPECT_EQ(ResolveShortcut(nullptr, U(url), target, 0, false, true, nullptr), S_OK);
    EXPECT_EQ(target, u"https://example.org/a b");

    struct Case {
        const char* text;
        const char16_t* url;
    };
    const Case cases[] = {
        {"[internetshortcut]\nurl=http://x\n", u"http://x"},
        {"[InternetShortcut]\r\nURL=\r\n", nullptr},
        {"URL=http://outside\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto read = ReadInternetShortcutUrl(c.text);
        if (c.url) {
            EXPECT_EQ(read, c.url) << c.text;
        } else {
            EXPECT_EQ(read, std::nullopt) << c.text;
        }
    }
}

TEST(Shortcut, ReadsWindowsShellLinks)
{
    const auto local = ReadWindowsShortcut(AsBytes(MakeLnk(false)));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->targetPath, u"C:/Photos/2013/Café.jpg");
    EXPECT_EQ(local->relativePath, u"../pics/Café.jpg");
    EXPECT_EQ(local->description, u"Holiday");

    const auto network = ReadWindowsShortcut(AsBytes(MakeLnk(true)));
    ASSERT_TRUE(network);
    EXPECT_EQ(network->targetPath, u"//server/share/x.jpg");

    // Cut anywhere, a link is refused rather than read past its end.
    const std::string whole = MakeLnk(false);
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(ReadWindowsShortcut(AsBytes(whole.substr(0, length)))) << length;
    std::string wrongClass = whole;
    wrongClass[5] = 'x';
    EXPECT_FALSE(ReadWindowsShortcut(AsBytes(wrongClass)));
    std::string hugeOffset = whole;
    hugeOffset[76 + 16] = '\x7f'; // local base path offset far outside
    EXPECT_FALSE(ReadWindowsShortcut(AsBytes(hugeOffset)));
}

TEST(Shortcut, ResolvesWindowsLinksBesideThemFirst)
{
    orquil::test::ScopedTempDir dir;
    fs::create_directories(dir.path() / "links");
    const fs::path lnk = dir.path() / "links" / "photo.lnk";
    orquil::test::WriteFile(lnk, MakeLnk(false));
    std::u16string target;
    EXPECT_EQ(ResolveShortcut(nullptr, U(lnk), target, 0, false, false, nullptr), S_OK);
    EXPECT_EQ(target, u"C:/Photos/2013/Café.jpg");
    EXPECT_LT(ResolveShortcut(nullptr, U(lnk), target, 0, true, false, nullptr), 0);

    fs::create_directories(dir.path() / "pics");
    orquil::test::WriteFile(dir.path() / "pics" / "Café.jpg", "");
    EXPECT_EQ(ResolveShortcut(nullptr, U(lnk), target, 0, true, false, nullptr), S_OK);
    EXPECT_EQ(target, U(dir.path() / "pics" / "Café.jpg"));

    orquil::test::WriteFile(dir.path() / "plain.txt", "not a link");
    EXPECT_EQ(ResolveShortcut(nullptr, U(dir.path() / "plain.txt"), target, 0, false, true, nullptr), E_FAIL);
}

} // namespace
