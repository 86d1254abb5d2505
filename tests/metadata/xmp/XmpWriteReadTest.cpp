// Metadata lists into XMP packets and back: which value wins, the program fields, the IPTC
// reading rules, kind filters, field types and the EXIF chain built from tag directories.

#include "metadata/ExifMetadata.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReader.h"
#include "metadata/XmpWriter.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "tests/metadata/xmp/XmpTestSupport.h"

#include <gtest/gtest.h>

using namespace xmptest;

namespace {

// Runs metadata lists through XMP and back. In one direction UpdateXmpPacket turns a list into
// packet text, which Written parses again so that a test can ask for single properties. In the
// other, PacketText builds a packet and ReadXmpIntoMetadataList brings it into a list, whose
// fields are then looked up by key or tag. StartXmp runs once before the tests of this fixture,
// because both helpers use the toolkit. Lists are reference counted: Written releases the list it
// is given, while a test that calls the read or update function itself releases its own. The last
// test works on tag directories and needs no fixture.
class XmpWriteRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartXmp(); }

    /// The list written into a packet (starting from oldText when given).
    static dng_xmp_sdk& Written(dng_xmp_sdk& packet, CMetadataList* list, const char* oldText = nullptr)
    {
        std::optional<std::string> text;
        // A return of 1 means success, whether or not a text comes back. A null oldText is passed
        // on as nullopt, which says that there is no old packet; an empty text would be something
        // else.
        EXPECT_EQ(
            UpdateXmpPacket(list, oldText != nullptr ? std::optional<std::string_view>(oldText) : std::nullopt, text),
            1);
        EXPECT_TRUE(text.has_value());
        // EXPECT_TRUE does not leave the function, so this line is also reached without a text.
        // value_or then hands Parse an empty string where reading the empty optional would be
        // undefined.
        EXPECT_TRUE(packet.Parse(text.value_or("")));
        // The caller's reference ends here. That lets tests pass MakeList(...) directly as an
        // argument, but a list given to Written must not be used afterwards.
        list->Release();
        return packet;
    }

    /// A packet with the given simple properties of the program's namespace and others.
    static std::string PacketText(const std::function<void(dng_xmp_sdk&)>& fill)
    {
        dng_xmp_sdk packet;
        fill(packet);
        return packet.Serialize();
    }
};

// The toolkit keeps tiff:ImageDescription, tiff:Copyright and tiff:Artist as aliases of
// dc:description, dc:rights and the first dc:creator item: the EXIF texts may only fill them.
TEST_F(XmpWriteRead, CaptionAndCopyrightNoticeBeatTheExifTexts)
{
    dng_xmp_sdk packet;
    Written(packet,
            MakeList(TextChain({Text(IptcKey(2, 120), {"Caption"}), Text(IptcKey(2, 116), {"(c) Iptc"})}), nullptr,
                     ExifChain({Ascii(270, "Description"), Ascii(33432, "(c) Exif"), Ascii(271, "Maker")})));
    std::string value;
    ASSERT_TRUE(packet.GetLocalizedText(XMP_NS_DC, "dc:description", value));
    EXPECT_EQ(value, "Caption");
    ASSERT_TRUE(packet.GetLocalizedText(XMP_NS_DC, "dc:rights", value));
    EXPECT_EQ(value, "(c) Iptc");
    // The search covers the whole packet, so a losing EXIF text would be found under any name. The
    // "<" matters: RDF has its own rdf:Description elements, and there the word is followed by a
    // space or ">", not by the start of a closing tag.
    EXPECT_EQ(packet.Serialize().find("Description<"), std::string::npos);
    ASSERT_TRUE(packet.GetProperty(XMP_NS_TIFF, "tiff:Make", value));
    EXPECT_EQ(value, "Maker");

    dng_xmp_sdk alone;
    Written(alone, MakeList(nullptr, nullptr, ExifChain({Ascii(270, "Description")})));
    ASSERT_TRUE(alone.GetLocalizedText(XMP_NS_DC, "dc:description", value));
    EXPECT_EQ(value, "Description");
}

TEST_F(XmpWriteRead, TheArtistNeverOverwritesACreator)
{
    // The toolkit reads a simple dc:creator as a list of one.
    const std::string simpleCreator =
        PacketText([](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_DC, "dc:creator", "Someone"); });
    // EXIF 315 is the artist. The old packet already has a creator, so nothing is left to change,
    // and the update reports success (1) without giving a new text.
    CMetadataList* artistOnly = MakeList(nullptr, nullptr, ExifChain({Ascii(315, "Artist")}));
    std::optional<std::string> text;
    EXPECT_EQ(UpdateXmpPacket(artistOnly, std::string_view(simpleCreator), text), 1);
    EXPECT_FALSE(text.has_value());
    artistOnly->Release();

    dng_xmp_sdk withList;
    Written(withList,
            MakeList(TextChain({Text(IptcKey(2, 80), {"One", "Two"})}), nullptr, ExifChain({Ascii(315, "Artist")})));
    // Both by-lines (IPTC 2:80) arrive as separate items in their order, and the artist is not
    // appended as a third.
    EXPECT_EQ(withList.GetArrayItems(XMP_NS_DC, "dc:creator"), (std::vector<std::string>{"One", "Two"}));

    dng_xmp_sdk alone;
    Written(alone, MakeList(nullptr, nullptr, ExifChain({Ascii(315, "Artist")})));
    EXPECT_EQ(alone.GetArrayItems(XMP_NS_DC, "dc:creator"), std::vector<std::string>{"Artist"});
}

TEST_F(XmpWriteRead, ProgramFieldsEachWriteTheirOwnProperty)
{
    dng_xmp_sdk packet;
    // Key 1 goes to orquil:dpp, 8 to orquil:keywords, 11 to orquil:rawrppused and 14 to xmp:Label,
    // while 12 and 13 fill the two GPS flags. The keys are given out of order on purpose of the
    // check: the property depends on the key, not on the place in the chain.
    Written(packet, MakeList(nullptr,
                             TextChain({Text(13, {"True"}), Text(1, {"<dev/>"}), Text(11, {"False"}),
                                        Text(8, {"kiwi", "lime"}), Text(12, {"True"}), Text(14, {"Red"})}),
                             nullptr));
    std::string value;
    ASSERT_TRUE(packet.GetLocalizedText(XMP_NS_ORQUIL, "orquil:dpp", value));
    EXPECT_EQ(value, "<dev/>");
    // Settings are written under the new name alone; orquil:rpp is a name that is still read but
    // no longer written.
    EXPECT_FALSE(packet.Exists(XMP_NS_ORQUIL, "orquil:rpp"));
    for (const auto& [path, expected] :
         std::vector<std::pair<const char*, const char*>>{{"orquil:rawrppused", "False"},
                                                          {"orquil:GPSLatitudeExist", "True"},
                                                          {"orquil:GPSLongitudeExist", "True"}}) {
        ASSERT_TRUE(packet.GetProperty(XMP_NS_ORQUIL, path, value)) << path;
        EXPECT_EQ(value, expected) << path;
    }
    ASSERT_TRUE(packet.GetProperty(XMP_NS_XMP, "xmp:Label", value));
    EXPECT_EQ(value, "Red");
    EXPECT_EQ(packet.GetArrayItems(XMP_NS_ORQUIL, "orquil:keywords"), (std::vector<std::string>{"kiwi", "lime"}));
}

TEST_F(XmpWriteRead, ReadingProgramFields)
{
    // With both names present dpp wins over rpp. The other three properties hold values that count
    // as nothing: a rating of "0", an empty caption and an empty keyword.
    const std::string both = PacketText([](dng_xmp_sdk& p) {
        p.SetLocalizedText(XMP_NS_ORQUIL, "orquil:dpp", "new");
        p.SetLocalizedText(XMP_NS_ORQUIL, "orquil:rpp", "old");
        p.SetProperty(XMP_NS_ORQUIL, "orquil:rating", "0");
        p.SetProperty(XMP_NS_ORQUIL, "orquil:caption", "");
        p.SetArray(XMP_NS_ORQUIL, "orquil:keywords", {"", "kiwi"}, false);
    });
    const std::string legacy = PacketText([](dng_xmp_sdk& p) {
        p.SetLocalizedText(XMP_NS_ORQUIL, "orquil:rpp", "old");
        p.SetProperty(XMP_NS_ORQUIL, "orquil:rating", "4");
    });
    CMetadataList* list = CMetadataList::Create();
    // A count of 0 with a null array sets no kind filter, so items the list does not have yet may
    // be added.
    ReadXmpIntoMetadataList(0, nullptr, list, both.c_str());
    EXPECT_EQ(ValuesOf(FindZelField(list, 1)), std::vector<std::string>{"new"});
    // Field 5 is the rating. "0" gives no field at all, where the "4" of the legacy packet further
    // down is kept as it stands.
    EXPECT_EQ(FindZelField(list, 5), nullptr);
    EXPECT_EQ(FindZelField(list, 2), nullptr);
    // Of the two keywords {"", "kiwi"} the empty one is dropped, and the field is made from what
    // remains.
    EXPECT_EQ(ValuesOf(FindZelField(list, 8)), std::vector<std::string>{"kiwi"});
    list->Release();

    list = CMetadataList::Create();
    ReadXmpIntoMetadataList(0, nullptr, list, legacy.c_str());
    EXPECT_EQ(ValuesOf(FindZelField(list, 1)), std::vector<std::string>{"old"});
    EXPECT_EQ(ValuesOf(FindZelField(list, 5)), std::vector<std::string>{"4"});
    list->Release();

    // Some older sidecars hold the legacy settings as a plain text.
    const std::string plain = PacketText([](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_ORQUIL, "orquil:rpp", "plain"); });
    list = CMetadataList::Create();
    ReadXmpIntoMetadataList(0, nullptr, list, plain.c_str());
    EXPECT_EQ(ValuesOf(FindZelField(list, 1)), std::vector<std::string>{"plain"});
    list->Release();

    // Empty settings under the new name, plain or alternative, leave the legacy ones to be read.
    for (const bool alternative : {false, true}) {
        SCOPED_TRACE(alternative);
        // An empty dpp can have two shapes: a simple property without text, or a language
        // alternative whose item is empty. Both exist in the packet, so a reader that tested for
        // existence alone would stop there and lose the "old" settings.
        const std::string emptyNew = PacketText([alternative](dng_xmp_sdk& p) {
            if (alternative)
                p.SetLocalizedText(XMP_NS_ORQUIL, "orquil:dpp", "");
            else
                p.SetProperty(XMP_NS_ORQUIL, "orquil:dpp", "");
            p.SetProperty(XMP_NS_ORQUIL, "orquil:rpp", "old");
        });
        list = CMetadataList::Create();
        ReadXmpIntoMetadataList(0, nullptr, list, emptyNew.c_str());
        EXPECT_EQ(ValuesOf(FindZelField(list, 1)), std::vector<std::string>{"old"});
        list->Release();
    }
}

// The IPTC date and time made from an XMP date hold what the XMP text holds: its zone when it
// has one, no zone when it has none, no time for a date alone; and go back to XMP alike.
TEST_F(XmpWriteRead, IptcTimesFromXmpHoldOnlyTheZoneTheTextHolds)
{
    // One row is a full round trip. "2012-07-14T18:05:09+02:00" becomes the date 20120714 and the
    // time 180509+0200, and writing those gives 16:05:09Z; with -05:30 the same clock time gives
    // 23:35:09Z. A text without a zone comes back unchanged even on a Berlin machine, since the
    // machine's zone must not slip in. A date alone gives no time and is written back as midnight
    // UTC.
    struct Case {
        const char* zone; // of this machine
        const char* xmp;
        std::vector<std::string> date;
        std::vector<std::string> time;
        const char* writtenBack;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2012-07-14T18:05:09+02:00", {"20120714"}, {"180509+0200"}, "2012-07-14T16:05:09Z"},
        {"UTC", "2012-07-14T18:05:09-05:30", {"20120714"}, {"180509-0530"}, "2012-07-14T23:35:09Z"},
        {"UTC", "2012-07-14T18:05:09", {"20120714"}, {"180509"}, "2012-07-14T18:05:09"},
        {"Europe/Berlin", "2012-07-14T18:05:09", {"20120714"}, {"180509"}, "2012-07-14T18:05:09"},
        {"UTC", "2012-07-14", {"20120714"}, {}, "2012-07-14T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.xmp);
        // The zone has to stay in force for both the read and the write below. The object ends
        // with the loop body, so the next row starts from its own zone.
        ScopedTimeZone zone(c.zone);
        const std::string text =
            PacketText([&](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", c.xmp); });
        CMetadataList* list = MakeList(nullptr, nullptr, nullptr);
        ReadXmpIntoMetadataList(0, nullptr, list, text.c_str());
        EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 55))), c.date);
        EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 60))), c.time);
        dng_xmp_sdk packet;
        // The second list gets a copy of the chain because Written releases that list, while the
        // first one keeps its own chain until its Release below.
        Written(packet, MakeList(orquil::metadata::CopyTextChain(GetIptcChain(list)), nullptr, nullptr));
        std::string value;
        ASSERT_TRUE(packet.GetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", value));
        EXPECT_EQ(value, c.writtenBack);
        list->Release();
    }
}

TEST_F(XmpWriteRead, ReadingIptcDatasets)
{
    // The caption has 3071 + 2 = 3073 bytes. A cut at 3072 would keep half of the two-byte
    // character, so the whole character goes and 3071 bytes remain.
    const std::string longCaption = std::string(3071, 'a') + "\xC3\xA9"; // é across the 3072-byte limit
    const std::string text = PacketText([&](dng_xmp_sdk& p) {
        p.SetArray(XMP_NS_PHOTOSHOP, "photoshop:SupplementalCategories", {"A", "", "B"}, false);
        p.SetProperty(XMP_NS_ORQUIL, "orquil:ReleaseDate", "2012-07-14");
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:City", "Paris");
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:Country", "France");
        p.SetProperty(XMP_NS_IPTC_CORE, "Iptc4xmpCore:CountryCode", "FRAX");
        p.SetLocalizedText(XMP_NS_DC, "dc:description", longCaption);
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", "2012-07-14T18:05:09+02:00");
    });
    // The list starts with two values that the packet also has. "PARIS" and "Paris" differ in case
    // alone, so the old spelling stays; "Spain" and "France" really differ, so the packet wins.
    CMetadataList* list =
        MakeList(TextChain({Text(IptcKey(2, 90), {"PARIS"}), Text(IptcKey(2, 101), {"Spain"})}), nullptr, nullptr);
    ReadXmpIntoMetadataList(0, nullptr, list, text.c_str());
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 20))), (std::vector<std::string>{"A", "B"}));
    // IPTC dates have no dashes, so 2012-07-14 is stored as 20120714.
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 30))), std::vector<std::string>{"20120714"});
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 90))), std::vector<std::string>{"PARIS"});
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 101))), std::vector<std::string>{"France"});
    // The country code dataset (2:100) holds three characters, and "FRAX" is cut to "FRA".
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 100))), std::vector<std::string>{"FRA"});
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 120))), std::vector<std::string>{std::string(3071, 'a')});
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 55))), std::vector<std::string>{"20120714"});
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 60))), std::vector<std::string>{"180509+0200"});
    list->Release();
}

TEST_F(XmpWriteRead, IptcDateAndTimeAreWrittenInUtc)
{
    dng_xmp_sdk packet;
    // Half past one on 15 July at +0200 is 23:30 on 14 July in UTC, so the conversion has to move
    // the date as well as the hour. Dataset 2:62 comes without a time of its own and is written as
    // midnight UTC.
    Written(packet, MakeList(TextChain({Text(IptcKey(2, 55), {"20120715"}), Text(IptcKey(2, 60), {"013000+0200"}),
                                        Text(IptcKey(2, 62), {"20120714"})}),
                             nullptr, nullptr));
    std::string value;
    ASSERT_TRUE(packet.GetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", value));
    EXPECT_EQ(value, "2012-07-14T23:30:00Z");
    ASSERT_TRUE(packet.GetProperty(XMP_NS_XMP, "xmp:CreateDate", value));
    EXPECT_EQ(value, "2012-07-14T00:00:00Z");
}

TEST_F(XmpWriteRead, NewItemsFollowTheKindFilterExistingOnesAreUpdated)
{
    const std::string text = PacketText([](dng_xmp_sdk& p) {
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:City", "Oslo");
        p.SetProperty(XMP_NS_ORQUIL, "orquil:caption", "Fjord");
    });
    // The filter limits what may be added. The city is already in the list and is updated to
    // "Oslo" although its kind is not in the filter; the caption would be a new item of another
    // kind, so no chain is made for it.
    const GUID onlyExif[] = {MetadataKind::Exif};
    CMetadataList* list = MakeList(TextChain({Text(IptcKey(2, 90), {"Bergen"})}), nullptr, nullptr);
    ReadXmpIntoMetadataList(1, onlyExif, list, text.c_str());
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 90))), std::vector<std::string>{"Oslo"});
    EXPECT_EQ(GetZelChain(list), nullptr);
    list->Release();

    const std::string noIptc = PacketText([](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_TIFF, "tiff:Make", "X"); });
    list = CMetadataList::Create();
    ReadXmpIntoMetadataList(0, nullptr, list, noIptc.c_str());
    // A packet without IPTC properties still leaves an Object Name (2:5) behind, holding one space
    // and not an empty string.
    EXPECT_EQ(ValuesOf(FindDataset(list, IptcKey(2, 5))), std::vector<std::string>{" "});
    EXPECT_EQ(AsciiOf(FindField(list, 271)), "X");
    list->Release();

    // Text that does not parse stops the read before it adds anything, so even the one-space
    // Object Name is absent and the count stays 0.
    list = CMetadataList::Create();
    ReadXmpIntoMetadataList(0, nullptr, list, "not xmp");
    EXPECT_EQ(list->GetCount(), 0);
    list->Release();
}

TEST_F(XmpWriteRead, AnUnparsablePacketItemIsRemoved)
{
    CMetadataList* list = MakeList(nullptr, nullptr, ExifChain({Ascii(271, "Keep")}));
    CStringMetadataItem* packetItem = CStringMetadataItem::Create(MetadataKind::XmpPacket, "<broken");
    list->AddItem(packetItem);
    // Gives up the reference from Create. The list must hold its own, as the read below still
    // finds the item.
    packetItem->Release();
    // With a null text the read takes the packet from the list's own XmpPacket item. That item
    // goes when it does not parse, and the EXIF chain beside it stays.
    ReadXmpIntoMetadataList(0, nullptr, list, nullptr);
    EXPECT_EQ(HasMetadataKind(list, MetadataKind::XmpPacket), 0);
    EXPECT_EQ(AsciiOf(FindField(list, 271)), "Keep");
    list->Release();
}

TEST_F(XmpWriteRead, ExifFieldsThatDoNotParseLoseTheirValueVersionsKeepTheirBytes)
{
    const std::string text = PacketText([](dng_xmp_sdk& p) {
        p.SetProperty(XMP_NS_EXIF, "exif:ExposureTime", "fast");
        p.SetProperty(XMP_NS_EXIF, "exif:FNumber", "none");
        p.SetArray(XMP_NS_EXIF, "exif:ISOSpeedRatings", {"100", "", "200"}, false);
        p.SetProperty(XMP_NS_EXIF, "exif:ExifVersion", "0230");
    });
    // The list has an exposure time and a version but no f-number, so the same kind of bad text
    // meets an existing field in one case and a missing one in the other.
    CMetadataList* list =
        MakeList(nullptr, nullptr, ExifChain({Rationals(33434, {{1, 250}}), Undefined(36864, "0221")}));
    ReadXmpIntoMetadataList(0, nullptr, list, text.c_str());
    const ExifMetadataItem* exposure = FindField(list, 33434);
    ASSERT_NE(exposure, nullptr);
    // "fast" is not a number. The existing field stays in the chain with count 0, so the old 1/250
    // does not survive beside a packet that says otherwise.
    EXPECT_EQ(exposure->count, 0u);
    // "none" does not parse either, and since there was no f-number before, none is made.
    EXPECT_EQ(FindField(list, 33437), nullptr);
    const ExifMetadataItem* iso = FindField(list, 34855);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->count, 2u);
    const ExifMetadataItem* version = FindField(list, 36864);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->type, EXIF_UNDEFINED);
    // Version bytes have no closing zero, so the string is built from the pointer and the count of
    // 4.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Exif::GetValuePointer(*version)), version->count), "0230");
    list->Release();
}

TEST_F(XmpWriteRead, FieldsOfTypesTheFormDoesNotCoverWriteNothing)
{
    dng_xmp_sdk packet;
    // The two fields of type Undefined are skipped, the version too, although the reader accepts
    // exif:ExifVersion. The short and the ASCII field beside them show that a skipped field does
    // not stop the rest.
    Written(packet, MakeList(nullptr, nullptr,
                             ExifChain({Undefined(41995, "abcd"), Undefined(36864, "0230"), Short(274, 6),
                                        Ascii(45066, "3")})));
    EXPECT_FALSE(packet.Exists(XMP_NS_EXIF, "exif:DeviceSettingDescription"));
    EXPECT_FALSE(packet.Exists(XMP_NS_EXIF, "exif:ExifVersion"));
    std::string value;
    ASSERT_TRUE(packet.GetProperty(XMP_NS_TIFF, "tiff:Orientation", value));
    EXPECT_EQ(value, "6");
    ASSERT_TRUE(packet.GetProperty(XMP_NS_EXIF, "exif:GPSMeasureMode", value));
    EXPECT_EQ(value, "3");
}

TEST_F(XmpWriteRead, NothingToWriteGivesNoText)
{
    std::optional<std::string> text;
    CMetadataList* empty = CMetadataList::Create();
    // Success without a text means that there is nothing to store. A caller must look at both
    // results, because 1 alone does not promise a packet.
    EXPECT_EQ(UpdateXmpPacket(empty, std::nullopt, text), 1);
    EXPECT_FALSE(text.has_value());
    empty->Release();

    CMetadataList* unwritable = MakeList(nullptr, nullptr, ExifChain({Ascii(0x9999, "unmapped")}));
    EXPECT_EQ(UpdateXmpPacket(unwritable, std::nullopt, text), 1);
    EXPECT_FALSE(text.has_value());
    // The old packet is parsed even if the list adds nothing, so a broken one gives 0 for the same
    // list that gave 1 above.
    EXPECT_EQ(UpdateXmpPacket(unwritable, std::string_view("<not xmp"), text), 0);
    unwritable->Release();
}

TEST_F(XmpWriteRead, CopyIptcRecordsCutsAtTheStandardLimitBetweenCharacters)
{
    // 63 + 2 = 65 bytes, one over the limit. Cutting at 64 would split the last character, so 63
    // bytes are kept.
    const std::string name = std::string(63, 'x') + "\xC3\xA9"; // Object Name: 64 bytes at most
    IptcMetadataItem* chain = TextChain(
        {Text(IptcKey(2, 5), {name.c_str()}), Text(IptcKey(2, 25), {"a", "", "b"}), Text(IptcKey(2, 90), {})});
    // Three datasets give two records: the empty middle value of 2:25 is dropped, and 2:90, which
    // has no values, gets no record.
    const std::vector<IptcRecord> records = CopyIptcRecords(chain);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].values, std::vector<std::string>{std::string(63, 'x')});
    EXPECT_EQ(records[1].values, (std::vector<std::string>{"a", "b"}));
    FreeIptcChain(chain);
}

TEST(BuildExifRecordList, KeepsTagsByDirectoryOrByTag)
{
    const std::uint16_t two = 2;
    const std::uint32_t latitude[6] = {48, 1, 8, 1, 30, 1};
    const char make[] = "Maker";
    // Tags are only unique within a directory, so tag 2 stands in three of them. The chain uses
    // one number range per directory: GPS tag 2 becomes 45056 + 2 = 45058 and tag 7 becomes 45063,
    // and interoperability tag 1 becomes 49152 + 1 = 49153. Tag 999 leaves no key. A latitude
    // already numbered 45058 in the second directory and the GPS one give a single field.
    const TiffTagRecord main[] = {{271, EXIF_ASCII, 6, make}, {2, EXIF_SHORT, 1, &two}, {999, EXIF_SHORT, 1, &two}};
    const TiffTagRecord exif[] = {{45058, EXIF_RATIONAL, 3, latitude}, {2, EXIF_SHORT, 1, &two}};
    // Tag 7 has count 0 and no data, and still gets its field (45063 in the lists below).
    const TiffTagRecord gps[] = {{2, EXIF_RATIONAL, 3, latitude}, {7, EXIF_BYTE, 0, nullptr}};
    const TiffTagRecord interop[] = {{1, EXIF_ASCII, 4, "R98"}};
    const std::span<const TiffTagRecord> directories[4] = {main, exif, gps, interop};

    auto keys = [](ExifMetadataItem* chain) {
        std::vector<std::uint16_t> tags;
        for (; chain != nullptr; chain = chain->next)
            tags.push_back(chain->tag);
        return tags;
    };
    ExifMetadataItem* regrouped = nullptr;
    EXPECT_EQ(BuildExifRecordList(directories, regrouped, true), 1);
    EXPECT_EQ(keys(regrouped), (std::vector<std::uint16_t>{271, 40962, 45058, 45063, 49153}));
    EXPECT_EQ(AsciiOf(regrouped), "Maker");

    // This chain is not empty at the start. Its 271 stays "Kept" and is not added twice, while the
    // other tags join it in ascending order.
    ExifMetadataItem* plain = Ascii(271, "Kept");
    EXPECT_EQ(BuildExifRecordList(directories, plain, false), 1);
    EXPECT_EQ(keys(plain), (std::vector<std::uint16_t>{271, 40962, 45058, 45063, 49153}));
    EXPECT_EQ(AsciiOf(plain), "Kept");
    // Six numbers make three fractions, 48/1, 8/1 and 30/1, so the count is in rationals and not
    // in integers.
    EXPECT_EQ(RationalsOf(FindMetadataNode(plain, std::uint16_t{45058})).size(), 3u);
    // No list has taken these chains over, so the test frees both itself.
    FreeExifChain(regrouped);
    FreeExifChain(plain);
}

} // namespace
