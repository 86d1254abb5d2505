#include "core/ui/BitmapFunctions.h"

#include "tests/core/utilities4/AppSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <vector>

namespace {

HBITMAP Section(int width, int height, int bits, void** pixels, std::vector<RGBQUAD> table = {})
{
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biClrUsed = static_cast<DWORD>(table.size());
    if (!table.empty())
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), table.data(), table.size() * 4);
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, pixels, nullptr, 0);
}

TEST(BitmapFunctions, PaletteSizes)
{
    BITMAPINFOHEADER info;
    info.biSize = 40;
    info.biBitCount = 24;
    EXPECT_EQ(GetDibPaletteSize(&info), 0);
    info.biBitCount = 4;
    EXPECT_EQ(GetDibPaletteSize(&info), 64);
    info.biClrUsed = 3;
    EXPECT_EQ(GetDibColorCount(&info), 3);
    BITMAPCOREHEADER core;
    core.bcBitCount = 8;
    EXPECT_EQ(GetDibPaletteSize(&core), 768);
    EXPECT_EQ(GetDibColorCount(&core), 256);
}

TEST(BitmapFunctions, AlphaOfThirtyTwoBitSections)
{
    void* bits = nullptr;
    HBITMAP section = Section(2, 1, 32, &bits);
    auto* p = static_cast<BYTE*>(bits);
    const BYTE pixels[8] = {50, 100, 200, 128, 50, 100, 200, 0};
    std::memcpy(p, pixels, 8);
    EXPECT_TRUE(BitmapHasAlpha(section));
    EXPECT_EQ(AdjustBitmapAlpha(section, FALSE), 1);
    EXPECT_EQ(std::vector<BYTE>(p, p + 8), (std::vector<BYTE>{25, 50, 100, 128, 0, 0, 0, 0}));

    // Opaque with a key: the first pixel's colour turns transparent everywhere.
    const BYTE keyed[8] = {1, 2, 3, 0, 1, 2, 3, 9};
    std::memcpy(p, keyed, 8);
    EXPECT_EQ(AdjustBitmapAlpha(section, TRUE), 1);
    EXPECT_EQ(std::vector<BYTE>(p, p + 8), (std::vector<BYTE>{1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_FALSE(BitmapHasAlpha(section));
    EXPECT_EQ(SetBitmapAlpha(section, 7), 1);
    EXPECT_EQ(p[7], 7);

    HBITMAP rgb = Section(1, 1, 24, nullptr);
    EXPECT_EQ(AdjustBitmapAlpha(rgb, FALSE), 0);
    EXPECT_EQ(SetBitmapAlpha(rgb, 1), 0);
    EXPECT_FALSE(BitmapHasAlpha(rgb));
    DeleteObject(rgb);
    DeleteObject(section);
}

TEST(BitmapFunctions, PackedDibAndCopiedRect)
{
    void* bits = nullptr;
    HBITMAP section = Section(3, 2, 16, &bits);
    auto* p = static_cast<BYTE*>(bits);
    p[0] = 0x00, p[1] = 0x7C; // bottom-left pure red in 5-5-5
    HGLOBAL block = BitmapToPackedDib(section);
    ASSERT_NE(block, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biSizeImage, 2 * DibStride(3, 24));
    EXPECT_EQ(GlobalSize(block), 40 + header->biSizeImage);
    const BYTE* pixel = reinterpret_cast<const BYTE*>(header) + 40;
    EXPECT_EQ(pixel[2], 0xF8);
    GlobalUnlock(block);
    GlobalFree(block);

    HBITMAP part = CopyBitmapRect(section, 0, 1, 2, 1); // the bottom row's first two pixels
    ASSERT_NE(part, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(part, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 2);
    EXPECT_EQ(static_cast<BYTE*>(ds.dsBm.bmBits)[2], 0xF8);
    DeleteObject(part);
    DeleteObject(section);
}

TEST(BitmapFunctions, ColoursAndScreenDepth)
{
    EXPECT_EQ(LightenColor(RGB(0, 0, 0), 0.5), RGB(128, 128, 128));
    EXPECT_EQ(LightenColor(RGB(10, 200, 77), 1.0), RGB(255, 255, 255));
    EXPECT_EQ(LightenColor(0xFF112233, 0.0), 0xFF112233u);
    EXPECT_EQ(LightenColor(0x112233, 1.5), 0x112233u);

    for (const auto& [reported, expected] : std::vector<std::pair<int, int>>{{32, 24}, {15, 16}, {8, 8}, {0, 0}}) {
        static int depth;
        depth = reported;
        SetScreenColorDepthSource([] { return depth; });
        EXPECT_EQ(GetScreenColorDepth(), expected);
    }
    SetScreenColorDepthSource(nullptr);
}

TEST(BitmapFunctions, SystemImageListByMimeType)
{
    orquil::test::EnsureWidgetApp();
    SystemImageList list;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const int jpeg = list.Add("image/jpeg", QIcon(QPixmap::fromImage(red)));
    EXPECT_EQ(list.IndexOfMimeType("image/jpeg"), jpeg);
    EXPECT_FALSE(list.Icon(jpeg).isNull());
    EXPECT_TRUE(list.Icon(99).isNull());
    EXPECT_EQ(GetGenericFileIconIndex(), GetGenericFileIconIndex());
    EXPECT_NE(GetSystemImageList(true), GetSystemImageList(false));
}

// A desktop without an icon theme: every file type still gets an icon that shows in a cell, the
// program's own, pictures (also those no decoder reads) with another one than other files.
TEST(BitmapFunctions, TypeIconsWithoutAnIconTheme)
{
    orquil::test::EnsureWidgetApp();
    orquil::test::ScopedTempDir emptyThemes;
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(emptyThemes.path().string())});
    QIcon::setThemeName(QStringLiteral("none-installed"));
    QIcon::setFallbackThemeName(QStringLiteral("none-installed"));

    auto opaquePixels = [](const QIcon& icon) {
        const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) == 255;
        return count;
    };
    SystemImageList list;
    struct Case {
        const char* type;
        bool picture;
    };
    const QImage picture = list.Icon(list.IndexOfMimeType("image/jpeg")).pixmap(32, 32).toImage();
    const QImage other = list.Icon(list.IndexOfMimeType("application/octet-stream")).pixmap(32, 32).toImage();
    EXPECT_NE(picture, other);
    for (const Case& c : {Case{"image/x-canon-cr2", true}, Case{"image/x-nikon-nef", true}, Case{"image/png", true},
                          Case{"image/jpeg", true}, Case{"application/zip", false},
                          Case{"application/octet-stream", false}, Case{"text/plain", false}}) {
        SCOPED_TRACE(c.type);
        const QIcon icon = list.Icon(list.IndexOfMimeType(c.type));
        ASSERT_FALSE(icon.isNull());
        EXPECT_GT(opaquePixels(icon), 32 * 32 / 4) << "an icon a user can see at 32 pixels";
        EXPECT_EQ(icon.pixmap(32, 32).toImage(), c.picture ? picture : other);
    }
    EXPECT_EQ(list.IndexOfMimeType("image/x-canon-cr2"), list.IndexOfMimeType("image/x-canon-cr2"));
    EXPECT_TRUE(list.Icon(list.IndexOfMimeType("inode/directory")).isNull()) << "folders keep the folder shape";

    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

// A minimal ELF file: header, the icon bytes, the section-name table, three section headers.
std::string ElfWithIcon(const QByteArray& png)
{
    const std::string names = std::string("\0.orquil.icon\0.shstrtab\0", 24);
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 2;
    const std::uint64_t iconAt = sizeof header, namesAt = iconAt + static_cast<std::uint64_t>(png.size());
    header.e_shoff = namesAt + names.size();
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_offset = iconAt;
    sections[1].sh_size = static_cast<std::uint64_t>(png.size());
    sections[2].sh_name = 14;
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = namesAt;
    sections[2].sh_size = names.size();
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file.append(png.constData(), static_cast<std::size_t>(png.size()));
    file += names;
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return file;
}

TEST(BitmapFunctions, IconOfAPlugInFile)
{
    orquil::test::EnsureWidgetApp();
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    orquil::test::ScopedTempDir folder;
    const auto plugin = folder.path() / "Icon.qxm";
    orquil::test::WriteFile(plugin, ElfWithIcon(png));
    const QIcon large = ExtractFileIcon(plugin.u16string(), 0, true);
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.availableSizes().value(0), QSize(32, 32));
    EXPECT_TRUE(ExtractFileIcon(plugin.u16string(), 1, true).isNull());

    // Damaged: a section past the end of the file.
    std::string damaged = ElfWithIcon(png);
    damaged.resize(damaged.size() - 10);
    orquil::test::WriteFile(plugin, damaged);
    EXPECT_TRUE(ExtractFileIcon(plugin.u16string(), 0, true).isNull());
    orquil::test::WriteFile(plugin, "not an elf file");
    EXPECT_TRUE(ExtractFileIcon(plugin.u16string(), 0, false).isNull());
}

} // namespace
