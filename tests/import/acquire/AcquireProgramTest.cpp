/*
 * Runs the program's own acquire services from end to end: pages made in memory are saved through
 * the real encoders, joined into one TIFF, and the result is opened with libtiff to count its
 * pages. The pages saved first are the input of the later joining steps, so the order within the
 * test matters. Help and a failing join are checked last.
 */
#include "AcquireTestSupport.h"

#include "import/acquire/AcquireProgram.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "ui/dialogs/HelpPages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

using namespace orquil::acquire;
namespace fs = std::filesystem;

namespace {

// Builds a 24-bit bitmap in memory: a 40-byte header followed directly by the pixel rows. The
// shade and the position give the pixels their values, so the pages differ.
PackedDib ColourPage(int width, int height, std::uint8_t shade)
{
    // Rows are padded to a multiple of four bytes: a width of 13 needs 39 bytes and takes 40.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    PackedDib dib(40 + row * static_cast<std::size_t>(height), 0);
    std::memcpy(&dib[4], &width, 4);
    std::memcpy(&dib[8], &height, 4);
    // Header size, one plane and 24 bits per pixel. Each fits in the low byte of its field, and
    // the rest of the header stays zero.
    dib[0] = 40;
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            dib[40 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(shade + x + y);
    return dib;
}

TEST(AcquireProgram, PagesAreSavedThroughTheEncodersAndAssembledIntoOneTiff)
{
    acquire_test::LoadStrings();
    orquil::test::DecoderPlugIns plugIns;
    acquire_test::Scratch scratch("program");
    const AcquireWizardServices services = MakeProgramAcquireServices(u"Software\\ZEL Systems\\AcquireProgramTest");
    bool tiffOffered = false;
    for (const ScanFormat& format : services.formats())
        tiffOffered = tiffOffered || (format.id == kFormatTiff && format.multiPage);

    EXPECT_TRUE(tiffOffered);
    EXPECT_EQ(services.session.extension(kFormatTiff), u"tif");
    EXPECT_EQ(services.session.extension(kFormatJpg), u"jpg");

    std::vector<std::u16string> pages;
    // The widths 12, 13 and 14 tell the pages apart, so their order in the joined file can be
    // checked.
    for (int i = 0; i < 3; ++i) {
        const std::u16string page = (scratch.Path() / ("page" + std::to_string(i) + ".tif")).u16string();
        ASSERT_TRUE(services.session.save(ColourPage(12 + i, 8, static_cast<std::uint8_t>(40 * i)), kFormatTiff,
                                          services.encodeParams(kFormatTiff), page));
        pages.push_back(page);
    }
    const std::u16string jpeg = (scratch.Path() / "single.jpg").u16string();
    ASSERT_TRUE(services.session.save(ColourPage(16, 16, 9), kFormatJpg, services.encodeParams(kFormatJpg), jpeg));
    EXPECT_GT(fs::file_size(fs::path(jpeg)), 0u);

    const fs::path target = scratch.Path() / "all.tif";
    ASSERT_TRUE(services.assemble(pages, kFormatTiff, services.encodeParams(kFormatTiff), target.u16string()));
    TIFF* tiff = TIFFOpen(target.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tiff), 3);
    std::uint32_t width = 0;
    // Directories count from zero, so this is the third page, 12 + 2 = 14 pixels wide.
    TIFFSetDirectory(tiff, 2);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(width, 14u);
    TIFFClose(tiff);

    // Help opens the context's page among the help pages; a page that is not there is named.
    {
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        // This folder was not created, so the page cannot be found and the message has to name it.
        orquil::dialogs::SetHelpFolder(scratch.Path() / "help");
        ASSERT_TRUE(services.help);
        services.help(13260);
        // The help folder is shared by the whole program, so it is reset before the checks that
        // could leave the test.
        orquil::dialogs::SetHelpFolder({});
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_NE(prompts.Questions()[0].text.find(u"13260.html"), std::u16string::npos);
    }

    // A page that cannot be read fails the file, and nothing stands under its name.
    acquire_test::WriteFile(scratch.Path() / "broken.tif", "not a picture");
    const fs::path failed = scratch.Path() / "failed.tif";
    // The first page is good and the second is not, so joining fails after it has begun, and still
    // no file may remain under the target name.
    EXPECT_FALSE(services.assemble({pages[0], (scratch.Path() / "broken.tif").u16string()}, kFormatTiff, {},
                                   failed.u16string()));
    EXPECT_FALSE(fs::exists(failed));
}

} // namespace
