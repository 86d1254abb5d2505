/*
 * Holds the fixed tables that tie EXIF tags, IPTC keys and numbered Zel fields to XMP properties,
 * plus the pairs of EXIF and IPTC fields that belong together, and the lookups over them. Small
 * constexpr builders fill the rows, Sorted orders the three large tables while compiling, and
 * static_asserts reject duplicate keys. Lookups in those three use binary search and depend on
 * that order; the two short tables are scanned from the front. Everything is constant, so the
 * spans and row pointers handed out stay valid for the whole run.
 */
#include "metadata/XmpMappingTables.h"

#include "metadata/XmpNamespaces.h"

#include <algorithm>
#include <array>

namespace {

// Serves the rows for 0xA431 and 0xA434.
constexpr const char* kNsAux = "http://ns.adobe.com/exif/1.0/aux/";
// Serves the xmpRights:UsageTerms row.
constexpr const char* kNsXmpRights = "http://ns.adobe.com/xap/1.0/rights/";

// The path carries its own prefix, as in "tiff:Make", so namespace and prefix must be changed
// together when a property moves to another schema.
constexpr XmpPropertyName Tiff(const char* path)
{
    return {XMP_NS_TIFF, path};
}
constexpr XmpPropertyName ExifNs(const char* path)
{
    return {XMP_NS_EXIF, path};
}

/// A row whose tag maps to the property of the same name and nothing else.
constexpr ExifXmpRow Plain(std::uint16_t tag, XmpPropertyName property, std::uint16_t type, bool isArray = false,
                           bool alternative = false)
{
    // The row is filled by position, so a change to the field order of ExifXmpRow must be followed
    // here, in Always and in the rows written out in full. The empty braces stand for the second
    // property.
    return {tag, type, true, property, {}, isArray, false, alternative};
}
/// A row that is always written (dates, GPS).
constexpr ExifXmpRow Always(std::uint16_t tag, XmpPropertyName first, std::uint16_t type, XmpPropertyName second = {})
{
    // The third value, false here and true in Plain, sets the two kinds of row apart. The GPS rows
    // leave second empty, so code that uses it has to test it first, as WriteExifDateToXmp does.
    return {tag, type, false, first, second, false, false, false};
}

// Takes the array by value and returns it sorted, which C++20 allows in a constant expression. The
// rows below can therefore be listed by topic and not by number.
template <class Row, std::size_t N, class Key> constexpr std::array<Row, N> Sorted(std::array<Row, N> rows, Key key)
{
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
    return rows;
}

// Only tags must be unique; properties may repeat. 0x9003, 0x9291 and 0x9011 all lead to
// exif:DateTimeOriginal, because date, sub-seconds and zone share one text, and 0xB001 and 0xB002
// share exif:GPSLatitude, whose text includes the hemisphere. GPS tags are 0xB000 plus their
// number in the EXIF GPS directory: latitude is number 2, so 0xB002. Raise the array's count with
// each row added, since places without a row would be filled with tag 0.
constexpr auto kExifXmpMap = Sorted(
    std::array<ExifXmpRow, 105>{{
        {0x010E, 2, false, {XMP_NS_DC, "dc:description"}, Tiff("tiff:ImageDescription"), false, false, true},
        {0x8298, 2, false, {XMP_NS_DC, "dc:rights"}, Tiff("tiff:Copyright"), false, false, true},
        {0x0131, 2, true, {XMP_NS_XMP, "xmp:CreatorTool"}, Tiff("tiff:Software"), false, false, false},
        Always(0x0132, {XMP_NS_XMP, "xmp:ModifyDate"}, 2, Tiff("tiff:DateTime")),
        Always(0x9290, {XMP_NS_XMP, "xmp:ModifyDate"}, 2, Tiff("tiff:DateTime")),
        Always(0x9003, ExifNs("exif:DateTimeOriginal"), 2, {XMP_NS_PHOTOSHOP, "photoshop:DateCreated"}),
        Always(0x9291, ExifNs("exif:DateTimeOriginal"), 2, {XMP_NS_PHOTOSHOP, "photoshop:DateCreated"}),
        Always(0x9004, ExifNs("exif:DateTimeDigitized"), 2, {XMP_NS_XMP, "xmp:CreateDate"}),
        Always(0x9292, ExifNs("exif:DateTimeDigitized"), 2, {XMP_NS_XMP, "xmp:CreateDate"}),
        // The zones of the three dates travel in their dates' texts.
        Always(0x9010, {XMP_NS_XMP, "xmp:ModifyDate"}, 2, Tiff("tiff:DateTime")),
        Always(0x9011, ExifNs("exif:DateTimeOriginal"), 2, {XMP_NS_PHOTOSHOP, "photoshop:DateCreated"}),
        Always(0x9012, ExifNs("exif:DateTimeDigitized"), 2, {XMP_NS_XMP, "xmp:CreateDate"}),
        {0x013B, 2, false, {XMP_NS_DC, "dc:creator"}, Tiff("tiff:Artist"), true, false, false},
        Always(0xB001, ExifNs("exif:GPSLatitude"), 2),
        Always(0xB002, ExifNs("exif:GPSLatitude"), 5),
        Always(0xB003, ExifNs("exif:GPSLongitude"), 2),
        Always(0xB004, ExifNs("exif:GPSLongitude"), 5),
        Always(0xB013, ExifNs("exif:GPSDestLatitude"), 2),
        Always(0xB014, ExifNs("exif:GPSDestLatitude"), 5),
        Always(0xB015, ExifNs("exif:GPSDestLongitude"), 2),
        Always(0xB016, ExifNs("exif:GPSDestLongitude"), 5),
        Always(0xB007, ExifNs("exif:GPSTimeStamp"), 5),
        Always(0xB01D, ExifNs("exif:GPSTimeStamp"), 2),
        Plain(0x0103, Tiff("tiff:Compression"), 3),
        Plain(0x010F, Tiff("tiff:Make"), 2),
        Plain(0x0110, Tiff("tiff:Model"), 2),
        Plain(0x0112, Tiff("tiff:Orientation"), 3),
        Plain(0x011A, Tiff("tiff:XResolution"), 5),
        Plain(0x011B, Tiff("tiff:YResolution"), 5),
        Plain(0x0128, Tiff("tiff:ResolutionUnit"), 3),
        Plain(0x013E, Tiff("tiff:WhitePoint"), 5, true),
        Plain(0x013F, Tiff("tiff:PrimaryChromaticities"), 5, true),
        Plain(0x0211, Tiff("tiff:YCbCrCoefficients"), 5, true),
        Plain(0x0213, Tiff("tiff:YCbCrPositioning"), 3),
        Plain(0x0214, Tiff("tiff:ReferenceBlackWhite"), 5, true),
        Plain(0x829A, ExifNs("exif:ExposureTime"), 5),
        Plain(0x829D, ExifNs("exif:FNumber"), 5),
        Plain(0x8822, ExifNs("exif:ExposureProgram"), 3),
        Plain(0x8824, ExifNs("exif:SpectralSensitivity"), 2),
        Plain(0x8827, ExifNs("exif:ISOSpeedRatings"), 3, true),
        Plain(0x9000, ExifNs("exif:ExifVersion"), 2),
        Plain(0x9101, ExifNs("exif:ComponentsConfiguration"), 7, true),
        Plain(0x9102, ExifNs("exif:CompressedBitsPerPixel"), 5),
        Plain(0x9201, ExifNs("exif:ShutterSpeedValue"), 10),
        Plain(0x9202, ExifNs("exif:ApertureValue"), 5),
        Plain(0x9203, ExifNs("exif:BrightnessValue"), 10),
        Plain(0x9204, ExifNs("exif:ExposureBiasValue"), 10),
        Plain(0x9205, ExifNs("exif:MaxApertureValue"), 5),
        Plain(0x9206, ExifNs("exif:SubjectDistance"), 5),
        Plain(0x9207, ExifNs("exif:MeteringMode"), 3),
        Plain(0x9208, ExifNs("exif:LightSource"), 3),
        Plain(0x9209, ExifNs("exif:Flash"), 3),
        Plain(0x920A, ExifNs("exif:FocalLength"), 5),
        Plain(0x9214, ExifNs("exif:SubjectArea"), 3, true),
        Plain(0x9286, ExifNs("exif:UserComment"), 7, false, true),
        Plain(0xA000, ExifNs("exif:FlashpixVersion"), 2),
        Plain(0xA001, ExifNs("exif:ColorSpace"), 3),
        Plain(0xA002, ExifNs("exif:PixelXDimension"), 4),
        Plain(0xA003, ExifNs("exif:PixelYDimension"), 4),
        Plain(0xA004, ExifNs("exif:RelatedSoundFile"), 2),
        Plain(0xA20B, ExifNs("exif:FlashEnergy"), 5),
        Plain(0xA20E, ExifNs("exif:FocalPlaneXResolution"), 5),
        Plain(0xA20F, ExifNs("exif:FocalPlaneYResolution"), 5),
        Plain(0xA210, ExifNs("exif:FocalPlaneResolutionUnit"), 3),
        Plain(0xA214, ExifNs("exif:SubjectLocation"), 4, true),
        Plain(0xA215, ExifNs("exif:ExposureIndex"), 5),
        Plain(0xA217, ExifNs("exif:SensingMethod"), 3),
        Plain(0xA300, ExifNs("exif:FileSource"), 7),
        Plain(0xA301, ExifNs("exif:SceneType"), 7),
        Plain(0xA401, ExifNs("exif:CustomRendered"), 3),
        Plain(0xA402, ExifNs("exif:ExposureMode"), 3),
        Plain(0xA403, ExifNs("exif:WhiteBalance"), 3),
        Plain(0xA404, ExifNs("exif:DigitalZoomRatio"), 5),
        Plain(0xA405, ExifNs("exif:FocalLengthIn35mmFilm"), 3),
        Plain(0xA406, ExifNs("exif:SceneCaptureType"), 3),
        Plain(0xA407, ExifNs("exif:GainControl"), 3),
        Plain(0xA408, ExifNs("exif:Contrast"), 3),
        Plain(0xA409, ExifNs("exif:Saturation"), 3),
        Plain(0xA40A, ExifNs("exif:Sharpness"), 3),
        Plain(0xA40B, ExifNs("exif:DeviceSettingDescription"), 3),
        Plain(0xA40C, ExifNs("exif:SubjectDistanceRange"), 3),
        Plain(0xA420, ExifNs("exif:ImageUniqueID"), 2),
        Plain(0xA431, {kNsAux, "aux:SerialNumber"}, 2),
        Plain(0xA434, {kNsAux, "aux:Lens"}, 2),
        Always(0xB000, ExifNs("exif:GPSVersionID"), 1),
        Always(0xB005, ExifNs("exif:GPSAltitudeRef"), 1),
        Always(0xB006, ExifNs("exif:GPSAltitude"), 5),
        Always(0xB008, ExifNs("exif:GPSSatellites"), 2),
        Always(0xB009, ExifNs("exif:GPSStatus"), 2),
        Always(0xB00A, ExifNs("exif:GPSMeasureMode"), 2),
        Always(0xB00B, ExifNs("exif:GPSDOP"), 5),
        Always(0xB00C, ExifNs("exif:GPSSpeedRef"), 2),
        Always(0xB00D, ExifNs("exif:GPSSpeed"), 5),
        Always(0xB00E, ExifNs("exif:GPSTrackRef"), 2),
        Always(0xB00F, ExifNs("exif:GPSTrack"), 5),
        Always(0xB010, ExifNs("exif:GPSImgDirectionRef"), 2),
        Always(0xB011, ExifNs("exif:GPSImgDirection"), 5),
        Always(0xB012, ExifNs("exif:GPSMapDatum"), 2),
        Always(0xB017, ExifNs("exif:GPSDestBearingRef"), 2),
        Always(0xB018, ExifNs("exif:GPSDestBearing"), 5),
        Always(0xB019, ExifNs("exif:GPSDestDistanceRef"), 2),
        Always(0xB01A, ExifNs("exif:GPSDestDistance"), 5),
        Always(0xB01B, ExifNs("exif:GPSProcessingMethod"), 2),
        Always(0xB01C, ExifNs("exif:GPSAreaInformation"), 2),
        Always(0xB01E, ExifNs("exif:GPSDifferential"), 3),
    }},
    [](const ExifXmpRow& row) { return row.tag; });

// A row for a dataset of record 2, so Iim(55, ...) is the row of 2:55.
constexpr IptcXmpRow Iim(int dataset, XmpPropertyName property, bool isArray = false, bool alternative = false)
{
    return {IptcRecordKey(2, dataset), true, false, property, isArray, alternative};
}
// The two flags after the key are the reverse of those in Iim. The paths are fields of the
// structure Iptc4xmpCore:CreatorContactInfo, which kContactInfoMap gives for the same keys.
constexpr IptcXmpRow Contact(int dataset, const char* path)
{
    return {IptcRecordKey(99, dataset), false, true, {XMP_NS_IPTC_CORE, path}, false, false};
}
constexpr XmpPropertyName Ps(const char* path)
{
    return {XMP_NS_PHOTOSHOP, path};
}
constexpr XmpPropertyName Own(const char* path)
{
    return {XMP_NS_ORQUIL, path};
}
constexpr XmpPropertyName Core(const char* path)
{
    return {XMP_NS_IPTC_CORE, path};
}

// 2:55 and 2:60 share photoshop:DateCreated, and 2:62 and 2:63 share xmp:CreateDate, as XMP keeps
// date and time in one value. The release date and time, 2:30 and 2:35, have a property each. The
// two rows of record 99 written out in full have both flags after the key false, which neither Iim
// nor Contact produces.
constexpr auto kIptcXmpMap = Sorted(
    std::array<IptcXmpRow, 42>{{
        Iim(4, Core("Iptc4xmpCore:IntellectualGenre")),
        Iim(5, {XMP_NS_DC, "dc:title"}, false, true),
        Iim(7, Own("orquil:EditStatus")),
        Iim(10, Ps("photoshop:Urgency")),
        Iim(12, Core("Iptc4xmpCore:SubjectCode"), true),
        Iim(15, Ps("photoshop:Category")),
        Iim(20, Ps("photoshop:SupplementalCategories"), true),
        Iim(22, Own("orquil:FixtureIdentifier")),
        Iim(25, {XMP_NS_DC, "dc:subject"}, true),
        Iim(30, Own("orquil:ReleaseDate")),
        Iim(35, Own("orquil:ReleaseTime")),
        Iim(40, Ps("photoshop:Instructions")),
        Iim(55, Ps("photoshop:DateCreated")),
        Iim(60, Ps("photoshop:DateCreated")),
        Iim(62, {XMP_NS_XMP, "xmp:CreateDate"}),
        Iim(63, {XMP_NS_XMP, "xmp:CreateDate"}),
        Iim(65, Own("orquil:OriginatingProgram")),
        Iim(75, Own("orquil:ObjectCycle")),
        Iim(80, {XMP_NS_DC, "dc:creator"}, true),
        Iim(85, Ps("photoshop:AuthorsPosition")),
        Iim(90, Ps("photoshop:City")),
        Iim(92, Core("Iptc4xmpCore:Location")),
        Iim(95, Ps("photoshop:State")),
        Iim(100, Core("Iptc4xmpCore:CountryCode")),
        Iim(101, Ps("photoshop:Country")),
        Iim(103, Ps("photoshop:TransmissionReference")),
        Iim(105, Ps("photoshop:Headline")),
        Iim(110, Ps("photoshop:Credit")),
        Iim(115, Ps("photoshop:Source")),
        Iim(116, {XMP_NS_DC, "dc:rights"}, false, true),
        Iim(120, {XMP_NS_DC, "dc:description"}, false, true),
        Iim(122, Ps("photoshop:CaptionWriter")),
        {IptcRecordKey(99, 1), false, false, Core("Iptc4xmpCore:Scene"), true, false},
        {IptcRecordKey(99, 2), false, false, {kNsXmpRights, "xmpRights:UsageTerms"}, false, true},
        Contact(3, "Iptc4xmpCore:CiAdrExtadr"),
        Contact(4, "Iptc4xmpCore:CiAdrCity"),
        Contact(5, "Iptc4xmpCore:CiAdrCtry"),
        Contact(6, "Iptc4xmpCore:CiEmailWork"),
        Contact(7, "Iptc4xmpCore:CiTelWork"),
        Contact(8, "Iptc4xmpCore:CiAdrPcode"),
        Contact(9, "Iptc4xmpCore:CiAdrRegion"),
        Contact(10, "Iptc4xmpCore:CiUrlWork"),
    }},
    [](const IptcXmpRow& row) { return row.key; });

// One property in the program's own namespace, without a second. Rows that differ from this are
// written out in full in the table.
constexpr ZelXmpRow OwnRow(std::uint32_t number, const char* path, bool isArray = false)
{
    return {number, Own(path), {}, isArray, false};
}

// Field 1 is the only row with the last flag set, and it names two properties, orquil:dpp and
// orquil:rpp. Field 5 names the standard xmp:Rating first and orquil:rating second.
constexpr auto kZelXmpMap = Sorted(
    std::array<ZelXmpRow, 14>{{
        {1, Own("orquil:dpp"), Own("orquil:rpp"), false, true},
        OwnRow(2, "orquil:caption"),
        OwnRow(3, "orquil:datetime"),
        OwnRow(4, "orquil:author"),
        {5, {XMP_NS_XMP, "xmp:Rating"}, Own("orquil:rating"), false, false},
        OwnRow(6, "orquil:tagged"),
        OwnRow(7, "orquil:notes"),
        OwnRow(8, "orquil:keywords", true),
        OwnRow(9, "orquil:categories"),
        OwnRow(10, "orquil:image_edited"),
        OwnRow(11, "orquil:rawrppused"),
        OwnRow(12, "orquil:GPSLatitudeExist"),
        OwnRow(13, "orquil:GPSLongitudeExist"),
        {14, {XMP_NS_XMP, "xmp:Label"}, {}, false, false},
    }},
    [](const ZelXmpRow& row) { return row.number; });

// Gives the keys 99:3 to 99:10 one common parent property. The range has to match the Contact rows
// of kIptcXmpMap, so a new contact field changes that table, the row count and the loop.
constexpr std::array<ContactInfoRow, 8> kContactInfoMap = [] {
    std::array<ContactInfoRow, 8> rows{};
    // i = 0 gives dataset 3 and i = 7 gives dataset 10.
    for (int i = 0; i < 8; ++i)
        rows[static_cast<std::size_t>(i)] = {IptcRecordKey(99, 3 + i), Core("Iptc4xmpCore:CreatorContactInfo")};
    return rows;
}();

// A 0 means that the pair has no second tag or key. The second members are not equivalents of each
// other: 0x9291 holds sub-seconds, while 2:60 holds the time of day. The rows follow no key order,
// 0x8298 standing before 0x013B, so they must be scanned and not searched.
constexpr std::array<ExifIptcPair, 5> kExifIptcPairs{{
    {0x010E, 0, IptcRecordKey(2, 120), 0},
    {0x8298, 0, IptcRecordKey(2, 116), 0},
    {0x013B, 0, IptcRecordKey(2, 80), 0},
    {0x9003, 0x9291, IptcRecordKey(2, 55), IptcRecordKey(2, 60)},
    {0x9004, 0x9292, IptcRecordKey(2, 62), IptcRecordKey(2, 63)},
}};

// The comparison is strict, so equal keys, which are neighbours after sorting, make it fail:
// 0x0132 < 0x0132 is false.
template <class Row, std::size_t N, class Key>
constexpr bool StrictlyAscending(const std::array<Row, N>& rows, Key key)
{
    for (std::size_t i = 1; i < N; ++i) {
        if (!(key(rows[i - 1]) < key(rows[i])))
            return false;
    }
    return true;
}
// A tag listed twice stops the build here. BinaryFind returns one row for a key, so the other
// would never be found.
static_assert(StrictlyAscending(kExifXmpMap, [](const ExifXmpRow& r) { return r.tag; }), "one row per tag");
static_assert(StrictlyAscending(kIptcXmpMap, [](const IptcXmpRow& r) { return r.key; }), "one row per key");
static_assert(StrictlyAscending(kZelXmpMap, [](const ZelXmpRow& r) { return r.number; }), "one row per field");

template <class Row, std::size_t N, class Key, class Value>
const Row* BinaryFind(const std::array<Row, N>& rows, Key key, Value value)
{
    // Finds the first row whose key is not below the wanted one, which need not be a match.
    const auto at = std::lower_bound(rows.begin(), rows.end(), value,
                                     [&](const Row& row, Value wanted) { return key(row) < wanted; });
    // The end test comes first because a value above the last key leaves no row to read. For tag
    // 0x0111, which has no row, the search lands on 0x0112, the keys differ and the result is
    // null.
    return at != rows.end() && key(*at) == value ? &*at : nullptr;
}

} // namespace

// Rows come in ascending tag order, from 0x0103 to 0xB01E, not in the order of the list above. The
// span views the table and copies nothing.
std::span<const ExifXmpRow> ExifXmpMap()
{
    return kExifXmpMap;
}
std::span<const IptcXmpRow> IptcXmpMap()
{
    return kIptcXmpMap;
}
std::span<const ZelXmpRow> ZelXmpMap()
{
    return kZelXmpMap;
}
std::span<const ContactInfoRow> ContactInfoMap()
{
    return kContactInfoMap;
}
// These pairs keep the order in which they are written.
std::span<const ExifIptcPair> ExifIptcPairs()
{
    return kExifIptcPairs;
}

// Changes nothing, so the lookups work whether or not it has been called.
bool SortXmpMappingTables()
{
    return true; // sorted and checked when compiled
}

// Null for a tag without a row, so the result must be tested before use.
const ExifXmpRow* FindExifXmpRow(std::uint16_t tag)
{
    return BinaryFind(kExifXmpMap, [](const ExifXmpRow& r) { return r.tag; }, tag);
}
// The key has to be formed with IptcRecordKey, as in the table.
const IptcXmpRow* FindIptcXmpRow(std::uint32_t key)
{
    return BinaryFind(kIptcXmpMap, [](const IptcXmpRow& r) { return r.key; }, key);
}
// The rows are numbered 1 to 14; other numbers give null.
const ZelXmpRow* FindZelXmpRow(std::uint32_t number)
{
    return BinaryFind(kZelXmpMap, [](const ZelXmpRow& r) { return r.number; }, number);
}
// Finds a row only for the eight contact keys, so a null result also tells that a key is not part
// of the contact structure.
const ContactInfoRow* FindContactInfoRow(std::uint32_t key)
{
    for (const ContactInfoRow& row : kContactInfoMap) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}
// Either key of a pair matches, so 2:55 and 2:60 both return the row of 0x9003. A caller that
// needs to know which one it holds must compare it with iptcKey.
const ExifIptcPair* FindPairByIptcKey(std::uint32_t key)
{
    for (const ExifIptcPair& pair : kExifIptcPairs) {
        // Without the test for 0, a key of 0 would match the first pair, whose secondIptcKey is 0.
        if (key != 0 && (pair.iptcKey == key || pair.secondIptcKey == key))
            return &pair;
    }
    return nullptr;
}
// 0x9291 finds the same pair as 0x9003. The modification date 0x0132 is in no pair and gives null.
const ExifIptcPair* FindPairByExifTag(std::uint16_t tag)
{
    for (const ExifIptcPair& pair : kExifIptcPairs) {
        // Here too 0 marks a missing second tag and must not count as a match.
        if (tag != 0 && (pair.exifTag == tag || pair.secondExifTag == tag))
            return &pair;
    }
    return nullptr;
}
