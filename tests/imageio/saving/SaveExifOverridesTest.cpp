// The EXIF fields a save of an edited picture replaces, and the output profile a develop setting
// names, which comes from the file and so is outside input.

#include "imageio/OutputProfilePath.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverDocument.h"
#include "imageio/EncodeParams.h"
#include "imaging/CDIB.h"
#include "metadata/CMetadataList.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

// An EXIF rational is two 32-bit numbers, numerator first. memcpy reads the number without asking
// for any alignment of the bytes; the element must hold a rational.
std::uint32_t RationalNumerator(const ExifMetadataItem* element)
{
    std::uint32_t value = 0;
    std::memcpy(&value, element->value.bytes, 4);
    return value;
}

TEST(SaveExifOverridesTest, ResolutionAndOrientationOnlyWhereTheSourceHasThem)
{
    ExifMetadataItem* rotated = MakeExifShort(kExifOrientationTag, 6);
    ExifMetadataItem* plain = MakeExifAscii(271, "Maker");
    BITMAPINFOHEADER header{};
    // One row of the table: the source fields, the bitmap's pixels per metre, whether the save is
    // upright, and what the override chain must then contain.
    struct Case {
        const ExifMetadataItem* source;
        LONG x, y;
        bool upright;
        int expectedX; // 0: no resolution fields
        bool orientation;
    };
    // Pixels per metre times 0.0254 gives pixels per inch: 2835 becomes 72.009 and so 72, 11811
    // becomes 299.9994 and is rounded to 300, and 10 becomes 0.254 but is raised to 1. A zero or
    // negative value on either axis drops all the resolution fields, and so does a missing source.
    // Orientation appears only for an upright save whose source has the tag.
    for (const Case c : {Case{rotated, 2835, 2835, true, 72, true}, Case{rotated, 11811, 2835, false, 300, false},
                         Case{plain, 2835, 2835, true, 72, false}, Case{plain, 0, 2835, true, 0, false},
                         Case{plain, 2835, -5, true, 0, false}, Case{nullptr, 2835, 2835, true, 0, false},
                         Case{rotated, 10, 10, false, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "x" << c.y << " upright " << c.upright);
        header.biXPelsPerMeter = c.x;
        header.biYPelsPerMeter = c.y;
        // The returned chain is separate from the source, which is used again for later rows; so
        // the chain is freed in each round and the sources once at the end.
        ExifMetadataItem* chain = BuildSaveExifOverrides(c.source, &header, c.upright);
        const ExifMetadataItem* unit = FindExifTag(chain, kExifResolutionUnitTag);
        const ExifMetadataItem* xres = FindExifTag(chain, kExifXResolutionTag);
        const ExifMetadataItem* yres = FindExifTag(chain, kExifYResolutionTag);
        if (c.expectedX != 0) {
            ASSERT_TRUE(unit && xres && yres);
            // Unit 2 means inches. The value is a 16-bit number stored inline, so its low byte is
            // enough on a little-endian machine.
            EXPECT_EQ(unit->value.inlineBytes[0], 2);
            // Type 5 is the EXIF code for an unsigned rational.
            EXPECT_EQ(xres->type, 5);
            EXPECT_EQ(RationalNumerator(xres), static_cast<std::uint32_t>(c.expectedX));
            std::uint32_t denominator = 0;
            std::memcpy(&denominator, xres->value.bytes + 4, 4);
            EXPECT_EQ(denominator, 1u);
        } else {
            EXPECT_FALSE(unit || xres || yres);
        }
        const ExifMetadataItem* orientation = FindExifTag(chain, kExifOrientationTag);
        EXPECT_EQ(orientation != nullptr, c.orientation);
        if (orientation) {
            // Orientation 1 means that the stored rows are already upright.
            EXPECT_EQ(orientation->value.inlineBytes[0], 1);
        }
        FreeExifChain(chain);
    }
    FreeExifChain(rotated);
    FreeExifChain(plain);
}

// The same overrides taken through a real save: the source says orientation 6, the written file
// must say 1, and a field that is not overridden must come through unchanged.
TEST(SaveExifOverridesTest, AnUprightSaveIsWrittenWithOrientationOneAndTheResolution)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    ScopedTempDir dir;
    ExifMetadataItem* source = MakeExifShort(kExifOrientationTag, 6);
    source->next = MakeExifAscii(271, "Maker");
    const CDIBPtr picture = MakePicture(40, 30);
    // 11811 pixels per metre is 300 per inch, the number exiftool has to report below.
    picture->GetHeader()->biXPelsPerMeter = 11811;
    picture->GetHeader()->biYPelsPerMeter = 11811;

    SaveAsRequest request;
    request.sourceDIB = picture;
    request.targetPath = U16(dir.path() / "upright.jpg");
    request.formatCode = kJpegFormatCode;
    request.showProgress = 0;
    request.reportFailure = 0;
    CMetadataList* list = CMetadataList::Create();
    // The item gets a copy of the chain, so the source stays with the test, which frees it at the
    // end.
    CExifMetadataItem* item = CExifMetadataItem::Create(CopyExifChain(source));
    list->AddItem(item);
    item->Release();
    request.metadataList = list;
    ExifMetadataItem* overrides = BuildSaveExifOverrides(source, picture->GetHeader(), true);
    // The request holds a plain pointer, so the overrides are freed only after the save has
    // returned.
    request.exifOverride = overrides;
    ASSERT_TRUE(RunSaveAsDialog(request));
    list->Release();
    FreeExifChain(overrides);
    FreeExifChain(source);

    const fs::path written = dir.path() / "upright.jpg";
    // The numeric form gives the stored number, where exiftool would otherwise answer with a
    // description in words.
    EXPECT_EQ(ExifToolValue(written, "Orientation", true), "1");
    EXPECT_EQ(ExifToolValue(written, "XResolution", true), "300");
    EXPECT_EQ(ExifToolValue(written, "YResolution", true), "300");
    EXPECT_EQ(ExifToolValue(written, "ResolutionUnit", true), "2");
    EXPECT_EQ(ExifToolValue(written, "Make"), "Maker");
}

// Save As of an unedited picture decodes it upright: the copy must then say Orientation 1, so
// that neither this program nor any other viewer turns it a second time. Every orientation, and a
// file without the tag.
TEST(SaveExifOverridesTest, AnUneditedSaveOfATurnedFileIsUprightOnce)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    ScopedTempDir dir;
    // The sides differ, so a quarter turn shows in the width and height.
    const CDIBPtr picture = MakePicture(48, 32);
    // 0 stands for a file without the tag; 1 to 8 are the values EXIF defines.
    for (int orientation = 0; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation == 0 ? std::string("no orientation") : "orientation " + std::to_string(orientation));
        const fs::path stored = dir.path() / ("stored" + std::to_string(orientation) + ".jpg");
        ExifMetadataItem* exif = MakeExifAscii(271, "Maker");
        if (orientation != 0)
            exif->next = MakeExifShort(kExifOrientationTag, static_cast<std::uint16_t>(orientation));
        ASSERT_TRUE(WriteJpeg(stored, picture, exif));
        FreeExifChain(exif);

        std::unique_ptr<ISaverDocument> source = OpenSaverDocument(U16(stored));
        ASSERT_TRUE(source);
        const CDIBPtr shown = source->DecodePage(0);
        ASSERT_TRUE(shown.IsValid());
        // Orientations 5 to 8 include a quarter turn, so the stored 48 by 32 picture is shown as
        // 32 by 48.
        const bool sidesSwapped = orientation >= 5;
        EXPECT_EQ(shown->GetWidth(), sidesSwapped ? 32 : 48);

        // As the viewer's unedited branch asks for it: the document itself is the source.
        SaveAsRequest request;
        // The request borrows the document, which has to stay open until the save returns.
        request.sourceImage = source.get();
        request.sourcePath = U16(stored);
        request.targetPath = U16(dir.path() / ("copy" + std::to_string(orientation) + ".jpg"));
        request.useTargetPath = 1;
        request.formatCode = kJpegFormatCode;
        request.keepMetadata = 1;
        request.showProgress = 0;
        request.reportFailure = 0;
        // The call hands over a reference that may be null. It is released after the save, as the
        // request holds only the plain pointer.
        MD_MetadataList* list = source->GetPageMetadataList(0);
        request.metadataList = list;
        ASSERT_TRUE(RunSaveAsDialog(request));
        if (list != nullptr)
            list->Release();

        const fs::path copy = dir.path() / ("copy" + std::to_string(orientation) + ".jpg");
        // A source without the tag must give a copy without it, for which exiftool prints nothing.
        EXPECT_EQ(ExifToolValue(copy, "Orientation", true), orientation == 0 ? "" : "1");
        EXPECT_EQ(ExifToolValue(copy, "Make"), "Maker");
        // Shown again, the copy looks as the original did.
        std::unique_ptr<ISaverDocument> written = OpenSaverDocument(U16(copy));
        ASSERT_TRUE(written);
        const CDIBPtr again = written->DecodePage(0);
        ASSERT_TRUE(again.IsValid());
        EXPECT_EQ(again->GetWidth(), shown->GetWidth());
        EXPECT_EQ(again->GetHeight(), shown->GetHeight());
        // The copy must decode without being turned. Otherwise its pixels could look right here
        // only because the tag still asked for a rotation.
        EXPECT_FALSE(written->IsPageTurnedUpright(0));
        // One corner of each: a gradient turned the wrong way differs by far more than JPEG loss.
        for (const int row : {0, shown->GetHeight() - 1})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(again->GetScanLine(row)[c], shown->GetScanLine(row)[c], 12) << "row " << row;
    }
}

// A picture written at another size than its source's (a resize, a turn) says its own size in
// ExifImageWidth and ExifImageHeight, whichever type the source gave them.
TEST(SaveExifOverridesTest, TheWrittenSizeReplacesTheSourcesExifImageSize)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    ScopedTempDir dir;
    struct Case {
        const char* what;
        std::uint16_t type;
        int width, height;
    };
    // EXIF type 4 is a 32-bit number and type 3 a 16-bit one. Both rows claim 4000 by 3000 in the
    // source, while the pictures written are 40 by 30 and 30 by 40.
    for (const Case& c : {Case{"long values", 4, 40, 30}, Case{"short values", 3, 30, 40}}) {
        SCOPED_TRACE(c.what);
        ExifMetadataItem* source = MakeExifAscii(271, "Maker");
        ExifMetadataItem* tail = source;
        // 0xA002 and 0xA003 are the tags for the image width and height. Appending at the tail
        // keeps the chain in ascending tag order after 271.
        for (const auto& [tag, value] : {std::pair{0xA002, 4000u}, std::pair{0xA003, 3000u}}) {
            // Zeroed memory leaves next null, so the newest element ends the chain.
            auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
            element->tag = static_cast<std::uint16_t>(tag);
            element->type = c.type;
            element->count = 1;
            // For the short type only the first two bytes are copied. On a little-endian machine
            // they are the low half: 4000 is 0x0FA0, stored as A0 0F.
            std::memcpy(element->value.inlineBytes, &value, c.type == 4 ? 4 : 2);
            tail->next = element;
            tail = element;
        }
        SaveAsRequest request;
        request.sourceDIB = MakePicture(c.width, c.height);
        const fs::path written = dir.path() / (std::string(c.type == 4 ? "long" : "short") + ".jpg");
        request.targetPath = U16(written);
        request.useTargetPath = 1;
        request.formatCode = kJpegFormatCode;
        request.keepMetadata = 1;
        request.showProgress = 0;
        request.reportFailure = 0;
        CMetadataList* list = CMetadataList::Create();
        // Here the chain itself is handed to the item, not a copy, so the test does not free it.
        CExifMetadataItem* item = CExifMetadataItem::Create(source);
        list->AddItem(item);
        item->Release();
        request.metadataList = list;
        ASSERT_TRUE(RunSaveAsDialog(request));
        list->Release();
        EXPECT_EQ(ExifToolValue(written, "ExifImageWidth", true), std::to_string(c.width));
        EXPECT_EQ(ExifToolValue(written, "ExifImageHeight", true), std::to_string(c.height));
        EXPECT_EQ(ExifToolValue(written, "Make"), "Maker");
    }
}

TEST(OutputProfilePathTest, OnlyBareNamesOfRealProfilesInTheColourFolders)
{
    ScopedTempDir dir;
    // With the data home pointing at the temporary folder, its icc subfolder is one of the places
    // searched for profiles. The variable is restored before the folder is removed, as locals are
    // destroyed in reverse order.
    ScopedDataHome home(dir.path());
    const fs::path icc = dir.path() / "icc";
    fs::create_directories(icc);
    // An ICC profile starts with a 128-byte header that carries the signature acsp at offset 36.
    // Fake.icc has the same length and a proper name but lacks the signature.
    std::string profile(128, '\0');
    profile.replace(36, 4, "acsp");
    std::ofstream(icc / "Wide.icc", std::ios::binary) << profile;
    std::ofstream(icc / "Fake.icc", std::ios::binary) << std::string(128, 'x');
    // A valid profile one level above the colour folder: when it is refused below, the reason is
    // its path and not its content.
    std::ofstream(dir.path() / "secret.icc", std::ios::binary) << profile;

    EXPECT_EQ(FindOutputProfilePath(u"Wide.icc"), U16(icc / "Wide.icc"));
    // The names cover wrong content, steps to a parent folder with both kinds of slash, absolute
    // paths, an empty name, one of 300 characters and a file that does not exist. Each must give
    // an empty path.
    for (const std::u16string& bad :
         {std::u16string(u"Fake.icc"), std::u16string(u"../secret.icc"), std::u16string(u"../../etc/passwd"),
          U16(dir.path() / "secret.icc"), std::u16string(u"/etc/passwd"), std::u16string(u".."), std::u16string(),
          std::u16string(u"icc\\..\\secret.icc"), std::u16string(300, u'a'), std::u16string(u"Missing.icc")}) {
        EXPECT_EQ(FindOutputProfilePath(bad), std::u16string()) << std::string(bad.begin(), bad.end());
    }
    // The length is passed because the text would otherwise end at the zero character. A file call
    // taking a C string would see just the part before it, so the name must be refused.
    EXPECT_FALSE(IsBareProfileName(std::u16string(u"a\0b", 3)));
}

} // namespace
