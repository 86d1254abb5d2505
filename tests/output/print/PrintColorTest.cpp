/*
 * Checks how colour choices travel from the registry and the shared options through the print
 * dialog into the preview and the printed picture. The fixture builds small ICC profiles in a
 * temporary folder and points the program's colour folders, display provider and registry key at
 * data of its own. Dialog tests prepare the dialog, add pictures, call Initialise, fire the start
 * timer and pump events until the pages are ready before they look at a rendered preview. The
 * conversion tests skip the dialog and compare pixels with results computed directly through
 * Little CMS. Providers and the dialog runner are global, so what a test installs has to be taken
 * back before the next one runs.
 */
#include "output/print/CPrintDlg.h"
#include "output/print/CPrintImage.h"
#include "output/print/PageRendering.h"
#ifdef ORQUIL_PRINT_COMMANDS
#include "output/print/PrintCommands.h"
#endif
#include "output/print/PrintColorManagement.h"
#include "output/print/PrintRequest.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QColorSpace>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

namespace print_color_test {

using namespace orquil::print;
using orquil::test::PumpUntil;

const std::u16string kKey = u"Software\\PrintColorTest\\PrintOptions";
// The dialog is given kKey, while the colour choices lie in this subkey below it. Stored and the
// tests that plant values open this path directly, so it must match the one the print code builds.
const std::u16string kColorKey = kKey + u"\\ColorManagement\\";

CString C16(const std::filesystem::path& path) { return CString(orquil::text::Utf8ToUtf16(path.string())); }

/// Application options that count their saves.
class CountingOptions : public orquil::test::CTestColorOptions {
public:
    // Replaces the saving with a counter, so a test can tell a save that happened from values that
    // merely changed in memory.
    void Save() override { ++saves; }
    int saves = 0;
};

std::optional<std::int32_t> Stored(const char16_t* name)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kColorKey.c_str());
    DWORD type = 0, value = 0, size = sizeof value;
    // A failed read gives no value instead of zero. The difference matters because 0 is a real
    // choice here: it is the number stored for the convert mode, and for a box that is off.
    if (settings.ReadTyped(name, &type, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

/// Colour folders of the test's own: the sRGB file and a narrow printer in the system folder.
class PrintColor : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // The static makes the bundle load once per process, while the check of its result still
        // runs for each test of the fixture.
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        // Clears what an interrupted earlier run may have left, since several tests depend on
        // finding no stored choices.
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintColorTest");
        const auto system = m_folder.path() / "system";
        const auto program = m_folder.path() / "program";
        std::filesystem::create_directories(system);
        std::filesystem::create_directories(program);
        m_sRGB = system / "sRGB Color Space Profile.icm";
        m_printer = system / "narrow.icc";
        m_display = system / "wide-display.icc";
        ASSERT_TRUE(orquil::test::WriteSRGBProfile(m_sRGB));
        ASSERT_TRUE(orquil::test::WriteRgbProfile(m_printer, orquil::test::kNarrowPrinter));
        ASSERT_TRUE(orquil::test::WriteRgbProfile(m_display, orquil::test::kAdobeRGB));
        // From here profile lookups use the temporary folders, so the printer list does not depend
        // on what is installed on the machine. The three files must be written first.
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{system}, program});
        // The preview draws for the monitor the dialog lies on: one monitor unless a test sets more.
        auto displays = std::make_shared<orquil::test::CTestDisplays>();
        displays->devices = {{u"DP-1", u"Main", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE}};
        displays->primary = u"DP-1";
        orquil::display::SetDisplayDeviceProvider(displays);
        // Starting point for the tests: pictures count as sRGB, the proof is for the narrow
        // printer and the intent is 0. Tests that expect a changed proof pair measure the change
        // against these values.
        m_options.input = C16(m_sRGB);
        m_options.proofProfile = C16(m_printer);
        m_options.intent = 0;
    }
    void TearDown() override
    {
        // GoogleTest runs this even after a fatal assertion has ended the test body early, so the
        // global folders, displays and dialog runner do not leak into the next test. The runner
        // must go in particular because the lambdas installed by tests refer to their local
        // variables.
        orquil::color::SetColorProfileFolders(std::nullopt);
        orquil::display::SetDisplayDeviceProvider(nullptr);
        PrintRequest::SetDialogRunner({});
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintColorTest");
    }

    void Prepare(CPrintDlg& dialog, bool withOptions = true)
    {
        // Call this before Initialise, which reads the stored choices below this key. It sets mode
        // 1; the sheet tests call SetMode(3) afterwards to replace it. The options are a fixture
        // member and so outlive a dialog that is local to a test body.
        dialog.SetSettingsKey(kKey);
        dialog.SetMode(1);
        dialog.SetVisibleRun(true);
        if (withOptions)
            dialog.SetColorOptions(ColorOptionsRef(&m_options));
    }

    orquil::test::DecoderPlugIns m_plugIns;
    orquil::test::ScopedTempDir m_folder;
    std::filesystem::path m_sRGB, m_printer, m_display;
    CountingOptions m_options;
};

TEST_F(PrintColor, ThePrinterListHoldsPrinterProfilesAndSRGBAndStartsOnSRGB)
{
    const PrinterProfileList list = BuildPrinterProfileList();
    // The display profile is no printer's; sRGB is always offered.
    ASSERT_EQ(list.descriptions.size(), 2u);
    // The list shows descriptions, and the map leads from a description to the file. The three
    // installed profiles give two entries, because the wide display profile is left out.
    EXPECT_EQ(list.paths.at(CString(u"Narrow Test Printer")), C16(m_printer));
    EXPECT_EQ(list.paths.at(CString(u"sRGB IEC61966-2.1")), C16(m_sRGB));
    EXPECT_EQ(list.descriptions[static_cast<std::size_t>(InitialProfileIndex(list))], CString(u"sRGB IEC61966-2.1"));
}

TEST_F(PrintColor, LoadingFindsTheProofProfileOrFallsBackToSRGB)
{
    const PrinterProfileList list = BuildPrinterProfileList();
    struct Case {
        const char* name;
        CString proof;
        CString expectProfile;
        const char16_t* expectShown;
    } const cases[] = {
        {"installed", C16(m_printer), C16(m_printer), u"Narrow Test Printer"},
        {"gone", C16(m_folder.path() / "gone.icc"), C16(m_sRGB), u"sRGB IEC61966-2.1"},
        {"empty", CString(), C16(m_sRGB), u"sRGB IEC61966-2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_options.proofProfile = c.proof;
        CPrintColorManagementOptions options;
        // Starts at -1, so the check for an index of at least 0 also proves that the call set it.
        int shown = -1;
        ASSERT_TRUE(LoadPrintColorManagement(kKey, &m_options, list, options, shown));
        EXPECT_EQ(options.GetProfile(), c.expectProfile);
        ASSERT_GE(shown, 0);
        EXPECT_EQ(list.descriptions[static_cast<std::size_t>(shown)], CString(c.expectShown));
        // First use: colours are left to the printer.
        EXPECT_EQ(options.GetMode(), kPrintColorPrinter);
        EXPECT_EQ(options.GetIntent(), 0);
    }
    CPrintColorManagementOptions untouched;
    int shown = -1;
    // Without shared options there is no proof pair to load: the call reports false and leaves the
    // options object as it was, with an empty profile.
    EXPECT_FALSE(LoadPrintColorManagement(kKey, nullptr, list, untouched, shown));
    EXPECT_TRUE(untouched.GetProfile().IsEmpty());
}

TEST_F(PrintColor, SavingWritesTheFourChoicesAndSharesOnlyAChangedPair)
{
    CPrintColorManagementOptions options;
    options.SetMode(0);
    options.SetSoftProof(1);
    options.SetProfile(m_options.proofProfile);
    options.SetIntent(m_options.intent);
    // The pair is the proof profile and the intent. Both still equal the shared options, so the
    // call returns false and saves nothing there, although the four choices are written to the
    // registry all the same.
    EXPECT_FALSE(SavePrintColorManagement(kKey, &m_options, options));
    EXPECT_EQ(m_options.saves, 0);
    EXPECT_EQ(Stored(u"Color Management Mode"), 0);
    EXPECT_EQ(Stored(u"Soft Proof Enabled"), 1);
    EXPECT_EQ(Stored(u"Use EXIF 2.2"), 0);
    EXPECT_EQ(Stored(u"Gamut Warning Enabled"), 0);

    // Either half of the pair is enough to count as a change: first the intent alone, then the
    // profile alone. The new values are copied into the shared options, and the first change is
    // seen to cause exactly one save.
    options.SetIntent(2);
    EXPECT_TRUE(SavePrintColorManagement(kKey, &m_options, options));
    EXPECT_EQ(m_options.saves, 1);
    EXPECT_EQ(m_options.intent, 2);
    options.SetProfile(C16(m_sRGB));
    EXPECT_TRUE(SavePrintColorManagement(kKey, &m_options, options));
    EXPECT_EQ(m_options.proofProfile, C16(m_sRGB));
}

TEST_F(PrintColor, TheControlsFollowTheModeTheSoftProofAndTheEngine)
{
    // The second round also expects the state of a first use. That holds because the first dialog
    // is closed with reject, which writes none of its choices.
    for (const int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        SCOPED_TRACE(engine);
        m_options.engine = engine;
        CPrintDlg dialog;
        Prepare(dialog);
        dialog.Initialise();
        dialog.show();
        // First use: only the EXIF 2.2 box is there to use, and "[" changes nothing.
        EXPECT_EQ(dialog.ColorModeBox()->currentData().toInt(), kPrintColorPrinter);
        EXPECT_TRUE(dialog.Exif22Box()->isEnabled());
        EXPECT_FALSE(dialog.SoftProofBox()->isEnabled());
        EXPECT_FALSE(dialog.ProfileBox()->isEnabled());
        EXPECT_FALSE(dialog.IntentBox()->isEnabled());
        EXPECT_FALSE(dialog.GamutWarningBox()->isEnabled());
        EXPECT_EQ(dialog.ColorModeText()->text().toStdU16String(), orquil::lang::LoadString(13238));
        // In printer mode the soft proof box is disabled, and the key must respect that instead of
        // ticking it behind the user's back. The profile box still shows the shared proof profile
        // while disabled.
        QTest::keyClick(&dialog, Qt::Key_BracketLeft);
        EXPECT_FALSE(dialog.SoftProofBox()->isChecked());
        EXPECT_EQ(dialog.ProfileBox()->currentText(), QStringLiteral("Narrow Test Printer"));

        // Looks the entry up by its stored value, so the test does not depend on the order of the
        // modes in the box.
        dialog.ColorModeBox()->setCurrentIndex(dialog.ColorModeBox()->findData(kPrintColorConvert));
        EXPECT_EQ(dialog.ColorOptions().GetMode(), kPrintColorConvert);
        EXPECT_FALSE(dialog.Exif22Box()->isEnabled());
        EXPECT_TRUE(dialog.SoftProofBox()->isEnabled());
        EXPECT_TRUE(dialog.ProfileBox()->isEnabled());
        EXPECT_FALSE(dialog.GamutWarningBox()->isEnabled());
        EXPECT_EQ(dialog.ColorModeText()->text().toStdU16String(), orquil::lang::LoadString(13239));
        // "[" turns the soft proof on; the system engine never offers the gamut warning.
        QTest::keyClick(&dialog, Qt::Key_BracketLeft);
        EXPECT_TRUE(dialog.SoftProofBox()->isChecked());
        EXPECT_EQ(dialog.ColorOptions().GetSoftProof(), 1);
        // The gamut warning needs three things at once: the convert mode, the soft proof switched
        // on and an engine other than the system one. Before the key press the box was disabled
        // for both engines.
        EXPECT_EQ(dialog.GamutWarningBox()->isEnabled(), engine != kColorEngineSystem);

        dialog.IntentBox()->setCurrentIndex(3);
        EXPECT_EQ(dialog.ColorOptions().GetIntent(), 3);
        dialog.ProfileBox()->setCurrentText(QStringLiteral("sRGB IEC61966-2.1"));
        EXPECT_EQ(dialog.ColorOptions().GetProfile(), C16(m_sRGB));
        dialog.reject();
    }
    // Closing without printing keeps nothing.
    EXPECT_FALSE(Stored(u"Color Management Mode").has_value());
    EXPECT_EQ(m_options.saves, 0);
}

TEST_F(PrintColor, DamagedStoredChoicesTakeTheFirstEntries)
{
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kColorKey.c_str());
        // No mode has the number 7 and no intent the number 42, and the soft proof value is text
        // where a number belongs. The block ends before the dialog is created, so the values are
        // in place when Initialise reads them.
        settings.WriteInt(u"Color Management Mode", 7);
        settings.WriteString(u"Soft Proof Enabled", u"yes");
    }
    m_options.intent = 42;
    CPrintDlg dialog;
    Prepare(dialog);
    dialog.Initialise();
    EXPECT_EQ(dialog.ColorModeBox()->currentIndex(), 0);
    // The fallback has to reach both sides. If only the box moved to its first entry, the options
    // would still carry 7 and printing would use a mode the user does not see.
    EXPECT_EQ(dialog.ColorOptions().GetMode(), dialog.ColorModeBox()->currentData().toInt());
    EXPECT_EQ(dialog.IntentBox()->currentIndex(), 0);
    EXPECT_EQ(dialog.ColorOptions().GetIntent(), 0);
    EXPECT_FALSE(dialog.SoftProofBox()->isChecked()) << "a text value is no number";
    dialog.reject();
}

TEST_F(PrintColor, PrintConversionsFollowTheColourMode)
{
    CPrintColorManagementOptions options;
    options.SetProfile(C16(m_printer));
    options.SetIntent(2);
    options.SetMode(kPrintColorConvert);
    // The printer's profile is the target in convert mode with the last argument false. With it
    // true, or in printer mode, the target is sRGB.
    PrintColorConversion toPrinter = MakePrintConversion(&options, &m_options, false);
    EXPECT_EQ(toPrinter.target, C16(m_printer));
    EXPECT_EQ(toPrinter.intent, 2);
    EXPECT_EQ(MakePrintConversion(&options, &m_options, true).target, C16(m_sRGB));
    options.SetMode(kPrintColorPrinter);
    EXPECT_EQ(MakePrintConversion(&options, &m_options, false).target, C16(m_sRGB));

    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    // sRGB to sRGB, a missing profile and an empty target leave the picture as it is.
    EXPECT_EQ(MakePrintConversion(&options, &m_options, false).Apply(red), red);
    EXPECT_EQ(ConvertPictureProfiles(red, C16(m_sRGB), C16(m_folder.path() / "gone.icc"), 1), red);
    EXPECT_EQ(PrintColorConversion{}.Apply(red), red);
    // The printer's primaries lie near white: a soft red needs a stronger red of the device,
    // while white stays white.
    QImage soft(4, 4, QImage::Format_RGB32);
    soft.fill(qRgb(180, 120, 110));
    // One white pixel in the soft red picture lets a single conversion check both colours.
    soft.setPixel(0, 0, qRgb(255, 255, 255));
    const QImage printed = toPrinter.Apply(soft);
    ASSERT_EQ(printed.size(), soft.size());
    EXPECT_EQ(printed.format(), QImage::Format_RGB32);
    const QColor colour = printed.pixelColor(1, 1);
    // The input differs by 180 - 120 = 60 between red and green; the converted colour must differ
    // by more than 70. White is held to at least 250 in its lowest channel, which also rules out a
    // tint.
    EXPECT_GT(colour.red() - colour.green(), 60 + 10);
    const QColor white = printed.pixelColor(0, 0);
    EXPECT_GE(std::min({white.red(), white.green(), white.blue()}), 250);
}

TEST_F(PrintColor, SoftProofAndGamutWarningChangeThePreviewOnly)
{
    const auto file = m_folder.path() / "red.png";
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(230, 10, 10));
    ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
    CPrintDlg dialog;
    Prepare(dialog);
    const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
    auto document = OpenPrintDocument(path);
    ASSERT_TRUE(document);
    // release() ends the hold of the unique_ptr, so from here on it no longer frees the document.
    dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
    dialog.Initialise();
    dialog.SetPrinter(PdfPrinterName());
    dialog.ColorModeBox()->setCurrentIndex(dialog.ColorModeBox()->findData(kPrintColorConvert));
    dialog.FireStartTimer();
    // Both conditions are needed: the pages may be laid out while the preview pictures are still
    // being decoded, and a page rendered then might not show the picture yet. The events must be
    // pumped because the work reports back through them.
    ASSERT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
    // 255 x 330 has the proportions of Letter paper, 8.5 to 11.
    const QSize size(255, 330);
    // The middle of the picture on the preview page.
    const QImage page = dialog.RenderPreview(size);
    // Grows from a null rectangle to the bounding box of the red pixels. White paper has green 255
    // and fails the test for less than 100, while the fill of 230, 10, 10 passes with room for
    // scaling. Later renderings are sampled at the same centre, because proof and warning colours
    // would no longer pass this search.
    QRect picture;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qRed(page.pixel(x, y)) > 150 && qGreen(page.pixel(x, y)) < 100)
                picture |= QRect(x, y, 1, 1);
    ASSERT_GT(picture.width(), 20);
    const QPoint centre = picture.center();
    const QRgb plain = page.pixel(centre);
    EXPECT_GT(qRed(plain), 200);
    EXPECT_LT(qGreen(plain), 40);

    dialog.SoftProofBox()->setChecked(true);
    const QRgb proofed = dialog.RenderPreview(size).pixel(centre);
    EXPECT_NE(proofed, plain);
    // The printer's red is far from the screen's: the proof shows it duller.
    EXPECT_GT(qGreen(proofed) + qBlue(proofed), qGreen(plain) + qBlue(plain) + 40);

    dialog.GamutWarningBox()->setChecked(true);
    const QRgb flagged = dialog.RenderPreview(size).pixel(centre);
    // Out-of-gamut colours show the alarm grey of the engine.
    EXPECT_NEAR(qRed(flagged), qGreen(flagged), 2);
    EXPECT_NEAR(qGreen(flagged), qBlue(flagged), 2);

    // Back to letting the printer manage: no proof, the plain picture again.
    dialog.ColorModeBox()->setCurrentIndex(dialog.ColorModeBox()->findData(kPrintColorPrinter));
    EXPECT_EQ(dialog.RenderPreview(size).pixel(centre), plain);
    dialog.reject();
}

TEST_F(PrintColor, EachPictureConvertsFromItsOwnProfile)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(qRgb(180, 120, 110));
    const auto plain = m_folder.path() / "plain.jpg";
    const auto tagged = m_folder.path() / "tagged.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdString(plain.string())));
    // The pixel values stay the same; the colour space is written into the file as an embedded
    // profile when the picture is saved. The two files therefore differ in what their numbers
    // mean.
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ASSERT_TRUE(picture.save(QString::fromStdString(tagged.string())));
    CPrintDlg dialog;
    Prepare(dialog);
    for (const auto& file : {plain, tagged}) {
        const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
        auto document = OpenPrintDocument(path);
        ASSERT_TRUE(document);
        dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
    }
    // Holds one entry per added picture, in the order of adding, and is available before
    // Initialise.
    const std::vector<CString>& profiles = dialog.ImageProfiles();
    ASSERT_EQ(profiles.size(), 2u);
    // The untagged picture is taken as the input profile; the tagged one brings its own.
    EXPECT_EQ(profiles[0], C16(m_sRGB));
    EXPECT_FALSE(profiles[1].IsEmpty());
    EXPECT_NE(profiles[1], C16(m_sRGB));
    PrintColorConversion conversion;
    conversion.source = C16(m_sRGB);
    conversion.target = C16(m_printer);
    conversion.imageSources = profiles;
    // The second argument is the index of the picture, which selects its source profile. Index 7
    // lies past the two entries and falls back to the common source, here sRGB, which is also the
    // profile of picture 0.
    EXPECT_NE(conversion.Apply(picture, 1).pixel(2, 2), conversion.Apply(picture, 0).pixel(2, 2));
    EXPECT_EQ(conversion.Apply(picture, 7).pixel(2, 2), conversion.Apply(picture, 0).pixel(2, 2));
}

/// Every colour channel varied across the picture, so a wrong channel order or row shows.
QImage Gradient(int width, int height)
{
    // Red grows from left to right, green from top to bottom and blue along the diagonal. At width
    // 37, column 18 gets red 18 * 255 / 36 = 127. The max keeps a picture one pixel wide or high
    // from dividing by zero, and the mask wraps blue back into a byte.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 255) / std::max(1, width - 1), (y * 255) / std::max(1, height - 1),
                                        ((x + y) * 7) & 0xFF));
    return picture;
}

/// The engine's conversion of each pixel on its own, the measure of ours.
QImage EngineConversion(const QImage& picture, const std::filesystem::path& from, const std::filesystem::path& to,
                        int intent)
{
    // Reads the profiles from disk at each call, so a file changed between two calls is seen. That
    // makes the result a fit reference for the test that rewrites a profile.
    cmsHPROFILE source = cmsOpenProfileFromFile(from.string().c_str(), "r");
    cmsHPROFILE target = cmsOpenProfileFromFile(to.string().c_str(), "r");
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8,
                                                 static_cast<cmsUInt32Number>(intent), 0);
    // A finished Little CMS transform no longer needs its profiles, so they can be closed before
    // the pixels are converted.
    cmsCloseProfile(source);
    cmsCloseProfile(target);
    QImage result(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Each pixel goes in as separate red, green and blue bytes and the engine is called
            // for one pixel at a time. Row padding, byte order and threads therefore play no part
            // in the expected picture.
            const QRgb p = picture.pixel(x, y);
            const unsigned char in[3] = {static_cast<unsigned char>(qRed(p)), static_cast<unsigned char>(qGreen(p)),
                                         static_cast<unsigned char>(qBlue(p))};
            unsigned char out[3] = {};
            cmsDoTransform(transform, in, out, 1);
            result.setPixel(x, y, qRgb(out[0], out[1], out[2]));
        }
    cmsDeleteTransform(transform);
    return result;
}

/// A bitmap in the public layout: header, then rows padded to four bytes, bottom row first
/// unless topDown.
std::vector<unsigned char> MakeBitmap(const QImage& picture, int bits, bool topDown)
{
    const int width = picture.width(), height = picture.height();
    // Rounds the row up to whole 32-bit units. At width 37 and 24 bits: 888 + 31 = 919, divided by
    // 32 is 28, times 4 is 112 bytes, one more than the 111 bytes of pixels.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // The filler value is not zero, so code that takes padding bytes for pixels produces visibly
    // wrong colours.
    std::vector<unsigned char> block(sizeof(BITMAPINFOHEADER) + stride * height, 0x5A);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A negative height marks a bitmap whose first stored row is the top one. The row address
    // below has to follow the same choice: bottom-up, picture row 0 lands at height - 1, the end
    // of the block.
    header.biHeight = topDown ? -height : height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    std::memcpy(block.data(), &header, sizeof header);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = block.data() + sizeof header + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(x, y);
            unsigned char* pixel = row + x * (bits / 8);
            // Bitmap pixels are stored blue, green, red, the reverse of the order used for the
            // reference.
            pixel[0] = static_cast<unsigned char>(qBlue(p));
            pixel[1] = static_cast<unsigned char>(qGreen(p));
            pixel[2] = static_cast<unsigned char>(qRed(p));
            if (bits == 32)
                pixel[3] = 0; // no alpha in a bitmap's fourth byte
        }
    }
    return block;
}

TEST_F(PrintColor, ConvertedPicturesEqualTheEnginesConversionOfEachPixel)
{
    struct Case {
        const char* what;
        int width, height, bits;
        bool topDown;
        int intent;
    };
    // Odd widths pad the rows; a picture past a million pixels is shared among threads.
    const Case cases[] = {
        {"24-bit, bottom row first", 37, 23, 24, false, 0},
        {"32-bit, top row first", 29, 17, 32, true, 1},
        {"a large 24-bit picture", 1201, 850, 24, false, 0},
    };
    for (const Case& c : cases) {
        const QImage picture = Gradient(c.width, c.height);
        const QImage expected = EngineConversion(picture, m_sRGB, m_printer, c.intent);
        const std::vector<unsigned char> bitmap = MakeBitmap(picture, c.bits, c.topDown);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(bitmap.data());
        const QImage converted =
            ConvertBitmapProfiles(info, bitmap.data() + sizeof(BITMAPINFOHEADER), C16(m_sRGB), C16(m_printer), c.intent);
        ASSERT_EQ(converted.size(), picture.size()) << c.what;
        EXPECT_EQ(converted.format(), QImage::Format_RGB32) << c.what;
        EXPECT_EQ(converted, expected) << c.what;
        // The fourth byte of the 32-bit bitmap is 0. Taken over as alpha it would make the result
        // transparent, so the last pixel of the top row must be opaque.
        EXPECT_EQ(qAlpha(converted.pixel(c.width - 1, 0)), 255) << c.what;
        // The picture path gives the same pixels.
        EXPECT_EQ(ConvertPictureProfiles(picture, C16(m_sRGB), C16(m_printer), c.intent), expected) << c.what;
    }

    // Alpha stays as it was, and the picture handed in is not touched.
    QImage translucent = Gradient(16, 8).convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(3, 2, qRgba(200, 100, 50, 77));
    // copy() makes a deep copy. A plain assignment would share the pixels, and the comparison
    // could then miss a write made directly into the shared buffer.
    const QImage before = translucent.copy();
    const QImage converted = ConvertPictureProfiles(translucent, C16(m_sRGB), C16(m_printer), 0);
    EXPECT_EQ(translucent, before);
    EXPECT_EQ(qAlpha(converted.pixel(3, 2)), 77);
    EXPECT_EQ(qAlpha(converted.pixel(4, 2)), 255);

    // Nothing to convert: a null picture from the bitmap path, so the caller reads it as it stands.
    const std::vector<unsigned char> bitmap = MakeBitmap(Gradient(8, 8), 24, false);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bitmap.data());
    const unsigned char* bits = bitmap.data() + sizeof(BITMAPINFOHEADER);
    // Equal profiles, a missing target file and a null header each give a null image. The caller
    // has to test for it and must not take it for a converted picture.
    EXPECT_TRUE(ConvertBitmapProfiles(info, bits, C16(m_sRGB), C16(m_sRGB), 0).isNull());
    EXPECT_TRUE(ConvertBitmapProfiles(info, bits, C16(m_sRGB), C16(m_folder.path() / "gone.icc"), 0).isNull());
    EXPECT_TRUE(ConvertBitmapProfiles(nullptr, bits, C16(m_sRGB), C16(m_printer), 0).isNull());
}

TEST_F(PrintColor, AProfileRewrittenInPlaceIsReadAgain)
{
    const QImage picture = Gradient(20, 10);
    const auto printer = m_folder.path() / "system" / "rewritten.icc";
    ASSERT_TRUE(orquil::test::WriteRgbProfile(printer, orquil::test::kNarrowPrinter));
    // The first conversion has to happen before the file is rewritten, so that a profile kept in
    // memory from it would be caught by the last check.
    EXPECT_EQ(ConvertPictureProfiles(picture, C16(m_sRGB), C16(printer), 0),
              EngineConversion(picture, m_sRGB, printer, 0));
    const auto written = std::filesystem::last_write_time(printer);
    ASSERT_TRUE(orquil::test::WriteRgbProfile(printer, orquil::test::kAdobeRGB));
    // Sets the time two seconds past the first writing, so the two versions differ in their time
    // stamp even where the file system keeps coarse times or both writes fall into the same tick.
    std::filesystem::last_write_time(printer, written + std::chrono::seconds(2));
    const QImage expected = EngineConversion(picture, m_sRGB, printer, 0);
    // Shows that the rewritten profile really gives other pixels than the narrow one. Without this
    // a result from the old profile could pass the final comparison.
    EXPECT_NE(expected, EngineConversion(picture, m_sRGB, m_printer, 0));
    EXPECT_EQ(ConvertPictureProfiles(picture, C16(m_sRGB), C16(printer), 0), expected);
}

TEST_F(PrintColor, ADecodedPictureConvertsAsThePictureConvertsAfterwards)
{
    // A lossless file of odd width, printed with and without the conversion in the decode.
    const auto file = m_folder.path() / "gradient.png";
    ASSERT_TRUE(Gradient(301, 203).save(QString::fromStdString(file.string())));
    const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
    CPrintImage image(path, OpenPrintDocument(path).release(), true);
    PrintColorConversion conversion;
    conversion.source = C16(m_sRGB);
    conversion.target = C16(m_printer);
    conversion.intent = 0;
    struct Case {
        const char* what;
        QSize target;
        int rotated;
        double crop;
    };
    const Case cases[] = {
        {"at its own size", QSize(301, 203), 0, 0.0},
        {"reduced", QSize(100, 67), 0, 0.0},
        {"turned and cropped", QSize(150, 200), 1, 0.1},
    };
    for (const Case& c : cases) {
        PrintItem item;
        item.image = &image;
        item.rotated = c.rotated;
        item.cropX = c.crop;
        // Decodes the same item first without a conversion, as the base for comparison.
        const QImage plain = DecodeItem(item, c.target, RECT{0, 0, 0, 0}, 1.0, false);
        ASSERT_FALSE(plain.isNull()) << c.what;
        const QImage converted = DecodeItem(item, c.target, RECT{0, 0, 0, 0}, 1.0, false, {}, &conversion);
        // Demands equal pixels, not similar ones. For the reduced picture this fixes the order:
        // scale first, then convert, since averaging already converted colours would in general
        // round to other values.
        EXPECT_EQ(converted, conversion.Apply(plain)) << c.what;
        // Guards against a conversion that did nothing in both paths and so would satisfy the
        // check before it.
        EXPECT_NE(converted, plain) << c.what;
    }
}

#ifdef ORQUIL_PRINT_COMMANDS
TEST_F(PrintColor, PrintingFromTheCommandLineReadsTheStoredColourChoices)
{
    // No frame has read the colour settings yet; the program's stored ones say: let the printer
    // manage, and the proof intent is saturation.
    const std::u16string program(kProgramRegistryKey);
    const std::u16string colours = program + u"\\PrintOptions\\ColorManagement";
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, program.c_str());
        ASSERT_EQ(settings.WriteInt(kColorMgtProofIntent, 2), ERROR_SUCCESS);
        CRegistrySettings print;
        print.Open(HKEY_CURRENT_USER, (colours + u"\\").c_str());
        ASSERT_EQ(print.WriteInt(u"Color Management Mode", kPrintColorPrinter), ERROR_SUCCESS);
    }
    const auto file = m_folder.path() / "one.png";
    ASSERT_TRUE(Gradient(40, 30).save(QString::fromStdString(file.string())));
    // The start values are not valid choices, and the flag tells a dialog that was never run from
    // one that ran with wrong settings.
    int mode = -1, intent = -1;
    bool ran = false;
    // Stands in for running the dialog: it reads the choices the dialog was set up with and
    // returns at once, so nothing is printed.
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        ran = true;
        mode = dialog.ColorOptions().GetMode();
        intent = dialog.ColorOptions().GetIntent();
        return 0;
    });
    PrintCommandLineFiles({orquil::text::Utf8ToUtf16(file.string())}, false);
    EXPECT_TRUE(ran);
    EXPECT_EQ(mode, kPrintColorPrinter);
    EXPECT_EQ(intent, 2);
    RegDeleteKeyTree(HKEY_CURRENT_USER, colours.c_str());
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, program.c_str());
    settings.DeleteValue(kColorMgtProofIntent);
}
#endif

/// The colour at the middle of the picture on a preview page: the bounding box of what is not
/// the white paper.
QRgb PictureCentre(const QImage& page)
{
    // Starts as a null rectangle, which the first matching pixel replaces. Unlike a search for
    // red, this works for a colour not known beforehand, provided it is neither pure white nor the
    // grey of the outline.
    QRect picture;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            // Neither the paper nor the preview's dotted outline of the printable area.
            if (page.pixel(x, y) != qRgb(255, 255, 255) && page.pixel(x, y) != qRgb(0x7F, 0x7F, 0x7F))
                picture |= QRect(x, y, 1, 1);
    // A blank page gives white instead of a read at an invalid position, so the colour checks that
    // follow fail with a clear value.
    return picture.isEmpty() ? qRgb(255, 255, 255) : page.pixel(picture.center());
}

TEST_F(PrintColor, ThePreviewShowsEachPictureThroughItsOwnProfile)
{
    // The same pixel values, once untagged (sRGB) and once tagged as a wide colour space.
    QImage picture(48, 36, QImage::Format_RGB32);
    picture.fill(qRgb(40, 160, 60));
    const auto plain = m_folder.path() / "plain.jpg";
    const auto tagged = m_folder.path() / "tagged.jpg";
    // Quality 100 keeps the flat colour close to its values, which the tolerance of 6 depends on.
    ASSERT_TRUE(picture.save(QString::fromStdString(plain.string()), nullptr, 100));
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ASSERT_TRUE(picture.save(QString::fromStdString(tagged.string()), nullptr, 100));
    CPrintDlg dialog;
    Prepare(dialog);
    for (const auto& file : {plain, tagged}) {
        const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
        auto document = OpenPrintDocument(path);
        ASSERT_TRUE(document);
        dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
    }
    dialog.Initialise();
    dialog.SetPrinter(PdfPrinterName());
    dialog.FireStartTimer();
    ASSERT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
    // Each picture takes a page of its own, in the order of adding; GoToPage counts from 1.
    ASSERT_EQ(dialog.GetPageCount(), 2);
    const QSize size(255, 330);
    dialog.GoToPage(1);
    const QColor shownPlain(PictureCentre(dialog.RenderPreview(size)));
    dialog.GoToPage(2);
    const QColor shownTagged(PictureCentre(dialog.RenderPreview(size)));
    // The untagged picture shows as it is; the wide one's green is more saturated on an sRGB screen.
    EXPECT_NEAR(shownPlain.green(), 160, 6);
    EXPECT_NEAR(shownPlain.red(), 40, 6);
    // The untagged green is about 160 - 40 = 120 above its red. The tagged one must exceed that
    // gap by more than 15, which it would not do if it were drawn through the profile of the first
    // picture.
    EXPECT_GT(shownTagged.green() - shownTagged.red(), shownPlain.green() - shownPlain.red() + 15);
    dialog.reject();
}

TEST_F(PrintColor, UntaggedPicturesInAWideInputProfileArePreviewedOnceConverted)
{
    // Untagged pictures are in Adobe RGB; the screen is sRGB. The preview brings the picture to
    // sRGB, and the screen's transform must take it from there, not from the input profile again.
    m_options.input = C16(m_display);
    QImage picture(48, 36, QImage::Format_RGB32);
    picture.fill(qRgb(120, 160, 100));
    const auto plain = m_folder.path() / "plain.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(plain.string())));
    // Holds the picture's colour at first and is converted in place, so afterwards it is the
    // colour expected on the screen. A second pass through the wide profile would move the values
    // further away and break the tolerance of 4.
    std::uint8_t expected[3] = {120, 160, 100};
    {
        cmsHPROFILE wide = cmsOpenProfileFromFile(m_display.string().c_str(), "r");
        cmsHPROFILE srgb = cmsOpenProfileFromFile(m_sRGB.string().c_str(), "r");
        ASSERT_TRUE(wide && srgb);
        cmsHTRANSFORM transform =
            cmsCreateTransform(wide, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_TRUE(transform);
        cmsDoTransform(transform, expected, expected, 1);
        cmsDeleteTransform(transform);
        cmsCloseProfile(wide);
        cmsCloseProfile(srgb);
    }
    CPrintDlg dialog;
    Prepare(dialog);
    const std::u16string path = orquil::text::Utf8ToUtf16(plain.string());
    auto document = OpenPrintDocument(path);
    ASSERT_TRUE(document);
    dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
    dialog.Initialise();
    dialog.SetPrinter(PdfPrinterName());
    dialog.FireStartTimer();
    ASSERT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
    const QColor shown(PictureCentre(dialog.RenderPreview(QSize(255, 330))));
    // Makes sure the conversion shifts red and green by more than 10 in total. With a smaller
    // shift, an unconverted preview could pass the checks below.
    EXPECT_GT(std::abs(int(expected[1]) - 160) + std::abs(int(expected[0]) - 120), 10) << "the spaces differ";
    EXPECT_NEAR(shown.red(), expected[0], 4);
    EXPECT_NEAR(shown.green(), expected[1], 4);
    EXPECT_NEAR(shown.blue(), expected[2], 4);
    dialog.reject();
}

TEST_F(PrintColor, ASheetFilesPreviewGoesFromSRGBToTheMonitorWithoutAProof)
{
    // A wide-gamut monitor, and stored choices that would soft-proof a printed preview.
    auto monitors = std::make_shared<orquil::test::CTestMonitorProfiles>();
    monitors->profiles[u"DP-1"] = C16(m_display).Str();
    orquil::color::SetMonitorProfileProvider(monitors);
    auto displays = std::make_shared<orquil::test::CTestDisplays>();
    displays->devices = {{u"DP-1", u"Main", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE}};
    displays->primary = u"DP-1";
    orquil::display::SetDisplayDeviceProvider(displays);
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kColorKey.c_str());
        // 0 is the value the convert mode is stored as, the mode in which a ticked soft proof
        // takes effect. The values must be written before Initialise loads them.
        ASSERT_EQ(settings.WriteInt(u"Color Management Mode", 0), ERROR_SUCCESS);
        ASSERT_EQ(settings.WriteInt(u"Soft Proof Enabled", 1), ERROR_SUCCESS);
    }
    const auto file = m_folder.path() / "red.png";
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(230, 10, 10));
    ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
    {
        CPrintDlg dialog;
        Prepare(dialog);
        // Replaces the mode 1 that Prepare has set; Initialise then takes format 3 from it, as
        // checked below.
        dialog.SetMode(3);
        const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
        auto document = OpenPrintDocument(path);
        ASSERT_TRUE(document);
        dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
        dialog.Initialise();
        ASSERT_EQ(dialog.GetFormat(), 3);
        dialog.FireStartTimer();
        ASSERT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
        const QColor shown(PictureCentre(dialog.RenderPreview(QSize(255, 330))));
        // What the monitor shows of sRGB red, through a plain monitor transform.
        CColorManager monitor(ColorOptionsRef(&m_options), CString(u"DP-1"));
        monitor.SetSourceProfile(C16(m_sRGB), kColorFormatBGR8);
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(qRgb(230, 10, 10));
        const QColor expected(ConvertForMonitor(one, &monitor).pixel(0, 0));
        EXPECT_NE(expected.rgb(), qRgb(230, 10, 10)) << "the wide monitor changes the values";
        EXPECT_NEAR(shown.red(), expected.red(), 4);
        EXPECT_NEAR(shown.green(), expected.green(), 4);
        EXPECT_NEAR(shown.blue(), expected.blue(), 4);
        dialog.reject();
    }
    // The dialog's scope has ended by now, so it is gone before the monitor profiles and displays
    // are taken away. The fixture does not reset the monitor profiles.
    orquil::color::SetMonitorProfileProvider(nullptr);
    orquil::display::SetDisplayDeviceProvider(nullptr);
}

TEST_F(PrintColor, ThePreviewGoesThroughTheManagerOfTheMonitorTheDialogLiesOn)
{
    // A plain monitor on the left, a wide one on the right where the dialog lies.
    auto monitors = std::make_shared<orquil::test::CTestMonitorProfiles>();
    monitors->profiles[u"DP-1"] = C16(m_sRGB).Str();
    monitors->profiles[u"DP-2"] = C16(m_display).Str();
    orquil::color::SetMonitorProfileProvider(monitors);
    auto displays = std::make_shared<orquil::test::CTestDisplays>();
    displays->devices = {{u"DP-1", u"Left", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE},
                         {u"DP-2", u"Right", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP}};
    displays->primary = u"DP-1";
    orquil::display::SetDisplayDeviceProvider(displays);
    const auto file = m_folder.path() / "red.png";
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(230, 10, 10));
    ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
    {
        CPrintDlg dialog;
        // Places the window on the second monitor, although the first is the primary one. A
        // preview that simply took the primary monitor would use the plain sRGB profile and fail
        // the colour checks.
        displays->windows[dialog.GetSafeHwnd()] = u"DP-2";
        Prepare(dialog);
        dialog.SetMode(3);
        const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
        auto document = OpenPrintDocument(path);
        ASSERT_TRUE(document);
        dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
        dialog.Initialise();
        ASSERT_EQ(dialog.GetFormat(), 3);
        dialog.FireStartTimer();
        ASSERT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
        ASSERT_FALSE(dialog.SheetPreviewColorManager().IsNull());
        EXPECT_EQ(dialog.SheetPreviewColorManager()->GetDeviceName(), CString(u"DP-2"));
        // The manager for printed previews may be absent; when there is one, it must belong to the
        // same monitor.
        if (!dialog.PreviewColorManager().IsNull()) {
            EXPECT_EQ(dialog.PreviewColorManager()->GetDeviceName(), CString(u"DP-2"));
        }
        const QColor shown(PictureCentre(dialog.RenderPreview(QSize(255, 330))));
        CColorManager wide(ColorOptionsRef(&m_options), CString(u"DP-2"));
        wide.SetSourceProfile(C16(m_sRGB), kColorFormatBGR8);
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(qRgb(230, 10, 10));
        const QColor expected(ConvertForMonitor(one, &wide).pixel(0, 0));
        // The wide monitor has to move red and green by more than 12 in total. The checks below
        // allow 4 per channel, so an unmanaged preview cannot pass them.
        ASSERT_GT(std::abs(expected.green() - 10) + std::abs(expected.red() - 230), 12)
            << "the wide monitor changes the values";
        EXPECT_NEAR(shown.red(), expected.red(), 4);
        EXPECT_NEAR(shown.green(), expected.green(), 4);
        EXPECT_NEAR(shown.blue(), expected.blue(), 4);

        // A monitor without a manager: the preview is drawn without colour management.
        displays->windows[dialog.GetSafeHwnd()] = u"VGA-1";
        EXPECT_TRUE(dialog.SheetPreviewColorManager().IsNull());
        const QColor plain(PictureCentre(dialog.RenderPreview(QSize(255, 330))));
        EXPECT_NEAR(plain.red(), 230, 2);
        EXPECT_NEAR(plain.green(), 10, 2);
        EXPECT_NEAR(plain.blue(), 10, 2);
        dialog.reject();
    }
    orquil::color::SetMonitorProfileProvider(nullptr);
    orquil::display::SetDisplayDeviceProvider(nullptr);
}

TEST_F(PrintColor, APrintJobKeepsTheChoicesAndReportsANewProofPair)
{
    const auto file = m_folder.path() / "red.png";
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(230, 10, 10));
    ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
    int notices = 0;
    // Acts as the user: chooses the PDF printer and a colour mode, waits for the pages and prints.
    // PrintPaths runs it on the dialog it has set up, and the locals captured by reference are
    // alive for that time.
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(orquil::text::Utf8ToUtf16((m_folder.path() / "out.pdf").string()));
        // Printing without the worker means the job is done when Print returns, so the file and
        // the stored choices can be checked without waiting.
        dialog.SetPrintOnWorker(false);
        dialog.ColorModeBox()->setCurrentIndex(dialog.ColorModeBox()->findData(kPrintColorConvert));
        // The shared intent is 0 and the profile stays as it was, so this one change makes the
        // proof pair differ.
        dialog.IntentBox()->setCurrentIndex(2);
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        EXPECT_TRUE(dialog.Print());
        return 0;
    });
    PrintRequest request;
    request.settingsKey = kKey;
    request.applicationTitle = u"Orquil Vantor 7";
    request.colorOptions = ColorOptionsRef(&m_options);
    // Called when printing has changed the shared pair, so that its owner can react. One job must
    // lead to one save and one notice, even though it also writes the four choices below the key.
    request.proofChanged = [&notices] { ++notices; };
    ASSERT_TRUE(request.PrintPaths({orquil::text::Utf8ToUtf16(file.string())}, 1));
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "out.pdf"));
    EXPECT_EQ(Stored(u"Color Management Mode"), 0);
    EXPECT_EQ(m_options.intent, 2);
    EXPECT_EQ(m_options.saves, 1);
    EXPECT_EQ(notices, 1);
}

} // namespace print_color_test
