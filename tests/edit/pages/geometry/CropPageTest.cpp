// The crop page against the recording host and a crop frame without a view: the saved ratios in
// the registry, the kept ratio and its orientation, typed sizes in units, the stored text, the
// replayed cut without a frame, the apply request, the output resolution, the size estimate and
// the custom ratio dialog.

#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "edit/pages/geometry/SizeEstimate.h"
#include "edit/viewtools/CCropTool.h"
#include "imaging/CCrop.h"

#include "geometry/GeometryTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "tests/support/ChildrenOfType.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using orquil::geometry::kCropRatiosKey;
using orquil::test::GeometryHost;
using orquil::test::MakePicture;
using orquil::test::SameBytes;

// Each pixel's bytes come from its own coordinates, so a cut taken from the wrong place differs in
// its bytes, not only its size. The values wrap at 256: columns 44 and 300 of a row are identical.
CDIBPtr CropPicture(int w, int h)
{
    return MakePicture(w, h, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x);
        p[1] = static_cast<BYTE>(y);
        p[2] = static_cast<BYTE>(x ^ y);
    });
}

// Reads the registry directly, without the page, so the tests can compare what was stored with
// what the page lists. A missing key gives an empty list, the same as a key without subkeys.
std::vector<std::u16string> SubkeyNames()
{
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kCropRatiosKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // The call takes the buffer's capacity here and writes back the name's length without the
        // terminator, so the value has to be set anew for each subkey.
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

// Type and size are left to the caller so that a test can store values of the wrong kind. The one
// size serves both values. A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void WriteSubkey(const std::u16string& name, DWORD type, const void* w, const void* h, DWORD size)
{
    const std::u16string path = std::u16string(kCropRatiosKey) + u"\\" + name;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Width", 0, type, static_cast<const BYTE*>(w), size);
    RegSetValueExW(key, u"Height", 0, type, static_cast<const BYTE*>(h), size);
    RegCloseKey(key);
}

// The index counts the fixed entries too, so it can be passed straight to SelectRatio. A name that
// is not listed gives -1.
int IndexOf(const CCropDlg& page, const std::u16string& name)
{
    const auto names = page.GetRatioNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Gives each test an emptied registry branch, a 400 x 300 picture and a host that can make a real
// crop tool. The host is a member, so it outlives the pages that the tests create as locals and
// attach to it.
class CropPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Ratios saved by an earlier test would change the counts and indexes below. The result is
        // ignored because the branch may not exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Crop");
        // Many expected numbers rest on this size: its middle half is left 100, top 75, right 300,
        // bottom 225.
        host.image = CropPicture(400, 300);
        // Only kind 1 gets a tool. Tests that need a page without a crop frame replace the whole
        // maker with nullptr.
        host.toolMaker = [](int kind) -> std::unique_ptr<CEditViewTool> {
            if (kind == 1)
                return std::make_unique<CCropTool>();
            return nullptr;
        };
    }
    // These hooks are static and outlive the test, while several of the lambdas put there capture
    // the test's locals by reference. Left in place, they would be called with dangling references
    // by a later test.
    void TearDown() override
    {
        CResizeCustomRatioDlg::SetModalRunner({});
        CCropDlg::SetQuestion({});
        orquil::geometry::SetEstimateEncoder({});
        orquil::geometry::SetEstimateTempFileMaker({});
    }
    void Attach(CCropDlg& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // A refused render gives an empty pointer, so a caller's single IsValid check covers both a
    // false return and a missing result.
    CDIBPtr Render(CTabFilterPage& page, const CDIBPtr& source)
    {
        CDIBPtr out;
        RenderRequest request;
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    GeometryHost host;
};

TEST_F(CropPage, AFreshProfileGetsTheElevenRatiosBetweenTheFixedEntries)
{
    CCropDlg page;
    Attach(page);
    EXPECT_EQ(SubkeyNames().size(), 11u);
    const auto names = page.GetRatioNames();
    // Eleven saved ratios plus one fixed entry at either end of the list.
    ASSERT_EQ(names.size(), 13u);
    EXPECT_NE(IndexOf(page, u"16 x 9"), -1);
    EXPECT_NE(IndexOf(page, u"8 x 10"), -1);
    ASSERT_EQ(host.toolKinds, std::vector<int>{1});
    EXPECT_EQ(host.viewCommands, std::vector<int>{6});
    // The middle half of the picture to start with.
    EXPECT_EQ(page.GetRect().left, 100);
    EXPECT_EQ(page.GetRect().top, 75);
    EXPECT_EQ(page.GetRect().right, 300);
    EXPECT_EQ(page.GetRect().bottom, 225);
    EXPECT_EQ(page.GetWidthText(), u"200");
    EXPECT_EQ(page.GetOutsideBrightness(), -30);
}

// The first number of the name is the height until landscape is set, then it is the width. The
// saved name stays the same in both cases.
TEST_F(CropPage, SixteenByNineFollowsTheLandscapeCheck)
{
    CCropDlg page;
    Attach(page);
    const int index = IndexOf(page, u"16 x 9");
    page.SelectRatio(index);
    RECT r = page.GetRect();
    // At the full height of 300 the exact width would be 168.75. Whole pixels give 300/168 = 1.786
    // or 300/169 = 1.775 against 1.778, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(r.bottom - r.top) / (r.right - r.left), 16.0 / 9.0, 0.02);
    EXPECT_EQ(r.bottom - r.top, 300); // spread over the picture first
    page.SetLandscape(true);
    r = page.GetRect();
    EXPECT_NEAR(static_cast<double>(r.right - r.left) / (r.bottom - r.top), 16.0 / 9.0, 0.02);
    EXPECT_TRUE(page.IsProportion());
    // The tool holds height over width, so a landscape 16 x 9 is 9/16 there and not 16/9.
    EXPECT_NEAR(dynamic_cast<CCropTool*>(host.tool.get())->GetRatio(), 9.0 / 16.0, 1e-9);
}

TEST_F(CropPage, TypedSizesAreHeldToThePictureAndConvertedByUnit)
{
    CCropDlg page;
    Attach(page);
    // The limit reaches the text as well as the rectangle: 1000 is more than the picture's 400
    // columns, so the box is rewritten to 400.
    page.TypeWidth(u"1000");
    EXPECT_EQ(page.GetWidthText(), u"400");
    EXPECT_EQ(page.GetRect().right - page.GetRect().left, 400);
    page.TypeWidth(u"-5");
    EXPECT_EQ(page.GetWidthText(), u"0");
    page.TypeWidth(u"300");
    // Changing the unit converts the number and leaves the rectangle alone: 300 pixels at 300 dpi
    // read as 1.00 inch.
    page.SetUnit(1);
    EXPECT_EQ(page.GetWidthText(), u"1.00");
    // A step in inches is 0.01, and 1.01 x 300 dpi gives the 303 pixels expected below and again
    // after the return to pixels.
    page.SpinWidth(1);
    EXPECT_EQ(page.GetWidthText(), u"1.01");
    EXPECT_EQ(page.GetRect().right - page.GetRect().left, 303);
    page.SetUnit(0);
    EXPECT_EQ(page.GetWidthText(), u"303");
}

// Identifies a spin by its dynamic property "controlId", since the page has several of the same
// type. Returns nullptr when none matches; the pointer is not owned by the caller.
CZELSpinButtonCtrl* SpinOf(CCropDlg& page, int id)
{
    for (auto* spin : orquil::test::ChildrenOfType<CZELSpinButtonCtrl>(&page))
        if (spin->property("controlId").toInt() == id)
            return spin;
    return nullptr;
}

TEST_F(CropPage, TheSizeAndResolutionSpinsBesideTheBoxesStepTheRectangle)
{
    CCropDlg page;
    Attach(page);
    CZELSpinButtonCtrl* width = SpinOf(page, CCropDlg::kWidthSpinId);
    CZELSpinButtonCtrl* height = SpinOf(page, CCropDlg::kHeightSpinId);
    CZELSpinButtonCtrl* dpi = SpinOf(page, CCropDlg::kResolutionSpinId);
    ASSERT_TRUE(width && height && dpi);
    // Pixels: one step is one pixel, even from the spin's own lowest position.
    width->Step(true, 1);
    EXPECT_EQ(page.GetWidthText(), u"201");
    EXPECT_EQ(page.GetRect().right - page.GetRect().left, 201);
    // The starting height is 225 - 75 = 150, so one step down gives 149.
    height->Step(false, 1);
    EXPECT_EQ(page.GetHeightText(), u"149");
    EXPECT_EQ(page.GetRect().bottom - page.GetRect().top, 149);
    // Held to the picture at the top.
    page.TypeHeight(u"300");
    height->Step(true, 1);
    EXPECT_EQ(page.GetHeightText(), u"300");
    // The resolution spin waits for a unit other than pixels, then steps the dpi, and the
    // rectangle keeps its size in inches.
    EXPECT_FALSE(dpi->isEnabled());
    page.TypeWidth(u"300");
    page.SetUnit(1);
    EXPECT_TRUE(dpi->isEnabled());
    EXPECT_EQ(page.GetWidthText(), u"1.00");
    // One hundred steps take 300 dpi to 200. The width stays 1.00 inch, so the rectangle shrinks
    // from 300 to 200 pixels.
    dpi->Step(false, 100);
    EXPECT_EQ(page.GetResolutionText(), u"200");
    EXPECT_EQ(page.GetRect().right - page.GetRect().left, 200);
    // The width still steps by 0.01 inch after the resolution has changed.
    width->Step(true, 1);
    EXPECT_EQ(page.GetWidthText(), u"1.01");
}

// The size chosen is not a whole number of pixels: 3.00 cm at 150 dpi is about 177.2. The text
// must still read 3.00 after it has been stored and loaded by a second page.
TEST_F(CropPage, ACentimetreTextRoundTrips)
{
    std::u16string text;
    {
        CCropDlg page;
        Attach(page);
        page.SetUnit(2);
        page.SetResolutionText(u"150");
        page.TypeHeight(u"3.00");
        page.GetXMLParameterString(text);
    }
    CCropDlg again;
    Attach(again);
    again.SetXMLParameterString(PresetEntry{text, u""}, 0);
    std::u16string back;
    again.GetXMLParameterString(back);
    // Comparing the whole text covers every stored parameter, including those without a check of
    // their own below.
    EXPECT_EQ(back, text);
    EXPECT_EQ(again.GetUnit(), 2);
    EXPECT_EQ(again.GetHeightText(), u"3.00");
    EXPECT_EQ(again.GetResolutionText(), u"150");
}

// The session receives pixels per metre: 300 dpi / 0.0254 m = 11811.02, handed over as 11811.
TEST_F(CropPage, MillimetresAt300DpiHandTheSessionTheResolution)
{
    CCropDlg page;
    Attach(page);
    page.SetUnit(3);
    ASSERT_TRUE(Render(page, host.image).IsValid());
    EXPECT_EQ(host.resolutions, std::vector<int>{11811});
    page.SetUnit(0);
    ASSERT_TRUE(Render(page, host.image).IsValid());
    // The count stays at one because a render in pixels hands over no resolution.
    EXPECT_EQ(host.resolutions.size(), 1u);
}

TEST_F(CropPage, ACustomRatioIsStoredUnderItsWholeName)
{
    // The name "3 x 25" begins with "3 x 2", the ratio added below. A comparison by prefix would
    // take the two for the same entry.
    const DWORD w = 3, h = 25;
    WriteSubkey(u"3 x 25", REG_DWORD, &w, &h, sizeof w);
    CCropDlg page;
    Attach(page);
    // One subkey that already exists is enough to keep the eleven standard ratios from being
    // written: the list is the two fixed entries and this one.
    ASSERT_EQ(page.GetRatioNames().size(), 3u);
    // The runner takes the place of the modal loop: it fills in the fields as a user would, and
    // its return value is the button pressed.
    CResizeCustomRatioDlg::SetModalRunner([](CResizeCustomRatioDlg& dialog) {
        dialog.GetWidthEdit()->setText(QStringLiteral("3"));
        dialog.GetHeightEdit()->setText(QStringLiteral("2"));
        return CResizeCustomRatioDlg::kIdOk;
    });
    // The last entry opens the dialog. The new ratio is inserted before it, which moves it from
    // index 2 to 3, the index used for the cancelled attempt further down.
    page.SelectRatio(2);
    const auto names = page.GetRatioNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], u"3 x 2");
    EXPECT_EQ(page.GetRatioSelection(), 2);
    // 3 x 2 is wider than high, so landscape is switched on and the ratio, height over width, is
    // 2/3.
    EXPECT_TRUE(page.IsLandscape());
    EXPECT_NEAR(page.GetRatio(), 2.0 / 3.0, 1e-9);
    const auto stored = SubkeyNames();
    EXPECT_NE(std::find(stored.begin(), stored.end(), u"3 x 2"), stored.end());

    // Cancel switches the lock off.
    CResizeCustomRatioDlg::SetModalRunner([](CResizeCustomRatioDlg&) { return CResizeCustomRatioDlg::kIdCancel; });
    page.SelectRatio(3);
    EXPECT_FALSE(page.IsProportion());
    EXPECT_EQ(page.GetRatioSelection(), -1);
}

TEST_F(CropPage, BrokenSavedRatiosAreSkipped)
{
    const DWORD zero = 0, five = 5;
    WriteSubkey(u"zero", REG_DWORD, &zero, &five, sizeof zero);
    // A string of one character and its terminator takes 4 bytes, exactly the size of a DWORD. The
    // size alone cannot give this entry away; its type has to be checked.
    WriteSubkey(u"text", REG_SZ, u"4", u"5", 4);
    WriteSubkey(u"5 x 5", REG_DWORD, &five, &five, sizeof five);
    CCropDlg page;
    Attach(page);
    const auto names = page.GetRatioNames();
    // The two broken entries leave no gap in the list, and their presence does not bring the
    // standard ratios back.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], u"5 x 5");
}

TEST_F(CropPage, DeletingARatioAsksAndRemovesItsSubkey)
{
    CCropDlg page;
    Attach(page);
    const int index = IndexOf(page, u"4 x 5");
    page.SelectRatio(index);
    std::u16string asked;
    // Returning true is the answer that lets the deletion go ahead. The text is kept to show that
    // the question names the ratio concerned.
    CCropDlg::SetQuestion([&](const std::u16string& text) {
        asked = text;
        return true;
    });
    page.DeleteSelectedRatio();
    EXPECT_NE(asked.find(u"4 x 5"), std::u16string::npos);
    EXPECT_EQ(IndexOf(page, u"4 x 5"), -1);
    EXPECT_EQ(SubkeyNames().size(), 10u);
    // The deleted ratio was the selected one, so the lock has nothing left to hold to and is
    // released.
    EXPECT_FALSE(page.IsProportion());
}

TEST_F(CropPage, AReplayedTextCutsItsOwnRectangleWithoutAFrame)
{
    // With no maker there is no tool, and Create is not called either, so the rectangle can come
    // only from the text.
    host.toolMaker = nullptr;
    CCropDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.SetXMLParameterString(
        PresetEntry{u"<?xml version=\"1.0\"?><command><name>Crop</name><parameters><int id=\"CropPortion\">0</int>"
                    u"<int id=\"CropLandscape\">0</int><int id=\"Proportion\">-1</int><int id=\"Units\">0</int>"
                    u"<string id=\"Width\">100</string><string id=\"Height\">50</string><string id=\"DPI\">300</string>"
                    u"<int id=\"RectLeft\">10</int><int id=\"RectTop\">20</int><int id=\"RectRight\">110</int>"
                    u"<int id=\"RectBottom\">70</int></parameters></command>",
                    u""},
        0);
    const CDIBPtr out = Render(page, host.image);
    ASSERT_TRUE(out.IsValid());
    // The expected picture is cut by the imaging class itself with the same rectangle. Size alone
    // would not show a shifted cut; the coordinate bytes do.
    CCrop crop;
    CCropParams params;
    params.rect = RECT{10, 20, 110, 70};
    CDIBPtr target;
    EXPECT_TRUE(SameBytes(out, crop.Apply(target, host.image, params)));
}

TEST_F(CropPage, BadTextsFallBackToTheMiddleHalf)
{
    CCropDlg page;
    Attach(page);
    // The texts hold a left edge beyond the right one, a negative edge, and an edge far outside
    // the picture together with an unknown proportion and unit. One page loads all three in turn,
    // so nothing from one text may carry over into the next.
    for (const char16_t* rect : {u"<int id=\"RectLeft\">300</int><int id=\"RectRight\">100</int>",
                                 u"<int id=\"RectLeft\">-5</int><int id=\"RectRight\">100</int>",
                                 u"<int id=\"RectRight\">100000</int><int id=\"Proportion\">999</int>"
                                 u"<int id=\"Units\">99</int><int id=\"CropPortion\">1</int>"}) {
        page.SetXMLParameterString(PresetEntry{std::u16string(u"<?xml version=\"1.0\"?><command><name>Crop</name>"
                                                              u"<parameters><int id=\"RectBottom\">200</int>") +
                                                   rect + u"</parameters></command>",
                                               u""},
                                   0);
        // A bad rectangle is dropped as a whole, not clamped edge by edge: the second text's right
        // edge of 100 would be acceptable alone, yet the result is 300.
        EXPECT_EQ(page.GetRect().left, 100);
        EXPECT_EQ(page.GetRect().right, 300);
        EXPECT_FALSE(page.IsProportion());
        EXPECT_LE(page.GetUnit(), 3);
        EXPECT_TRUE(Render(page, host.image).IsValid());
    }
}

// Counts the apply messages and still passes each message on, so the window otherwise behaves like
// a plain CWnd.
class CropApplyRecorder : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CCropDlg::kApplyMessage)
            ++applies;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int applies = 0;
};

TEST_F(CropPage, ADoubleClickAsksTheSheetsParentToApply)
{
    // The order of these locals matters: they are destroyed in reverse, so a child is gone before
    // its parent. A Qt parent that went first would delete its children, which live on the stack
    // here.
    CropApplyRecorder grand;
    grand.Create(u"", RECT{0, 0, 100, 100}, nullptr, 0);
    QWidget sheet(&grand);
    CCropDlg page;
    page.Create(&sheet);
    PageInfo info;
    page.AttachManager(info, &host);
    // The tool's notification stands in for the mouse, so no view is needed.
    host.tool->Notify(CCropTool::kApplyRequested, nullptr);
    // The request may arrive through the event queue, so events are pumped until it is seen. The
    // limit of 100 rounds turns a lost message into a failed test instead of an endless loop.
    for (int i = 0; i < 100 && grand.applies == 0; ++i)
        QApplication::processEvents();
    EXPECT_EQ(grand.applies, 1);
}

TEST_F(CropPage, TheEstimateLeavesNoFileOnAnyPath)
{
    std::vector<std::u16string> made;
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("crop-estimate-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Creates a real, empty file and remembers its path, so that the end of the test can look for
    // each file handed out.
    orquil::geometry::SetEstimateTempFileMaker([&](std::u16string& path) {
        const std::filesystem::path file = folder / ("zel" + std::to_string(made.size()) + ".tmp");
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        if (!f)
            return false;
        std::fclose(f);
        path = file.u16string();
        made.push_back(path);
        return true;
    });
    CCropDlg page(0x0047504A);
    Attach(page);
    // No encoder has been set yet, so the first page goes through the regular one and ends with a
    // real size.
    page.EstimateFileSize();
    EXPECT_NE(page.GetFileSizeText(), u"---");
    int calls = 0;
    // Writes something before it fails, so the failing path has a file with content to clean up,
    // not just an empty one.
    orquil::geometry::SetEstimateEncoder([&](const CDIBPtr&, std::uint32_t, const std::u16string& path,
                                             const std::atomic<int>*) {
        ++calls;
        std::FILE* f = std::fopen(std::filesystem::path(path).string().c_str(), "ab");
        if (f) {
            std::fputs("partial", f);
            std::fclose(f);
        }
        return false; // a full disk
    });
    CCropDlg failing(0x00474E50);
    Attach(failing);
    failing.EstimateFileSize();
    EXPECT_EQ(failing.GetFileSizeText(), u"---");
    EXPECT_EQ(calls, 2); // the page's format, then JPEG
    // One file for each page: the second page's two attempts share a single temporary file.
    ASSERT_EQ(made.size(), 2u);
    for (const auto& path : made)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path)));
    std::filesystem::remove_all(folder);
}

// Runs without the fixture, so no TearDown clears the modal runner; the test has to do it in its
// last line.
TEST(CustomRatioDialog, PartsAreHeldToTheLimitsAndCancelKeepsThem)
{
    orquil::test::EnsurePagesBundle();
    CResizeCustomRatioDlg dialog;
    dialog.SetValues(4, 5);
    // The limits apply as soon as the text changes, with no need to leave the field or press OK: 0
    // becomes 1 and 12345 becomes 10000.
    dialog.GetWidthEdit()->setText(QStringLiteral("0"));
    EXPECT_EQ(dialog.GetWidthEdit()->text(), QStringLiteral("1"));
    dialog.GetHeightEdit()->setText(QStringLiteral("12345"));
    EXPECT_EQ(dialog.GetHeightEdit()->text(), QStringLiteral("10000"));
    CResizeCustomRatioDlg::SetModalRunner([](CResizeCustomRatioDlg&) { return CResizeCustomRatioDlg::kIdCancel; });
    // The fields now show 1 and 10000, but the values handed out below are still 4 and 5: only OK
    // takes over what the fields hold.
    EXPECT_EQ(dialog.DoModal(), CResizeCustomRatioDlg::kIdCancel);
    int w = 0, h = 0;
    dialog.GetValues(w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 5);
    CResizeCustomRatioDlg::SetModalRunner([](CResizeCustomRatioDlg& d) {
        d.GetWidthEdit()->setText(QStringLiteral("3"));
        d.GetHeightEdit()->setText(QStringLiteral("3"));
        return CResizeCustomRatioDlg::kIdOk;
    });
    EXPECT_EQ(dialog.DoModal(), CResizeCustomRatioDlg::kIdOk);
    dialog.GetValues(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    CResizeCustomRatioDlg::SetModalRunner({});
}

TEST(CustomRatioDialog, TheSpinsStepThePartsWithinTheLimits)
{
    orquil::test::EnsurePagesBundle();
    CResizeCustomRatioDlg dialog;
    dialog.SetValues(4, 5);
    ASSERT_TRUE(dialog.GetWidthSpin() && dialog.GetHeightSpin());
    dialog.GetWidthSpin()->Step(true, 1);
    EXPECT_EQ(dialog.GetWidthEdit()->text(), QStringLiteral("5"));
    // Twenty steps down from 5 would give -15; the spin stops at the lower limit of 1.
    dialog.GetHeightSpin()->Step(false, 20);
    EXPECT_EQ(dialog.GetHeightEdit()->text(), QStringLiteral("1"));
    dialog.GetWidthEdit()->setText(QStringLiteral("9999"));
    // 9999 + 20 passes the upper limit, so the field ends at 10000.
    dialog.GetWidthSpin()->Step(true, 20);
    EXPECT_EQ(dialog.GetWidthEdit()->text(), QStringLiteral("10000"));
    // Steps the height from 1 to 3 while the dialog runs. OK then takes both fields, including the
    // width of 10000 set before DoModal.
    CResizeCustomRatioDlg::SetModalRunner([](CResizeCustomRatioDlg& d) {
        d.GetHeightSpin()->Step(true, 2);
        return CResizeCustomRatioDlg::kIdOk;
    });
    EXPECT_EQ(dialog.DoModal(), CResizeCustomRatioDlg::kIdOk);
    int w = 0, h = 0;
    dialog.GetValues(w, h);
    EXPECT_EQ(w, 10000);
    EXPECT_EQ(h, 3);
    CResizeCustomRatioDlg::SetModalRunner({});
}

} // namespace

#include "edit/operations/EditingOperations.h"
#include "edit/pages/geometry/GeometrySheets.h"

namespace {

TEST_F(CropPage, RecordedOperationsReplayThroughTheirPages)
{
    // Makes the geometry pages available to MakeFilterPage. The registration is global, so it is
    // taken back at the end of the test.
    orquil::geometry::RegisterGeometryReplay();
    const CDIBPtr source = CropPicture(60, 40);
    struct Case {
        const char16_t* key;
        const char16_t* text;
        // The size expected from the 60 x 40 source: the cut gives 25 - 5 by 16 - 6, the quarter
        // turn swaps the sides, the flip keeps them and 50 percent halves them.
        int width, height;
    } cases[] = {
        {u"Crop",
         u"<?xml version=\"1.0\"?><command><name>Crop</name><parameters><int id=\"RectLeft\">5</int>"
         u"<int id=\"RectTop\">6</int><int id=\"RectRight\">25</int><int id=\"RectBottom\">16</int></parameters>"
         u"</command>",
         20, 10},
        {u"Rotate",
         u"<?xml version=\"1.0\"?><command><name>AngleRotate</name><parameters><float id=\"Angle\">90.0</float>"
         u"<int id=\"Color\">0</int><int id=\"AutoCrop\">1</int></parameters></command>",
         40, 60},
        {u"Flip",
         u"<?xml version=\"1.0\"?><command><name>Flip</name><parameters><int id=\"Vertical\">1</int>"
         u"<int id=\"Horizontal\">0</int></parameters></command>",
         60, 40},
        {u"Resize",
         u"<?xml version=\"1.0\"?><command><name>Resize</name><parameters><int id=\"RadioPercent\">1</int>"
         u"<int id=\"EditPercentWidth\">50</int><int id=\"EditPercentHeight\">50</int></parameters></command>",
         30, 20},
    };
    host.image = source;
    host.toolMaker = nullptr;
    for (const Case& c : cases) {
        // Narrows the key character by character for the trace, which works because the keys are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        auto page = MakeFilterPage(c.key, c.text, host);
        ASSERT_NE(page, nullptr);
        SheetRenderRequest request;
        request.preview = 0;
        request.quality = 2;
        const CDIBPtr out = page->RenderFilteredImage(source, CDIBPtr(), source->GetRect(), 1, 1, {}, request);
        ASSERT_TRUE(out.IsValid());
        EXPECT_EQ(out->GetWidth(), c.width);
        EXPECT_EQ(out->GetHeight(), c.height);
    }
    // Makers are cleared by page class name, not by the operation keys used above. A new case with
    // another page class needs its name in this list.
    for (const char16_t* cls : {u"CRotateAngleDlg", u"CFlipDlg", u"CCropDlg", u"CResizeDlg"})
        RegisterFilterPageMaker(cls, {});
}

} // namespace

#include "edit/pages/ToolSheets.h"

namespace {

TEST_F(CropPage, TheSheetHandsThePicturesFormatToTheEstimate)
{
    std::vector<std::uint32_t> formats;
    // Failing on purpose makes the page go on to its second attempt, so both formats are recorded.
    orquil::geometry::SetEstimateEncoder([&](const CDIBPtr&, std::uint32_t format, const std::u16string&,
                                             const std::atomic<int>*) {
        formats.push_back(format);
        return false;
    });
    // The format is given only to the sheet. The page inside must receive it from there, as the
    // test never passes it on itself.
    auto sheet = MakeToolSheet(u"CROP", -1, 40, &host, 0x00474E50);
    auto* crop = dynamic_cast<CCropDlgParent*>(sheet.get());
    ASSERT_NE(crop, nullptr);
    PageInfo info;
    crop->GetCropPage()->AttachManager(info, &host);
    crop->GetCropPage()->EstimateFileSize();
    // The order counts: the picture's own format is tried first and JPEG only after it has failed.
    EXPECT_EQ(formats, (std::vector<std::uint32_t>{0x00474E50, orquil::geometry::kJpegFormatCode}));
}

} // namespace
