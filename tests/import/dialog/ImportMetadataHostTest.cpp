/*
 * Applies import metadata records to real files and reads the result back with exiftool, so the
 * checks do not rely on the program's own reader. Each test sets up a catalogue in a scratch
 * folder, saves a small JPEG, fills a record by numeric field id and passes both to the host.
 * LastResult then tells the outcomes apart: 1 after a write, -1 when the record holds nothing for
 * the file, 0 when the file could not take the values.
 */
#include "ImportTestSupport.h"

#include "filemodel/data/CDataManager.h"
#include "import/CImportFileMetadata.h"
#include "import/dialog/CImportMetadataHost.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataTagTables.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using orquil::importdialog::CImportMetadataHost;
using orquil::test::RunProgram;

namespace {

// With -s3 exiftool prints the bare value without the tag's name, so only the line end has to be
// cut off before comparing. A tag the file lacks gives an empty string.
std::string Tag(const fs::path& file, const char* tag)
{
    std::string out = RunProgram({"/usr/bin/exiftool", "-s3", std::string("-") + tag, file.string()});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(ImportMetadataHost, TheRecordsIptcFieldsReachTheFile)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    orquil::test::EnsureApplication();
    orquil::test::LoadImportStrings();
    orquil::test::ScratchFolder scratch("import-metadata-host");
    orquil::test::DecoderPlugIns plugIns;
    // The catalogue lies inside the scratch folder, so scratch is declared first and outlives it.
    CDataManager data(orquil::text::Utf8ToUtf16((scratch.Path() / "Catalog").string()), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();

    const fs::path photo = scratch.Path() / "photo.jpg";
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(photo.string()), "JPEG"));

    CImportMetadataHost host(data.GetMetadataHandler(), &data);
    CImportFileMetadata record(nullptr);
    // Fields 506 and 496 end up as XMP Description and City below, while 19 stays with the
    // catalogue; one record holds both kinds to show that they are kept apart.
    record.SetValue(506, u"Beach day");
    record.SetValue(496, u"Nice");
    record.SetValue(19, u"Only for the catalogue");
    host.ApplyFileMetadata(orquil::test::U16Path(photo), record, 0);
    EXPECT_EQ(host.LastResult(), 1);
    // The program keeps IPTC values as the file's XMP IPTC properties.
    EXPECT_EQ(Tag(photo, "XMP:Description"), "Beach day");
    EXPECT_EQ(Tag(photo, "XMP:City"), "Nice");
    // The catalogue's own caption is the catalogue's: it does not go into the file here.
    EXPECT_EQ(RunProgram({"/usr/bin/exiftool", "-a", photo.string()}).find("Only for the catalogue"),
              std::string::npos);

    // Nothing of the file's kind: nothing is written, the file stays as it was.
    const auto before = fs::file_size(photo);
    CImportFileMetadata catalogueOnly(nullptr);
    catalogueOnly.SetValue(19, u"caption");
    host.ApplyFileMetadata(orquil::test::U16Path(photo), catalogueOnly, 1);
    EXPECT_EQ(host.LastResult(), -1);
    EXPECT_EQ(fs::file_size(photo), before);

    // A file the encoder cannot take keeps its bytes and the run goes on.
    const fs::path text = scratch.Path() / "notes.txt";
    orquil::test::WriteBytes(text, 20);
    // The record that was written successfully above is used again, so the 0 comes from the file
    // and not from a record with nothing to write, which would give -1.
    host.ApplyFileMetadata(orquil::test::U16Path(text), record, 2);
    EXPECT_EQ(host.LastResult(), 0);
    EXPECT_EQ(fs::file_size(text), 20u);
}

TEST(ImportMetadataHost, StarsTokensAndTheCounterAreExpandedForEachFileAndKeywordsAdded)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    orquil::test::EnsureApplication();
    orquil::test::LoadImportStrings();
    orquil::test::ScratchFolder scratch("import-metadata-expand");
    orquil::test::DecoderPlugIns plugIns;
    CDataManager data(orquil::text::Utf8ToUtf16((scratch.Path() / "Catalog").string()), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    CMetadataHandler& handler = *data.GetMetadataHandler();
    std::int32_t model = -1;
    // The slot found for the EXIF Model tag serves below as the record's field id, so the test
    // cannot go on without it.
    ASSERT_NE(handler.GetMetadataLibWrapper().FindSlotForTag(kTagKindExif, 0x0110, model), 0);

    // A file as a camera and an earlier program left it.
    const fs::path photo = scratch.Path() / "IMG_0005.jpg";
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(photo.string()), "JPEG"));
    // The -overwrite_original option keeps exiftool from leaving a backup copy beside the photo.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-XMP:Description=Old harbour",
                "-XMP:Subject=sea", "-EXIF:Model=Cam X", photo.string()});
    // Confirms the preparation worked; otherwise a later mismatch could be wrongly blamed on the
    // host.
    ASSERT_EQ(Tag(photo, "EXIF:Model"), "Cam X");

    CImportMetadataHost host(&handler, &data);
    CImportFileMetadata record(nullptr);
    record.SetValue(506, u"* at dusk");
    record.SetValue(496, u"\\* city");
    record.SetValue(488, u"sun");
    // The counter pattern starts at 01 and the file is applied with index 4, so it gives 1 + 4 =
    // 5, padded to two digits. With the star replaced by "Cam X", the result is "Cam X body 05".
    record.SetValue(model, u"* body <01>");
    host.ApplyFileMetadata(orquil::test::U16Path(photo), record, 4);
    EXPECT_EQ(host.LastResult(), 1);
    struct Case {
        const char* tag;
        const char* value;
    };
    for (const Case& c : {Case{"XMP:Description", "Old harbour at dusk"}, // "*" is the file's own value
                          Case{"XMP:City", "* city"},                     // "\\*" a plain star
                          Case{"XMP:Subject", "sea, sun"},                // the file's keywords kept
                          Case{"EXIF:Model", "Cam X body 05"}})     // EXIF too, with the counter
        EXPECT_EQ(Tag(photo, c.tag), c.value) << c.tag;
}

} // namespace
