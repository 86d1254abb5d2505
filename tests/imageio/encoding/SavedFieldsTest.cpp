// The fields a save carries, written by the standard encoder and read back by exiftool, and the
// pixel formats the standard JPEG encoder offers.
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/SaveAsRequest.h"
#include "metadata/CMetadataList.h"
#include "imageio/encoding/EncoderPixelFormats.h"
#include "tests/imageio/saving/SavingTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

namespace saved_fields_test {

using namespace orquil::test;

// Follows the helpers' fields through a real save. The source says orientation 6 and colour space
// 65535 while the overrides say 1 for both, so the values read back show which side won. Make is
// in no override and must survive from the source.
TEST(SavedFields, ColourSpaceResolutionAndOrientationReachTheFile)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in is not built";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    ScopedTempDir dir;
    ExifMetadataItem* source = MakeExifShort(274, 6);
    source->next = MakeExifShort(40961, 65535);
    source->next->next = MakeExifAscii(271, "Maker");
    const ExifMetadata sourceTable(source);

    // The first call makes the table and the next two fill that same one, so their results can be
    // ignored.
    std::unique_ptr<ExifMetadata> fields(AddColorSpaceTags(&sourceTable, nullptr, true, true));
    ASSERT_NE(fields, nullptr);
    AddResolutionTags(&sourceTable, true, fields.get(), 2, 300, 240);
    ResetOrientationTag(&sourceTable, fields.get(), true, false);
    // The chain is separate from the table: it is released by its own call below, while the table
    // goes with its unique_ptr.
    ExifMetadataItem* overrides = fields->ToChain();

    SaveAsRequest request;
    request.sourceDIB = MakePicture(40, 30);
    request.targetPath = U16(dir.path() / "saved.jpg");
    request.formatCode = kJpegFormatCode;
    request.showProgress = 0;
    request.reportFailure = 0;
    CMetadataList* list = CMetadataList::Create();
    // The item gets a copy because the source chain is freed on its own at the end.
    CExifMetadataItem* item = CExifMetadataItem::Create(CopyExifChain(source));
    list->AddItem(item);
    item->Release();
    request.metadataList = list;
    request.exifOverride = overrides;
    // The request only points at the list and the override chain, so both must live until this
    // call returns.
    ASSERT_TRUE(RunSaveAsDialog(request));
    list->Release();
    FreeExifChain(overrides);
    FreeExifChain(source);

    const auto written = dir.path() / "saved.jpg";
    EXPECT_EQ(ExifToolValue(written, "ColorSpace", true), "1");
    EXPECT_EQ(ExifToolValue(written, "XResolution", true), "300");
    EXPECT_EQ(ExifToolValue(written, "YResolution", true), "240");
    EXPECT_EQ(ExifToolValue(written, "ResolutionUnit", true), "2");
    EXPECT_EQ(ExifToolValue(written, "Orientation", true), "1");
    EXPECT_EQ(ExifToolValue(written, "Make"), "Maker");
}

TEST(SavedFields, TheJpegEncoderOffersItsPixelFormats)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in is not built";
    std::uint32_t formatId = 0;
    // No such file is created here; the name alone has to lead to the encoder. The format id
    // filled in here is needed again for the combo box.
    IE_PlugIn* encoder = FindEncoderForFile(u"picture.jpg", &formatId);
    ASSERT_NE(encoder, nullptr);
    EnsureApplication();
    QComboBox combo;
    ASSERT_TRUE(FillPixelFormatCombo(encoder, nullptr, formatId, &combo));
    // More than one row is required, or the loop below would check nothing.
    ASSERT_GT(combo.count(), 1);
    EXPECT_EQ(combo.itemData(0).toInt(), -1);
    // Row 0 is the automatic choice with -1; real formats must carry positive data so that the two
    // cannot be confused.
    for (int i = 1; i < combo.count(); ++i)
        EXPECT_GT(combo.itemData(i).toInt(), 0) << combo.itemText(i).toStdString();
}

} // namespace saved_fields_test
