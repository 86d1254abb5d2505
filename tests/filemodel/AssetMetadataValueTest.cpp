// Metadata values of an asset by tag: record columns, keyword rows and the catalogue's typed field
// values read by mode, and values stored back.

#include "FakeEntryServices.h"
#include "filemodel/CAsset.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/DirEntryMetadataView.h"
#include "metadata/CMetadataGroupDefn.h"
#include "platform/lang/LanguageBundle.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TimeConv.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace orquil::test {
namespace {

// Ties one real temporary folder to an in-memory catalogue: Row puts a record under the folder's
// path, File makes the matching file on disk, and Text reads one tag through the asset. Tests that
// need catalogue data add the row under the same name as the file, since the name and the folder
// are all that link the two.
class AssetMetadataValueTest : public ::testing::Test {
protected:
    // The field bindings come first because the handler is constructed over m_fields and Build
    // runs on what is bound by then. The manager gets its handler and catalogue pointers before it
    // makes the folder entry, so entries below that folder find both in place.
    void SetUp() override
    {
        for (auto [tag, type] : {std::pair{70, kFieldTypeRational}, {21, kFieldTypeInteger}, {95, kFieldTypeBoolean},
                                 {84, kFieldTypeDateTime}, {83, kFieldTypeDateTime}, {172, kFieldTypeString}, {54, kFieldTypeString},
                                 {142, kFieldTypeString}, {144, kFieldTypeString}, {22, kFieldTypeString},
                                 {7, kFieldTypeString}, {15, kFieldTypeInteger}, {46, kFieldTypeString},
                                 {47, kFieldTypeString}, {48, kFieldTypeString}, {49, kFieldTypeString},
                                 {24, kFieldTypeBoolean}, {27, kFieldTypeBoolean}, {42, kFieldTypeInteger},
                                 {45, kFieldTypeInteger}, {10, kFieldTypeDateTime}, {32, kFieldTypeBoolean},
                                 {41, kFieldTypeInteger}, {44, kFieldTypeSingleLookupList}, {19, kFieldTypeString},
                                 {17, kFieldTypeString}, {200, kFieldTypeString}})
            m_fields.Bind(tag, type);
        m_fields.keywords = {{1, u"Sunset"}, {2, u"Beach"}};
        m_handler.Build();
        m_manager.metadataHandler = &m_handler;
        m_manager.metadataCatalog = &m_fields;
        m_folder = m_manager.Folder(U16(m_dir.path()));
    }

    DirEntryRefCountPtr File(const std::string& name)
    {
        // The content is a single byte, not a real image, so values expected by the tests come
        // from the record, the catalogue or the entry itself and not from decoding the file.
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    /// A catalogue row for name whose field values hold content for each (tag, content) pair.
    std::int64_t Row(const std::u16string& name, bool scanned,
                     std::initializer_list<std::pair<int, AssetFieldValue::Content>> values)
    {
        // Every row starts with rating 3, which tests read back as tag 21. The type goes by the
        // lower-case suffix: a.png becomes a PNG, and any other name, IMG.0001.JPG included,
        // becomes a JPEG.
        AssetRecord row;
        row.NAME = name;
        row.RATING = 3;
        row.IMAGE_TYPE = name.ends_with(u".png") ? kPngTypeId : kJpegTypeId;
        row.HASEXIFSCN = scanned ? kTriYes : kTriNo;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        for (const auto& [tag, content] : values) {
            // The catalogue's field id is the tag plus 1000, so tag 70 is stored as field 1070.
            // Tests that look into fieldValues directly search by that id, not by the tag.
            AssetFieldValue& value = row.fieldValues.Ensure().Add(1000 + tag, m_handler.GetFieldType(tag));
            value.content = content;
            value.status = 1;
        }
        return m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
    }
    std::u16string Text(const DirEntryRefCountPtr& file, int tag, int mode)
    {
        // The return value of the read goes into the member result, so a test must check it before
        // the next call of Text overwrites it. The text is taken even after a failed read, which
        // lets a test assert that a missing value displays as empty.
        MetadataValue value;
        result = file->GetAsset()->GetMetadataValue(tag, value, mode);
        std::u16string text;
        value.GetDisplayText(text);
        return text;
    }

    // The order of these members matters. The handler takes the address of m_fields, and the
    // manager points to both, so they are declared before it and destroyed after it. The folder
    // entry is declared last and is therefore released while its manager still exists.
    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    bool result = false;
};

TEST_F(AssetMetadataValueTest, RecordColumnsAndDerivedNames)
{
    // The name holds two dots to show that only the last extension is cut off: IMG.0001.JPG gives
    // IMG.0001, not IMG. The 3 expected for tag 21 is the rating that Row stores.
    Row(u"IMG.0001.JPG", true, {});
    DirEntryRefCountPtr file = File("IMG.0001.JPG");
    EXPECT_EQ(Text(file, 5, kReadRecordOnly), u"IMG.0001");
    EXPECT_EQ(Text(file, 21, kReadCatalogOnly), u"3");
    EXPECT_TRUE(result);
}

TEST_F(AssetMetadataValueTest, DerivedTextsAreTheAssetsOwnAnswers)
{
    Row(u"wide.jpg", true, {});
    DirEntryRefCountPtr file = File("wide.jpg");
    CAsset& asset = *file->GetAsset();
    // The size and bit depth are put into the record first, because the reads below use
    // kReadRecordOnly and the file on disk holds no image to take them from.
    ASSERT_TRUE(asset.SetWidth(640, kUpdateRecordOnly));
    ASSERT_TRUE(asset.SetHeight(480, kUpdateRecordOnly));
    ASSERT_TRUE(asset.SetBitDepth(24, kUpdateRecordOnly));
    // The details view's columns of the type, the image properties, the orientation and the size.
    struct Case {
        int tag;
        bool (CAsset::*direct)(std::u16string&, int);
    };
    // Each tag is paired with the getter that must give the same text, so a new derived column is
    // covered by adding one line here.
    const Case cases[] = {{46, &CAsset::GetImageMemoryText},
                          {47, &CAsset::GetImageInfoText},
                          {48, &CAsset::GetOrientationText},
                          {49, &CAsset::GetDimensionsText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::u16string expected;
        const bool known = (asset.*c.direct)(expected, kReadRecordOnly);
        // A getter that reports no answer must show as empty text, whatever it left in its output.
        // A getter that succeeds with an empty text still counts as no value, so result is true
        // only for a known and non-empty one.
        EXPECT_EQ(Text(file, c.tag, kReadRecordOnly), known ? expected : std::u16string());
        EXPECT_EQ(result, known && !expected.empty());
    }
    std::u16string dimensions;
    // The loop would also pass if both sides were empty. Asking for the dimensions directly proves
    // that at least one of the compared texts has content.
    ASSERT_TRUE(asset.GetDimensionsText(dimensions, kReadRecordOnly));
    EXPECT_FALSE(dimensions.empty());
    EXPECT_EQ(Text(file, 7, kReadRecordOnly), asset.GetTypeName());
    EXPECT_EQ(Text(file, 15, kReadRecordOnly), u"0") << "no spoken annotation";
}

TEST_F(AssetMetadataValueTest, ValuesOfRecordColumnsAreWhatTheirGettersThenAnswer)
{
    Row(u"set.jpg", true, {});
    DirEntryRefCountPtr file = File("set.jpg");
    CAsset& asset = *file->GetAsset();
    // Boolean and flag columns are set through the same integer value as the numeric ones, with 1
    // for true. The two zeros are the extra arguments whose effect on pending embedding is covered
    // by a test of its own below.
    const auto set = [&](int tag, std::int32_t number) {
        MetadataValue value;
        value.SetInt(m_handler.GetField(tag), number);
        return asset.SetMetadataValue(tag, value, kUpdateRecordOnly, 0, 0);
    };
    ASSERT_TRUE(set(24, 1));
    EXPECT_TRUE(asset.IsTagged(kReadRecordOnly)) << "tagged";
    ASSERT_TRUE(set(27, 1));
    EXPECT_TRUE(asset.IsImageEdited(kReadRecordOnly)) << "edited";
    ASSERT_TRUE(set(45, 1234));
    ASSERT_TRUE(set(42, 567));
    std::int32_t width = 0, height = 0;
    // Tag 45 is the width and tag 42 the height. The two numbers differ, so a swap of the columns
    // would fail.
    ASSERT_TRUE(asset.GetWidth(width, kReadRecordOnly));
    ASSERT_TRUE(asset.GetHeight(height, kReadRecordOnly));
    EXPECT_EQ(width, 1234);
    EXPECT_EQ(height, 567);
    ASSERT_TRUE(set(32, 1));
    ASSERT_TRUE(set(41, 4));
    MetadataValue modified;
    modified.SetInt64(m_handler.GetField(10), std::int64_t{132000000000000000});
    ASSERT_TRUE(asset.SetMetadataValue(10, modified, kUpdateRecordOnly, 0, 0));
    // The image type travels as the item GetMetadataValue gives: the format code as its identifier.
    MetadataValue type;
    type.SetStringList(m_handler.GetField(44), {MetadataLookupItem{kPngCode, 0, "", u"PNG"}});
    ASSERT_TRUE(asset.SetMetadataValue(44, type, kUpdateRecordOnly, 0, 0));
    // This is a copy of the record taken after all the sets, used to check columns for which the
    // test calls no getter.
    const AssetRecord record = asset.GetRecord();
    EXPECT_EQ(record.ISTHMBROT, kTriYes) << "thumbnail rotated";
    EXPECT_EQ(record.ATTRS, 4u) << "image flags";
    EXPECT_EQ(orquil::time::ToTicks(record.FTMODIFIED), 132000000000000000u) << "modified";
    // The value went in as kPngCode but the column holds kPngTypeId, so setting translates the
    // code to the type id. GetImageFormatCode below must translate it back to the same code.
    EXPECT_EQ(record.IMAGE_TYPE, kPngTypeId) << "image type";
    std::uint32_t code = 0;
    EXPECT_TRUE(asset.GetImageFormatCode(code, kReadRecordOnly));
    EXPECT_EQ(code, kPngCode);
    // These tags have columns of their own in the record. A second copy under 1000 + tag could
    // drift from the column, so either there are no field values at all or none under that id.
    for (int tag : {10, 24, 27, 32, 41, 42, 44, 45})
        EXPECT_TRUE(record.fieldValues.Get() == nullptr || record.fieldValues.Get()->Find(1000 + tag) == nullptr)
            << tag << " is no catalogue field value";
}

TEST_F(AssetMetadataValueTest, CatalogueValuesSetHereWaitToBeEmbeddedUnlessTheyCameFromTheFile)
{
    // Any non-zero number would do for extra1 in the traces; the handler's address is used here as
    // the value that tells a caller apart from 0.
    const std::intptr_t handler = reinterpret_cast<std::intptr_t>(&m_handler);
    // In these cases extra2 = 1 leaves nothing pending, whatever the tag. With extra2 = 0 the tags
    // 17, 19 and 21 become pending, 21 even with extra1 = 0. Tag 24 is the exception: it becomes
    // pending only when extra1 is set.
    const struct {
        int tag;
        std::intptr_t extra1;
        int extra2;
        bool pending;
    } cases[] = {
        {19, 0, 0, true},        {19, 0, 1, false},       {17, handler, 0, true}, {21, 0, 0, true},
        {21, handler, 1, false}, {24, handler, 0, true},  {24, 0, 0, false},      {24, handler, 1, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " extra1 " << (c.extra1 != 0) << " extra2 " << c.extra2);
        // Each case gets its own row and file, from pending0.jpg to pending7.jpg, so that a
        // pending mark left by one case can't make a later one pass.
        const std::string name = "pending" + std::to_string(n++) + ".jpg";
        Row(orquil::text::Utf8ToUtf16(name), true, {});
        DirEntryRefCountPtr file = File(name);
        CAsset& asset = *file->GetAsset();
        MetadataValue value;
        // The value must fit the bound field type: tag 21 is an integer and 24 a Boolean, both set
        // as a number, while 17 and 19 are strings.
        if (c.tag == 21 || c.tag == 24)
            value.SetInt(m_handler.GetField(c.tag), 5);
        else
            value.SetString(m_handler.GetField(c.tag), u"from the import dialog");
        ASSERT_TRUE(asset.SetMetadataValue(c.tag, value, kUpdateStore, c.extra1, c.extra2));
        bool pending = false;
        ASSERT_TRUE(asset.IsEmbedPending(pending, kReadRecordOnly));
        EXPECT_EQ(pending, c.pending);
    }
}

TEST_F(AssetMetadataValueTest, TheEntryGivesItsOwnNameAndAShortcutsOwnFileFields)
{
    File("photo.jpg");
    // A symbolic link with a .lnk name plays the shortcut. Its target must exist first here, so
    // that following the link leads to a real file.
    ASSERT_EQ(::symlink((m_dir.path() / "photo.jpg").c_str(), (m_dir.path() / "photo.lnk").c_str()), 0);
    DirEntryRefCountPtr shortcut = m_manager.Child(m_folder, u"photo.lnk");
    // A failed read gives an empty text, so the comparisons below fail on a missing value as well
    // as on a wrong one.
    const auto read = [&](int tag) {
        MetadataValue value;
        std::u16string text;
        if (shortcut->GetMetadata(tag, value, kReadRecordOnly, true))
            value.GetDisplayText(text);
        return text;
    };
    EXPECT_EQ(read(4), shortcut->GetDisplayNameCached()) << "the file name is the shortcut's own";
    EXPECT_EQ(read(5), u"photo") << "other fields follow the shortcut";
    EXPECT_EQ(read(7), shortcut->GetAsset()->GetTypeName()) << "the type name is the shortcut file's";
    // Without this check the line above would prove little: if shortcut and target had the same
    // type name, it could not tell whose name was returned.
    EXPECT_NE(read(7), m_manager.Child(m_folder, u"photo.jpg")->GetAsset()->GetTypeName());
}

TEST_F(AssetMetadataValueTest, AnItemOfAnOfflineDiscIsNeverReadFromItsFile)
{
    // The row is marked as not scanned on purpose. For an ordinary file that state makes
    // kReadCatalogThenFile start a scan, so a count of zero can only come from the disc's folder
    // kind.
    Row(u"disc.jpg", false, {});
    // The manager hands its current folderKind to folders as they are made, so the kind is
    // switched just for this one and set back afterwards. The folder object has to exist before
    // the switch back, or it would take the ordinary kind.
    m_manager.folderKind = kFolderOfflineDisc;
    DirEntryRefCountPtr disc = m_manager.Folder(U16(m_dir.path()));
    disc->GetDriveType(); // its folder object is made now, as listing the disc makes it
    ASSERT_EQ(disc->GetFolderKind(), kFolderOfflineDisc);
    m_manager.folderKind = kFolderFile;
    WriteFile(m_dir.path() / "disc.jpg", "x");
    DirEntryRefCountPtr file = m_manager.Child(disc, u"disc.jpg");
    // These are the modes that may go on to the file. The returned values are of no interest; only
    // the scan count below is.
    for (int mode : {kReadCatalogThenFile, kReadFileThenStore, kReadFileOnly}) {
        MetadataValue value;
        file->GetMetadata(54, value, mode, true);
    }
    EXPECT_EQ(m_manager.metadataScans, 0);
}

TEST_F(AssetMetadataValueTest, MakerNoteTextsLiveInTheAssetsCache)
{
    DirEntryRefCountPtr file = File("note.jpg");
    CAsset& asset = *file->GetAsset();
    MetadataValue text;
    text.SetString(m_handler.GetField(200), u"Fine");
    // Tag 200 is accepted by the general setter, but its text is kept with the cached values of
    // the asset. That is why a record-only read finds it here and no longer finds it once the
    // cache is freed.
    ASSERT_TRUE(asset.SetMetadataValue(200, text, kUpdateRecordOnly, 0, 0));
    EXPECT_EQ(Text(file, 200, kReadRecordOnly), u"Fine");
    EXPECT_TRUE(result);
    // The direct setter checks both its arguments: an unset value is refused for a valid tag, and
    // a valid text is refused for tag 195.
    EXPECT_FALSE(asset.SetMakerNoteText(200, MetadataValue())) << "an unset value";
    EXPECT_FALSE(asset.SetMakerNoteText(195, text)) << "no maker-note tag";
    // Dropped with the other cached values; the note of a file without one gives nothing.
    EXPECT_TRUE(asset.FreeMetadataCache());
    EXPECT_EQ(Text(file, 200, kReadRecordOnly), u"");
    EXPECT_FALSE(result);
}

TEST_F(AssetMetadataValueTest, CatalogueFieldValuesByMode)
{
    // The exposure is stored unreduced to show that the display text reduces it: 10/1250 becomes
    // 1/125 s. The two zeros are stored values with status 1, so it is their content that makes
    // them count as no value.
    Row(u"a.jpg", true, {{70, Rational(10, 1250)}, {95, std::int64_t{0}}, {84, std::int64_t{0}}});
    DirEntryRefCountPtr file = File("a.jpg");

    // The record-only read has to come first. A catalogue read keeps what it loads in the record,
    // after which the same record-only read succeeds, as the later line with 1/125 s shows.
    EXPECT_EQ(Text(file, 70, kReadRecordOnly), u"");
    EXPECT_FALSE(result) << "record only: nothing read yet";
    const AssetRecord record = file->GetAsset()->GetRecord();
    EXPECT_TRUE(record.fieldValues.Get() == nullptr || record.fieldValues.Get()->Find(1070) == nullptr);

    EXPECT_EQ(Text(file, 70, kReadCatalogOnly), u"1/125 s");
    EXPECT_TRUE(result);
    EXPECT_EQ(Text(file, 70, kReadRecordOnly), u"1/125 s");

    // A false Boolean and an empty date are no value.
    Text(file, 95, kReadCatalogOnly);
    EXPECT_FALSE(result);
    Text(file, 84, kReadCatalogOnly);
    EXPECT_FALSE(result);
}

TEST_F(AssetMetadataValueTest, ScannedItemsAreNotScannedAgain)
{
    Row(u"scanned.jpg", true, {});
    Row(u"unscanned.jpg", false, {});
    // Neither row holds a value for tag 54, so the catalogue gives nothing and only the scan state
    // decides whether the file is tried. The first file leaves the count at 0, the second raises
    // it to exactly 1, and neither ends with a value.
    Text(File("scanned.jpg"), 54, kReadCatalogThenFile);
    EXPECT_FALSE(result);
    EXPECT_EQ(m_manager.metadataScans, 0);
    Text(File("unscanned.jpg"), 54, kReadCatalogThenFile);
    EXPECT_FALSE(result);
    EXPECT_EQ(m_manager.metadataScans, 1);
}

TEST_F(AssetMetadataValueTest, UnsupportedKindsReadNothing)
{
    // The row does hold a value for tag 70, so the empty answer comes from the PNG type and not
    // from missing data.
    Row(u"a.png", true, {{70, Rational(1, 60)}});
    // The number of field loads must stay the same across the read, which shows that the image
    // type is checked before the catalogue is asked.
    const int loads = m_manager.catalog.fieldLoads;
    Text(File("a.png"), 70, kReadCatalogThenFile);
    EXPECT_FALSE(result);
    EXPECT_EQ(m_manager.catalog.fieldLoads, loads);
}

TEST_F(AssetMetadataValueTest, KeywordsComeFromTheCatalogueRows)
{
    const std::int64_t id = Row(u"k.jpg", true, {});
    // The rows name keyword 1 (Sunset) before keyword 2 (Beach), yet the text reads Beach, Sunset.
    // The display order therefore does not follow the order of the rows or the ids.
    m_manager.catalog.keywordRows[id] = {{1, 0}, {2, 0}};
    DirEntryRefCountPtr file = File("k.jpg");
    EXPECT_EQ(Text(file, 22, kReadCatalogOnly), u"Beach, Sunset");
    EXPECT_TRUE(result);
}

TEST_F(AssetMetadataValueTest, SettingValues)
{
    Row(u"s.jpg", true, {});
    DirEntryRefCountPtr file = File("s.jpg");
    CAsset& asset = *file->GetAsset();

    MetadataValue media;
    media.SetString(m_handler.GetField(172), u"video");
    // For this tag a file-first update fails and must leave the record as it was, so the read
    // after it is still empty. The same value is then accepted for the record alone and gets
    // status 1.
    EXPECT_FALSE(asset.SetMetadataValue(172, media, kUpdateFileFirst, 0, 0));
    EXPECT_EQ(Text(file, 172, kReadRecordOnly), u"");
    EXPECT_TRUE(asset.SetMetadataValue(172, media, kUpdateRecordOnly, 0, 0));
    EXPECT_EQ(asset.GetRecord().fieldValues.Get()->Find(1172)->status, 1);

    MetadataValue keywords;
    // The value is unset, which for keywords is a valid update even in the file-first mode that
    // the tag above refuses.
    EXPECT_TRUE(asset.SetMetadataValue(22, keywords, kUpdateFileFirst, 0, 0));

    MetadataValue latitude, longitude;
    latitude.SetString(m_handler.GetField(142), u"52 deg");
    asset.SetMetadataValue(142, latitude, kUpdateRecordOnly, 0, 0);
    // A location needs both coordinates; with the latitude alone the answer must be no, and it
    // turns to yes once the longitude is there.
    EXPECT_FALSE(asset.HasGPSLocation(false)) << "only the latitude";
    longitude.SetString(m_handler.GetField(144), u"4 deg");
    asset.SetMetadataValue(144, longitude, kUpdateRecordOnly, 0, 0);
    EXPECT_TRUE(asset.HasGPSLocation(true));

    // Setting tag 25 with kUpdateStore reports success but must not write to the catalogue, so the
    // update count is compared before and after.
    const int updates = m_manager.catalog.updateCalls;
    MetadataValue settings;
    EXPECT_TRUE(asset.SetMetadataValue(25, settings, kUpdateStore, 0, 0));
    EXPECT_EQ(m_manager.catalog.updateCalls, updates);

    EXPECT_TRUE(asset.FreeMetadataCache());
    // Freeing the cache drops the whole container of field values. Code that reads the record
    // afterwards has to expect a null pointer here, not an empty container.
    EXPECT_EQ(asset.GetRecord().fieldValues.Get(), nullptr);
}

/// The size and modified-date cells of the details view, read from the record as the list reads them.
TEST_F(AssetMetadataValueTest, TheEntryReadsAndSetsThroughItsAsset)
{
    Row(u"e.jpg", true, {{70, Rational(10, 1250)}});
    DirEntryRefCountPtr file = File("e.jpg");
    MetadataValue value;
    // The entry passes the read on to its asset, so the text must equal the one the asset gave for
    // the same 10/1250. The sets below likewise repeat the asset's refusal and acceptance of tag
    // 172.
    ASSERT_TRUE(file->GetMetadata(70, value, kReadCatalogOnly, true));
    std::u16string text;
    value.GetDisplayText(text);
    EXPECT_EQ(text, u"1/125 s");

    MetadataValue media;
    media.SetString(m_handler.GetField(172), u"video");
    EXPECT_FALSE(file->SetMetadata(172, media, kUpdateFileFirst, false));
    EXPECT_TRUE(file->SetMetadata(172, media, kUpdateRecordOnly, false));
    EXPECT_EQ(file->GetAsset()->GetRecord().fieldValues.Get()->Find(1172)->status, 1);
    EXPECT_FALSE(file->WriteMetadata(nullptr, 1, false)) << "a count without tags";
    // A negative count is refused like a positive count without tags, before the null pointer
    // could be used.
    EXPECT_FALSE(file->WriteMetadata(nullptr, -1, false));
}

TEST_F(AssetMetadataValueTest, DatesReadForSortingAreTheirValues)
{
    // The two dates differ so that a reader taking the EXIF column for the catalogue field, or the
    // other way round, gives a different number.
    constexpr std::int64_t kTaken = 132500000000000000;
    constexpr std::int64_t kStored = 132400000000000000;
    struct Case {
        const char* name;
        bool dated; // the row has a date taken
        int tag;    // 83 the date taken (read from the record), 84 a catalogue date
    };
    const Case cases[] = {
        {"b.jpg", true, 83},  {"c.jpg", false, 83}, {"d.png", true, 83}, // a PNG has no EXIF
        {"f.jpg", true, 84},  {"g.jpg", false, 84},
    };
    for (const int mode : {kReadRecordOnly, kReadCatalogOnly, kReadCatalogThenFile}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            // The mode number goes in front of the name, so each mode works on a fresh row and
            // file, such as 0b.jpg if the mode were 0. Otherwise a record loaded in an earlier
            // mode would already hold the date.
            const std::u16string name = orquil::text::Utf8ToUtf16(std::to_string(mode) + c.name);
            AssetRecord row;
            row.NAME = name;
            row.IMAGE_TYPE = name.ends_with(u".png") ? kPngTypeId : kJpegTypeId;
            row.HASEXIFSCN = kTriYes;
            row.LMTSCNCMPL = GetCurrentFileTimeUtc();
            if (c.dated) {
                row.EXIFDATE = orquil::time::FromTicks(kTaken);
                AssetFieldValue& value = row.fieldValues.Ensure().Add(1084, kFieldTypeDateTime);
                value.content = kStored;
                value.status = 1;
            }
            m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
            DirEntryRefCountPtr file = File(orquil::text::Utf16ToUtf8(name));
            // The quick read first, so that it finds nothing loaded before it.
            DirEntryMetadataReader reader(file.GetEntryOrNull());
            // Starting from -1 keeps an output that was not written from passing as a real date or
            // as an empty one.
            std::int64_t ticks = -1;
            const bool quick = reader.GetDateTicks(c.tag, ticks, mode);
            MetadataValue value;
            const bool found = file->GetAsset()->GetMetadataValue(c.tag, value, mode);
            // The quick reader is a second route to the same value, used for sorting. It must
            // agree with GetMetadataValue on whether there is a date at all, and below on its
            // ticks.
            EXPECT_EQ(quick, found);
            // Read from the catalogue when asked to; a record alone holds nothing yet.
            EXPECT_EQ(found, c.dated && !name.ends_with(u".png") && mode != kReadRecordOnly);
            std::int64_t expected = 0;
            value.GetInt64(expected);
            // The ticks are compared only for a date that was found, since a failed read promises
            // nothing about its output.
            if (found) {
                EXPECT_EQ(ticks, expected);
            }
        }
    }
    // A date taken the catalogue has no field for is no value.
    CMetadataHandler bare{&m_fields};
    FakeDataManager other;
    // This handler shares the bindings but Build was not called on it, so it has no field for tag
    // 83. A separate manager keeps it away from the handler of the other tests' entries.
    other.metadataHandler = &bare;
    DirEntryRefCountPtr folder = other.Folder(U16(m_dir.path()));
    DirEntryRefCountPtr file = other.Child(folder, u"b.jpg");
    std::int64_t ticks = 0;
    EXPECT_FALSE(DirEntryMetadataReader(file.GetEntryOrNull()).GetDateTicks(83, ticks, kReadRecordOnly));
}

TEST_F(AssetMetadataValueTest, LabelRatingAndScanStateOfTheRecord)
{
    Row(u"r.jpg", true, {});
    DirEntryRefCountPtr file = File("r.jpg");
    CAsset& asset = *file->GetAsset();
    // Making the entry does not load its record, so the rating of 3 is still unknown to a
    // record-only read. The catalogue read on the next line loads it.
    EXPECT_FALSE(asset.HasRating(kReadRecordOnly)) << "nothing loaded yet";
    EXPECT_TRUE(asset.HasRating(kReadCatalogOnly));
    EXPECT_FALSE(asset.HasLabel(kReadCatalogOnly));
    ASSERT_TRUE(asset.SetLabel(u"Red", kUpdateRecordOnly, true));
    EXPECT_TRUE(asset.HasLabel(kReadRecordOnly));

    asset.SetHasExifScn(kTriNo);
    EXPECT_EQ(asset.GetHasExifScn(), kTriNo);
    // A set through the asset also marks the column as changed in the record, which tells it apart
    // from a value merely loaded.
    EXPECT_NE(asset.GetRecord().changedMask & kFieldHasExifScn, 0u);

    asset.StampScanTime();
    EXPECT_FALSE(IsFileTimeEmpty(asset.GetLastScanTime()));
    asset.ClearLastScanTime();
    EXPECT_TRUE(IsFileTimeEmpty(asset.GetLastScanTime()));
}

// Adds the language bundle to the fixture, because the size cell takes its unit from a string
// resource.
class AssetListCellTest : public AssetMetadataValueTest {
protected:
    void SetUp() override
    {
        // This binding has to come before the base SetUp, which builds the handler from the fields
        // bound so far.
        m_fields.Bind(10, kFieldTypeDateTime);
        AssetMetadataValueTest::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

TEST_F(AssetListCellTest, FoldersShowTheirDateAndNoSize)
{
    // Folder and file get the same time, so their date texts can be compared with each other and
    // the test does not depend on how a date is formatted. The times are set before the entries
    // are made.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40);
    std::filesystem::create_directory(m_dir.path() / "sub");
    std::filesystem::last_write_time(m_dir.path() / "sub", when);
    // 1025 bytes is one more than a whole kilobyte, so rounding up gives 2 where rounding down or
    // to the nearest would give 1.
    WriteFile(m_dir.path() / "b.jpg", std::string(1025, 'x'));
    std::filesystem::last_write_time(m_dir.path() / "b.jpg", when);
    DirEntryRefCountPtr folder = m_manager.Child(m_folder, u"sub");
    DirEntryRefCountPtr file = m_manager.Child(m_folder, u"b.jpg");
    ASSERT_TRUE(folder->IsFolder(0));

    EXPECT_EQ(Text(folder, 9, kReadRecordOnly), u"") << "a folder has no size of its own";
    EXPECT_FALSE(result);
    EXPECT_EQ(Text(file, 9, kReadRecordOnly), u"2 " + orquil::lang::LoadString(17232)) << "whole kilobytes, rounded up";
    EXPECT_TRUE(result);

    const std::u16string fileDate = Text(file, 10, kReadRecordOnly);
    EXPECT_FALSE(fileDate.empty());
    EXPECT_EQ(Text(folder, 10, kReadRecordOnly), fileDate) << "the folder's own modified date";
    EXPECT_TRUE(result);
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

using orquil::lang::LoadString;

// Builds on the metadata fixture for grouping and sorting. It needs the language bundle for group
// labels and the lock of the group definitions, both released in reverse order in TearDown.
class EntryGroupTest : public AssetMetadataValueTest {
protected:
    void SetUp() override
    {
        AssetMetadataValueTest::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        CMetadataGroupDefnStore::InitLock();
    }
    void TearDown() override
    {
        CMetadataGroupDefnStore::DeleteLock();
        orquil::lang::UnloadBundle();
    }

    /// A catalogued file with its record loaded, as a browse result holds it.
    DirEntryRefCountPtr Loaded(const std::string& name, std::int32_t rating, std::vector<std::int64_t> keywords = {})
    {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.RATING = rating;
        row.IMAGE_TYPE = kJpegTypeId;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        const std::int64_t id = m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        std::vector<MetadataIDEntry> rows;
        for (auto keyword : keywords)
            rows.push_back({keyword, 0});
        // The keyword rows are stored under the row's own id even when there are none, so a file
        // without keywords has an empty list.
        m_manager.catalog.keywordRows[id] = rows;
        DirEntryRefCountPtr file = File(name);
        // The rating itself is not used. Reading it from the catalogue is what loads the record,
        // so that grouping finds the values already there.
        file->GetAsset()->GetRating(kReadCatalogOnly);
        return file;
    }
    std::vector<std::u16string> Labels(CGroupTable& table)
    {
        std::vector<std::u16string> labels;
        for (int g = 0; g < table.GetGroupCount(); ++g) {
            std::u16string label;
            table.GetGroupLabel(g, label);
            labels.push_back(label);
        }
        return labels;
    }
};

TEST_F(EntryGroupTest, KeywordGroupsHoldAFileOncePerKeyword)
{
    // These replace the fixture's keywords. Ids 1 and 3 differ only in the case of the first
    // letter, and the labels below show that they stay separate groups.
    m_fields.keywords = {{1, u"Beach"}, {2, u"Sunset"}, {3, u"beach"}};
    CGroupTable table(22, -1, false);
    table.AddEntry(Loaded("both.jpg", 0, {1, 2}));
    table.AddEntry(Loaded("lower.jpg", 0, {3}));
    table.AddEntry(Loaded("none.jpg", 0));
    EXPECT_EQ(Labels(table), (std::vector<std::u16string>{u"Beach", u"Sunset", u"beach", LoadString(17247)}));
    CDirRefTable unique, all;
    table.CollectUniqueEntries(unique);
    table.CollectAllEntries(all);
    // Four places for three files: both.jpg stands under Beach and Sunset, lower.jpg under beach,
    // and none.jpg in the last group for files without a keyword. Code that acts once per file has
    // to use the unique list.
    EXPECT_EQ(unique.GetCount(), 3);
    EXPECT_EQ(all.GetCount(), 4);
    EXPECT_EQ(table.GetTotalEntryCount(true), 4);
}

TEST_F(EntryGroupTest, RatingGroupsKeepFoldersFirstAndNoValueLast)
{
    CGroupTable table(21, -1, false);
    table.AddEntry(Loaded("two.jpg", 2));
    table.AddEntry(Loaded("unrated.jpg", 0));
    table.AddEntry(m_manager.Folder(U16(m_dir.path() / "sub")));
    table.AddEntry(Loaded("five.jpg", 5));
    const std::u16string folders = LoadString(17246);
    const std::u16string unrated = LoadString(17248);
    const std::u16string rating = u" " + LoadString(17078) + u" ";
    EXPECT_EQ(Labels(table), (std::vector<std::u16string>{folders, rating + u"2", rating + u"5", unrated}));
    // Only the rated groups turn round. The folder group stays first and the unrated group last,
    // so neither takes part in the ordering by value.
    table.SetDescending(true);
    EXPECT_EQ(Labels(table), (std::vector<std::u16string>{folders, rating + u"5", rating + u"2", unrated}));

    // Group 1 is now the one for rating 5, as the order was turned above. Its only entry is
    // removed and the empty group goes with it, leaving three. Indexes of later groups shift when
    // that happens.
    table.RemoveEntry(1, 0);
    EXPECT_EQ(table.GetGroupCount(), 3);
    // An empty entry reference is answered with false and not looked up.
    EXPECT_FALSE(table.RefreshEntry({}, &m_manager));

    // A default-constructed table does not group: entries with different ratings end up together
    // in a single group, and its preview lists both.
    CGroupTable ungrouped;
    ungrouped.AddEntry(Loaded("a.jpg", 1));
    ungrouped.AddEntry(Loaded("b.jpg", 2));
    EXPECT_EQ(Labels(ungrouped), (std::vector<std::u16string>{u"NULL GROUP"}));
    CDirRefTable preview;
    ungrouped.GetGroupPreview(0, preview);
    EXPECT_EQ(preview.GetCount(), 2);
}

TEST_F(EntryGroupTest, EmbeddedTextsReachTheDataManager)
{
    DirEntryRefCountPtr file = Loaded("e.jpg", 0);
    HandOverEmbeddedCategories(file, "<Categories/>");
    HandOverEmbeddedKeywords(file, {u"A|B"});
    EXPECT_EQ(m_manager.embeddedXml, "<Categories/>");
    EXPECT_EQ(m_manager.embeddedPaths, (std::vector<std::u16string>{u"A|B"}));
    // Without an entry there is nothing to attach the texts to, so the call must not reach the
    // manager. The check below still sees the path from the earlier call.
    HandOverEmbeddedKeywords({}, {u"C"});
    EXPECT_EQ(m_manager.embeddedPaths, (std::vector<std::u16string>{u"A|B"}));
}

TEST_F(EntryGroupTest, CustomPositionsLoadFromTheCatalogueBeforeSorting)
{
    CDirRefTable list;
    // The files are added out of order, and -1 stands for no position of its own.
    for (auto [name, position] : {std::pair{"five.jpg", 5}, {"none.jpg", -1}, {"two.jpg", 2}}) {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.SORT_ORDER = position;
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        list.Add(File(name));
    }
    for (bool descending : {false, true}) {
        // The read mode is record only and nothing has loaded the positions yet, so the sort must
        // fetch them from the catalogue itself. Descending makes no difference to this order: 2, 5
        // and the file without a position come out the same way both times.
        SortEntryList(list, &m_manager, 2, descending, 0, true, false, false, kReadRecordOnly);
        EXPECT_EQ(list.GetAt(0)->GetName(), u"two.jpg");
        EXPECT_EQ(list.GetAt(1)->GetName(), u"five.jpg");
        EXPECT_EQ(list.GetAt(2)->GetName(), u"none.jpg");
    }
}

/// The order of a list sorted by date taken, read from the catalogue and then from the records
/// alone: folders first when asked, equal dates by name (numbers as numbers, turned when
/// descending), entries without a date (none stored, a format without EXIF) last in either
/// direction.
TEST_F(EntryGroupTest, SortingByDateTakenKeepsItsOrder)
{
    constexpr std::uint64_t kEarly = 132400000000000000;
    constexpr std::uint64_t kLate = 132500000000000000;
    CDirRefTable list;
    // z.jpg is one tick earlier than the two img files, so its date must win over its name. b.png
    // has the earliest date of all but is sorted as undated because of its type. The img files
    // share a date, so only their names decide, with 2 before 10.
    for (auto [name, taken] : {std::pair{"img10.jpg", kEarly}, {"undated.jpg", std::uint64_t{0}}, {"z.jpg", kEarly - 1},
                               {"b.png", kEarly - 2}, {"img2.jpg", kEarly}, {"a.jpg", kLate}, {"nodate.jpg", std::uint64_t{0}}}) {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = row.NAME.ends_with(u".png") ? kPngTypeId : kJpegTypeId;
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        row.EXIFDATE = orquil::time::FromTicks(taken);
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        list.Add(File(name));
    }
    for (const char* folder : {"sub10", "sub2"}) {
        std::filesystem::create_directory(m_dir.path() / folder);
        list.Add(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(folder)));
    }
    struct Case {
        bool descending;
        bool foldersFirst;
        std::vector<std::u16string> order;
    };
    // Without folders first, folders count as entries without a date and mix by name with the
    // other undated ones: ascending gives b.png, nodate.jpg, sub2, sub10, undated.jpg. Descending
    // turns that tail round but keeps it behind the dated files.
    const Case cases[] = {
        {false, true, {u"sub2", u"sub10", u"z.jpg", u"img2.jpg", u"img10.jpg", u"a.jpg", u"b.png", u"nodate.jpg",
                       u"undated.jpg"}},
        {true, true, {u"sub10", u"sub2", u"a.jpg", u"img10.jpg", u"img2.jpg", u"z.jpg", u"undated.jpg", u"nodate.jpg",
                      u"b.png"}},
        {false, false, {u"z.jpg", u"img2.jpg", u"img10.jpg", u"a.jpg", u"b.png", u"nodate.jpg", u"sub2", u"sub10",
                        u"undated.jpg"}},
        {true, false, {u"a.jpg", u"img10.jpg", u"img2.jpg", u"z.jpg", u"undated.jpg", u"sub10", u"sub2", u"nodate.jpg",
                       u"b.png"}},
    };
    // The order of the modes matters: the catalogue pass loads the dates into the records, and the
    // record-only pass then depends on them. The list is not reset between cases, so each sort
    // starts from the order the last one left.
    for (const int mode : {kReadCatalogOnly, kReadRecordOnly}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (c.descending ? " descending" : " ascending")
                                            << (c.foldersFirst ? " folders first" : ""));
            SortEntryList(list, &m_manager, 83, c.descending, 0, c.foldersFirst, false, false, mode);
            std::vector<std::u16string> names;
            for (int i = 0; i < list.GetCount(); ++i)
                names.push_back(list.GetAt(i)->GetName());
            EXPECT_EQ(names, c.order);
        }
    }
}

/// A date that changes between two sorts moves its entry on the second, sorted the same way: set in
/// the record, dropped with the metadata cache (gone from the record, back from the catalogue when
/// read from it), taken over from another record of the same file.
TEST_F(EntryGroupTest, SortingByDateTakenAgainSeesEveryDateChangedSinceTheLastSort)
{
    // One day in ticks of 100 nanoseconds: 86,400 seconds times 10,000,000.
    constexpr std::uint64_t kDay = 864000000000;
    constexpr std::uint64_t kFirst = 132400000000000000;
    const std::pair<const char*, std::uint64_t> files[] = {
        {"a.jpg", kFirst}, {"b.jpg", kFirst + kDay}, {"c.jpg", kFirst + 2 * kDay}, {"d.jpg", kFirst + 3 * kDay}};
    for (auto [name, taken] : files) {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = kJpegTypeId;
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        row.EXIFDATE = orquil::time::FromTicks(taken);
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
    }
    AssetRecord other;
    other.EXIFDATE = orquil::time::FromTicks(kFirst - kDay);
    // The loaded mark is what tells a date held by a record from one not read yet. This record is
    // filled by hand, not by the catalogue, so the mark is set explicitly.
    other.MarkLoaded(kFieldExifDate);
    using Change = std::function<void(const std::function<AssetPtr(const char16_t*)>&)>;
    // The change is only described here and runs later, once the list exists. It receives the
    // lookup function as an argument, so the same steps can be used on the new list of each mode.
    auto setDate = [](const char16_t* name, std::uint64_t ticks) {
        return Change([=](const auto& asset) {
            ASSERT_TRUE(asset(name)->SetExifDate(orquil::time::FromTicks(ticks), kUpdateRecordOnly));
        });
    };
    auto drop = [](const char16_t* name) {
        return Change([=](const auto& asset) { ASSERT_TRUE(asset(name)->FreeMetadataCache()); });
    };
    // The inner lambda captures by copy, so the step keeps its own copy of the record to merge.
    auto merge = [&](const char16_t* name) { return Change([=](const auto& asset) { asset(name)->MergeRecord(other); }); };
    struct Step {
        Change change;
        const char16_t* fromRecord;
        const char16_t* fromCatalogue;
    };
    // Days after the first date start as a 0, b 1, c 2, d 3. Moving a to 4 gives bcda, and c to
    // one tick after day 0 gives cbda. Dropping d leaves it undated and last in the record, but
    // back at day 3 from the catalogue. The final merge gives b the day before the first, which
    // counts only where b has no date: bcad from the records, still acbd from the catalogue.
    const Step steps[] = {
        {nullptr, u"abcd", u"abcd"},
        {setDate(u"a.jpg", kFirst + 4 * kDay), u"bcda", u"bcda"},
        {setDate(u"c.jpg", kFirst + 1), u"cbda", u"cbda"},
        {drop(u"d.jpg"), u"cbad", u"cbda"},
        {drop(u"a.jpg"), u"cbad", u"acbd"}, // the catalogue still holds the first date
        {merge(u"b.jpg"), u"cbad", u"acbd"}, // b has its own date
        {drop(u"b.jpg"), u"cabd", u"acbd"},
        {merge(u"b.jpg"), u"bcad", u"acbd"}, // read from the catalogue, b has read its date again
    };
    // Each mode starts with newly made entries, so the changes of the first pass are gone and step
    // 0 expects abcd again.
    for (const int mode : {kReadRecordOnly, kReadCatalogOnly}) {
        CDirRefTable list;
        for (auto [name, taken] : files)
            list.Add(File(name));
        // The asset is looked up by name at the time of the change, because every sort may move it
        // to another index. An unknown name gives a null pointer, so the steps must use names from
        // the file table.
        auto asset = [&](const char16_t* name) {
            for (int i = 0; i < list.GetCount(); ++i) {
                if (list.GetAt(i)->GetName() == name)
                    return list.GetAt(i)->GetAsset();
            }
            return AssetPtr();
        };
        // The records are read from the catalogue once, as showing the folder would.
        SortEntryList(list, &m_manager, 83, false, 0, true, false, false, kReadCatalogOnly);
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " step " << i);
            // The first step has no change and sorts a list that is already in order, which must
            // leave it alone.
            if (steps[i].change)
                steps[i].change(asset);
            SortEntryList(list, &m_manager, 83, false, 0, true, false, false, mode);
            std::u16string names;
            for (int j = 0; j < list.GetCount(); ++j)
                names += list.GetAt(j)->GetName().substr(0, 1);
            EXPECT_EQ(names, mode == kReadRecordOnly ? steps[i].fromRecord : steps[i].fromCatalogue);
        }
    }
}

/// Writers that hold the record itself (the catalogue's copy, a held record, a whole record put in
/// its place) are seen by the next sort without telling anyone: the record counts its own writes.
TEST_F(EntryGroupTest, SortingByDateTakenAgainSeesDatesWrittenStraightIntoTheRecord)
{
    constexpr std::uint64_t kDay = 864000000000;
    constexpr std::uint64_t kFirst = 132400000000000000;
    const std::pair<const char*, std::uint64_t> files[] = {{"a.jpg", kFirst}, {"b.jpg", kFirst + kDay},
                                                           {"c.jpg", kFirst + 2 * kDay}};
    for (auto [name, taken] : files) {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = kJpegTypeId;
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        row.EXIFDATE = orquil::time::FromTicks(taken);
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
    }
    using Write = std::function<void(AssetRecord&)>;
    auto dated = [](std::uint64_t ticks) {
        return Write([=](AssetRecord& record) { record.EXIFDATE = orquil::time::FromTicks(ticks); });
    };
    struct Step {
        const char16_t* name;
        Write write;
        const char16_t* fromRecord;
        const char16_t* fromCatalogue;
    };
    // Days start as a 0, b 1, c 2. Moving a to 3 gives bca; moving c to the day before the first
    // gives cba. With the date of a forgotten, the records alone put it last as undated, so cba
    // stays, while the catalogue returns day 0 and places it between c and b: cab.
    const Step steps[] = {
        {u"a.jpg", dated(kFirst + 3 * kDay), u"bca", u"bca"},
        {u"c.jpg",
         [&](AssetRecord& record) {
             // The whole record is assigned over, not just its date. This must count as a write as
             // well, or the next sort would go on with the old date of c and keep bca.
             AssetRecord other = record;
             other.EXIFDATE = orquil::time::FromTicks(kFirst - kDay);
             record = other;
         },
         u"cba", u"cba"},
        // Forgotten: read from the catalogue, the first date is back.
        {u"a.jpg", [](AssetRecord& record) { record.loadedMask &= ~static_cast<std::uint64_t>(kFieldExifDate); },
         u"cba", u"cab"},
    };
    for (const int mode : {kReadRecordOnly, kReadCatalogOnly}) {
        CDirRefTable list;
        for (auto [name, taken] : files)
            list.Add(File(name));
        SortEntryList(list, &m_manager, 83, false, 0, true, false, false, kReadCatalogOnly);
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " step " << i);
            for (int j = 0; j < list.GetCount(); ++j) {
                if (list.GetAt(j)->GetName() != steps[i].name)
                    continue;
                const AssetPtr asset = list.GetAt(j)->GetAsset();
                // The pointer is the asset's own record, so the write goes round the asset's
                // setters. It is valid for use up to UnlockRecord, which comes before the sort
                // reads the records again.
                AssetRecord* record = asset->LockRecord();
                ASSERT_NE(record, nullptr);
                steps[i].write(*record);
                asset->UnlockRecord();
            }
            SortEntryList(list, &m_manager, 83, false, 0, true, false, false, mode);
            std::u16string names;
            for (int j = 0; j < list.GetCount(); ++j)
                names += list.GetAt(j)->GetName().substr(0, 1);
            EXPECT_EQ(names, mode == kReadRecordOnly ? steps[i].fromRecord : steps[i].fromCatalogue);
        }
    }
}

TEST_F(EntryGroupTest, GroupsSortTheirEntriesByName)
{
    // With -1 as the tag the table does not group, so both files are in group 0 and only their
    // order inside it changes.
    CGroupTable table(-1, -1, false);
    table.AddEntry(Loaded("img10.jpg", 0));
    table.AddEntry(Loaded("img2.jpg", 0));
    // Sorting by tag 4 compares numbers in names by value. A plain character comparison would put
    // img10.jpg before img2.jpg, so the ascending check would fail with it.
    table.SortGroups(&m_manager, 4, false, 0, false, false, kReadRecordOnly);
    EXPECT_EQ(table.GetEntry(0, 0)->GetName(), u"img2.jpg");
    table.SortGroups(&m_manager, 4, true, 0, false, false, kReadRecordOnly);
    EXPECT_EQ(table.GetEntry(0, 0)->GetName(), u"img10.jpg");
}

} // namespace
} // namespace orquil::test
