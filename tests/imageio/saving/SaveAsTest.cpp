// Save As without a dialog: the encoder takes pixels in any format and replaces an existing file
// whole; with a stand-in dialog, the format offered for a RAW source is the last one used.

#include "core/RegistrySettings.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

// The fields follow the byte order of a 24-bit pixel in memory: blue, green, red.
struct Colour {
    int blue = 0;
    int green = 0;
    int red = 0;
};

class SaveAsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!StartStandardPlugIns())
            GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    }

    /// Saves the picture as a JPEG under target without a dialog.
    static bool SaveJpeg(const CDIBPtr& picture, const fs::path& target)
    {
        // Progress and failure reports are switched off, so the outcome shows in the return value
        // alone.
        SaveAsRequest request;
        request.sourceDIB = picture;
        request.targetPath = U16(target);
        request.formatCode = kJpegFormatCode;
        request.showProgress = 0;
        request.reportFailure = 0;
        return RunSaveAsDialog(request);
    }

    /// The colour of the middle pixel of the file's first page, decoded at 24 bits.
    static Colour MiddlePixel(const fs::path& file)
    {
        Image image(U16(file).c_str(), 0);
        ImageDecodeRequest request;
        request.bitsPerPixel = 24;
        EXPECT_TRUE(image.Decode(request));
        const CDIBPtr dib = image.GetPageDIB(-1);
        // Without a picture the colour comes back as black, which fails the callers' colour checks
        // instead of reading through an invalid pointer.
        if (!dib.IsValid())
            return {};
        // A pixel takes three bytes, so in a 16 by 12 picture the middle one is in row 6 at byte
        // offset 24.
        const BYTE* pixel = dib->GetScanLine(dib->GetHeight() / 2) + 3 * (dib->GetWidth() / 2);
        return Colour{pixel[0], pixel[1], pixel[2]};
    }

    ScopedTempDir m_dir;
};

/// An 8-bit picture of one colour through a colour palette.
CDIBPtr PalettePicture(int width, int height, RGBQUAD colour)
{
    CDIBFactory::CreateInstance();
    // Every entry but number 7 is black. An encoder that took the indexes for grey levels would
    // write a nearly black 7 instead of the colour, and the callers' checks would notice.
    std::vector<RGBQUAD> palette(256, RGBQUAD{0, 0, 0, 0});
    palette[7] = colour;
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 8, 256, palette.data());
    // At 8 bits a byte is one palette index; filling the whole stride covers the padding at the
    // end of the row too.
    for (int y = 0; y < height; ++y)
        std::memset(dib->GetScanLine(y), 7, dib->GetStride());
    return dib;
}

TEST_F(SaveAsTest, PixelsTheFormatDoesNotTakeAreConverted)
{
    // JPEG takes grey and 24-bit colour only: a colour palette is converted on the way.
    const fs::path target = m_dir.path() / "palette.jpg";
    // RGBQUAD lists blue, green, red, so this is blue 40, green 90, red 200. The tolerance of 8
    // below leaves room for JPEG loss, and a picture of one colour has no edges that could blur
    // into the middle pixel.
    ASSERT_TRUE(SaveJpeg(PalettePicture(16, 12, RGBQUAD{40, 90, 200, 0}), target));
    const Colour pixel = MiddlePixel(target);
    EXPECT_NEAR(pixel.blue, 40, 8);
    EXPECT_NEAR(pixel.green, 90, 8);
    EXPECT_NEAR(pixel.red, 200, 8);
}

// Each round puts old content under the target name, saves a small red picture over it and checks
// that nothing of the old content or of the saving process remains.
TEST_F(SaveAsTest, AnExistingTargetIsReplacedWhole)
{
    struct Case {
        const char* what;
        std::string before;
    };
    const fs::path picture = m_dir.path() / "picture.jpg";
    ASSERT_TRUE(SaveJpeg(MakePicture(20, 20), picture));
    // The first old content is a valid JPEG of another size, the second is text that no picture
    // decoder would accept, so replacing must not depend on what the target held.
    const Case cases[] = {
        {"another picture", ReadFile(picture)},
        {"not a picture", "not a picture at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = m_dir.path() / "target.jpg";
        WriteFile(target, c.before);
        ASSERT_TRUE(SaveJpeg(PalettePicture(8, 6, RGBQUAD{0, 0, 255, 0}), target));
        const std::string after = ReadFile(target);
        // FF D8 is the start-of-image marker that opens a JPEG file.
        EXPECT_EQ(after.substr(0, 2), "\xFF\xD8");
        EXPECT_NE(after, c.before);
        EXPECT_GT(MiddlePixel(target).red, 240);
        // A temporary file left beside the target would show up as an extra name. The names are
        // sorted because directory_iterator gives no fixed order.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"picture.jpg", "target.jpg"}));
    }
}

// A save dialog that notes the format it was opened with and picks another file type.
class ChoosingDialog final : public ISaveAsDialog {
public:
    ChoosingDialog(std::vector<std::uint32_t>& offered, std::uint32_t chosenFormat, std::u16string chosenPath)
        : m_offered(offered), m_chosenFormat(chosenFormat), m_chosenPath(std::move(chosenPath))
    {
    }
    bool Run(SaveAsRequest& request, const std::u16string&, int, const std::u16string&,
             std::u16string& chosenPath) override
    {
        // The offered format has to be noted before the next line overwrites it with the choice.
        m_offered.push_back(request.formatCode);
        request.formatCode = m_chosenFormat; // as the file-type list does
        chosenPath = m_chosenPath;
        return true;
    }

private:
    // Borrowed from the test: a new dialog is made for each save, and they all append to this one
    // list, which must outlive them.
    std::vector<std::uint32_t>& m_offered;
    std::uint32_t m_chosenFormat;
    std::u16string m_chosenPath;
};

// Two saves from the same raw source. The first finds no remembered format, is offered TIFF and
// picks PNG; the second is offered PNG and picks TIFF. The offers are therefore TIFF, PNG, and
// TIFF is the format remembered at the end.
TEST_F(SaveAsTest, ARawSourceOffersTheLastFormatUsedForRawFilesAndRemembersTheNewOne)
{
    PlugInManager& manager = ThePlugInManager();
    const std::uint32_t dng = manager.GetFormatIdForExtension(u"dng");
    const IE_PlugIn* rawWriter = manager.FindEncoderByFormatId(dng);
    const std::uint32_t png = manager.GetFormatIdForExtension(u"png");
    // The null test comes first because the two plug-in checks after it are given the pointer.
    if (rawWriter == nullptr || !(IsDNGEncoderPlugIn(rawWriter) || IsRawDecoderPlugIn(rawWriter)) ||
        manager.FindEncoderByFormatId(png) == nullptr)
        GTEST_SKIP() << "the DNG writer and the PNG encoder are not built";
    constexpr const char16_t* kKey = u"Software\\ZEL Systems\\Orquil Vantor 7\\SaveAsRawSource";
    {
        // A format remembered by an earlier run would be offered in place of TIFF, so it is
        // deleted first. The block closes the settings object before the first save starts.
        CRegistrySettings settings;
        ASSERT_EQ(settings.SetWriteKey(HKEY_CURRENT_USER, kKey), 0);
        settings.DeleteValue(u"LastUsedSaveFormatForRAW");
    }
    const fs::path raw = m_dir.path() / "shot.dng";
    // The pixels come from sourceDIB, so this file need not be a real DNG; its known text shows at
    // the end whether a save wrote over the source.
    WriteFile(raw, "raw bytes");
    std::vector<std::uint32_t> offered;
    const auto save = [&](std::uint32_t chosen, const fs::path& target) {
        // The factory refers to the list of offers but holds its own copies of the format and
        // path. It is removed again before the result is returned, so it does not outlive this
        // call.
        SetSaveAsDialogFactory(
            [&, chosen, target] { return std::make_unique<ChoosingDialog>(offered, chosen, U16(target)); });
        SaveAsRequest request;
        request.sourceDIB = MakePicture(12, 10);
        request.sourcePath = U16(raw);
        request.formatCode = dng;
        // The request starts with the source itself as target. The path chosen in the dialog has
        // to win, or the raw file would be overwritten.
        request.targetPath = U16(raw);
        request.settingsKey = kKey;
        request.showProgress = 0;
        request.reportFailure = 0;
        const bool saved = RunSaveAsDialog(request);
        SetSaveAsDialogFactory(nullptr);
        return saved;
    };
    ASSERT_TRUE(save(png, m_dir.path() / "first.png"));
    ASSERT_TRUE(save(kTiffFormatCode, m_dir.path() / "second.tif"));
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{kTiffFormatCode, png})) << "TIFF the first time, then the last used";
    EXPECT_EQ(GetLastUsedSaveFormatForRAW(kKey), kTiffFormatCode);
    EXPECT_EQ(ReadFile(raw), "raw bytes");
    EXPECT_EQ(ReadFile(m_dir.path() / "first.png").substr(1, 3), "PNG");
}

// Records what a save shows; cancels once it has been asked cancelAfter times.
class RecordingProgress final : public IProgress {
public:
    // Kept outside the progress object, because the save receives that object through a unique_ptr
    // and the test reads the log after the save has ended.
    struct Log {
        std::vector<std::u16string> titles, texts;
        int steps = 0;
        int end = 0;
        int asked = 0;
        // A negative value means no cancel. With 0 the first question is already refused, since
        // asked is then 1; with 2 two questions pass and the third is refused.
        int cancelAfter = -1;
        bool hidden = false;
    };
    explicit RecordingProgress(Log& log) : m_log(log) {}
    void Begin(const CString& title, int, int end, int, const CString& text, BOOL) override
    {
        m_log.titles.push_back(title.Str());
        m_log.texts.push_back(text.Str());
        m_log.end = end;
    }
    BOOL SetText(const CString& text) override
    {
        m_log.texts.push_back(text.Str());
        return Ask();
    }
    BOOL SetTextAndStep(const CString& text, int steps) override
    {
        // The step is counted here and the question is counted once, inside SetText.
        m_log.steps += steps;
        return SetText(text);
    }
    BOOL Step(int steps) override
    {
        m_log.steps += steps;
        return Ask();
    }
    BOOL SetPosition(int) override { return Ask(); }
    double GetFraction() override { return 0; }
    // Looking does not count as asking, so polling this cannot bring a cancel closer. As asked
    // only grows, a cancel stays in force once reached.
    BOOL IsCancelled() override { return m_log.cancelAfter >= 0 && m_log.asked > m_log.cancelAfter; }
    void Show() override {}
    void Hide() override { m_log.hidden = true; }
    BOOL Finish() override { return TRUE; }

private:
    BOOL Ask()
    {
        // Counting comes before the decision, which is what lets cancelAfter 0 refuse the very
        // first question.
        ++m_log.asked;
        return IsCancelled() ? FALSE : TRUE;
    }
    Log& m_log;
};

class SaveAsProgressTest : public SaveAsTest {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp returns from that function only, so the factory is installed
        // even then; TearDown removes it in both cases.
        SaveAsTest::SetUp();
        SetSaveAsProgressFactory([this](HWND) { return std::make_unique<RecordingProgress>(m_log); });
    }
    // The factory holds a pointer to this fixture and must be gone before the fixture is
    // destroyed.
    void TearDown() override { SetSaveAsProgressFactory(nullptr); }

    bool Save(const fs::path& target)
    {
        SaveAsRequest request;
        request.sourceDIB = MakePicture(64, 48);
        request.targetPath = U16(target);
        request.formatCode = kJpegFormatCode;
        // Failure reports are on, so that the cancel test can show that a cancel raises no
        // question. showProgress keeps the request's default, on which these tests rely to reach
        // the progress factory.
        request.reportFailure = 1;
        return RunSaveAsDialog(request);
    }

    RecordingProgress::Log m_log;
};

TEST_F(SaveAsProgressTest, ShowsTheFileWhileWritingItsPages)
{
    const fs::path target = m_dir.path() / "shown.jpg";
    ASSERT_TRUE(Save(target));
    // The loop below would pass without checking anything if no title had been logged. Begin logs
    // a title and a text together, so this also makes the later use of texts.back() valid.
    ASSERT_FALSE(m_log.titles.empty());
    for (const std::u16string& title : m_log.titles)
        EXPECT_NE(title.find(u"shown.jpg"), std::u16string::npos);
    EXPECT_NE(m_log.texts.back().find(u"shown.jpg"), std::u16string::npos);
    // The picture is a single page, so the range ends at 1 and exactly one step is taken.
    EXPECT_EQ(m_log.end, 1);
    EXPECT_EQ(m_log.steps, 1);
    EXPECT_TRUE(m_log.hidden);
}

TEST_F(SaveAsProgressTest, CancelLeavesTheTargetAndAsksNothing)
{
    // Declared before the scope object that installs it, so it is destroyed after that object has
    // let go of it.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    const fs::path target = m_dir.path() / "kept.jpg";
    WriteFile(target, "the old file");
    m_log.cancelAfter = 0; // the first time the save asks
    EXPECT_FALSE(Save(target));
    EXPECT_EQ(ReadFile(target), "the old file");
    EXPECT_TRUE(prompts.Questions().empty()); // a cancel is no failure to report
    // Only the old file may be in the folder; a partly written temporary file would be listed
    // here.
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename(), "kept.jpg") << "left behind: " << entry.path();
}

} // namespace
