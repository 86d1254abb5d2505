// The watermark page against the recording host: the "Watermarks" value byte for byte and its
// damaged forms, the recent list's limit and whole-path matching, the colour edits, the stored
// text's rectangle and the blended result.

#include "edit/pages/geometry/WatermarkPage.h"

#include "edit/pages/geometry/GeometryMath.h"
#include "geometry/GeometryTestSupport.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "tests/support/ChildrenOfType.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace geo = orquil::geometry;
using orquil::test::GeometryHost;

// A failed ASSERT here returns from this helper alone, so the calling test carries on. The bytes
// are stored exactly as given, which is what lets a test put a damaged value in place.
void WriteValue(const std::vector<std::uint8_t>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, geo::kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Watermarks", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// The first query passes no buffer and only fetches the size, and the second fills a vector of
// that size. A key that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadValue()
{
    HKEY key = nullptr;
    std::vector<std::uint8_t> bytes;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, geo::kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return bytes;
    DWORD type = 0, size = 0;
    RegQueryValueExW(key, u"Watermarks", nullptr, &type, nullptr, &size);
    bytes.resize(size);
    RegQueryValueExW(key, u"Watermarks", nullptr, &type, bytes.data(), &size);
    RegCloseKey(key);
    return bytes;
}

// Each test makes its page as a local variable, so the page is destroyed before TearDown runs and
// before the host it was attached to.
class WatermarkPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // A list left by an earlier test would otherwise replace the lone built-in entry that a
        // new page is expected to show.
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor");
        folder = fs::temp_directory_path() / ("watermark-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        // Both folders get a file named logo.png, so only a comparison of whole paths can tell the
        // two apart.
        fs::create_directories(folder / "one");
        fs::create_directories(folder / "two");
        QImage logo(20, 10, QImage::Format_RGB888);
        logo.fill(QColor(255, 0, 0));
        // One green pixel in a red picture lets a test make green the transparent colour and still
        // find a solid red mark.
        logo.setPixelColor(0, 0, QColor(0, 255, 0));
        ASSERT_TRUE(logo.save(QString::fromStdString((folder / "one" / "logo.png").string())));
        ASSERT_TRUE(logo.save(QString::fromStdString((folder / "two" / "logo.png").string())));
        // The even grey of 40 makes a pixel the watermark did not touch easy to recognise in the
        // rendered result.
        host.image = orquil::test::MakePicture(100, 80, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 40; });
        CWatermarkDlg::SetMessageSink([this](const std::u16string&) { ++messages; });
    }
    void TearDown() override
    {
        // The sink's lambda holds a pointer to this fixture, so it has to be replaced before the
        // fixture is destroyed.
        CWatermarkDlg::SetMessageSink({});
        fs::remove_all(folder);
    }
    // A stored list or another host picture has to be in place before this call, because the
    // page's starting list and rectangle are checked right after it.
    void Attach(CWatermarkDlg& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    std::u16string Path(const char* sub) const { return (folder / sub / "logo.png").u16string(); }
    GeometryHost host;
    fs::path folder;
    int messages = 0;
};

TEST_F(WatermarkPage, TheRecentValueRoundTripsByteForByte)
{
    const std::vector<std::u16string> paths{u"[Orquil]", u"/pictures/logo.png", u"/x/\u00e9t\u00e9.png"};
    const std::vector<std::uint8_t> bytes = geo::EncodeRecentWatermarks(paths);
    // Two bytes close the whole list, and each path takes two bytes per UTF-16 unit plus a
    // two-byte terminator. Here that is 2 + 18 + 38 + 22 = 80 bytes.
    std::size_t expected = 2;
    for (const auto& p : paths)
        expected += 2 * p.size() + 2;
    EXPECT_EQ(bytes.size(), expected);
    // The low byte of each unit comes first, so an ASCII character is followed by a zero byte.
    EXPECT_EQ(bytes[0], '[');
    EXPECT_EQ(bytes[1], 0);
    // The page lives in its own scope so that it is gone before the value is read back, and
    // anything it writes up to its destruction is compared too.
    WriteValue(bytes);
    {
        CWatermarkDlg page;
        Attach(page);
        EXPECT_EQ(page.GetRecentPaths(), paths);
    }
    EXPECT_EQ(ReadValue(), bytes);
}

TEST_F(WatermarkPage, DamagedValuesStillRead)
{
    // Seven bytes hold "ab", its terminator and half of another unit. The odd last byte is dropped
    // and does not become a path of its own.
    const std::uint8_t odd[] = {'a', 0, 'b', 0, 0, 0, 'c'};
    EXPECT_EQ(geo::DecodeRecentWatermarks(odd, sizeof odd), (std::vector<std::u16string>{u"ab"}));
    // Without a terminator the end of the data closes the last path.
    const std::uint8_t open[] = {'a', 0, 'b', 0};
    EXPECT_EQ(geo::DecodeRecentWatermarks(open, sizeof open), (std::vector<std::u16string>{u"ab"}));
    EXPECT_TRUE(geo::DecodeRecentWatermarks(nullptr, 0).empty());
    // This is "/gone" with its terminator and the one closing the list. The built-in mark is not
    // stored, so the page has to add it itself.
    WriteValue({'/', 0, 'g', 0, 'o', 0, 'n', 0, 'e', 0, 0, 0, 0, 0});
    CWatermarkDlg page;
    Attach(page);
    ASSERT_EQ(page.GetRecentPaths().size(), 2u); // the missing file and the built-in mark
    // Choosing an entry whose file does not exist removes it from the list and leaves the built-in
    // mark as the current file.
    page.ChooseRecent(0);
    EXPECT_EQ(page.GetRecentPaths(), std::vector<std::u16string>{u"[Orquil]"});
    EXPECT_EQ(page.GetFileName(), u"[Orquil]");
}

TEST_F(WatermarkPage, AnEleventhFileDropsTheOldestAndSameNamesOfOtherFoldersAreListed)
{
    CWatermarkDlg page;
    Attach(page);
    ASSERT_EQ(page.GetRecentPaths(), std::vector<std::u16string>{u"[Orquil]"});
    EXPECT_TRUE(page.IsApplyAlpha());
    // New files are appended after the built-in mark at index 0, so "one" lands at index 1 and
    // "two" at index 2.
    page.ChooseFile(Path("one"));
    page.ChooseFile(Path("two"));
    ASSERT_EQ(page.GetRecentPaths().size(), 3u);
    EXPECT_EQ(page.GetRecentPaths()[2], Path("two"));
    EXPECT_EQ(page.GetRecentSelection(), 2);
    // A path already in the list is selected where it stands. It is neither added again nor moved
    // to the end.
    page.ChooseFile(Path("one"));
    EXPECT_EQ(page.GetRecentSelection(), 1);
    // Three entries plus eight files would make eleven. The last copy pushes out "one", although
    // it was chosen again after "two": age counts from when a file was added, and the built-in
    // mark is never the one to go.
    for (int i = 0; i < 8; ++i) {
        const fs::path extra = folder / ("extra" + std::to_string(i) + ".png");
        fs::copy_file(folder / "one" / "logo.png", extra);
        page.ChooseFile(extra.u16string());
    }
    ASSERT_EQ(page.GetRecentPaths().size(), 10u);
    EXPECT_EQ(page.GetRecentPaths()[0], u"[Orquil]");
    EXPECT_EQ(page.GetRecentPaths()[1], Path("two")); // "one" was the oldest file
    EXPECT_EQ(page.GetRecentPaths().back(), (folder / "extra7.png").u16string());
}

TEST_F(WatermarkPage, ColourEditsHoldTheirRangeAndThePickSwitchesToTheColour)
{
    CWatermarkDlg page;
    Attach(page);
    // The channel numbers 0, 1 and 2 stand for red, green and blue. Typed values outside 0 to 255
    // are pulled to the nearer end.
    page.TypeColor(0, u"300");
    EXPECT_EQ(page.GetColorText(0), u"255");
    page.TypeColor(1, u"-5");
    EXPECT_EQ(page.GetColorText(1), u"0");
    // The alpha channel is on in a new page, and picking a colour turns it off, as the two ways of
    // transparency exclude each other.
    page.PickTransparentColor(RGB(1, 2, 3));
    EXPECT_TRUE(page.IsApplyTransparent());
    EXPECT_FALSE(page.IsApplyAlpha());
    EXPECT_EQ(page.GetColorText(2), u"3");
}

TEST_F(WatermarkPage, TheCaptionedColourSpinsStepTheTransparentColourWithinABytesRange)
{
    CWatermarkDlg page;
    Attach(page);
    // The page's controls are found by their "controlId" property. Looking up an absent id in the
    // map yields a null pointer, which the assertions below report with the id.
    std::map<int, CZELSpinButtonCtrl*> spins;
    for (auto* spin : orquil::test::ChildrenOfType<CZELSpinButtonCtrl>(&page))
        spins[spin->property("controlId").toInt()] = spin;
    for (int id : CWatermarkDlg::kColorSpinIds)
        ASSERT_TRUE(spins[id]) << id;
    std::map<int, QLabel*> labels;
    for (auto* label : page.findChildren<QLabel*>())
        labels[label->property("controlId").toInt()] = label;
    for (int id : CWatermarkDlg::kColorLabelIds)
        ASSERT_TRUE(labels[id]) << id;
    EXPECT_FALSE(labels[27007]->text().isEmpty());
    // Off, captions greyed, with the alpha channel; on with the transparent colour.
    EXPECT_FALSE(spins[27002]->isEnabled());
    EXPECT_FALSE(labels[27009]->isEnabled());
    // Red starts one below its upper limit and green on its lower limit, so the steps below run
    // into both ends: 254 + 5 stops at 255 and 0 - 1 stays at 0.
    page.PickTransparentColor(RGB(254, 0, 7));
    EXPECT_TRUE(spins[27002]->isEnabled());
    EXPECT_TRUE(labels[27009]->isEnabled());
    spins[27002]->Step(true, 5);
    EXPECT_EQ(page.GetColorText(0), u"255");
    spins[27004]->Step(false, 1);
    EXPECT_EQ(page.GetColorText(1), u"0");
    spins[27006]->Step(true, 1);
    EXPECT_EQ(page.GetColorText(2), u"8");
    std::u16string text;
    page.GetXMLParameterString(text);
    // RGB packs red into the lowest byte, so the expected number is 255 + 8 * 65536 = 524543.
    EXPECT_NE(text.find(u"<int id=\"TransColor\">" + orquil::geometry::FormatInt(static_cast<int>(RGB(255, 0, 8))) + u"</int>"),
              std::u16string::npos)
        << std::string(text.begin(), text.end());
}

TEST_F(WatermarkPage, AClickOnTheThumbnailPicksTheTransparentColour)
{
    CWatermarkDlg page;
    Attach(page);
    page.ChooseFile(Path("one"));
    // The thumbnail is recognised as the label that carries a picture.
    QLabel* thumbnail = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            thumbnail = label;
    ASSERT_NE(thumbnail, nullptr);
    // The centre of the thumbnail is red, since the only green pixel sits in the corner.
    QTest::mouseClick(thumbnail, Qt::LeftButton, {}, thumbnail->rect().center());
    EXPECT_TRUE(page.IsApplyTransparent());
    EXPECT_EQ(page.GetColorText(0), u"255");
    EXPECT_EQ(page.GetColorText(1), u"0");
}

TEST_F(WatermarkPage, TextsWithoutARectUseTheDefaultSquare)
{
    CWatermarkDlg page;
    Attach(page);
    // The closing tags are left off so that each preset below can add its own parameters.
    const std::u16string head = u"<?xml version=\"1.0\"?><command><name>WaterMark</name><parameters>"
                                u"<string id=\"Filename\">" + Path("one") + u"</string>";
    page.SetXMLParameterString(PresetEntry{head + u"</parameters></command>", u""}, 0);
    EXPECT_EQ(page.GetRect().left, 0);
    EXPECT_EQ(page.GetRect().right, 128);
    EXPECT_EQ(page.GetRect().bottom, 128);
    // The right edge 10 lies left of the left edge 50, so the rectangle is refused and the default
    // square is used.
    page.SetXMLParameterString(
        PresetEntry{head + u"<string id=\"Rect\">50,40,10,60</string></parameters></command>", u""}, 0);
    EXPECT_EQ(page.GetRect().right, 128);
    // 65280 is 0xFF00, pure green in RGB order, and the 20 x 10 rectangle equals the logo's own
    // size.
    page.SetXMLParameterString(
        PresetEntry{head + u"<string id=\"Rect\">10,20,30,30</string><int id=\"ApplyTransColor\">1</int>"
                           u"<int id=\"TransColor\">65280</int></parameters></command>",
                    u""},
        0);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_NE(text.find(u"<string id=\"Rect\">10,20,30,30</string>"), std::u16string::npos);
    // The logo is red with one green corner, which is transparent.
    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // Rows are stored bottom-up with three bytes per pixel in blue, green, red order. This reaches
    // picture point (20, 25), the middle of the mark, and index 2 is its red channel.
    const BYTE* inside = out->GetScanLine(80 - 1 - 25) + 3 * 20;
    EXPECT_GT(inside[2], 200);
    const BYTE* outside = out->GetScanLine(80 - 1 - 5) + 3 * 5;
    EXPECT_EQ(outside[2], 40);
}

TEST_F(WatermarkPage, TheBuiltInMarkFollowsLargePictures)
{
    // The picture is replaced before the page attaches, because the mark is placed by its size. A
    // 160-pixel mark is centred at (1000 - 160) / 2 = 420 and (800 - 160) / 2 = 320.
    host.image = orquil::test::MakePicture(1000, 800, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 0; });
    CWatermarkDlg page;
    Attach(page);
    EXPECT_EQ(page.GetRect().right - page.GetRect().left, 160);
    EXPECT_EQ(page.GetRect().left, 420);
    EXPECT_EQ(page.GetRect().top, 320);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // page tries to load it.
    std::ofstream(folder / "junk.png") << "not a picture";
    page.ChooseFile((folder / "junk.png").u16string());
    EXPECT_EQ(page.GetFileName(), u"[Orquil]");
}

} // namespace
