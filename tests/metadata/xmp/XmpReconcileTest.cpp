// Keeping EXIF, IPTC and XMP in step: the mapping tables, which copy wins when a page is read,
// what an encoder is handed, the field pairs, and dates that go round through both paths.

#include "metadata/XmpReconcile.h"
#include "core/DebugPrint.h"
#include "metadata/CMetadataList.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpDateConversions.h"
#include "metadata/XmpMappingTables.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReader.h"
#include "metadata/XmpWriter.h"
#include "metadata/XmpValueFormats.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "tests/metadata/xmp/XmpTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace xmptest;
using namespace orquil::metadata;

namespace {

// The mapping tables are searched with the unsigned result of IptcRecordKey, while elements and
// their lookups take a signed key. The cast joins the two, and the sorted insert test checks that
// order still follows the unsigned value.
constexpr std::int32_t Key(int record, int dataset)
{
    return static_cast<std::int32_t>(IptcRecordKey(record, dataset));
}

// Lets the toolkit write the packet, so properties come out in the form and under the names the
// toolkit itself uses. ForeignPacket covers the forms that other writers choose.
std::string Packet(const std::function<void(dng_xmp_sdk&)>& fill)
{
    dng_xmp_sdk packet;
    fill(packet);
    return packet.Serialize();
}

// Adds the text as it is, without parsing, so a test can also store a broken packet. Releasing the
// item drops the reference from Create; the one the list holds keeps it alive.
void AddPacket(CMetadataList* list, const std::string& text)
{
    CStringMetadataItem* item = CStringMetadataItem::Create(MetadataKind::XmpPacket, text.c_str());
    list->AddItem(item);
    item->Release();
}

// The tests use 1, 0 and -1. With 1 the native IPTC block wins over the packet, provided the
// source format has one of its own; 0, -1 and a list without this item let the packet win.
void AddPrecedence(CMetadataList* list, std::int32_t value)
{
    CDWORDMetadataItem* item = CDWORDMetadataItem::Create(MetadataKind::Flag32, value);
    list->AddItem(item);
    item->Release();
}

struct Tables {
    std::unique_ptr<ExifMetadata> exif;
    std::unique_ptr<IptcMetadata> iptc;
    std::unique_ptr<ZelMetadata> zel;

    std::string Ascii(std::uint16_t tag) const
    {
        const ExifMetadataItem* field = exif->FindItem(tag);
        // A field that exists but does not hold ASCII gives "<not text>", which keeps a wrong type
        // apart from a missing field.
        return field != nullptr ? Exif::GetAsciiText(*field).value_or("<not text>") : "<none>";
    }
    std::string Dataset(std::int32_t key) const
    {
        const IptcMetadataItem* element = iptc->FindItem(key);
        // Looks at the first value alone, so keywords "one" and "two" read as "one". An element
        // without values counts as missing, because a null text must not reach std::string.
        return element != nullptr && TextValueAt(*element, 0) != nullptr ? TextValueAt(*element, 0) : "<none>";
    }
    std::string Own(std::int32_t key) const
    {
        const ZelMetadataItem* element = zel->FindItem(key);
        return element != nullptr && TextValueAt(*element, 0) != nullptr ? TextValueAt(*element, 0) : "<none>";
    }
};

// Runs the reconciliation of EXIF, IPTC and packet as done when a page is read. The flag says that
// the source format has no EXIF or IPTC of its own, which makes the packet win over such blocks.
// The tables come back through references and pass to the caller; ReadDate relies on them
// outliving the list.
Tables Read(MD_MetadataList* list, bool sourceWithoutExifIptc)
{
    ExifMetadata* exif = nullptr;
    IptcMetadata* iptc = nullptr;
    ZelMetadata* zel = nullptr;
    GetReconciledTables(list, sourceWithoutExifIptc, exif, iptc, zel, true);
    return {std::unique_ptr<ExifMetadata>(exif), std::unique_ptr<IptcMetadata>(iptc), std::unique_ptr<ZelMetadata>(zel)};
}

// Takes over the caller's reference and releases it at the end of the scope, also when a fatal
// assertion leaves the test early. Copying is deleted because two owners would release the same
// reference twice.
struct ListPtr {
    MD_MetadataList* list = nullptr;
    explicit ListPtr(MD_MetadataList* l) : list(l) {}
    ~ListPtr()
    {
        if (list != nullptr)
            list->Release();
    }
    ListPtr(const ListPtr&) = delete;
    ListPtr& operator=(const ListPtr&) = delete;
};

/// The packet of a built list, parsed.
std::unique_ptr<dng_xmp_sdk> PacketOf(MD_MetadataList* list)
{
    std::uint32_t size = 0;
    const std::uint8_t* bytes = GetXmpPacketBytes(list, &size);
    // Null stands for a list without packet bytes here and for text that does not parse below, so
    // the tests assert on the result before they use it.
    if (bytes == nullptr)
        return nullptr;
    auto packet = std::make_unique<dng_xmp_sdk>();
    // The size counts the terminator behind the text, and that byte has to go before parsing. A
    // text of 10 characters is reported as 11 bytes.
    if (!packet->Parse(std::string_view(reinterpret_cast<const char*>(bytes), size).substr(0, size - 1)))
        return nullptr;
    return packet;
}

std::string Property(const dng_xmp_sdk& packet, const char* ns, const char* path)
{
    std::string value;
    return packet.GetProperty(ns, path, value) ? value : "<none>";
}

// The description is stored as a localized text, an alternative array, so it is fetched with
// GetLocalizedText and not through Property.
std::string Caption(const dng_xmp_sdk& packet)
{
    std::string value;
    return packet.GetLocalizedText(XMP_NS_DC, "dc:description", value) ? value : "<none>";
}

// Starts the toolkit once before the first test of the suite. Tests that build or parse packets
// therefore use TEST_F, while those on the mapping tables alone use plain TEST.
class XmpReconcile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartXmp(); }
};

TEST(XmpMappingTables, RowsAreSortedAndFound)
{
    // The counts pin the tables, so a row added or dropped by accident is noticed. A deliberate
    // change of a table has to change its number here as well.
    EXPECT_EQ(ExifXmpMap().size(), 105u);
    EXPECT_EQ(IptcXmpMap().size(), 42u);
    EXPECT_EQ(ZelXmpMap().size(), 14u);
    EXPECT_TRUE(SortXmpMappingTables());
    // Keys compare as unsigned numbers: dataset first, so 99:1 leads.
    EXPECT_EQ(IptcXmpMap().front().key, IptcRecordKey(99, 1));
    // The dataset weighs more than the record: 99:1, 99:2 and 99:3 come first, and 2:4 follows at
    // index 3 although its record is smaller.
    EXPECT_EQ(IptcXmpMap()[3].key, IptcRecordKey(2, 4)) << "after 99:1 to 99:3";
    EXPECT_EQ(FindExifXmpRow(0x927C), nullptr) << "the maker note never travels through XMP";
    ASSERT_NE(FindExifXmpRow(0x010E), nullptr);
    EXPECT_STREQ(FindExifXmpRow(0x010E)->first.path, "dc:description");
    // The flag separates fields that are written into XMP freely from those refreshed just where
    // the packet already has a copy. The caption 0x010E is free and 0x010F is not, which is why a
    // later build leaves tiff:Make out of a new packet.
    EXPECT_FALSE(FindExifXmpRow(0x010E)->existingCopyOnly);
    EXPECT_TRUE(FindExifXmpRow(0x010F)->existingCopyOnly);
    EXPECT_FALSE(FindExifXmpRow(0xB006)->existingCopyOnly);
    ASSERT_NE(FindIptcXmpRow(IptcRecordKey(99, 4)), nullptr);
    // Contact fields live inside the Iptc4xmpCore:CreatorContactInfo structure and need a second
    // row that names the member. The usage terms, 99:2, are a property of their own and have no
    // such row.
    EXPECT_TRUE(FindIptcXmpRow(IptcRecordKey(99, 4))->contactField);
    EXPECT_NE(FindContactInfoRow(IptcRecordKey(99, 10)), nullptr);
    EXPECT_EQ(FindContactInfoRow(IptcRecordKey(99, 2)), nullptr);
    EXPECT_STREQ(FindZelXmpRow(5)->first.path, "xmp:Rating");
    // A date pair can be found from its parts too: the time dataset 2:60 leads to the date tag
    // 0x9003, and the sub-second tag 0x9292 leads to the date dataset 2:62.
    EXPECT_EQ(FindPairByIptcKey(IptcRecordKey(2, 60))->exifTag, 0x9003);
    EXPECT_EQ(FindPairByExifTag(0x9292)->iptcKey, IptcRecordKey(2, 62));
    EXPECT_EQ(FindPairByExifTag(0x010F), nullptr);
}

TEST(XmpMappingTables, SortedInsertPutsEqualKeysBehind)
{
    // Runs the same steps on the IPTC table and then on the program's own table, which must order
    // their elements alike.
    for (int pass = 0; pass < 2; ++pass) {
        IptcMetadata iptc;
        ZelMetadata zel;
        const char* labels[] = {"first", "x", "second"};
        const int keys[] = {5, 3, 5};
        std::vector<int> iptcAt;
        for (int i = 0; i < 3; ++i) {
            // The test does not free the element, since InsertSorted hands it to the table.
            IptcMetadataItem* element = NewTextElement(keys[i]);
            SetTextValues(*element, {labels[i]});
            if (pass == 0)
                iptcAt.push_back(iptc.InsertSorted(element));
            else
                iptcAt.push_back(zel.InsertSorted(element));
        }
        // Each number is the index at the time of insertion: key 5 lands at 0, key 3 goes before
        // it at 0, and the second 5 goes behind the first at 2. Keeping equal keys in order of
        // arrival matters for repeated datasets.
        EXPECT_EQ(iptcAt, (std::vector<int>{0, 0, 2}));
        auto at = [&](int index) {
            const IptcMetadataItem* element = pass == 0 ? iptc.GetAt(index) : zel.GetAt(index);
            return std::to_string(element->key) + TextValueAt(*element, 0);
        };
        EXPECT_EQ(at(0), "3x");
        EXPECT_EQ(at(1), "5first");
        EXPECT_EQ(at(2), "5second");
    }
    // The larger record number goes in second and still ends up first, because the dataset decides
    // before the record does.
    IptcMetadata unsignedOrder;
    unsignedOrder.InsertSorted(NewTextElement(Key(2, 4)));
    unsignedOrder.InsertSorted(NewTextElement(Key(99, 1)));
    EXPECT_EQ(unsignedOrder.GetAt(0)->key, Key(99, 1));
}

TEST_F(XmpReconcile, ReadingLetsTheNativeBlockWinUnlessTheFormatHasNone)
{
    const std::string text = Packet([](dng_xmp_sdk& p) {
        p.SetProperty(XMP_NS_TIFF, "tiff:Make", "B");
        p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", "2014-03-05T07:08:09");
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:Headline", "from xmp");
        // Out of the range of 0 to 5 on purpose; the value read below must be 5.
        p.SetProperty(XMP_NS_XMP, "xmp:Rating", "7");
    });
    for (const bool withoutNative : {false, true}) {
        SCOPED_TRACE(withoutNative ? "format without native EXIF" : "format with native EXIF");
        // The list holds a value that conflicts with the packet in both blocks: 0x010F is "A"
        // against "B", and the headline is "from iptc" against "from xmp". MakeList takes over the
        // chains, so they are not freed here.
        ListPtr list(MakeList(TextChain({Text(Key(2, 105), {"from iptc"})}), nullptr,
                              ExifChain({Ascii(0x010F, "A")})));
        AddPacket(static_cast<CMetadataList*>(list.list), text);
        const Tables tables = Read(list.list, withoutNative);
        // The flag decides this conflict alone. With native EXIF the packet merely fills gaps such
        // as the date, and without it the packet replaces what the block holds.
        EXPECT_EQ(tables.Ascii(0x010F), withoutNative ? "B" : "A");
        EXPECT_EQ(tables.Ascii(0x9003), "2014:03:05 07:08:09") << "a missing field is added either way";
        // No precedence item: the packet's headline wins.
        EXPECT_EQ(tables.Dataset(Key(2, 105)), "from xmp");
        EXPECT_EQ(tables.Own(5), "5");
    }
}

TEST_F(XmpReconcile, EveryPresentFormIsReadAndAliasesStillReachTheirFields)
{
    // Most rows of the mapping tables are absent from a packet and skipped unasked; what is
    // present in any form, or stored under an alias's actual name, must still be read.
    const std::string text = Packet([](dng_xmp_sdk& p) {
        // The properties below differ in form on purpose: simple values, a structure field,
        // ordered and unordered arrays, a localized text and names the toolkit treats as aliases.
        // A shortcut that skips absent rows has to recognise each of these forms.
        p.SetProperty(XMP_NS_TIFF, "tiff:Model", "Model X");
        p.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", "True");
        p.SetArray(XMP_NS_EXIF, "exif:ISOSpeedRatings", {"200"}, true);
        // One property feeds two fields: the number goes to the latitude and the trailing letter
        // to its reference.
        p.SetProperty(XMP_NS_EXIF, "exif:GPSLatitude", "54,59.38N");
        p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", "2014-03-05T07:08:09.25");
        p.SetLocalizedText(XMP_NS_DC, "dc:description", "described");
        p.SetProperty(XMP_NS_XMP, "xmp:ModifyDate", "2015-01-02T03:04:05");
        p.SetProperty(XMP_NS_XMP, "xmp:CreatorTool", "tool");
        p.SetArray(XMP_NS_DC, "dc:subject", {"one", "two"}, false);
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:City", "Bergen");
        p.SetProperty(XMP_NS_ORQUIL, "orquil:caption", "own caption");
        p.SetStructField(XMP_NS_IPTC_CORE, "Iptc4xmpCore:CreatorContactInfo", XMP_NS_IPTC_CORE,
                         "Iptc4xmpCore:CiAdrCity", "Oslo");
    });
    // The list starts without native blocks, so whatever the tables hold below can come from the
    // packet alone.
    ListPtr list(MakeList(nullptr, nullptr, nullptr));
    AddPacket(static_cast<CMetadataList*>(list.list), text);
    const Tables tables = Read(list.list, true);
    EXPECT_EQ(tables.Ascii(0x0110), "Model X");
    // The decimal tag numbers here are the ones written in hex further down: 37385 is 0x9209,
    // 45057 is 0xB001 and 45058 is 0xB002.
    EXPECT_NE(tables.exif->FindItem(37385), nullptr) << "the flash, from its structure";
    EXPECT_NE(tables.exif->FindItem(34855), nullptr) << "the speed, from its array";
    EXPECT_NE(tables.exif->FindItem(45058), nullptr) << "the latitude";
    EXPECT_EQ(tables.Ascii(45057), "N") << "the latitude's reference, from the same property";
    EXPECT_EQ(tables.Ascii(0x9003), "2014:03:05 07:08:09");
    EXPECT_EQ(tables.Ascii(0x9291), "25") << "the sub-second part of the date";
    EXPECT_EQ(tables.Ascii(0x010E), "described");
    // The toolkit keeps these under the names they alias.
    EXPECT_EQ(tables.Ascii(0x0132), "2015:01:02 03:04:05");
    EXPECT_EQ(tables.Ascii(0x0131), "tool");
    // Both subjects belong to one dataset, but the lookup shows the first value alone.
    EXPECT_EQ(tables.Dataset(Key(2, 25)), "one");
    EXPECT_EQ(tables.Dataset(Key(2, 90)), "Bergen");
    EXPECT_EQ(tables.Own(2), "own caption");
    EXPECT_EQ(tables.Dataset(IptcRecordKey(99, 4)), "Oslo") << "a contact field, from its structure";
    EXPECT_EQ(tables.Ascii(0x013B), "<none>") << "nothing is made up";
}

TEST_F(XmpReconcile, PropertiesOutsideTheTablesAreReadWhenThePacketHoldsThem)
{
    // The dates, the artist, the extra IPTC rows and the rating are asked for only where the
    // packet may hold them; each is still read when it does, also under an alias's actual name.
    using Fill = std::function<void(dng_xmp_sdk&)>;
    using Get = std::function<std::string(const Tables&)>;
    // Pairs a function that writes one property with one that reads the field it must reach, so
    // each row tests a single path through an otherwise empty packet.
    struct Case {
        const char* what;
        Fill fill;
        Get get;
        const char* expected;
    };
    const Case cases[] = {
        {"every creator into the artist",
         [](dng_xmp_sdk& p) {
             // An ordered array becomes a single EXIF text with its elements joined by "; ".
             p.SetArray(XMP_NS_DC, "dc:creator", {"Ann", "Bo"}, true);
         },
         [](const Tables& t) { return t.Ascii(0x013B); }, "Ann; Bo"},
        {"the digitized date under its actual name",
         [](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_XMP, "xmp:CreateDate", "2014-03-05T07:08:09"); },
         [](const Tables& t) { return t.Ascii(0x9004); }, "2014:03:05 07:08:09"},
        {"the original date from its second property",
         [](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", "2014-03-05T07:08:09"); },
         [](const Tables& t) { return t.Ascii(0x9003); }, "2014:03:05 07:08:09"},
        {"the creation date dataset",
         [](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", "2014-03-05T07:08:09"); },
         [](const Tables& t) { return t.Dataset(Key(2, 55)); }, "20140305"},
        {"the intellectual genre",
         [](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_IPTC_CORE, "Iptc4xmpCore:IntellectualGenre", "genre"); },
         [](const Tables& t) { return t.Dataset(Key(2, 4)); }, "genre"},
        {"the scene codes",
         [](dng_xmp_sdk& p) { p.SetArray(XMP_NS_IPTC_CORE, "Iptc4xmpCore:Scene", {"010100"}, false); },
         [](const Tables& t) { return t.Dataset(static_cast<std::int32_t>(IptcRecordKey(99, 1))); }, "010100"},
        {"the usage terms",
         [](dng_xmp_sdk& p) {
             p.SetLocalizedText("http://ns.adobe.com/xap/1.0/rights/", "xmpRights:UsageTerms", "terms");
         },
         [](const Tables& t) { return t.Dataset(static_cast<std::int32_t>(IptcRecordKey(99, 2))); }, "terms"},
        {"the program's own rating", [](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_ORQUIL, "orquil:rating", "3"); },
         [](const Tables& t) { return t.Own(5); }, "3"},
        {"the title, a localized text", [](dng_xmp_sdk& p) { p.SetLocalizedText(XMP_NS_DC, "dc:title", "titled"); },
         [](const Tables& t) { return t.Dataset(Key(2, 5)); }, "titled"},
        {"the rights, a localized text", [](dng_xmp_sdk& p) { p.SetLocalizedText(XMP_NS_DC, "dc:rights", "(c) Ann"); },
         [](const Tables& t) { return t.Dataset(Key(2, 116)) + " / " + t.Ascii(33432); }, "(c) Ann / (c) Ann"},
        {"the user comment, a localized text",
         [](dng_xmp_sdk& p) { p.SetLocalizedText(XMP_NS_EXIF, "exif:UserComment", "said"); },
         [](const Tables& t) { return t.exif->FindItem(37510) != nullptr ? "held" : "<none>"; }, "held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each row keeps the property of one case from satisfying the next.
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(list.list), Packet(c.fill));
        EXPECT_EQ(c.get(Read(list.list, true)), c.expected);
    }
}

/// A packet as another writer puts it down: the given elements and attributes of one description.
std::string ForeignPacket(const std::string& elements, const std::string& attributes = "")
{
    // Both strings go in unescaped, so the caller must pass well-formed XML and use the prefixes
    // declared here. A property may stand as a child element or as an attribute of the
    // description, and readers must treat the two alike.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
           " xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
           " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""
           " xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\""
           " xmlns:orquil=\"http://ns.orquil-vantor.org/xmp/1.0/\" " +
           attributes + ">" + elements + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST_F(XmpReconcile, PlainTextsWhereTheTablesExpectAnAlternativeOrAnArrayAreRead)
{
    // Other writers put a plain text in properties that are alternative texts or arrays; the
    // text is the value, never lost. The proper forms read as before.
    using Get = std::function<std::string(const Tables&)>;
    // Joins the EXIF and the IPTC copy in one string, so a row passes when the single XMP property
    // has reached both tables. The caption and artist readers below work the same way.
    const Get rights = [](const Tables& t) { return t.Ascii(33432) + " / " + t.Dataset(Key(2, 116)); };
    const Get caption = [](const Tables& t) { return t.Ascii(0x010E) + " / " + t.Dataset(Key(2, 120)); };
    const Get artist = [](const Tables& t) { return t.Ascii(0x013B) + " / " + t.Dataset(Key(2, 80)); };
    struct Case {
        const char* what;
        std::string packet;
        Get get;
        const char* expected;
    };
    const Case cases[] = {
        {"the copyright as an element", ForeignPacket("<tiff:Copyright>(c) Ann</tiff:Copyright>"), rights,
         "(c) Ann / (c) Ann"},
        {"the copyright as an attribute", ForeignPacket("", "tiff:Copyright=\"(c) Ann\""), rights, "(c) Ann / (c) Ann"},
        {"the rights as an element", ForeignPacket("<dc:rights>(c) Ann</dc:rights>"), rights, "(c) Ann / (c) Ann"},
        {"the rights as an attribute", ForeignPacket("", "dc:rights=\"(c) Ann\""), rights, "(c) Ann / (c) Ann"},
        {"the rights in another language beside the default",
         ForeignPacket("<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">(c) Ann</rdf:li>"
                       "<rdf:li xml:lang=\"fr\">(c) Anne</rdf:li></rdf:Alt></dc:rights>"),
         rights, "(c) Ann / (c) Ann"},
        {"the rights in one language only",
         ForeignPacket("<dc:rights><rdf:Alt><rdf:li xml:lang=\"fr\">(c) Anne</rdf:li></rdf:Alt></dc:rights>"), rights,
         "(c) Anne / (c) Anne"},
        {"the caption as an element", ForeignPacket("<tiff:ImageDescription>Bay</tiff:ImageDescription>"), caption,
         "Bay / Bay"},
        {"the caption as an attribute", ForeignPacket("", "tiff:ImageDescription=\"Bay\""), caption, "Bay / Bay"},
        {"the description as an element", ForeignPacket("<dc:description>Bay</dc:description>"), caption, "Bay / Bay"},
        {"the artist as an element", ForeignPacket("<tiff:Artist>Ann</tiff:Artist>"), artist, "Ann / Ann"},
        {"the artist as an attribute", ForeignPacket("", "tiff:Artist=\"Ann\""), artist, "Ann / Ann"},
        {"the creators as a plain text", ForeignPacket("<dc:creator>Ann</dc:creator>"), artist, "Ann / Ann"},
        {"the user comment as a plain text", ForeignPacket("<exif:UserComment>said</exif:UserComment>"),
         [](const Tables& t) { return t.exif->FindItem(37510) != nullptr ? "held" : "<none>"; }, "held"},
        {"the usage terms as a plain text", ForeignPacket("", "xmpRights:UsageTerms=\"terms\""),
         [](const Tables& t) { return t.Dataset(static_cast<std::int32_t>(IptcRecordKey(99, 2))); }, "terms"},
        {"the speed as a plain text", ForeignPacket("<exif:ISOSpeedRatings>200</exif:ISOSpeedRatings>"),
         [](const Tables& t) {
             // Asks for exactly one value and a successful conversion, so a plain "200" must
             // become a proper number and not a text or an empty array.
             const ExifMetadataItem* field = t.exif->FindItem(34855);
             std::int32_t speed = 0;
             return field != nullptr && field->count == 1 && Exif::GetInt(*field, &speed) != 0 ? std::to_string(speed)
                                                                                               : "<none>";
         },
         "200"},
        {"the supplemental categories as a plain text", ForeignPacket("", "photoshop:SupplementalCategories=\"Sea\""),
         [](const Tables& t) { return t.Dataset(Key(2, 20)); }, "Sea"},
        {"the own keywords as a plain text", ForeignPacket("<orquil:keywords>kiwi</orquil:keywords>"),
         [](const Tables& t) { return t.Own(8); }, "kiwi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no native block in the list there is no conflict to settle, so both kinds of source
        // format must give the same answer.
        for (const bool withoutNative : {false, true}) {
            ListPtr list(MakeList(nullptr, nullptr, nullptr));
            AddPacket(static_cast<CMetadataList*>(list.list), c.packet);
            EXPECT_EQ(c.get(Read(list.list, withoutNative)), c.expected);
        }
    }
}

TEST_F(XmpReconcile, APlainCopyrightIsKeptWhenThePictureIsWrittenBack)
{
    const std::string texts[] = {
        ForeignPacket("<tiff:Copyright>(c) Ann</tiff:Copyright>"),
        ForeignPacket("", "tiff:Copyright=\"(c) Ann\" tiff:ImageDescription=\"Bay\""),
        ForeignPacket("<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">(c) Ann</rdf:li></rdf:Alt></dc:rights>"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The encoder's list for a format whose packet wins, with the caption edited or not: the
        // packet's copyright refreshes the stale EXIF copy and stays in the packet.
        for (const bool edit : {false, true}) {
            ListPtr list(MakeList(nullptr, nullptr, ExifChain({Ascii(33432, "(c) Stale")})));
            AddPacket(static_cast<CMetadataList*>(list.list), text);
            // Stays null when nothing is edited; such a build must still refresh the stale EXIF
            // copy from the packet.
            IptcMetadataItem* edited = edit ? TextChain({Text(Key(2, 120), {"Cove"})}) : nullptr;
            // The braces tell what the target format can hold, in the order EXIF, IPTC and XMP.
            // The three pointers before them are the edited EXIF, IPTC and own fields, where null
            // means no edits. The result is a new list, and the source list stays as it was.
            ListPtr built(BuildReconciledMetadataList(list.list, true, nullptr, edited, nullptr, {true, true, true},
                                                      true, false));
            const auto packet = PacketOf(built.list);
            ASSERT_NE(packet, nullptr);
            std::string value;
            EXPECT_TRUE(packet->GetLocalizedText(XMP_NS_DC, "dc:rights", value));
            EXPECT_EQ(value, "(c) Ann");
            EXPECT_EQ(AsciiOf(FindField(built.list, 33432)), "(c) Ann");
            if (edit)
                EXPECT_EQ(Caption(*packet), "Cove");
            // Edits are lent to the build and stay with the test, which frees them afterwards. The
            // null chain of the unedited pass goes through the same call.
            FreeIptcChain(edited);
        }

        // A sidecar read and written again keeps it too, over the camera's own copyright.
        CMetadataList* sidecar = MakeList(nullptr, nullptr, ExifChain({Ascii(33432, "(c) Camera")}));
        // This path changes the list in place and takes the packet as an argument instead of from
        // an item in the list. The text wins over the EXIF value already there and adds the IPTC
        // copy too.
        ReadXmpIntoMetadataList(0, nullptr, sidecar, text.c_str());
        EXPECT_EQ(AsciiOf(FindField(sidecar, 33432)), "(c) Ann");
        EXPECT_EQ(ValuesOf(FindDataset(sidecar, Key(2, 116))), std::vector<std::string>{"(c) Ann"});
        std::optional<std::string> written;
        EXPECT_EQ(UpdateXmpPacket(sidecar, std::string_view(text), written), 1);
        dng_xmp_sdk packet;
        // The written text is optional. When it is left unset the incoming text remains the one to
        // check, hence the fallback.
        ASSERT_TRUE(packet.Parse(written.value_or(text)));
        std::string value;
        EXPECT_TRUE(packet.GetLocalizedText(XMP_NS_DC, "dc:rights", value));
        EXPECT_EQ(value, "(c) Ann");
        sidecar->Release();
    }
}

TEST_F(XmpReconcile, APaddedPacketReadsAsTheSamePacketAndTrailingTextIsNotDropped)
{
    const std::string body = Packet([](dng_xmp_sdk& p) {
        p.SetProperty(XMP_NS_XMP, "xmp:Rating", "4");
        p.SetArray(XMP_NS_DC, "dc:subject", {"travel"}, false);
    });
    // The three bytes in the begin attribute are the UTF-8 byte order mark, as the XMP packet
    // wrapper has it.
    const std::string begin = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
    std::string padding;
    // Gives 20 lines of 99 spaces and a line feed, 2000 bytes of white space like the room that
    // writers leave for edits in place.
    for (int line = 0; line < 20; ++line)
        padding += std::string(99, ' ') + "\n";
    // White space may follow the body or the closing instruction without changing what is read. A
    // second root element is different: it makes the whole text invalid, and then nothing may be
    // taken from it.
    struct Case {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"padded, closed by its instruction", begin + body + padding + "<?xpacket end=\"w\"?>", true},
        {"padded, without the closing instruction", begin + body + padding, true},
        {"padded after the closing instruction too", begin + body + padding + "<?xpacket end=\"w\"?>" + padding, true},
        {"followed by another element, which keeps it from parsing", body + padding + "<other/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(list.list), c.text);
        const Tables tables = Read(list.list, true);
        // The rating and the keyword go to different tables, so a packet that is read or skipped
        // shows in both.
        EXPECT_EQ(tables.Own(5), c.read ? "4" : "<none>");
        EXPECT_EQ(tables.Dataset(Key(2, 25)), c.read ? "travel" : "<none>");
    }
}

TEST_F(XmpReconcile, IptcPrecedenceAndRemovedPositions)
{
    const std::string text = Packet([](dng_xmp_sdk& p) {
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:Headline", "from xmp");
        // Marks a position that was removed while the native EXIF may still hold the old one. What
        // it does depends on the source format, which the table below varies.
        p.SetProperty(XMP_NS_ORQUIL, "orquil:GPSLatitudeExist", "False");
        p.SetProperty(XMP_NS_XMP, "xmp:Rating", "-1");
    });
    // Just the first row lets IPTC win. The last has the same precedence of 1, but the format has
    // no native block, so the packet wins and its marker removes the latitude. With native EXIF
    // the marker has no effect and the position stays.
    struct Case {
        std::int32_t precedence;
        bool withoutNative;
        const char* headline;
        bool latitudeKept;
    } cases[] = {
        {1, false, "from iptc", true},
        {0, false, "from xmp", true},
        {-1, false, "from xmp", true},
        {1, true, "from xmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.precedence) + (c.withoutNative ? " without native" : " native"));
        ListPtr list(MakeList(TextChain({Text(Key(2, 105), {"from iptc"})}), nullptr,
                              ExifChain({Ascii(0xB001, "N"), Rationals(0xB002, {{49, 1}, {30, 1}, {0, 1}})})));
        AddPacket(static_cast<CMetadataList*>(list.list), text);
        AddPrecedence(static_cast<CMetadataList*>(list.list), c.precedence);
        const Tables tables = Read(list.list, c.withoutNative);
        EXPECT_EQ(tables.Dataset(Key(2, 105)), c.headline);
        EXPECT_EQ(tables.exif->FindItem(0xB002) != nullptr, c.latitudeKept);
        // The reference must share the fate of the value, since an "N" without a latitude would
        // mean nothing.
        EXPECT_EQ(tables.exif->FindItem(0xB001) != nullptr, c.latitudeKept);
        // The rating of -1 is raised to 0, the counterpart of the 7 that became 5 in an earlier
        // test.
        EXPECT_EQ(tables.Own(5), "0");
    }
}

TEST_F(XmpReconcile, AnUnparsablePacketIsSkipped)
{
    ListPtr list(MakeList(TextChain({Text(Key(2, 120), {"caption"})}), nullptr, ExifChain({Ascii(0x010F, "A")})));
    // The text has an open tag and no end, so it cannot be parsed.
    AddPacket(static_cast<CMetadataList*>(list.list), "<x:xmpmeta><broken");
    const Tables tables = Read(list.list, true);
    // A packet that fails to parse must neither add nor remove anything: the native values come
    // through alone, even though the flag would let a readable packet win.
    EXPECT_EQ(tables.exif->GetCount(), 1);
    EXPECT_EQ(tables.Ascii(0x010F), "A");
    EXPECT_EQ(tables.Dataset(Key(2, 120)), "caption");
    EXPECT_EQ(tables.zel->GetCount(), 0);

    ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, nullptr, nullptr, {true, true, true}, true,
                                              false));
    const auto packet = PacketOf(built.list);
    ASSERT_NE(packet, nullptr) << "building starts from an empty packet";
    EXPECT_EQ(Property(*packet, XMP_NS_TIFF, "tiff:Make"), "<none>") << "native EXIF is not copied into XMP";
    // The native IPTC block survives the build although the packet next to it was unreadable.
    EXPECT_EQ(GetIptcChain(built.list) != nullptr, true);
}

TEST_F(XmpReconcile, DatesReadFromXmpKeepTheirDigits)
{
    // Berlin is at +01:00 in March, the same offset as the dates below. Other tests set the
    // computer's zone apart from the packet's.
    ScopedTimeZone zone("Europe/Berlin");
    const std::string text = Packet([](dng_xmp_sdk& p) {
        // The fractions .5 and .05 differ by a leading zero, and that zero has to survive as text.
        // Reading them as the number 5 would make the two equal.
        p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", "2014-03-05T07:08:09.5+01:00");
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", "2014-03-05T07:08:09.5+01:00");
        p.SetProperty(XMP_NS_EXIF, "exif:DateTimeDigitized", "2014-03-05T07:08:09.05+01:00");
        p.SetProperty(XMP_NS_EXIF, "exif:GPSLatitude", "49,30.25N");
        p.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", "True");
        p.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Return", "3");
        p.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Mode", "1");
        p.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Function", "False");
        p.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:RedEyeMode", "True");
    });
    ListPtr list(MakeList(nullptr, nullptr, nullptr));
    AddPacket(static_cast<CMetadataList*>(list.list), text);
    const Tables tables = Read(list.list, true);
    EXPECT_EQ(tables.Ascii(0x9003), "2014:03:05 07:08:09");
    EXPECT_EQ(tables.Ascii(0x9291), "5");
    EXPECT_EQ(tables.Ascii(0x9292), "05") << "fraction digits are kept as written";
    EXPECT_EQ(tables.Dataset(Key(2, 55)), "20140305");
    // The IPTC time keeps the offset but drops the fraction, which has no place in its HHMMSS form
    // with an offset behind.
    EXPECT_EQ(tables.Dataset(Key(2, 60)), "070809+0100");
    const ExifMetadataItem* flash = tables.exif->FindItem(0x9209);
    ASSERT_NE(flash, nullptr);
    std::int32_t word = 0;
    Exif::GetInt(*flash, &word);
    // The word is packed from the structure: fired gives 1, return 3 in bits 1 and 2 gives 6, mode
    // 1 in bits 3 and 4 gives 8, function is 0, and red-eye mode in bit 6 gives 0x40. Together
    // that is 0x4F.
    EXPECT_EQ(word, 0x4F);
    const ExifMetadataItem* latitude = tables.exif->FindItem(0xB002);
    ASSERT_NE(latitude, nullptr);
    const auto parts = RationalsOf(latitude);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].first, 49u);
    EXPECT_EQ(parts[1].first, 30u);
    // The packet gives 30.25 minutes, and the quarter becomes 15 seconds. The check divides
    // numerator by denominator, so the scale chosen for the seconds does not matter.
    EXPECT_DOUBLE_EQ(double(parts[2].first) / parts[2].second, 15.0);
    EXPECT_EQ(tables.Ascii(0xB001), "N");
}

TEST_F(XmpReconcile, DegreeFractionsAreFoldedIntoMinutes)
{
    // 4950/100 is 49.5 degrees. XMP writes whole degrees followed by decimal minutes, so the half
    // degree has to move over as 30 minutes.
    ListPtr list(MakeList(nullptr, nullptr,
                          ExifChain({Ascii(0xB001, "N"), Rationals(0xB002, {{4950, 100}, {0, 1}, {0, 1}})})));
    // The target keeps no EXIF, so the position has to be written into the packet.
    ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, nullptr, nullptr, {false, false, true}, true,
                                              false));
    const auto packet = PacketOf(built.list);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Property(*packet, XMP_NS_EXIF, "exif:GPSLatitude"), "49,30.000000000000N");
}

TEST_F(XmpReconcile, DatesGoRoundWithTheirClockTimeAndZone)
{
    // Read from a page's packet and written back over that packet, a date keeps its clock time
    // and zone whatever the computer's zone; the sub-second "0" the reading gives comes along.
    // The sidecar writer takes the zone from the offset field the reading sets.
    struct Case {
        // Set as the computer's zone for the whole round trip. The fifth row joins Berlin with a
        // date at -05:00, so an offset taken from the computer instead of the packet would show at
        // once.
        const char* zone;
        const char* xmp;
        const char* reconciled;    // built over the packet it was read from
        // The columns part in the last row. For a date ending in Z the reconciliation writes no
        // zone, while the sidecar writer writes the Z back.
        const char* bySidecarWriter;
    } cases[] = {
        {"Europe/Berlin", "2014-03-05T07:08:09+01:00", "2014-03-05T07:08:09.0+01:00", "2014-03-05T07:08:09.0+01:00"},
        {"Europe/Berlin", "2014-07-05T07:08:09+02:00", "2014-07-05T07:08:09.0+02:00", "2014-07-05T07:08:09.0+02:00"},
        {"America/New_York", "2014-03-05T07:08:09-05:00", "2014-03-05T07:08:09.0-05:00",
         "2014-03-05T07:08:09.0-05:00"},
        {"America/New_York", "2014-07-05T07:08:09-04:00", "2014-07-05T07:08:09.0-04:00",
         "2014-07-05T07:08:09.0-04:00"},
        {"Europe/Berlin", "2014-03-05T07:08:09-05:00", "2014-03-05T07:08:09.0-05:00", "2014-03-05T07:08:09.0-05:00"},
        {"Asia/Kolkata", "2014-03-05T07:08:09.25Z", "2014-03-05T07:08:09.25", "2014-03-05T07:08:09.25Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.xmp);
        ScopedTimeZone zone(c.zone);
        // Serves as the source packet of both readers below, so that a difference between them
        // comes from the reader and not from the input.
        const std::string held =
            Packet([&](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", c.xmp); });
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(list.list), held);
        const Tables tables = Read(list.list, true);
        // The chain is lent to both builds in the loop and then handed to the last list of this
        // row, so it is not freed by a call of its own.
        ExifMetadataItem* chain = tables.exif->ToChain();
        // Through a format that keeps EXIF only in XMP, and through one that keeps both.
        for (const bool exifNative : {false, true}) {
            ListPtr built(BuildReconciledMetadataList(list.list, false, chain, nullptr, nullptr,
                                                      {exifNative, false, true}, true, false));
            const auto packet = PacketOf(built.list);
            ASSERT_NE(packet, nullptr);
            EXPECT_EQ(Property(*packet, XMP_NS_EXIF, "exif:DateTimeOriginal"), c.reconciled);
        }
        // Read by the sidecar reader and written by the reconciliation over the same packet.
        ListPtr readBySidecar(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(readBySidecar.list), held);
        ReadXmpIntoMetadataList(0, nullptr, readBySidecar.list, nullptr);
        // GetExifChain gives the chain that belongs to the list. The build needs edits the test
        // owns, and a copy also lets FreeExifChain run without touching the list's fields.
        ExifMetadataItem* sidecarChain = orquil::metadata::CopyExifChain(GetExifChain(readBySidecar.list));
        ListPtr rebuilt(BuildReconciledMetadataList(list.list, false, sidecarChain, nullptr, nullptr,
                                                    {false, false, true}, true, false));
        const auto rebuiltPacket = PacketOf(rebuilt.list);
        ASSERT_NE(rebuiltPacket, nullptr);
        XmpDateTimeParts asWritten;
        // Compares clock parts and not the text, so this mix of the two paths pins the hour and
        // the second but leaves zone and fraction open.
        ASSERT_TRUE(ParseXmpDateParts(Property(*rebuiltPacket, XMP_NS_EXIF, "exif:DateTimeOriginal"), asWritten));
        EXPECT_EQ(asWritten.time.wHour, 7);
        EXPECT_EQ(asWritten.time.wSecond, 9);
        FreeExifChain(sidecarChain);
        // This list takes over the chain and frees it on release. Freeing it here as well would
        // release the fields twice.
        ListPtr reconciled(MakeList(nullptr, nullptr, chain));
        std::optional<std::string> text;
        // Without an earlier packet to start from, the writer has to produce a text, so the
        // optional must be filled.
        ASSERT_EQ(UpdateXmpPacket(reconciled.list, std::nullopt, text), 1);
        ASSERT_TRUE(text.has_value());
        dng_xmp_sdk written;
        ASSERT_TRUE(written.Parse(*text));
        EXPECT_EQ(Property(written, XMP_NS_EXIF, "exif:DateTimeOriginal"), c.bySidecarWriter);
    }
}

TEST_F(XmpReconcile, BuildingForTargetsWithAndWithoutXmp)
{
    ListPtr list(MakeList(TextChain({Text(Key(2, 120), {"old caption"})}), nullptr, ExifChain({Ascii(0x010F, "A")})));
    // The last flag in the braces is false, so the target cannot hold XMP. The list is then empty
    // even though the target could take EXIF and IPTC.
    ListPtr none(BuildReconciledMetadataList(list.list, false, nullptr, nullptr, nullptr, {true, true, false}, true,
                                             false));
    EXPECT_EQ(none.list->GetCount(), 0) << "a target without XMP gets an empty list";

    // An edited EXIF caption reaches XMP and the IPTC caption; the maker stays native only.
    ExifMetadataItem* edited = ExifChain({Ascii(0x010E, "new caption")});
    ListPtr built(BuildReconciledMetadataList(list.list, false, edited, nullptr, nullptr, {true, true, true}, true,
                                              false));
    const auto packet = PacketOf(built.list);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Caption(*packet), "new caption");
    EXPECT_EQ(AsciiOf(FindField(built.list, 0x010E)), "new caption");
    EXPECT_EQ(AsciiOf(FindField(built.list, 0x010F)), "A");
    // The edit has to replace the mirrored IPTC caption too. If "old caption" stayed, the two
    // blocks would disagree and a later read could bring the old text back.
    EXPECT_EQ(ValuesOf(FindDataset(built.list, Key(2, 120))), std::vector<std::string>{"new caption"});
    FreeExifChain(edited);

    // An edited by-line reaches the EXIF artist and dc:creator.
    IptcMetadataItem* byLine = TextChain({Text(Key(2, 80), {"Ann", "Bob"})});
    ListPtr withAuthor(BuildReconciledMetadataList(list.list, false, nullptr, byLine, nullptr, {true, true, true},
                                                   true, false));
    EXPECT_EQ(AsciiOf(FindField(withAuthor.list, 0x013B)), "Ann; Bob");
    const auto authorPacket = PacketOf(withAuthor.list);
    ASSERT_NE(authorPacket, nullptr);
    EXPECT_EQ(authorPacket->GetArrayItems(XMP_NS_DC, "dc:creator"), (std::vector<std::string>{"Ann", "Bob"}));
    FreeIptcChain(byLine);
}

TEST_F(XmpReconcile, PrivatePropertiesAreStrippedAndOwnFieldsWritten)
{
    ListPtr list(MakeList(nullptr, nullptr, nullptr));
    // Both properties are in the packet before the build and have to be gone after it.
    AddPacket(static_cast<CMetadataList*>(list.list), Packet([](dng_xmp_sdk& p) {
                  p.SetProperty(XMP_NS_ORQUIL, "orquil:image_edited", "True");
                  p.SetLocalizedText(XMP_NS_ORQUIL, "orquil:rpp", "old settings");
              }));
    // The program's own fields use the same element type as IPTC, which is why TextChain builds
    // them and FreeIptcChain frees them.
    ZelMetadataItem* own = TextChain({Text(ZEL_RATING, {"4"}), Text(ZEL_DEVELOP_SETTINGS, {"settings"})});
    ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, nullptr, own, {true, true, true}, true,
                                              false));
    const auto packet = PacketOf(built.list);
    ASSERT_NE(packet, nullptr);
    EXPECT_FALSE(packet->Exists(XMP_NS_ORQUIL, "orquil:image_edited"));
    // The settings stay out of the packet even though the chain handed to the build includes
    // ZEL_DEVELOP_SETTINGS.
    EXPECT_FALSE(packet->Exists(XMP_NS_ORQUIL, "orquil:rpp"));
    // The rating is written twice, under the general XMP name for other programs and under the
    // program's own name. Both must carry the new value.
    EXPECT_EQ(Property(*packet, XMP_NS_XMP, "xmp:Rating"), "4");
    EXPECT_EQ(Property(*packet, XMP_NS_ORQUIL, "orquil:rating"), "4");
    FreeIptcChain(own);
}

TEST_F(XmpReconcile, FieldPairs)
{
    // Text: a new IPTC caption is cut to the dataset's limit; an existing one is replaced whole.
    const std::string longText(5000, 'c');
    // 5000 characters are more than the dataset allows, which makes the two ways of handling the
    // limit visible.
    ExifMetadataItem* exif = Ascii(0x010E, longText.c_str());
    IptcMetadataItem* iptc = nullptr;
    // False copies from EXIF to IPTC, and the result tells whether something changed. The missing
    // element is created through the reference and belongs to the test from then on.
    EXPECT_TRUE(SyncExifIptcText(false, exif, iptc, 0x010E, IptcRecordKey(2, 120)));
    ASSERT_NE(iptc, nullptr);
    EXPECT_EQ(std::string(TextValueAt(*iptc, 0)).size(), static_cast<std::size_t>(Iptc::GetMaxLength(Key(2, 120), 1)));
    SetTextValues(*iptc, {"short"});
    EXPECT_TRUE(SyncExifIptcText(false, exif, iptc, 0x010E, IptcRecordKey(2, 120)));
    // The limit applies when the dataset is new. An element that was already there takes all 5000
    // characters.
    EXPECT_EQ(std::string(TextValueAt(*iptc, 0)), longText);
    EXPECT_FALSE(SyncExifIptcText(true, exif, iptc, 0x010E, IptcRecordKey(2, 120))) << "equal: no change";
    FreeExifChain(exif);
    FreeIptcChain(iptc);

    // Author: "Ann; Bob" equals the by-line Ann, Bob.
    ExifMetadataItem* artist = Ascii(0x013B, "Ann; Bob");
    IptcMetadataItem* byLine = Text(Key(2, 80), {"Ann", "Bob"});
    // The by-line is compared in its joined form, "Ann; Bob", so two values on one side and one
    // text on the other count as equal and nothing is rewritten.
    EXPECT_FALSE(SyncExifIptcAuthor(true, artist, byLine));
    FreeExifChain(artist);
    FreeIptcChain(byLine);

    // Date: 2:55 and 2:60 set the EXIF date and zero an existing sub-second.
    ExifMetadataItem* date = Ascii(0x9003, "2010:01:01 00:00:00");
    ExifMetadataItem* subSecond = Ascii(0x9291, "25");
    IptcMetadataItem* iptcDate = Text(Key(2, 55), {"20140601"});
    IptcMetadataItem* iptcTime = Text(Key(2, 60), {"102030+0200"});
    // With true the IPTC side is the source. The clock time is taken as it stands, so 102030+0200
    // gives 10:20:30 and not 08:20:30.
    EXPECT_TRUE(SyncExifIptcDate(true, date, subSecond, iptcDate, iptcTime, 0x9003, IptcRecordKey(2, 55),
                                 IptcRecordKey(2, 60)));
    EXPECT_EQ(AsciiOf(date), "2014:06:01 10:20:30");
    // The old fraction of 25 belonged to the replaced date. IPTC has no fraction to offer, so
    // keeping it would attach it to the wrong moment.
    EXPECT_EQ(AsciiOf(subSecond), "0");
    FreeExifChain(date);
    FreeExifChain(subSecond);
    FreeIptcChain(iptcDate);
    FreeIptcChain(iptcTime);
}

TEST_F(XmpReconcile, AnEditedDateOnlyRefreshesExistingDatasets)
{
    // Holds the date dataset 2:55 but no time dataset 2:60, which is the difference this test
    // turns on.
    ListPtr list(MakeList(TextChain({Text(Key(2, 55), {"20100101"})}), nullptr, nullptr));
    ExifMetadataItem* edited = ExifChain({Ascii(0x9003, "2014:03:05 07:08:09")});
    ListPtr built(BuildReconciledMetadataList(list.list, false, edited, nullptr, nullptr, {true, true, true}, true,
                                              false));
    // An EXIF date yields both an IPTC date and a time. The date replaces the one present, and the
    // time has no dataset to refresh and so must not appear.
    EXPECT_EQ(ValuesOf(FindDataset(built.list, Key(2, 55))), std::vector<std::string>{"20140305"});
    EXPECT_EQ(FindDataset(built.list, Key(2, 60)), nullptr) << "the time made on the way is dropped";
    FreeExifChain(edited);
}

TEST_F(XmpReconcile, StrippingKinds)
{
    // One packet with properties of each owner: the caption and creator shared by EXIF and IPTC,
    // the headline of IPTC, and the rating, label and tag that count as the program's own.
    const std::string text = Packet([](dng_xmp_sdk& p) {
        p.SetLocalizedText(XMP_NS_DC, "dc:description", "caption");
        p.SetArray(XMP_NS_DC, "dc:creator", {"Ann"}, true);
        p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:Headline", "headline");
        p.SetProperty(XMP_NS_XMP, "xmp:Rating", "3");
        p.SetProperty(XMP_NS_XMP, "xmp:Label", "Red");
        p.SetProperty(XMP_NS_ORQUIL, "orquil:tagged", "True");
    });
    // The flags can be combined. The caption and creator go with either EXIF or IPTC, because
    // leaving them would keep content of a stripped block in the packet. The headline goes with
    // IPTC alone.
    struct Case {
        int flags;
        bool exifKept, iptcKept, captionKept, headlineKept, ownKept;
    } cases[] = {
        {kStripExif, false, true, false, true, true},
        {kStripIptc, true, false, false, false, true},
        {kStripOwn, true, true, true, true, false},
        {kStripExif | kStripIptc | kStripOwn, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ListPtr list(MakeList(TextChain({Text(Key(2, 120), {"caption"}), Text(Key(2, 105), {"headline"})}), nullptr,
                              ExifChain({Ascii(0x010F, "A")})));
        AddPacket(static_cast<CMetadataList*>(list.list), text);
        ListPtr stripped(StripMetadataKinds(list.list, c.flags));
        // The item stays while its chain may be empty. Code that looks for EXIF must therefore
        // test the chain, as the next checks do, and not the presence of the item.
        EXPECT_TRUE(HasMetadataKind(stripped.list, MetadataKind::Exif)) << "an EXIF item is always there";
        EXPECT_TRUE(HasMetadataKind(stripped.list, MetadataKind::Iptc));
        EXPECT_EQ(GetExifChain(stripped.list) != nullptr, c.exifKept);
        // The headline stands for the IPTC block here; the caption would not tell the two flags
        // apart in the packet.
        EXPECT_EQ(FindDataset(stripped.list, Key(2, 105)) != nullptr, c.iptcKept);
        const auto packet = PacketOf(stripped.list);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(Caption(*packet) != "<none>", c.captionKept);
        EXPECT_EQ(packet->Exists(XMP_NS_DC, "dc:creator"), c.captionKept);
        EXPECT_EQ(packet->Exists(XMP_NS_PHOTOSHOP, "photoshop:Headline"), c.headlineKept);
        EXPECT_EQ(packet->Exists(XMP_NS_XMP, "xmp:Rating"), c.ownKept);
        EXPECT_EQ(packet->Exists(XMP_NS_XMP, "xmp:Label"), c.ownKept);
        EXPECT_EQ(packet->Exists(XMP_NS_ORQUIL, "orquil:tagged"), c.ownKept);
    }
}

TEST_F(XmpReconcile, RemovingAFieldTakesItFromEveryPlace)
{
    ListPtr list(MakeList(TextChain({Text(Key(2, 55), {"20140305"}), Text(Key(2, 60), {"070809+0100"}),
                                     Text(Key(2, 120), {"caption"})}),
                          nullptr,
                          ExifChain({Ascii(0x9003, "2014:03:05 07:08:09"), Ascii(0x9291, "5"), Ascii(0x010F, "A"),
                                     Ascii(0x927C, "maker")})));
    AddPacket(static_cast<CMetadataList*>(list.list), Packet([](dng_xmp_sdk& p) {
                  p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", "2014-03-05T07:08:09");
                  p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", "2014-03-05T07:08:09");
                  p.SetLocalizedText(XMP_NS_DC, "dc:description", "caption");
              }));
    // Only the tag numbers matter in this chain; the empty texts are mere carriers. 0x927C is
    // included as a tag that has no mapping row.
    ExifMetadataItem* tags = ExifChain({Ascii(0x9003, ""), Ascii(0x927C, "")});
    // One date tag takes its whole group with it: the sub-second field 0x9291, the datasets 2:55
    // and 2:60, and both XMP properties. A copy left in one place could restore the date on the
    // next read.
    ListPtr removed(RemoveMetadataFields(list.list, false, tags, nullptr, nullptr, {true, true, true}));
    FreeExifChain(tags);
    EXPECT_EQ(FindField(removed.list, 0x9003), nullptr);
    EXPECT_EQ(FindField(removed.list, 0x9291), nullptr);
    EXPECT_NE(FindField(removed.list, 0x010F), nullptr);
    EXPECT_NE(FindField(removed.list, 0x927C), nullptr) << "a tag without a row is left alone";
    EXPECT_EQ(FindDataset(removed.list, Key(2, 55)), nullptr);
    EXPECT_EQ(FindDataset(removed.list, Key(2, 60)), nullptr);
    // The caption is in the IPTC block and in the packet, and it must come through the removal in
    // both places.
    EXPECT_NE(FindDataset(removed.list, Key(2, 120)), nullptr);
    const auto packet = PacketOf(removed.list);
    ASSERT_NE(packet, nullptr);
    EXPECT_FALSE(packet->Exists(XMP_NS_EXIF, "exif:DateTimeOriginal"));
    EXPECT_FALSE(packet->Exists(XMP_NS_PHOTOSHOP, "photoshop:DateCreated"));
    EXPECT_EQ(Caption(*packet), "caption");
}

TEST_F(XmpReconcile, RemovingTheLastFieldsOfAPacketLeavesAnEmptyPacketToReplaceTheFilesOwn)
{
    ListPtr list(MakeList(nullptr, nullptr,
                          ExifChain({Ascii(0xB001, "N"), Rationals(0xB002, {{49, 1}, {30, 1}, {0, 1}})})));
    // The latitude is the only property, so removing it leaves the packet without content.
    AddPacket(static_cast<CMetadataList*>(list.list),
              Packet([](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_EXIF, "exif:GPSLatitude", "49,30,0N"); }));
    ExifMetadataItem* tags = ExifChain({Ascii(0xB001, ""), Ascii(0xB002, "")});
    ListPtr removed(RemoveMetadataFields(list.list, false, tags, nullptr, nullptr, {true, true, true}));
    FreeExifChain(tags);
    EXPECT_EQ(FindField(removed.list, 0xB002), nullptr);
    // The file's list takes the new items kind by kind: without a packet item the old one stays.
    std::uint32_t size = 99;
    const std::uint8_t* bytes = GetXmpPacketBytes(removed.list, &size);
    ASSERT_NE(bytes, nullptr) << "an emptied packet must still be in the list";
    // The size includes the terminator, so the string built here holds a zero byte. Going through
    // c_str() cuts at that byte and compares the text alone.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size).c_str(), std::string());
}

TEST_F(XmpReconcile, RemovingAPositionKeptOnlyInXmpMarksIt)
{
    ListPtr list(MakeList(nullptr, nullptr,
                          ExifChain({Ascii(0xB001, "N"), Rationals(0xB002, {{49, 1}, {30, 1}, {0, 1}})})));
    AddPacket(static_cast<CMetadataList*>(list.list),
              Packet([](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_EXIF, "exif:GPSLatitude", "49,30,0N"); }));
    // Names the value alone and not its reference, unlike the test before.
    ExifMetadataItem* tags = ExifChain({Ascii(0xB002, "")});
    // The source and the target keep EXIF in the packet alone, so both the flag and the braces
    // differ from the tests before.
    ListPtr removed(RemoveMetadataFields(list.list, true, tags, nullptr, nullptr, {false, false, true}));
    FreeExifChain(tags);
    const auto packet = PacketOf(removed.list);
    ASSERT_NE(packet, nullptr);
    EXPECT_FALSE(packet->Exists(XMP_NS_EXIF, "exif:GPSLatitude"));
    // Deleting the property is not enough in such a format, so the removal is written down as
    // well. The reader takes "False" as an order to drop a latitude that an EXIF block may still
    // offer.
    EXPECT_EQ(Property(*packet, XMP_NS_ORQUIL, "orquil:GPSLatitudeExist"), "False");
}

TEST_F(XmpReconcile, AnEditedFieldIsKeptWhenTheFileHadNoExif)
{
    // With no EXIF, IPTC or packet in the source there is nothing to merge with, so the build has
    // to create each block from the edit.
    ListPtr list(MakeList(nullptr, nullptr, nullptr));
    ExifMetadataItem* edited = ExifChain({Ascii(0x010E, "caption")});
    ListPtr built(BuildReconciledMetadataList(list.list, false, edited, nullptr, nullptr, {true, true, true}, true,
                                              false));
    EXPECT_EQ(AsciiOf(FindField(built.list, 0x010E)), "caption");
    // The mirrored caption is created too, in contrast to an edited date, which refreshes existing
    // datasets but adds none.
    EXPECT_EQ(ValuesOf(FindDataset(built.list, Key(2, 120))), std::vector<std::string>{"caption"});
    FreeExifChain(edited);
}

TEST_F(XmpReconcile, AnEditedDatasetIsKeptWhenTheFileHadNoIptc)
{
    for (const bool native : {true, false}) {
        SCOPED_TRACE(native);
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        // One dataset with a single value and one that repeats; both keywords must arrive in their
        // order.
        IptcMetadataItem* edited = TextChain({Text(Key(2, 101), {"Norway"}), Text(Key(2, 25), {"sea", "sand"})});
        // The loop varies the second flag, whether the target can hold IPTC.
        ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, edited, nullptr, {true, native, true},
                                                  true, false));
        if (native) {
            EXPECT_EQ(ValuesOf(FindDataset(built.list, Key(2, 101))), std::vector<std::string>{"Norway"});
            EXPECT_EQ(ValuesOf(FindDataset(built.list, Key(2, 25))), (std::vector<std::string>{"sea", "sand"}));
        } else {
            EXPECT_EQ(FindDataset(built.list, Key(2, 101)), nullptr) << "a target without IPTC gets none";
        }
        FreeIptcChain(edited);
    }
}

TEST_F(XmpReconcile, ALargeCategoryHierarchyImportsWhole)
{
    std::string xml = "<Categories>";
    // Appends whole categories until the text reaches 50 KB, so the exact length depends on the
    // last entry. The size is chosen to exceed a limit that a short text would not touch.
    for (int i = 0; xml.size() < 50 * 1024; ++i)
        xml += "<Category Assigned=\"1\">Place " + std::to_string(i) + "<Category Assigned=\"0\">Street</Category></Category>";
    xml += "</Categories>";
    ListPtr list(MakeList(nullptr, nullptr, nullptr));
    AddPacket(static_cast<CMetadataList*>(list.list), Packet([&](dng_xmp_sdk& p) {
                  // The XML is stored as the text of one property, so its angle brackets and
                  // quotes must survive being escaped in the packet and read back.
                  p.SetProperty(XMP_NS_ORQUIL, "orquil:categories", xml);
                  p.SetArray(XMP_NS_ORQUIL, "orquil:keywords", {"Travel|Berlin", "People"}, false);
              }));
    const Tables tables = Read(list.list, true);
    // Records what the importer hands over for categories and keywords. The other calls of the
    // interface are required but do nothing here, and the slot search answers -1 for none found.
    struct Sink final : IEmbeddedValueSink {
        void StoreBinary(int, std::span<const std::uint8_t>) override {}
        void StoreText(int, std::u16string_view) override {}
        void StoreDate(int, const FILETIME&) override {}
        int FindMakerNoteSlot(int, std::u16string_view) override { return -1; }
        void AssignCategories(std::string_view text) override { categories = text; }
        void AssignKeywords(const std::vector<std::string>& paths) override { keywords = paths; }
        std::string categories;
        std::vector<std::string> keywords;
    } sink;
    ASSERT_TRUE(ImportProgramCategoriesAndKeywords(*tables.zel, sink));
    // Comparing the sizes first makes a cut text show up as two numbers before the long comparison
    // prints.
    EXPECT_EQ(sink.categories.size(), xml.size());
    EXPECT_EQ(sink.categories, xml);
    // A path such as "Travel|Berlin" arrives as one string; splitting it into levels is left to
    // the sink.
    EXPECT_EQ(sink.keywords, (std::vector<std::string>{"Travel|Berlin", "People"}));
}

TEST_F(XmpReconcile, ExifTextInAnOldCodePageBecomesUtf8)
{
    struct Case {
        // Raw bytes as the EXIF field holds them. Valid UTF-8 is kept, and everything else is read
        // as Windows-1252 as a whole, so in the fourth row C3 becomes its own letter because no
        // continuation byte follows.
        const char* stored;
        const char* utf8;
    } cases[] = {
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},         // valid UTF-8 stays
        {"Caf\xE9", "Caf\xC3\xA9"},             // Windows-1252 e acute
        {"\x80 5", "\xE2\x82\xAC 5"},           // the euro sign of Windows-1252
        {"\xC3(", "\xC3\x83("},                 // a broken sequence is not UTF-8
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The conversion is checked three times: on its own, on the way into XMP, and in the
        // mirrored IPTC caption. The three must agree, or the copies of one caption would differ.
        EXPECT_EQ(ExifTextToUtf8(c.stored), c.utf8);
        ListPtr list(MakeList(nullptr, nullptr, ExifChain({Ascii(0x010E, c.stored)})));
        // The target keeps XMP alone, so the caption has to be converted when it is copied into
        // the packet.
        ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, nullptr, nullptr, {false, false, true},
                                                  true, false));
        const auto packet = PacketOf(built.list);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(Caption(*packet), c.utf8);
        // Mirrored into IPTC, which is UTF-8.
        ExifMetadataItem* exif = Ascii(0x010E, c.stored);
        IptcMetadataItem* iptc = nullptr;
        ASSERT_TRUE(SyncExifIptcText(false, exif, iptc, 0x010E, IptcRecordKey(2, 120)));
        EXPECT_EQ(std::string(TextValueAt(*iptc, 0)), c.utf8);
        FreeExifChain(exif);
        FreeIptcChain(iptc);
    }
}

} // namespace

namespace {

// Collects debug output for the test with date and time datasets. It lives outside the test
// because the sink is a lambda without captures, and it must be cleared before each build.
std::u16string g_debugText;

/// The reconciled tables of a list holding the given IPTC datasets and a packet with one date.
Tables ReadDate(const char* property, const char* ns, const char* text, IptcMetadataItem* iptc)
{
    // The IPTC chain may be null and passes to the list. The read below uses a format with native
    // blocks and no precedence item, so the packet wins over IPTC and fills gaps in EXIF.
    ListPtr list(MakeList(iptc, nullptr, nullptr));
    AddPacket(static_cast<CMetadataList*>(list.list),
              Packet([&](dng_xmp_sdk& p) { p.SetProperty(ns, property, text); }));
    return Read(list.list, false);
}

} // namespace

TEST_F(XmpReconcile, DatesReadFromXmpKeepTheirClockTimeAndNeedATimeOfDay)
{
    // The computer's own zone must not leak into any of these.
    ScopedTimeZone zone("America/New_York");
    struct Case {
        // New York is at -05:00 on this date, an offset that no expected value contains. A
        // conversion through local time would show in the hour or in the zone.
        const char* xmp;
        const char* heldTime; // the 2:60 the IPTC block holds, or null
        const char* exifDate;
        // The digits of the fraction as written, or "0" when a full date has none. A date that is
        // not taken over brings no sub-second field along either.
        const char* subSecond;
        const char* iptcDate;
        const char* iptcTime;
    } cases[] = {
        {"2014-03-05T07:08:09.5+01:00", nullptr, "2014:03:05 07:08:09", "5", "20140305", "070809+0100"},
        {"2014-03-05T07:08:09.05", nullptr, "2014:03:05 07:08:09", "05", "20140305", "070809+0000"},
        {"2014-03-05T07:08:09-03:30", nullptr, "2014:03:05 07:08:09", "0", "20140305", "070809-0330"},
        // Without a zone of its own the time keeps the one of the dataset it replaces.
        {"2014-03-05T07:08:09Z", "101010-0330", "2014:03:05 07:08:09", "0", "20140305", "070809-0330"},
        {"2014-03-05T07:08:09Z", nullptr, "2014:03:05 07:08:09", "0", "20140305", "070809+0000"},
        {"2014-03-05T07:08", nullptr, "2014:03:05 07:08:00", "0", "20140305", "070800+0000"},
        // A date alone says nothing of the capture time: no EXIF date, no IPTC date or time.
        {"2014-03-05", nullptr, "<none>", "<none>", "<none>", "<none>"},
        {"2014-03-05", "101010-0330", "<none>", "<none>", "<none>", "101010-0330"},
        {"2014-03", nullptr, "<none>", "<none>", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xmp) + (c.heldTime != nullptr ? " over " + std::string(c.heldTime) : ""));
        const Tables exif = ReadDate("exif:DateTimeOriginal", XMP_NS_EXIF, c.xmp, nullptr);
        EXPECT_EQ(exif.Ascii(0x9003), c.exifDate);
        EXPECT_EQ(exif.Ascii(0x9291), c.subSecond);
        // The held time enters as native IPTC, which is how a zone can survive when the packet has
        // none. For a date alone the held 2:60 must come back untouched.
        const Tables iptc =
            ReadDate("photoshop:DateCreated", XMP_NS_PHOTOSHOP, c.xmp,
                     c.heldTime != nullptr ? TextChain({Text(Key(2, 60), {c.heldTime})}) : nullptr);
        EXPECT_EQ(iptc.Dataset(Key(2, 55)), c.iptcDate);
        EXPECT_EQ(iptc.Dataset(Key(2, 60)), c.iptcTime);
        EXPECT_EQ(iptc.Ascii(0x9003), c.exifDate) << "photoshop:DateCreated is the date's second property";
    }
}

TEST_F(XmpReconcile, WrittenDatesTakeTheZoneThePacketAlreadyHolds)
{
    ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        const char* held; // exif:DateTimeOriginal in the packet, or null
        // Null leaves the sub-second field out of the edit, and then the written date has no
        // fraction at all.
        const char* subSecond;
        const char* expected;
    } cases[] = {
        {"2014-01-01T00:00:00-05:30", "25", "2014-03-05T07:08:09.25-05:30"},
        {"2014-01-01T00:00:00+09:00", nullptr, "2014-03-05T07:08:09+09:00"},
        // No zone is invented: neither for "Z" nor for a packet without the date.
        {"2014-01-01T00:00:00Z", "25", "2014-03-05T07:08:09.25"},
        {nullptr, "25", "2014-03-05T07:08:09.25"},
        {nullptr, nullptr, "2014-03-05T07:08:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held != nullptr ? c.held : "no date held") + " / " +
                     (c.subSecond != nullptr ? c.subSecond : "-"));
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(list.list), Packet([&](dng_xmp_sdk& p) {
                      // Keeps the packet from being empty in the rows without a date, so those
                      // test a real packet that lacks just this property.
                      p.SetProperty(XMP_NS_XMP, "xmp:CreatorTool", "x");
                      if (c.held != nullptr)
                          p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", c.held);
                  }));
        ExifMetadataItem* edited =
            c.subSecond != nullptr ? ExifChain({Ascii(0x9003, "2014:03:05 07:08:09"), Ascii(0x9291, c.subSecond)})
                                   : ExifChain({Ascii(0x9003, "2014:03:05 07:08:09")});
        // The edit has clock time but no zone, so the zone comes from the value being replaced.
        // The time is not shifted: 07:08:09 over a value at -05:30 is written as 07:08:09-05:30.
        ListPtr built(BuildReconciledMetadataList(list.list, false, edited, nullptr, nullptr, {false, false, true},
                                                  true, false));
        const auto packet = PacketOf(built.list);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(Property(*packet, XMP_NS_EXIF, "exif:DateTimeOriginal"), c.expected);
        // Both properties stand for the same date taken, so one edit must rewrite both with the
        // same zone and fraction.
        EXPECT_EQ(Property(*packet, XMP_NS_PHOTOSHOP, "photoshop:DateCreated"), c.expected);
        FreeExifChain(edited);
    }
}

TEST_F(XmpReconcile, IptcDateTimesKeepTheirOwnOffsetInXmp)
{
    ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        const char* held; // photoshop:DateCreated in the packet, or null
        // An offset of +0000 is treated as no offset, since that is also what the reader writes
        // when the packet gives none. A real offset such as -0330 goes into XMP as it is.
        const char* time; // 2:60, or null for none
        const char* expected;
        const char* debugText;
    } cases[] = {
        {nullptr, "070809-0330", "2014-03-05T07:08:09-03:30", ""},
        {nullptr, "070809+0000", "2014-03-05T07:08:09", ""},
        // A time without offset keeps the zone of the packet's value.
        {"2014-01-01T10:00:00+02:00", "070809+0000", "2014-03-05T07:08:09+02:00", ""},
        // The same moment is left as the packet holds it, fraction and zone included.
        {"2014-03-05T07:08:09.5+01:00", "070809+0100", "2014-03-05T07:08:09.5+01:00", ""},
        // A date without its time writes nothing.
        {"2014-01-01T10:00:00+02:00", nullptr, "2014-01-01T10:00:00+02:00",
         "Missing IPTC_TIMECREATED or IPTC_DIGITALCREATIONTIME\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held != nullptr ? c.held : "no date held") + " / " +
                     (c.time != nullptr ? c.time : "no time"));
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(list.list), Packet([&](dng_xmp_sdk& p) {
                      p.SetProperty(XMP_NS_XMP, "xmp:CreatorTool", "x");
                      if (c.held != nullptr)
                          p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", c.held);
                  }));
        IptcMetadataItem* edited = c.time != nullptr
                                       ? TextChain({Text(Key(2, 55), {"20140305"}), Text(Key(2, 60), {c.time})})
                                       : TextChain({Text(Key(2, 55), {"20140305"})});
        g_debugText.clear();
        // The call returns the sink that was set before. It is put back right after the build and
        // ahead of the assertions, so a fatal one cannot leave this sink in place for later tests.
        const auto previous = orquil::core::SetDebugTextSink([](const std::u16string& text) { g_debugText += text; });
        ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, edited, nullptr, {false, false, true},
                                                  true, false));
        orquil::core::SetDebugTextSink(previous);
        const auto packet = PacketOf(built.list);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(Property(*packet, XMP_NS_PHOTOSHOP, "photoshop:DateCreated"), c.expected);
        // Where the packet's value is left alone, the matching EXIF property is not written
        // either, so there is nothing to compare. In the other rows both must change together.
        if (c.held == nullptr || std::string(c.held) != c.expected)
            EXPECT_EQ(Property(*packet, XMP_NS_EXIF, "exif:DateTimeOriginal"), c.expected);
        // Rows that write their date expect no output. The row without a time expects the message,
        // which shows that the date was skipped knowingly.
        EXPECT_EQ(g_debugText, orquil::text::Utf8ToUtf16(c.debugText));
        FreeIptcChain(edited);
    }
}

TEST_F(XmpReconcile, ReleaseDateAndTimeTravelInIimForm)
{
    using orquil::metadata::reconcile::XmpDateToIimText;
    // The key picks the accepted form. 2:30 takes eight digits without dashes, 2:35 needs a signed
    // offset, and 2:60 takes a full XMP date and widens +05 to +0500. The caption 2:120 is no
    // date, so even a valid one is refused.
    struct Case {
        std::uint32_t key;
        const char* xmp;
        bool converts;
        const char* iim;
    } cases[] = {
        {IptcRecordKey(2, 30), "20140305", true, "20140305"},
        {IptcRecordKey(2, 30), "2014-03-05", false, ""},
        {IptcRecordKey(2, 35), "070809-0330", true, "070809-0330"},
        {IptcRecordKey(2, 35), "070809", false, ""},
        {IptcRecordKey(2, 35), "070809*0330", false, ""},
        {IptcRecordKey(2, 60), "2014-03-05T07:08:09+05", true, "070809+0500"},
        {IptcRecordKey(2, 120), "2014-03-05T07:08:09", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xmp);
        std::string iim;
        EXPECT_EQ(XmpDateToIimText(nullptr, c.key, c.xmp, iim), c.converts);
        // The output counts only after a successful conversion; its content after a refusal is
        // left open.
        if (c.converts)
            EXPECT_EQ(iim, c.iim);
    }
    // Written into XMP, a release time without offset takes the packet's, else the local one.
    ScopedTimeZone zone("Asia/Tokyo");
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "packet holds 101010-0330" : "packet holds none");
        ListPtr list(MakeList(nullptr, nullptr, nullptr));
        AddPacket(static_cast<CMetadataList*>(list.list), Packet([&](dng_xmp_sdk& p) {
                      p.SetProperty(XMP_NS_XMP, "xmp:CreatorTool", "x");
                      if (held)
                          p.SetProperty(XMP_NS_ORQUIL, "orquil:ReleaseTime", "101010-0330");
                  }));
        // The time has no offset here, so the build has to find one: first in the packet, then in
        // the computer's zone.
        IptcMetadataItem* edited = TextChain({Text(Key(2, 35), {"070809"})});
        ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, edited, nullptr, {false, false, true},
                                                  true, false));
        const auto packet = PacketOf(built.list);
        ASSERT_NE(packet, nullptr);
        // Tokyo is at +09:00 all year, which gives +0900 without a date to look up. The creation
        // time behaves differently, as no zone is invented for it.
        EXPECT_EQ(Property(*packet, XMP_NS_ORQUIL, "orquil:ReleaseTime"), held ? "070809-0330" : "070809+0900");
        FreeIptcChain(edited);
    }
}

TEST_F(XmpReconcile, ValueFormsOfTheArtistFlashNumbersAndTexts)
{
    // A creator list read for a missing artist is joined; the artist written back is one element.
    ListPtr withCreators(MakeList(nullptr, nullptr, nullptr));
    AddPacket(static_cast<CMetadataList*>(withCreators.list),
              Packet([](dng_xmp_sdk& p) { p.SetArray(XMP_NS_DC, "dc:creator", {"Ann", "Bob"}, true); }));
    // The read joins both creators, although the format has native EXIF, because the artist field
    // was missing.
    EXPECT_EQ(Read(withCreators.list, false).Ascii(0x013B), "Ann; Bob");

    ListPtr empty(MakeList(nullptr, nullptr, nullptr));
    // 0x19 is 1 + 0x18: bit 0 says fired, bits 3 and 4 give mode 3, and the bits for return,
    // function and red-eye mode are clear. The table further down expects exactly these parts.
    ExifMetadataItem* edited = ExifChain({Ascii(0x013B, "Ann; Bob"), Short(0x9209, 0x19),
                                          Rationals(0x829D, {{28, 10}})});
    ListPtr built(BuildReconciledMetadataList(empty.list, false, edited, nullptr, nullptr, {false, false, true}, true,
                                              false));
    const auto packet = PacketOf(built.list);
    ASSERT_NE(packet, nullptr);
    // The joined artist is not split again on the way back, so the array has one element. An
    // edited by-line, by contrast, reaches it as separate names.
    EXPECT_EQ(packet->GetArrayItems(XMP_NS_DC, "dc:creator"), std::vector<std::string>{"Ann; Bob"});
    // The fraction is written as stored and not reduced to 14/5.
    EXPECT_EQ(Property(*packet, XMP_NS_EXIF, "exif:FNumber"), "28/10");
    struct FlashField {
        const char* name;
        const char* value;
    } flash[] = {{"exif:Fired", "True"},       {"exif:Return", "0"},          {"exif:Mode", "3"},
                 {"exif:Function", "False"},   {"exif:RedEyeMode", "False"}};
    for (const FlashField& f : flash) {
        std::string value;
        EXPECT_TRUE(packet->GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, f.name, value)) << f.name;
        EXPECT_EQ(value, f.value) << f.name;
    }
    FreeExifChain(edited);

    // A caption with a byte that is no UTF-8 reaches XMP with the replacement character.
    IptcMetadataItem* caption = TextChain({Text(Key(2, 120), {"caf\xE9 noir"})});
    ListPtr withCaption(BuildReconciledMetadataList(empty.list, false, nullptr, caption, nullptr,
                                                    {false, false, true}, true, false));
    const auto captionPacket = PacketOf(withCaption.list);
    ASSERT_NE(captionPacket, nullptr);
    EXPECT_EQ(Caption(*captionPacket), "caf\xEF\xBF\xBD noir");
    FreeIptcChain(caption);
}

TEST_F(XmpReconcile, AClearedDateTakesItsXmpCopiesAlong)
{
    ListPtr list(MakeList(nullptr, nullptr, nullptr));
    AddPacket(static_cast<CMetadataList*>(list.list), Packet([](dng_xmp_sdk& p) {
                  p.SetProperty(XMP_NS_EXIF, "exif:DateTimeOriginal", "2014-03-05T07:08:09+01:00");
                  p.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:DateCreated", "2014-03-05T07:08:09+01:00");
                  // A date with a different meaning, which shows that clearing one date does not
                  // empty the others.
                  p.SetProperty(XMP_NS_XMP, "xmp:ModifyDate", "2015-01-01T00:00:00");
              }));
    // The writer hands a cleared date taken over as an empty text; the other dates stay.
    ExifMetadataItem* edited = ExifChain({Ascii(0x9003, "")});
    for (const bool exifNative : {false, true}) {
        SCOPED_TRACE(exifNative ? "format keeps EXIF" : "EXIF only in XMP");
        ListPtr built(BuildReconciledMetadataList(list.list, false, edited, nullptr, nullptr,
                                                  {exifNative, false, true}, true, false));
        const auto packet = PacketOf(built.list);
        ASSERT_NE(packet, nullptr);
        // Both copies have to go, because the reader falls back to photoshop:DateCreated when the
        // first is missing and would bring the date back.
        EXPECT_FALSE(packet->Exists(XMP_NS_EXIF, "exif:DateTimeOriginal"));
        EXPECT_FALSE(packet->Exists(XMP_NS_PHOTOSHOP, "photoshop:DateCreated"));
        EXPECT_EQ(Property(*packet, XMP_NS_XMP, "xmp:ModifyDate"), "2015-01-01T00:00:00");
        // Read back from a format without EXIF of its own, the picture has no date taken.
        ListPtr reread(MakeList(nullptr, nullptr, nullptr));
        // Serializes the packet and reads it as a file without native EXIF would be read, which
        // checks the outcome and not just the two properties.
        AddPacket(static_cast<CMetadataList*>(reread.list), packet->Serialize());
        EXPECT_EQ(Read(reread.list, true).Ascii(0x9003), "<none>");
    }
    FreeExifChain(edited);

    // The same for a date created cleared in IPTC: both datasets empty.
    IptcMetadataItem* cleared = TextChain({Text(Key(2, 55), {""}), Text(Key(2, 60), {""})});
    // Starts again from the first list. The builds above returned new lists, so its packet still
    // holds the date that is to be cleared.
    ListPtr built(BuildReconciledMetadataList(list.list, false, nullptr, cleared, nullptr, {false, false, true}, true,
                                              false));
    const auto packet = PacketOf(built.list);
    ASSERT_NE(packet, nullptr);
    EXPECT_FALSE(packet->Exists(XMP_NS_EXIF, "exif:DateTimeOriginal"));
    EXPECT_FALSE(packet->Exists(XMP_NS_PHOTOSHOP, "photoshop:DateCreated"));
    FreeIptcChain(cleared);
}
