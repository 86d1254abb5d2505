// The savers' view of a file: the image document by default, an installed factory in its place.

#include "imageio/SaverDocument.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "metadata/CMetadataList.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

// Follows one file from writing to reading through the default document, then shows what happens
// for unreadable files and while a factory is installed.
TEST(SaverDocument, DefaultIsTheImageDocumentOverTheFile)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    ScopedTempDir dir;
    const fs::path jpeg = dir.path() / "photo.jpg";
    ExifMetadataItem* exif = MakeExifAscii(271, "Maker");
    ASSERT_TRUE(WriteJpeg(jpeg, MakePicture(30, 20), exif));
    // WriteJpeg copies the chain it is given, so the original is freed here.
    FreeExifChain(exif);

    const std::unique_ptr<ISaverDocument> document = OpenSaverDocument(U16(jpeg));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetName(), U16(jpeg));
    EXPECT_EQ(document->GetFormatCode(), kJpegFormatCode);
    EXPECT_EQ(document->GetPageCount(), 1);
    const CDIBPtr page = document->DecodePage(0);
    ASSERT_TRUE(page.IsValid());
    EXPECT_EQ(page->GetWidth(), 30);
    EXPECT_EQ(page->GetHeight(), 20);
    // Pages count from 0, so page 1 is past the end of a one-page file; the answer is an invalid
    // picture, and for the metadata below a null list.
    EXPECT_FALSE(document->DecodePage(1).IsValid());
    MD_MetadataList* list = document->GetPageMetadataList(0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(HasMetadataKind(list, MetadataKind::Exif));
    // The caller owns the reference it was given and has to release it.
    list->Release();
    EXPECT_EQ(document->GetPageMetadataList(1), nullptr);

    // What no decoder opens has no document.
    WriteFile(dir.path() / "text.jpg", "not a picture");
    // The name ends in .jpg, but the content decides.
    EXPECT_EQ(OpenSaverDocument(U16(dir.path() / "text.jpg")), nullptr);
    EXPECT_EQ(OpenSaverDocument(U16(dir.path() / "missing.jpg")), nullptr);

    // An installed factory takes its place until it is removed.
    int asked = 0;
    SetSaverDocumentFactory([&asked](const std::u16string&) -> std::unique_ptr<ISaverDocument> {
        ++asked;
        return nullptr;
    });
    // The factory's null is the final answer: there is no fallback to the default document,
    // although that can open this file.
    EXPECT_EQ(OpenSaverDocument(U16(jpeg)), nullptr);
    // The factory refers to the local counter, so it is removed before the test ends.
    SetSaverDocumentFactory(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(OpenSaverDocument(U16(jpeg)), nullptr);
}

} // namespace
