// Copying pictures to the clipboard offscreen: the BMP bytes of a small picture exactly, crop
// edges that are inclusive, the file of a named picture and none for an unnamed one.

#include "imageview/ImageClipboard.h"

#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/imageview/ImageViewTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace orquil::test {
namespace {

// Copies small pictures to the clipboard, reads them back as Qt mime data and compares the bytes.
// Expected headers are put together from little-endian fields: LE(54, 4) gives 36 00 00 00 and
// LE(24, 2) gives 18 00. The first tests pass a bare pixel buffer, the later ones an Image with an
// owner window, which may also bring a file reference. The clipboard is shared by the whole
// process, so the mime data is fetched again after a copy that should succeed.
QByteArray LE(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

CDIBPtr ThreeByTwo()
{
    // The factory has to exist before Acquire is used.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(3, 2, 24);
    // Pixel (x, y from the top) gets blue 10x+y, green 100+x, red 200+y.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            dib->SetPixel24(x, y, RGB(200 + y, 100 + x, 10 * x + y));
    return dib;
}

TEST(ImageClipboard, TheBitmapOfA3By2PictureIsAByteExactBmpFile)
{
    EnsureViewApplication();
    ASSERT_TRUE(CopyDIBToClipboard(ThreeByTwo(), nullptr, nullptr));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // File header: 14 + 40 + 24 = 78 bytes in all, with the pixels starting at 14 + 40 = 54.
    QByteArray expected = "BM" + LE(14 + 40 + 24, 4) + LE(0, 4) + LE(54, 4);
    // Info header: 40 bytes long, 3 wide, 2 high, one plane, 24 bits, no compression, 2 rows of 12
    // = 24 bytes of pixels. The positive height is what makes the rows run bottom-up.
    expected += LE(40, 4) + LE(3, 4) + LE(2, 4) + LE(1, 2) + LE(24, 2) + LE(0, 4) + LE(24, 4) + LE(0, 4) + LE(0, 4) +
                LE(0, 4) + LE(0, 4);
    // Rows bottom-up, blue, green, red, each padded to 12 bytes.
    for (int y = 1; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            expected.append(static_cast<char>(10 * x + y));
            expected.append(static_cast<char>(100 + x));
            expected.append(static_cast<char>(200 + y));
        }
        // BMP rows end on a multiple of four bytes: 3 pixels take 9, so 3 zeros follow.
        expected.append(3, '\0');
    }
    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    ASSERT_EQ(bmp.size(), expected.size());
    // Compared apart from the pixels, so a wrong header field is easy to find in the hex output.
    EXPECT_EQ(bmp.mid(0, 54).toHex(' '), expected.mid(0, 54).toHex(' ')) << "headers";
    EXPECT_EQ(bmp.toHex(' '), expected.toHex(' '));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/uri-list"))) << "a buffer has no file";
}

TEST(ImageClipboard, CropAndMaximumSizeShapeTheCopiedBuffer)
{
    EnsureViewApplication();
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(40, 20, 24);
    // For a bare buffer the right and bottom edges are exclusive: 2 - 0 by 1 - 0 gives 2 by 1. The
    // crop of an Image, tested further down, includes them.
    const RECT crop{0, 0, 2, 1};
    ASSERT_TRUE(CopyDIBToClipboard(dib, &crop, nullptr));
    QByteArray bmp = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp"));
    ASSERT_GE(bmp.size(), 54);
    // Width and height are the two 4-byte fields at offset 18, after the 14-byte file header and
    // the 4-byte size field.
    EXPECT_EQ(bmp.mid(18, 8), LE(2, 4) + LE(1, 4));
    const SIZE within{40, 20};
    ASSERT_TRUE(CopyDIBToClipboard(dib, nullptr, &within));
    bmp = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp"));
    EXPECT_EQ(bmp.mid(18, 8), LE(40, 4) + LE(20, 4)) << "a buffer within the size is copied unscaled";
    // 40 by 20 has to shrink to a quarter for its width to fit 10, so the height becomes 5 and the
    // proportions stay.
    const SIZE smaller{10, 10};
    ASSERT_TRUE(CopyDIBToClipboard(dib, nullptr, &smaller));
    bmp = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp"));
    EXPECT_EQ(bmp.mid(18, 8), LE(10, 4) + LE(5, 4));
    EXPECT_FALSE(CopyDIBToClipboard(CDIBPtr(), nullptr, nullptr));
}

TEST(ImageClipboard, CropEdgesAreInclusive)
{
    // In a 64 by 48 picture the last column is 63 and the last row 47, so 64 or 48 is already
    // outside. A crop whose opposite edges are equal is refused as well, although inclusive edges
    // would make it one pixel wide or high.
    struct Case {
        RECT crop;
        bool inside;
    } cases[] = {
        {{0, 0, 63, 47}, true},   {{10, 5, 63, 20}, true}, {{0, 0, 64, 47}, false}, {{0, 0, 63, 48}, false},
        {{-1, 0, 10, 10}, false}, {{5, 5, 5, 10}, false},  {{5, 9, 8, 9}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInclusiveCropInside(c.crop, 64, 48), c.inside)
            << c.crop.left << "," << c.crop.top << "," << c.crop.right << "," << c.crop.bottom;
}

class ImageClipboardDocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureViewApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    void SetUp() override
    {
        EnsureViewApplication();
        m_window = std::make_unique<CWnd>();
        // Gives the tests a real handle to pass as clipboard owner.
        m_window->Create({}, RECT{0, 0, 10, 10}, nullptr, 0);
    }
    static inline DecoderPlugIns* plugIns = nullptr;
    ScopedTempDir m_dir;
    std::unique_ptr<CWnd> m_window;
};

TEST_F(ImageClipboardDocumentTest, ANamedPictureComesWithItsFileAndTheLastColumnIsInside)
{
    // The space in the name shows that the file reference is percent-encoded, as "shot%201.jpg".
    const auto path = m_dir.path() / "shot 1.jpg";
    WriteTestJpeg(path, 64, 48, 20);
    const std::u16string name = orquil::text::Utf8ToUtf16(path.string());
    Image image(name.c_str(), 0);
    // Reaches the last column and the last row: 63 - 60 + 1 = 4 wide and 47 - 40 + 1 = 8 high.
    const RECT crop{60, 40, 63, 47};
    ASSERT_TRUE(CopyImageToClipboard(&image, 0, &crop, nullptr, nullptr, m_window->GetSafeHwnd(), 0, nullptr));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.mid(18, 8), LE(4, 4) + LE(8, 4)) << "right - left + 1 by bottom - top + 1";
    const QByteArray url = QUrl::fromLocalFile(QString::fromStdString(path.string())).toEncoded();
    // A URI list ends its line with CR LF, while the GNOME format below puts the verb on a line of
    // its own and has no line end after the address.
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), url + "\r\n");
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + url);
    EXPECT_FALSE(image.IsPageDecoded(-1)) << "the shown document is left as it was";

    // One column too far: 64 where 63 is the last.
    const RECT beyond{60, 40, 64, 47};
    EXPECT_FALSE(CopyImageToClipboard(&image, 0, &beyond, nullptr, nullptr, m_window->GetSafeHwnd(), 0, nullptr));
    EXPECT_FALSE(CopyImageToClipboard(&image, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr)) << "no owner";
    // A quarter turn swaps the sides the crop is checked against.
    const RECT tall{0, 0, 47, 63};
    EXPECT_TRUE(CopyImageToClipboard(&image, 0, &tall, nullptr, nullptr, m_window->GetSafeHwnd(), kClipboardRotateRight,
                                     nullptr));
}

TEST_F(ImageClipboardDocumentTest, AnUnnamedPictureHasNoFileReference)
{
    Image image;
    // The picture comes from memory and has no file name to refer to, so only the bitmap can be
    // offered.
    ASSERT_TRUE(image.SetFromDIB(ThreeByTwo()));
    ASSERT_TRUE(CopyImageToClipboard(&image, 0, nullptr, nullptr, nullptr, m_window->GetSafeHwnd(), 0, nullptr));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/bmp")));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
}

} // namespace
} // namespace orquil::test
