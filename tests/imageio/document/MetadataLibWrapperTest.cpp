// Catalogue values into files and back through the metadata handler's slots: the writer writes
// only what the record holds, program fields go into the file or its sidecar with an error word,
// and the import stores a file's fields slot by slot.

#include "tests/imageio/document/DocumentTestSupport.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"

#include "imageio/CMetadataLibWrapper.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataList.h"
#include "metadata/DngMakerNote.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataValue.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using namespace orquil::test;

namespace {

// Slots are the catalogue's numbers for its fields, and the handler translates them to the fields
// inside a file. The tests use the bare numbers, so these must agree with the table the handler
// builds.
constexpr int kSlotCaption = 54;       // ImageDescription
constexpr int kSlotMake = 55;
constexpr int kSlotDateTaken = 83;     // DateTimeOriginal
constexpr int kSlotOwnCaption = 19;
constexpr int kSlotRating = 21;
constexpr int kSlotColourLabel = 31;
constexpr int kSlotComment = 53;
constexpr int kSlotIptcCaption = 506;  // 2:120
// One slot for two IPTC datasets: the date and the time of day are stored apart in the file and
// joined in the catalogue.
constexpr int kSlotIptcCreated = 491;  // 2:55 with 2:60

// Makes a small colour pattern that the seed shifts.
CDIBPtr SmallPicture(int seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(24, 16, 24);
    for (int y = 0; y < 16; ++y) {
        BYTE* row = dib->GetScanLine(y);
        // Runs over bytes, three per pixel. Values beyond 255 wrap around: x = 71, y = 15 and seed
        // 9 give 355 + 45 + 9 = 409, stored as 153.
        for (int x = 0; x < 24 * 3; ++x)
            row[x] = static_cast<BYTE>(x * 5 + y * 3 + seed);
    }
    return dib;
}

// Gives the moment as the 64-bit count of 100-nanosecond steps that the catalogue's date values
// use. The parts are taken as they are, without any shift for a time zone.
std::int64_t FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME when{};
    when.wYear = year;
    when.wMonth = month;
    when.wDay = day;
    when.wHour = hour;
    when.wMinute = minute;
    when.wSecond = second;
    FILETIME time{};
    SystemTimeToFileTime(&when, &time);
    // The high half is widened before it is shifted, since shifting a 32-bit value by 32 would be
    // undefined.
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

/// An entry that records every value stored into it.
class RecordingEntry final : public IMetadataImportEntry {
public:
    // Stands in for a catalogue entry during an import and keeps what it is given, so a test can
    // look up value, update mode and origin by slot number.
    explicit RecordingEntry(std::u16string at) : path(std::move(at)) {}

    // A second store into the same slot replaces the first. The answer is true throughout, so the
    // import never sees a refused value.
    bool SetMetadataValue(int slot, const MetadataValue& value, int updateMode, int fromProgram) override
    {
        values[slot] = value;
        modes[slot] = updateMode;
        programStores[slot] = fromProgram;
        return true;
    }
    const std::u16string& GetPath() override { return path; }
    void FreeMetadataCache() override { ++cacheFreed; }
    bool IsEmbedPending() override { return embedPending; }
    bool HasEncoderPlugIn() override { return hasEncoder; }
    // The view is copied into a string, so the test can read the XML after the import has let go
    // of its own buffer.
    void AssignCategories(std::string_view xml) override { categories = std::string(xml); }
    void AssignKeywords(const std::vector<std::u16string>& paths) override { keywords = paths; }
    void NotifyChanged() override { ++notified; }

    // at() throws for a slot that was never stored, so a value that did not arrive fails the test
    // and is not read as empty text.
    std::u16string Text(int slot)
    {
        std::u16string text;
        values.at(slot).GetDisplayText(text);
        return text;
    }

    std::u16string path;
    // Set by a test to play an entry whose catalogue values still wait to be written into the
    // file; the import then reads no program fields.
    bool embedPending = false;
    // Set to false by a test to play a format that keeps no program fields of its own, which makes
    // the import add those of the sidecar.
    bool hasEncoder = true;
    // The three maps share their keys: each store sets the value, the update mode and the program
    // flag of one slot.
    std::map<int, MetadataValue> values;
    std::map<int, int> modes;
    std::map<int, int> programStores;
    std::string categories;
    std::vector<std::u16string> keywords;
    int cacheFreed = 0;
    int notified = 0;
};

} // namespace

class MetadataLibWrapperTest : public DocumentTest {
protected:
    // Builds the surroundings in order: language bundle, a fresh JPEG, the catalogue's bindings
    // and at last the handler that reads them.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A skip leaves SetUp at this point but TearDown still runs, so TearDown has to cope with
        // a handler and a bundle that were never set up.
        if (!HasStandardDecoder())
            GTEST_SKIP() << "the standard decoder IDE_ZELStd.qxm is not built";
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Set only once the bundle is loaded, so that TearDown does not unload one that failed to
        // load.
        m_bundle = true;
        jpeg = NewJpeg("photo.jpg");
        // The format code is asked of the decoder and not written down here, so the catalogue
        // entry below matches whatever the decoder reports. Zero would mean that the file was not
        // recognised.
        const std::uint32_t jpegFormat = Image(U16(jpeg).c_str(), 0).GetFormatCode();
        ASSERT_NE(jpegFormat, 0u);
        // Tells the catalogue which kinds of metadata this format can hold.
        catalog.decoderKinds.push_back({static_cast<std::int32_t>(jpegFormat),
                                        {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::ProgramFields}});
        // The bindings give slots their value types and have to be in place before Build. Dates,
        // numbers, lists and binary values are converted differently from text.
        catalog.Bind(kSlotDateTaken, kFieldTypeDateTime);
        catalog.Bind(kSlotIptcCreated, kFieldTypeDateTime);
        catalog.Bind(489, kFieldTypeDateTime);
        catalog.Bind(18, kFieldTypeDateTime);
        catalog.Bind(kSlotRating, kFieldTypeInteger);
        catalog.Bind(kSlotColourLabel, kFieldTypeSingleLookupList);
        catalog.Bind(kStoredMakerNoteSlot, kFieldTypeBinaryMemo);
        // The handler keeps a pointer to the catalogue, which therefore must live longer.
        handler = std::make_unique<CMetadataHandler>(&catalog);
        handler->Build();
    }
    void TearDown() override
    {
        // The handler goes first, while the bundle is still loaded and the catalogue still exists.
        handler.reset();
        if (m_bundle)
            orquil::lang::UnloadBundle();
        DocumentTest::TearDown();
    }

    std::filesystem::path NewJpeg(const std::string& name)
    {
        // The length of the name seeds the picture, so photo.jpg with its 9 characters gets seed
        // 9. EXPECT is used because ASSERT cannot leave a function that returns a value.
        const auto path = DataFolder() / name;
        EXPECT_EQ(EncodeDIBToFile(SmallPicture(static_cast<int>(name.size())), MakeFormatId("JPG"), nullptr,
                                  U16(path).c_str(), nullptr, nullptr),
                  0);
        return path;
    }

    // A value carries the field of its slot, so the same text for another slot needs its own
    // value.
    MetadataValue Text(int slot, std::u16string_view text) { return MetadataValue(handler->GetField(slot), text); }
    MetadataValue Number(int slot, std::int64_t value) { return MetadataValue(handler->GetField(slot), value); }

    /// Program fields written through the wrapper; the error word beside the result.
    std::pair<int, int> WriteProgram(const std::filesystem::path& path, std::vector<std::uint32_t> slots,
                                     std::vector<MetadataValue> values, bool toSidecar = false, bool isXmp = false)
    {
        // None of the tests expects -1, so a call that forgets to set the error word is noticed.
        int error = -1;
        const int result = wrapper.SetProgramMetadata(U16(path), slots, values, *handler, false, isXmp, error,
                                                      toSidecar);
        return {result, error};
    }

    // Declared before the handler on purpose: members are destroyed in reverse order, and the
    // handler points to the catalogue.
    FakeMetadataCatalog catalog;
    std::unique_ptr<CMetadataHandler> handler;
    CMetadataLibWrapper wrapper;
    std::filesystem::path jpeg;

private:
    bool m_bundle = false;
};

// The slots' values reach the file through their fields; a value the record lacks erases nothing,
// and a file without write permission is not touched.
TEST_F(MetadataLibWrapperTest, WritingThroughTheHandlerWritesOnlyHeldValues)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    // Slots and values are two lists matched by position, so they must have the same length and
    // order.
    const std::vector<std::uint32_t> dateSlot{kSlotDateTaken};
    const std::vector<MetadataValue> date{Number(kSlotDateTaken, FileTimeOf(2014, 3, 5, 7, 8, 9))};
    // A date is put into the file first, so the next write has something it could wrongly erase.
    ASSERT_EQ(wrapper.SetEXIFMetadata(U16(jpeg), dateSlot, date, *handler), 1);
    ASSERT_EQ(ExiftoolValue(jpeg, "DateTimeOriginal"), "2014:03:05 07:08:09");

    // A value can be without data in two ways, and both are used here: this one knows its field
    // but was reset, while the one for DateTimeOriginal below is default-made and knows no field.
    MetadataValue resetDate;
    resetDate.Reset(handler->GetField(kSlotIptcCreated));
    const std::vector<std::uint32_t> iptcSlots{kSlotIptcCaption, kSlotIptcCreated};
    const std::vector<MetadataValue> iptc{Text(kSlotIptcCaption, u"Harbour at dawn"), resetDate};
    const std::vector<std::uint32_t> exifSlots{kSlotCaption, kSlotDateTaken};
    const std::vector<MetadataValue> exif{Text(kSlotCaption, u"Harbour at dawn"), MetadataValue()};
    ASSERT_EQ(wrapper.SetIPTCAndEXIFMetadata(U16(jpeg), iptcSlots, iptc, exifSlots, exif, *handler), 1);
    // The caption was handed over for IPTC and for Exif, and it turns up in XMP as well, so the
    // three places stay in step.
    EXPECT_EQ(ExiftoolValue(jpeg, "IFD0:ImageDescription"), "Harbour at dawn");
    EXPECT_EQ(ExiftoolValue(jpeg, "IPTC:Caption-Abstract"), "Harbour at dawn");
    EXPECT_EQ(ExiftoolValue(jpeg, "XMP-dc:Description"), "Harbour at dawn");
    EXPECT_EQ(ExiftoolValue(jpeg, "DateTimeOriginal"), "2014:03:05 07:08:09") << "slots the record lacks erase nothing";
    // The reset date leaves no dataset behind, not even an empty one.
    EXPECT_EQ(ExiftoolValue(jpeg, "IPTC:DateCreated"), "");

    const std::string before = ReadFile(jpeg);
    // Taking away write permission is enough for the writer to answer 0, and the bytes are
    // compared to make sure that nothing was written on the way.
    std::filesystem::permissions(jpeg, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(wrapper.SetEXIFMetadata(U16(jpeg), std::vector<std::uint32_t>{kSlotCaption},
                                      std::vector<MetadataValue>{Text(kSlotCaption, u"Other")}, *handler),
              0);
    EXPECT_EQ(ReadFile(jpeg), before);
}

// The error word of the program-field writer over its main roads.
TEST_F(MetadataLibWrapperTest, ProgramFieldsAndTheirErrorWord)
{
    const std::vector<std::uint32_t> rating{kSlotRating};
    const std::vector<MetadataValue> three{Number(kSlotRating, 3)};

    // The pair is the result and the error word: 1 and 0 for success.
    EXPECT_EQ(WriteProgram(jpeg, rating, three), std::make_pair(1, 0));
    {
        // The block closes the image again before the file is written to further down.
        Image image(U16(jpeg).c_str(), 0);
        const ZelMetadata* fields = image.GetPageZelMetadata();
        ASSERT_NE(fields, nullptr);
        const ZelMetadataItem* item = fields->FindItem(ZEL_RATING);
        ASSERT_NE(item, nullptr);
        // The rating went in as a number and is held in the file as text.
        EXPECT_STREQ(orquil::metadata::TextValueAt(*item, 0), "3");
    }

    // A single-choice list is no program-field form: error 1, the file as it was.
    const std::string before = ReadFile(jpeg);
    MetadataValue label(handler->GetField(kSlotColourLabel), MetadataValue::LookupItemList{{7, 1, "r", u"Red"}});
    EXPECT_EQ(WriteProgram(jpeg, {kSlotColourLabel}, {label}), std::make_pair(0, 1));
    EXPECT_EQ(ReadFile(jpeg), before);

    // Error 2 is the answer for a file that does not exist.
    EXPECT_EQ(WriteProgram(DataFolder() / "none.jpg", rating, three), std::make_pair(0, 2));
    // The JPEG is announced as an XMP file here, which ends in error 5.
    EXPECT_EQ(WriteProgram(jpeg, rating, three, false, true), std::make_pair(0, 5));

    // Forced into the sidecar: photo.jpg.xmp beside the untouched image.
    EXPECT_EQ(WriteProgram(jpeg, {kSlotOwnCaption}, {Text(kSlotOwnCaption, u"Beside it")}, true),
              std::make_pair(1, 0));
    EXPECT_TRUE(std::filesystem::exists(DataFolder() / "photo.jpg.xmp"));
    EXPECT_EQ(ReadFile(jpeg), before);

    // With the image write-protected, a write into the file itself stops with error 7.
    std::filesystem::permissions(jpeg, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(WriteProgram(jpeg, rating, three), std::make_pair(0, 7));
    EXPECT_EQ(ReadFile(jpeg), before);
    std::filesystem::permissions(DataFolder() / "photo.jpg.xmp", std::filesystem::perms::owner_read);
    // Error 8 belongs to the sidecar. The image is still write-protected too, but a write forced
    // into the sidecar does not stumble over that.
    EXPECT_EQ(WriteProgram(jpeg, rating, three, true), std::make_pair(0, 8));
}

// A RAW file's program fields go to its base-name sidecar; the RAW file stays byte for byte.
TEST_F(MetadataLibWrapperTest, RawProgramFieldsGoToTheBaseNameSidecar)
{
    const auto raw = FixturesDir() / "camera-metadata" / "CanonRaw.cr2";
    if (!HasRawPlugIn() || FixturesDir().empty() || !std::filesystem::exists(raw))
        GTEST_SKIP() << "the RAW plug-in or the sample RAW file is not present";
    // The sample is copied under a name with an upper-case extension, so the sample itself is
    // never written to.
    const auto path = DataFolder() / "IMG_2.CR2";
    std::filesystem::copy_file(raw, path);
    const std::string before = ReadFile(path);
    int error = -1;
    const std::vector<std::uint32_t> slots{kSlotOwnCaption};
    const std::vector<MetadataValue> values{Text(kSlotOwnCaption, u"Raw caption")};
    // Called directly because the fifth argument has to be true, where WriteProgram passes false.
    // The sidecar is not forced by the last argument; the writer chooses it by itself.
    EXPECT_EQ(wrapper.SetProgramMetadata(U16(path), slots, values, *handler, true, false, error, false), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(path), before);
    // The extension is replaced for a RAW file, IMG_2.CR2 to IMG_2.xmp, whereas a JPEG gets it
    // appended, photo.jpg to photo.jpg.xmp.
    EXPECT_TRUE(std::filesystem::exists(DataFolder() / "IMG_2.xmp"));
    EXPECT_FALSE(std::filesystem::exists(DataFolder() / "IMG_2.CR2.xmp"));
}

// A file's program fields, IPTC and comment come back slot by slot.
TEST_F(MetadataLibWrapperTest, ImportStoresEveryKindSlotBySlot)
{
    // Three separate writes fill the file, one for each kind. The import below finds them all only
    // if each write keeps what the earlier ones stored.
    ASSERT_EQ(WriteProgram(jpeg, {kSlotRating, kSlotOwnCaption}, {Number(kSlotRating, 4), Text(kSlotOwnCaption, u"Own")}),
              std::make_pair(1, 0));
    {
        IptcMetadataItem* caption = orquil::metadata::NewTextElement(MakeIptcKey(2, 120));
        orquil::metadata::SetTextValues(*caption, {"Harbour"});
        IptcMetadataItem* date = orquil::metadata::NewTextElement(MakeIptcKey(2, 55));
        orquil::metadata::SetTextValues(*date, {"20140305"});
        // Links the date behind the caption. From here the chain is handled by its head, and
        // freeing the head frees both elements.
        caption->next = date;
        ASSERT_EQ(WriteIptcMetadata(U16(jpeg).c_str(), 0, caption, nullptr, nullptr), 0);
        FreeIptcChain(caption);
    }
    // The blanks around the text are meant to disappear by the time it reaches the catalogue; the
    // check below expects it trimmed.
    ASSERT_EQ(WriteStringMetadata(U16(jpeg).c_str(), 0, u"  A comment ", nullptr, nullptr), 0);

    // Opened only after the writes, so the image cannot show an earlier state of the file.
    Image image(U16(jpeg).c_str(), 0);
    RecordingEntry entry(U16(jpeg));
    // Slot -1 asks for every slot. The 5 is the read mode and the 2 the update mode, which comes
    // back in the entry's modes. The null is the place for a found word.
    ASSERT_EQ(wrapper.ImportEmbeddedMetadata(&image, entry, -1, *handler, 5, 2, true, nullptr, false), 1);
    EXPECT_EQ(entry.cacheFreed, 1);
    EXPECT_EQ(entry.notified, 1) << "no found word: the data manager is told";
    ASSERT_EQ(entry.values.count(kSlotRating), 1u);
    std::int32_t rating = 0;
    EXPECT_TRUE(entry.values[kSlotRating].GetInt(rating));
    EXPECT_EQ(rating, 4);
    // The flag tells the entry where a value comes from: 1 for the program's own fields, 0 for
    // IPTC.
    EXPECT_EQ(entry.programStores[kSlotRating], 1);
    EXPECT_EQ(entry.Text(kSlotOwnCaption), u"Own");
    EXPECT_EQ(entry.Text(kSlotIptcCaption), u"Harbour");
    EXPECT_EQ(entry.programStores[kSlotIptcCaption], 0);
    EXPECT_EQ(entry.modes[kSlotIptcCaption], 2);
    EXPECT_EQ(entry.Text(kSlotComment), u"A comment");
    std::int64_t created = 0;
    // The file has only the date 20140305 and no time.
    ASSERT_TRUE(entry.values[kSlotIptcCreated].GetInt64(created));
    EXPECT_EQ(created, FileTimeOf(2014, 3, 5, 0, 0, 0)) << "2:55 without 2:60 is midnight";

    // Catalogue values waiting to go into the file keep the program fields from being read.
    RecordingEntry pending(U16(jpeg));
    pending.embedPending = true;
    int found = -1;
    // The import still answers 1, since holding back is no error. That nothing was read shows in
    // the found word, which goes from -1 to 0, and in the empty entry.
    EXPECT_EQ(wrapper.ImportProgramMetadata(&image, pending, -1, *handler, 5, 2, true, false, false, &found, false), 1);
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(pending.values.empty());
}

// Where the entry's format keeps no program fields of its own, the sidecar's are added to the
// file's; a sidecar that does not parse adds nothing and takes nothing away.
TEST_F(MetadataLibWrapperTest, SidecarFieldsJoinTheFilesOnes)
{
    // The rating is only in the file and the caption only in the sidecar, so each value tells
    // which of the two was read.
    ASSERT_EQ(WriteProgram(jpeg, {kSlotRating}, {Number(kSlotRating, 4)}), std::make_pair(1, 0));
    ASSERT_EQ(WriteProgram(jpeg, {kSlotOwnCaption}, {Text(kSlotOwnCaption, u"From the sidecar")}, true),
              std::make_pair(1, 0));
    const auto sidecar = DataFolder() / "photo.jpg.xmp";
    struct Case {
        const char* name;
        const char* replacement; // the sidecar's new text, or null to keep it
        bool caption;
    } cases[] = {
        {"a readable sidecar", nullptr, true},
        {"a sidecar that does not parse", "<x:xmpmeta><rdf:RDF", false},
    };
    // The order of the cases matters: the first needs the sidecar as it was written, the second
    // overwrites it for good.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary and closes at the end of the statement, so the new text is on
        // disk before the import looks at it.
        if (c.replacement != nullptr)
            std::ofstream(sidecar, std::ios::binary | std::ios::trunc) << c.replacement;
        Image image(U16(jpeg).c_str(), 0);
        RecordingEntry entry(U16(jpeg));
        // This is what makes the import turn to the sidecar in addition to the file.
        entry.hasEncoder = false;
        int found = 0;
        ASSERT_EQ(wrapper.ImportProgramMetadata(&image, entry, -1, *handler, 5, 2, true, false, false, &found, false),
                  1);
        // The found word is 1 in both cases, as the file's own rating is enough for it.
        EXPECT_EQ(found, 1);
        std::int32_t rating = 0;
        ASSERT_EQ(entry.values.count(kSlotRating), 1u);
        EXPECT_TRUE(entry.values[kSlotRating].GetInt(rating));
        EXPECT_EQ(rating, 4);
        EXPECT_EQ(entry.values.count(kSlotOwnCaption), c.caption ? 1u : 0u);
        if (c.caption) {
            EXPECT_EQ(entry.Text(kSlotOwnCaption), u"From the sidecar");
        }
    }
}

// Refreshing one slot the file does not carry: read modes 0 and 4 clear it, 5 keeps it.
TEST_F(MetadataLibWrapperTest, RefreshClearsOnlyInModesZeroAndFour)
{
    // The file gets an IPTC block with a caption but no date, so the slot asked for below is
    // absent while the kind as such is present.
    IptcMetadataItem* caption = orquil::metadata::NewTextElement(MakeIptcKey(2, 120));
    orquil::metadata::SetTextValues(*caption, {"No dates"});
    ASSERT_EQ(WriteIptcMetadata(U16(jpeg).c_str(), 0, caption, nullptr, nullptr), 0);
    FreeIptcChain(caption);
    Image image(U16(jpeg).c_str(), 0);
    for (const int mode : {0, 4, 5}) {
        SCOPED_TRACE(mode);
        RecordingEntry entry(U16(jpeg));
        // Naming one slot, where other tests pass -1, limits the import to it.
        ASSERT_EQ(wrapper.ImportIPTCMetadata(&image, entry, kSlotIptcCreated, *handler, mode, 2), 1);
        // Clearing is itself a store: modes 0 and 4 hand the entry a value without data, while
        // mode 5 makes no call at all for the slot.
        EXPECT_EQ(entry.values.count(kSlotIptcCreated), mode == 5 ? 0u : 1u);
        if (mode != 5) {
            EXPECT_FALSE(entry.values[kSlotIptcCreated].HasData());
        }
    }
}

// A category hierarchy far beyond any fixed buffer arrives whole.
TEST_F(MetadataLibWrapperTest, ALargeCategoryXmlImportsWhole)
{
    std::string xml = "<Categories>";
    // Adds entries until the text passes 51200 bytes, which takes about 1800 of them. The running
    // number makes each one different, so a lost or repeated piece is noticed.
    for (int i = 0; xml.size() < 50 * 1024; ++i)
        xml += "<Category name=\"Place " + std::to_string(i) + "\"/>";
    xml += "</Categories>";
    // Zeroed memory leaves the link to a next element null, so this single item is already a
    // complete chain.
    ZelMetadataItem* item = static_cast<ZelMetadataItem*>(std::calloc(1, sizeof(ZelMetadataItem)));
    Zel::Init(*item, ZEL_CATEGORIES);
    ASSERT_NE(Zel::SetNarrowText(*item, xml.c_str()), 0);
    {
        // Program fields reach a JPEG through the reconciliation, as the program-field writer sends them.
        Image current(U16(jpeg).c_str(), 0);
        // The list may be null when the file has no metadata, hence the check before its release.
        CMetadataList* list = current.GetPageMetadataList(-1);
        MD_MetadataList* merged = nullptr;
        // Merges the new program fields with what the file already holds and returns the result as
        // a new list.
        BuildEncoderMetadata(0, list, nullptr, nullptr, item, U16(jpeg), &merged, 0);
        // The item is freed before the merged list is written, so the list must have its own copy
        // of the long text by now.
        FreeIptcChain(item);
        if (list != nullptr)
            list->Release();
        // The image is closed before its own file is rewritten.
        current.Close();
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(WriteFileMetadataList(U16(jpeg).c_str(), 0, merged, nullptr, nullptr), 0);
        merged->Release();
    }

    Image image(U16(jpeg).c_str(), 0);
    RecordingEntry entry(U16(jpeg));
    int found = 0;
    ASSERT_EQ(wrapper.ImportProgramMetadata(&image, entry, -1, *handler, 5, 2, true, false, false, &found, false), 1);
    EXPECT_EQ(found, 1);
    // The sizes are compared first, so a cut-off text is reported by two numbers and not just by
    // two very long strings.
    EXPECT_EQ(entry.categories.size(), xml.size());
    EXPECT_EQ(entry.categories, xml);

    // Without all slots the categories are left alone.
    RecordingEntry partial(U16(jpeg));
    // The seventh argument is false here, and that alone keeps the categories out. The found word
    // is optional, so null is passed.
    wrapper.ImportProgramMetadata(&image, partial, -1, *handler, 5, 2, false, false, false, nullptr, false);
    EXPECT_TRUE(partial.categories.empty());
}

// The Canon sample: the maker note lands in slot 98 with its byte order and position, and its
// decoded fields in the Canon slots.
TEST_F(MetadataLibWrapperTest, CanonMakerNoteIsImportedWithItsOffset)
{
    const auto canon = FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (FixturesDir().empty() || !std::filesystem::exists(canon))
        GTEST_SKIP() << "sample camera files are not present";
    Image image(U16(canon).c_str(), 0);
    RecordingEntry entry(U16(canon));
    ASSERT_EQ(wrapper.ImportEXIFMetadata(&image, entry, -1, *handler, 5, 2), 1);
    EXPECT_EQ(entry.Text(kSlotMake), u"Canon");

    std::uint32_t offset = 0;
    {
        // Asks for just one kind, given as a count of 1 and the address of that kind.
        CMetadataList* offsets = image.GetPageMetadataList(0, 1, &MetadataKind::MakerNoteOffset);
        MD_MetadataItem* item = FindMetadataItemByKind(offsets, MetadataKind::MakerNoteOffset);
        ASSERT_NE(item, nullptr);
        // The offset is in bytes 4 to 7 of the item's value. It is copied out because the value
        // belongs to the item, which is released next.
        std::memcpy(&offset, static_cast<const std::uint8_t*>(item->GetValue()) + 4, 4);
        item->Release();
        offsets->Release();
    }
    ASSERT_EQ(entry.values.count(kStoredMakerNoteSlot), 1u);
    const std::uint8_t* blob = nullptr;
    std::int32_t length = 0;
    ASSERT_TRUE(entry.values[kStoredMakerNoteSlot].GetBlob(blob, length));
    const ExifMetadataItem* note = image.GetPageExifMetadata()->FindItem(EXIF_TAG_MAKER_NOTE);
    ASSERT_NE(note, nullptr);
    // The stored blob is the maker note with 8 bytes in front of it: one for the byte order, three
    // zeros and four for the offset.
    ASSERT_EQ(length, static_cast<std::int32_t>(note->count + 8));
    // Byte 0 is 1 for a little-endian source and 0 for a big-endian one. A reader needs it to
    // interpret the numbers inside the note.
    EXPECT_EQ(blob[0], image.IsSourceLittleEndian() ? 1 : 0);
    EXPECT_EQ(blob[1] | blob[2] | blob[3], 0);
    // The offset is put together from single bytes, lowest first, so the check does not depend on
    // the machine. The bytes 16, 2, 0, 0 would give 16 + 2 * 256 = 528.
    EXPECT_EQ(std::uint32_t{blob[4]} | std::uint32_t{blob[5]} << 8 | std::uint32_t{blob[6]} << 16 |
                  std::uint32_t{blob[7]} << 24,
              offset);
    // Behind the 8 bytes the note follows unchanged.
    EXPECT_EQ(std::memcmp(blob + 8, Exif::GetValuePointer(*note), note->count), 0);
    int canonFields = 0;
    // Counts the stored slots that the handler assigns to the Canon group. Several of them show
    // that the note was also decoded into fields and not merely kept as a blob.
    for (const auto& [slot, value] : entry.values)
        canonFields += handler->GetTagSlot(slot).group == MAKER_NOTE_CANON ? 1 : 0;
    EXPECT_GT(canonFields, 3);
}
