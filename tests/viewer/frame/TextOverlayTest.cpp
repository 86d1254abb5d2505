// The viewer's text overlays: the fourteen registry values byte for byte, damaged values and
// unknown targets, and where the painter puts a line (or refuses to).

#include "viewer/overlays/CTextOverlaysDlg.h"
#include "viewer/overlays/TextOverlay.h"

#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

// The one key these tests use. SetUp and TearDown delete it, so no test sees the values of
// another.
constexpr char16_t kTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\OverlayTest";

// The order counts: the save test compares the values, as the registry lists them, with names
// built from this list position by position.
const char16_t* const kSuffixes[] = {u"Text",      u"Font",   u"Color", u"ShowBackground",
                                     u"BackColor", u"HorzPos", u"Enabled"};

struct RawValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// Two lines of seven suffixes give 14 names, the header's first: the prefix ViewerCaption runs
// from ViewerCaptionHeaderText to ViewerCaptionFooterEnabled.
std::vector<std::u16string> ValueNames(const char16_t* prefix)
{
    std::vector<std::u16string> names;
    for (const char16_t* line : {u"Header", u"Footer"})
        for (const char16_t* suffix : kSuffixes)
            names.push_back(std::u16string(prefix) + line + suffix);
    return names;
}

// Asks twice: the first query has no buffer and gives the size, the second fills a buffer of that
// size. A missing key or a missing value gives false; the type is returned unchecked for the
// caller to compare.
bool ReadRaw(const std::u16string& name, RawValue& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key) != 0)
        return false;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (result == 0) {
        value.bytes.resize(size);
        result = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    }
    RegCloseKey(key);
    return result == 0;
}

// Creates the key when it is missing, so a value can be planted without a Save before it. The
// ASSERT needs a function returning void, and on failure it leaves only this helper, not the test
// that called it.
void WriteRaw(const std::u16string& name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &key, nullptr),
              0);
    RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// The header departs from the defaults in every field, so a header value that was not saved or not
// read back shows in a comparison. The footer keeps the default font, background switch and off
// state.
TextOverlayPair Sample()
{
    TextOverlayPair pair = TextOverlayPair::Defaults();
    pair.header.text = u"<File:Name> & more";
    // Negative as in a Windows LOGFONT, where it means the height of the characters; stored
    // little-endian, it begins with the byte ED.
    pair.header.font.lfHeight = -19;
    pair.header.font.lfWeight = 700;
    pair.header.font.lfItalic = 1;
    std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), pair.header.font.lfFaceName);
    pair.header.color = RGB(10, 20, 30);
    pair.header.showBackground = 0;
    pair.header.backColor = RGB(40, 50, 60);
    pair.header.horzPos = 0;
    pair.header.enabled = 1;
    pair.footer.text = u"Footer";
    pair.footer.color = RGB(1, 2, 3);
    pair.footer.backColor = RGB(4, 5, 6);
    pair.footer.horzPos = 2;
    pair.footer.enabled = 0;
    return pair;
}

// The key and the feature switch both outlive a test, so each test starts and ends with the key
// gone and the feature on.
class TextOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before fonts are measured or widgets made.
        EnsureApplication();
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
        SetFeatureEnabled(kFeatureTextOverlays, TRUE);
    }
    void TearDown() override
    {
        // One test turns the feature off, and the viewer's Load and Save would then refuse in the
        // tests after it.
        SetFeatureEnabled(kFeatureTextOverlays, TRUE);
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    }
};

TEST_F(TextOverlayTest, AFreshProfileReadsDisabledEmptyCentredInTheMenuFontAndTooltipColours)
{
    TextOverlayPair pair;
    // Set beforehand to show that Load replaces a field whose value is absent, not merely leaves
    // it alone.
    pair.header.text = u"left over";
    ASSERT_TRUE(pair.Load(kTestKey, kOverlayTargetViewer));
    const OverlayLogFont menu = MenuLogFont();
    for (const TextOverlay* line : {&pair.header, &pair.footer}) {
        EXPECT_FALSE(line->enabled);
        EXPECT_TRUE(line->text.empty());
        EXPECT_EQ(line->horzPos, 1);
        EXPECT_TRUE(line->showBackground);
        // 23 and 24 are the Windows colour indices for tooltip text and tooltip background.
        EXPECT_EQ(line->color, GetSysColor(23));
        EXPECT_EQ(line->backColor, GetSysColor(24));
        // Compares the whole record, including what lies behind the end of the face name.
        EXPECT_EQ(std::memcmp(&line->font, &menu, sizeof(menu)), 0);
    }
    EXPECT_EQ(GetSysColor(24), RGB(255, 255, 225));
}

TEST_F(TextOverlayTest, SavedPairIsFourteenTypedValuesHeaderFirstAndReadsBackWhole)
{
    const TextOverlayPair pair = Sample();
    ASSERT_TRUE(pair.Save(kTestKey, kOverlayTargetViewer));
    const std::vector<std::u16string> names = ValueNames(u"ViewerCaption");
    ASSERT_EQ(names.size(), 14u);
    // Values enumerate in the order they were first written.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key), 0);
    // Runs one index past the 14 expected values, so that an extra value is caught as well as a
    // missing one.
    for (DWORD index = 0; index < 15; ++index) {
        char16_t name[64] = {};
        // RegEnumValueW takes the buffer's size here and overwrites it with the length of the
        // name, so it has to be set anew for each value.
        DWORD length = 64;
        const LONG result = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (index == 14) {
            EXPECT_NE(result, 0) << "a fifteenth value";
            break;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(std::u16string(name), names[index]);
    }
    RegCloseKey(key);

    RawValue text;
    ASSERT_TRUE(ReadRaw(u"ViewerCaptionHeaderText", text));
    EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
    const std::u16string expected = pair.header.text;
    // The stored size includes the terminator: 18 characters and one more, at two bytes each, make
    // 38.
    ASSERT_EQ(text.bytes.size(), (expected.size() + 1) * 2);
    EXPECT_EQ(std::memcmp(text.bytes.data(), expected.c_str(), text.bytes.size()), 0);
    RawValue font;
    ASSERT_TRUE(ReadRaw(u"ViewerCaptionHeaderFont", font));
    EXPECT_EQ(font.type, static_cast<DWORD>(REG_BINARY));
    // Five 4-byte fields, eight single bytes and a name of 32 two-byte characters: 20 + 8 + 64 =
    // 92.
    ASSERT_EQ(font.bytes.size(), 92u);
    EXPECT_EQ(std::memcmp(font.bytes.data(), &pair.header.font, 92), 0);
    // Height -19, weight 700 at offset 16, italic at 20, the face name from 28.
    EXPECT_EQ(font.bytes[0], 0xED);
    // Put together from the low byte: BC is 188 and 02 is 2 * 256, which makes 700.
    EXPECT_EQ(font.bytes[16] | (font.bytes[17] << 8), 700);
    EXPECT_EQ(font.bytes[20], 1);
    EXPECT_EQ(font.bytes[28], 'D');
    const struct {
        const char16_t* name;
        DWORD value;
    } dwords[] = {{u"ViewerCaptionHeaderColor", RGB(10, 20, 30)},
                  {u"ViewerCaptionHeaderShowBackground", 0},
                  {u"ViewerCaptionHeaderBackColor", RGB(40, 50, 60)},
                  {u"ViewerCaptionHeaderHorzPos", 0},
                  {u"ViewerCaptionHeaderEnabled", 1},
                  {u"ViewerCaptionFooterHorzPos", 2},
                  {u"ViewerCaptionFooterEnabled", 0}};
    for (const auto& d : dwords) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(d.name));
        RawValue value;
        ASSERT_TRUE(ReadRaw(d.name, value));
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD));
        // Checked before the copy below, which reads four bytes whatever the size.
        ASSERT_EQ(value.bytes.size(), 4u);
        DWORD stored = 0;
        std::memcpy(&stored, value.bytes.data(), 4);
        EXPECT_EQ(stored, d.value);
    }

    TextOverlayPair read;
    ASSERT_TRUE(read.Load(kTestKey, kOverlayTargetViewer));
    EXPECT_TRUE(read == pair);
    // The slideshow's pair is a separate set of values.
    TextOverlayPair slideShow;
    // Read from the same key, so getting the defaults proves that the two targets use different
    // value names.
    ASSERT_TRUE(slideShow.Load(kTestKey, kOverlayTargetSlideShow));
    EXPECT_TRUE(slideShow == TextOverlayPair::Defaults());
}

// Starts from a whole saved pair and spoils single values by size or by type. Each spoilt value
// must fall back to its own default while its neighbours keep what was saved.
TEST_F(TextOverlayTest, DamagedValuesReadAsTheirDefaults)
{
    ASSERT_TRUE(Sample().Save(kTestKey, kOverlayTargetViewer));
    const TextOverlayPair defaults = TextOverlayPair::Defaults();
    // One record is too short and the other a single byte over 92, so a check for a minimum size
    // alone would let the second through.
    const std::vector<BYTE> shortFont(76, 0x41);
    const std::vector<BYTE> longFont(93, 0x41);
    const DWORD five = 5;
    WriteRaw(u"ViewerCaptionHeaderFont", REG_BINARY, shortFont.data(), static_cast<DWORD>(shortFont.size()));
    WriteRaw(u"ViewerCaptionFooterFont", REG_BINARY, longFont.data(), static_cast<DWORD>(longFont.size()));
    const char16_t notANumber[] = u"red";
    WriteRaw(u"ViewerCaptionHeaderColor", REG_SZ, notANumber, sizeof(notANumber));
    // Wrong in both ways: a binary value, and two bytes where a DWORD has four.
    const WORD half = 1;
    WriteRaw(u"ViewerCaptionHeaderEnabled", REG_BINARY, &half, sizeof(half));
    WriteRaw(u"ViewerCaptionFooterText", REG_DWORD, &five, sizeof(five));

    TextOverlayPair read;
    ASSERT_TRUE(read.Load(kTestKey, kOverlayTargetViewer));
    EXPECT_EQ(std::memcmp(&read.header.font, &defaults.header.font, 92), 0);
    EXPECT_EQ(std::memcmp(&read.footer.font, &defaults.footer.font, 92), 0);
    EXPECT_EQ(read.header.color, defaults.header.color);
    // Sample saves the header as enabled and the default is off, so this tells a real fallback
    // from the saved value.
    EXPECT_EQ(read.header.enabled, defaults.header.enabled);
    EXPECT_TRUE(read.footer.text.empty());
    // What was whole still reads.
    EXPECT_EQ(read.header.text, Sample().header.text);
    EXPECT_EQ(read.header.backColor, RGB(40, 50, 60));

    // A record of the right size with absurd fields and no terminated name still draws.
    OverlayLogFont wild{};
    // The lowest 32-bit value has no positive counterpart, so a height turned positive by a plain
    // change of sign would overflow.
    wild.lfHeight = INT32_MIN;
    wild.lfWeight = INT32_MAX;
    std::fill(std::begin(wild.lfFaceName), std::end(wild.lfFaceName), u'Z');
    WriteRaw(u"ViewerCaptionHeaderFont", REG_BINARY, &wild, sizeof(wild));
    ASSERT_TRUE(read.Load(kTestKey, kOverlayTargetViewer));
    // All 32 characters were stored as Z; Load has to end the name in the last place, or readers
    // of it would run past the array.
    EXPECT_EQ(read.header.font.lfFaceName[31], u'\0');
    // The damaged switch read as off, and a line that is off would not be drawn whatever its font.
    read.header.enabled = 1;
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    RECT out{};
    DrawTextOverlay(read, painter, RECT{0, 0, 200, 100}, &out, true);
    EXPECT_EQ(out.right - out.left, 0) << "a 2000-pixel line covers more than a tenth";
}

// The first two targets are unknown and are refused even with the feature on. Target 0 is refused
// without the feature, while target 1 works without it.
TEST_F(TextOverlayTest, UnknownTargetsAndTheViewerWithoutItsFeatureTouchNothing)
{
    const TextOverlayPair pair = Sample();
    struct Case {
        int target;
        bool feature;
        BOOL result;
    };
    const Case cases[] = {{2, true, FALSE}, {-1, true, FALSE}, {0, false, FALSE}, {1, false, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Deleted for each case, so the key can be opened afterwards only if this Save created it.
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
        SetFeatureEnabled(kFeatureTextOverlays, c.feature ? TRUE : FALSE);
        EXPECT_EQ(pair.Save(kTestKey, c.target), c.result);
        HKEY key = nullptr;
        const bool written = RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key) == 0;
        if (key)
            RegCloseKey(key);
        EXPECT_EQ(written, c.result != FALSE);
        // Begins as a copy of the full pair, so a refused Load that cleared or half filled it
        // would show.
        TextOverlayPair read = pair;
        EXPECT_EQ(read.Load(kTestKey, c.target), c.result);
        if (!c.result) {
            EXPECT_TRUE(read == pair) << "a refused load changed the pair";
        }
    }
}

// Drawing into a white picture of the view's size.
struct Canvas {
    explicit Canvas(int width, int height) : image(width, height, QImage::Format_RGB32) { image.fill(Qt::white); }
    RECT Draw(const TextOverlayPair& pair, bool header)
    {
        QPainter painter(&image);
        // Starts as a box one pixel wide and high, so an empty result means that the painter
        // cleared it and not that it was left alone.
        RECT out{1, 1, 2, 2};
        DrawTextOverlay(pair, painter, RECT{0, 0, image.width(), image.height()}, &out, header);
        return out;
    }
    // Looks at every pixel, since an empty rectangle alone would not prove that nothing was
    // painted.
    bool Untouched() const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }
    QImage image;
};

// Uses a small font on a large view first, where both lines fit, then a large font on a small
// view, where the line must be refused as a whole and not shrunk or clipped.
TEST_F(TextOverlayTest, PlacesLinesByTheirPositionAndRefusesOnesOverATenthOfTheView)
{
    TextOverlayPair pair = TextOverlayPair::Defaults();
    pair.header.enabled = pair.footer.enabled = 1;
    pair.header.text = pair.footer.text = u"Caption";
    pair.header.font.lfHeight = pair.footer.font.lfHeight = -12;
    pair.footer.horzPos = 2;
    pair.footer.color = RGB(200, 0, 0);
    pair.footer.backColor = RGB(0, 0, 200);
    {
        Canvas canvas(400, 300);
        const RECT footer = canvas.Draw(pair, false);
        EXPECT_EQ(footer.right, 400) << "a right footer touches the right edge";
        EXPECT_EQ(footer.bottom, 300);
        EXPECT_GT(footer.left, 200);
        // The box is framed in the text colour and filled with the background colour.
        EXPECT_EQ(canvas.image.pixel(399, (footer.top + footer.bottom) / 2), qRgb(200, 0, 0));
        // One pixel in from the corner, just inside the frame, where no text lies yet.
        EXPECT_EQ(canvas.image.pixel(footer.left + 1, footer.top + 1), qRgb(0, 0, 200));
        EXPECT_EQ(canvas.image.pixel(10, 10), qRgb(255, 255, 255));
        const RECT header = canvas.Draw(pair, true);
        EXPECT_EQ(header.top, 0);
        // Equal gaps on both sides: with left at 150, right must be 250, and 250 - 400 is -150.
        EXPECT_EQ(header.right - 400, -header.left) << "centred";
    }
    {
        // The same line in a large font on a small window covers more than a tenth: not drawn.
        Canvas canvas(160, 90);
        // About 40 of 90 rows now, where the first canvas had about 12 of 300.
        pair.header.font.lfHeight = -40;
        const RECT out = canvas.Draw(pair, true);
        EXPECT_EQ(out.right - out.left, 0);
        EXPECT_TRUE(canvas.Untouched());
    }
    {
        // Off, or empty: nothing.
        Canvas canvas(400, 300);
        // The footer is still enabled, so the empty text alone has to stop the drawing.
        pair.footer.text.clear();
        const RECT out = canvas.Draw(pair, false);
        EXPECT_EQ(out.bottom - out.top, 0);
        EXPECT_TRUE(canvas.Untouched());
    }
}

TEST_F(TextOverlayTest, AmpersandsStayAndAWideTextIsCutToTheView)
{
    TextOverlay line = TextOverlayPair::Defaults().header;
    line.enabled = 1;
    line.font.lfHeight = -12;
    const RECT view{0, 0, 300, 200};
    line.text = u"ab";
    const RECT plain = MeasureTextOverlay(line, view);
    // Were the ampersand taken as a shortcut mark, it would vanish into an underline and the width
    // would equal that of "ab".
    line.text = u"a&b";
    const RECT withAmpersand = MeasureTextOverlay(line, view);
    EXPECT_GT(withAmpersand.right - withAmpersand.left, plain.right - plain.left);
    // Far wider than the view. The lower bound of 250 below shows that the text is cut to fit and
    // not dropped.
    line.text = std::u16string(400, u'W');
    const RECT wide = MeasureTextOverlay(line, view);
    EXPECT_LE(wide.right - wide.left, 300);
    EXPECT_GT(wide.right - wide.left, 250);
}

TEST_F(TextOverlayTest, TheDialogEnablesEachLinesControlsWithItsSwitchAndSavesOnOk)
{
    // Answers in place of the colour dialog, which would wait for a user. The chooser is static
    // and outlives this dialog, so it is cleared again after OnOK.
    CTextOverlaysDlg::SetColorChooser([](COLORREF& color, QWidget*) {
        color = RGB(9, 8, 7);
        return true;
    });
    CTextOverlaysDlg dialog(nullptr, kOverlayTargetViewer, kTestKey);
    // Called directly because the dialog is never run.
    dialog.OnInitDialog();
    // The controls that follow the header's switch, 3044, alone. The background colour button 3047
    // is checked apart, since it also needs the background box 3046 to be on.
    const int header[] = {3058, 3045, 3046, 3048, 3050, 3059};
    for (const int id : header)
        EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog.Control(3047)->isEnabled());
    // click() acts as a user would and emits clicked, which setChecked() does not.
    static_cast<QCheckBox*>(dialog.Control(3044))->click();
    for (const int id : header)
        EXPECT_TRUE(dialog.Control(id)->isEnabled()) << id;
    // The background box starts on, so its colour button comes with the line.
    EXPECT_TRUE(dialog.Control(3047)->isEnabled());
    static_cast<QCheckBox*>(dialog.Control(3046))->click();
    EXPECT_FALSE(dialog.Control(3047)->isEnabled());
    EXPECT_FALSE(dialog.Control(3055)->isEnabled()) << "the footer stays off";
    // Without a field picker the insert buttons stay off.
    EXPECT_FALSE(dialog.Control(3049)->isEnabled());
    // Switched on again first: Qt ignores click() on a disabled button, and the chosen colour
    // would never arrive.
    static_cast<QCheckBox*>(dialog.Control(3046))->click();
    static_cast<QPushButton*>(dialog.Control(3047))->click();
    static_cast<QLineEdit*>(dialog.Control(3048))->setText(QStringLiteral("Tom & Jerry"));
    dialog.OnOK();
    CTextOverlaysDlg::SetColorChooser({});
    // Reads through the registry, so the checks cover what OK stored and not just what the
    // controls show.
    TextOverlayPair saved;
    ASSERT_TRUE(saved.Load(kTestKey, kOverlayTargetViewer));
    EXPECT_TRUE(saved.header.enabled);
    EXPECT_EQ(saved.header.text, u"Tom & Jerry");
    EXPECT_EQ(saved.header.backColor, RGB(9, 8, 7));
    EXPECT_FALSE(saved.footer.enabled);
}

} // namespace
} // namespace orquil::test
