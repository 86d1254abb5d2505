#pragma once
// The vocabulary shared by writing and reading XMP: the program's two namespaces, registered
// once at start-up, and the tables that pair every mapped IPTC dataset, program field and EXIF
// field with its XMP property, the form of the value and how it is converted.

#include "platform/dng/dng_xmp_sdk.h"

#include <cstdint>
#include <string>
#include <vector>

/// The program's metadata namespace (prefix "orquil") and its metadata-preset namespace (prefix
/// "orquilmp"). Sidecars written by every version carry these URIs: they never change.
inline constexpr const char* XMP_NS_ORQUIL = "http://ns.orquil-vantor.org/xmp/1.0/";
inline constexpr const char* XMP_NS_ORQUIL_PRESETS = "http://ns.orquil-vantor.org/xmp/presets/1.0/";

/// Starts the XMP toolkit with the program's namespaces; once per process, later calls do
/// nothing. Throws dng_exception when the toolkit or a namespace cannot be set up.
void RegisterXmpNamespaces();
/// Ends the toolkit at exit when it was started; failures are ignored.
void ShutDownXmpToolkit();

// Reading by the form the tables give. Other writers put a plain text where an alternative text
// or an array belongs; that text is the value.
/// The "x-default" item of an alternative text, or the plain text in its place.
bool GetXmpAltText(const dng_xmp_sdk& packet, const char* ns, const char* path, std::string& text);
/// The items of an array, or the one non-empty plain text in its place.
std::vector<std::string> GetXmpArrayItems(const dng_xmp_sdk& packet, const char* ns, const char* path);

/// Forms of XMP values in the mapping.
enum class XmpForm : std::uint8_t {
    Simple,
    Alt,    // the "x-default" item of an alternative text
    Bag,    // every value one item, unordered
    Seq,    // every value one item, ordered
    Struct, // fields of a structure
};

/// How an IPTC dataset travels.
enum class XmpIptcRule : std::uint8_t {
    Plain,
    ReleaseDate, // reading keeps only the digits
    DateTime,    // one date-time from a date and a time dataset
};

struct XmpIptcMapping {
    std::int32_t key;     // dataset << 16 | record
    std::int32_t timeKey; // the time dataset of a DateTime row, else 0
    const char* ns;
    const char* path;
    XmpForm form;
    XmpIptcRule rule;
};

struct XmpZelMapping {
    std::int32_t key;
    const char* ns;
    const char* path;
    XmpForm form;
};

/// How an EXIF field is written (and read back).
enum class XmpExifRule : std::uint8_t {
    Number,      // the first component as text
    Text,        // the ASCII value
    UserComment, // the display text of the field
    Array,       // every component as a bag item
    DateTime,    // with its sub-second field and the zone
    Coordinate,  // degrees and decimal minutes with the reference letter
    Reference,   // the letter at the end of its coordinate; no property of its own
    GpsTime,     // exif:GPSTimeStamp, in UTC
    GpsDate,     // the date part of exif:GPSTimeStamp; no property of its own
    Version,     // four bytes as "a.b.c.d"
    Flash,       // the flash structure
};

struct XmpExifMapping {
    std::uint16_t tag;
    const char* ns;
    const char* path;
    XmpForm form;
    std::uint16_t type; // the TIFF type of a field that reading creates
    XmpExifRule rule;
    std::uint16_t partnerTag; // the sub-second field of a date, the reference of a coordinate
};

inline constexpr std::int32_t IptcKey(int record, int dataset)
{
    return (dataset << 16) | record;
}

// IPTC datasets of the photoshop, dc, xmp and Iptc4xmpCore schemas and of the program's own.
inline constexpr XmpIptcMapping kXmpIptcMap[] = {
    {IptcKey(2, 5), 0, XMP_NS_DC, "dc:title", XmpForm::Alt, XmpIptcRule::Plain},
    {IptcKey(2, 7), 0, XMP_NS_ORQUIL, "orquil:EditStatus", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 10), 0, XMP_NS_PHOTOSHOP, "photoshop:Urgency", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 15), 0, XMP_NS_PHOTOSHOP, "photoshop:Category", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 20), 0, XMP_NS_PHOTOSHOP, "photoshop:SupplementalCategories", XmpForm::Bag, XmpIptcRule::Plain},
    {IptcKey(2, 22), 0, XMP_NS_ORQUIL, "orquil:FixtureIdentifier", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 25), 0, XMP_NS_DC, "dc:subject", XmpForm::Bag, XmpIptcRule::Plain},
    {IptcKey(2, 30), 0, XMP_NS_ORQUIL, "orquil:ReleaseDate", XmpForm::Simple, XmpIptcRule::ReleaseDate},
    {IptcKey(2, 35), 0, XMP_NS_ORQUIL, "orquil:ReleaseTime", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 40), 0, XMP_NS_PHOTOSHOP, "photoshop:Instructions", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 55), IptcKey(2, 60), XMP_NS_PHOTOSHOP, "photoshop:DateCreated", XmpForm::Simple, XmpIptcRule::DateTime},
    {IptcKey(2, 62), IptcKey(2, 63), XMP_NS_XMP, "xmp:CreateDate", XmpForm::Simple, XmpIptcRule::DateTime},
    {IptcKey(2, 65), 0, XMP_NS_ORQUIL, "orquil:OriginatingProgram", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 75), 0, XMP_NS_ORQUIL, "orquil:ObjectCycle", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 80), 0, XMP_NS_DC, "dc:creator", XmpForm::Seq, XmpIptcRule::Plain},
    {IptcKey(2, 85), 0, XMP_NS_PHOTOSHOP, "photoshop:AuthorsPosition", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 90), 0, XMP_NS_PHOTOSHOP, "photoshop:City", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 92), 0, XMP_NS_IPTC_CORE, "Iptc4xmpCore:Location", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 95), 0, XMP_NS_PHOTOSHOP, "photoshop:State", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 100), 0, XMP_NS_IPTC_CORE, "Iptc4xmpCore:CountryCode", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 101), 0, XMP_NS_PHOTOSHOP, "photoshop:Country", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 103), 0, XMP_NS_PHOTOSHOP, "photoshop:TransmissionReference", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 105), 0, XMP_NS_PHOTOSHOP, "photoshop:Headline", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 110), 0, XMP_NS_PHOTOSHOP, "photoshop:Credit", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 115), 0, XMP_NS_PHOTOSHOP, "photoshop:Source", XmpForm::Simple, XmpIptcRule::Plain},
    {IptcKey(2, 116), 0, XMP_NS_DC, "dc:rights", XmpForm::Alt, XmpIptcRule::Plain},
    {IptcKey(2, 120), 0, XMP_NS_DC, "dc:description", XmpForm::Alt, XmpIptcRule::Plain},
    {IptcKey(2, 122), 0, XMP_NS_PHOTOSHOP, "photoshop:CaptionWriter", XmpForm::Simple, XmpIptcRule::Plain},
};

// Program fields in the order reading visits them (develop settings, caption, label, then by key).
inline constexpr XmpZelMapping kXmpZelMap[] = {
    {1, XMP_NS_ORQUIL, "orquil:dpp", XmpForm::Alt},
    {2, XMP_NS_ORQUIL, "orquil:caption", XmpForm::Simple},
    {14, XMP_NS_XMP, "xmp:Label", XmpForm::Simple},
    {3, XMP_NS_ORQUIL, "orquil:datetime", XmpForm::Simple},
    {4, XMP_NS_ORQUIL, "orquil:author", XmpForm::Simple},
    {5, XMP_NS_ORQUIL, "orquil:rating", XmpForm::Simple},
    {6, XMP_NS_ORQUIL, "orquil:tagged", XmpForm::Simple},
    {7, XMP_NS_ORQUIL, "orquil:notes", XmpForm::Simple},
    {8, XMP_NS_ORQUIL, "orquil:keywords", XmpForm::Bag},
    {9, XMP_NS_ORQUIL, "orquil:categories", XmpForm::Simple},
    {10, XMP_NS_ORQUIL, "orquil:image_edited", XmpForm::Simple},
    {11, XMP_NS_ORQUIL, "orquil:rawrppused", XmpForm::Simple},
    {12, XMP_NS_ORQUIL, "orquil:GPSLatitudeExist", XmpForm::Simple},
    {13, XMP_NS_ORQUIL, "orquil:GPSLongitudeExist", XmpForm::Simple},
};
/// Develop settings of older sidecars, read when "orquil:dpp" is absent.
inline constexpr const char* kXmpLegacyDevelopPath = "orquil:rpp";

inline constexpr std::uint16_t kExifTagDateTime = 306;
inline constexpr std::uint16_t kExifTagDateTimeOriginal = 36867;
inline constexpr std::uint16_t kExifTagDateTimeDigitized = 36868;
inline constexpr std::uint16_t kExifTagSubSecTime = 37520;
inline constexpr std::uint16_t kExifTagSubSecTimeOriginal = 37521;
inline constexpr std::uint16_t kExifTagSubSecTimeDigitized = 37522;
inline constexpr std::uint16_t kExifTagFlash = 37385;
inline constexpr std::uint16_t kExifTagGpsTimeStamp = 45063;
inline constexpr std::uint16_t kExifTagGpsDateStamp = 45085;

// EXIF, TIFF and GPS fields in the order reading visits them, each with the TIFF type the EXIF
// standard gives the field (the APEX shutter speed, brightness and exposure bias are signed).
inline constexpr XmpExifMapping kXmpExifMap[] = {
    {270, XMP_NS_TIFF, "tiff:ImageDescription", XmpForm::Alt, 2, XmpExifRule::Text, 0},
    {271, XMP_NS_TIFF, "tiff:Make", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {272, XMP_NS_TIFF, "tiff:Model", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {274, XMP_NS_TIFF, "tiff:Orientation", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {282, XMP_NS_TIFF, "tiff:XResolution", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {283, XMP_NS_TIFF, "tiff:YResolution", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {296, XMP_NS_TIFF, "tiff:ResolutionUnit", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {305, XMP_NS_TIFF, "tiff:Software", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {306, XMP_NS_TIFF, "tiff:DateTime", XmpForm::Simple, 2, XmpExifRule::DateTime, kExifTagSubSecTime},
    {315, XMP_NS_TIFF, "tiff:Artist", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {318, XMP_NS_TIFF, "tiff:WhitePoint", XmpForm::Bag, 5, XmpExifRule::Array, 0},
    {319, XMP_NS_TIFF, "tiff:PrimaryChromaticities", XmpForm::Bag, 5, XmpExifRule::Array, 0},
    {529, XMP_NS_TIFF, "tiff:YCbCrCoefficients", XmpForm::Bag, 5, XmpExifRule::Array, 0},
    {531, XMP_NS_TIFF, "tiff:YCbCrPositioning", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {532, XMP_NS_TIFF, "tiff:ReferenceBlackWhite", XmpForm::Bag, 5, XmpExifRule::Array, 0},
    {33432, XMP_NS_TIFF, "tiff:Copyright", XmpForm::Alt, 2, XmpExifRule::Text, 0},
    {33434, XMP_NS_EXIF, "exif:ExposureTime", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {33437, XMP_NS_EXIF, "exif:FNumber", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {34850, XMP_NS_EXIF, "exif:ExposureProgram", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {34852, XMP_NS_EXIF, "exif:SpectralSensitivity", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {34855, XMP_NS_EXIF, "exif:ISOSpeedRatings", XmpForm::Bag, 3, XmpExifRule::Array, 0},
    {36864, XMP_NS_EXIF, "exif:ExifVersion", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {36867, XMP_NS_EXIF, "exif:DateTimeOriginal", XmpForm::Simple, 2, XmpExifRule::DateTime,
     kExifTagSubSecTimeOriginal},
    {36868, XMP_NS_EXIF, "exif:DateTimeDigitized", XmpForm::Simple, 2, XmpExifRule::DateTime,
     kExifTagSubSecTimeDigitized},
    {37121, XMP_NS_EXIF, "exif:ComponentsConfiguration", XmpForm::Bag, 7, XmpExifRule::Array, 0},
    {37122, XMP_NS_EXIF, "exif:CompressedBitsPerPixel", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {37377, XMP_NS_EXIF, "exif:ShutterSpeedValue", XmpForm::Simple, 10, XmpExifRule::Number, 0},
    {37378, XMP_NS_EXIF, "exif:ApertureValue", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {37379, XMP_NS_EXIF, "exif:BrightnessValue", XmpForm::Simple, 10, XmpExifRule::Number, 0},
    {37380, XMP_NS_EXIF, "exif:ExposureBiasValue", XmpForm::Simple, 10, XmpExifRule::Number, 0},
    {37381, XMP_NS_EXIF, "exif:MaxApertureValue", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {37382, XMP_NS_EXIF, "exif:SubjectDistance", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {37383, XMP_NS_EXIF, "exif:MeteringMode", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {37384, XMP_NS_EXIF, "exif:LightSource", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {37385, XMP_NS_EXIF, "exif:Flash", XmpForm::Struct, 3, XmpExifRule::Flash, 0},
    {37386, XMP_NS_EXIF, "exif:FocalLength", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {37510, XMP_NS_EXIF, "exif:UserComment", XmpForm::Alt, 7, XmpExifRule::UserComment, 0},
    {40960, XMP_NS_EXIF, "exif:FlashpixVersion", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {40961, XMP_NS_EXIF, "exif:ColorSpace", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {40962, XMP_NS_EXIF, "exif:PixelXDimension", XmpForm::Simple, 4, XmpExifRule::Number, 0},
    {40963, XMP_NS_EXIF, "exif:PixelYDimension", XmpForm::Simple, 4, XmpExifRule::Number, 0},
    {40964, XMP_NS_EXIF, "exif:RelatedSoundFile", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {41483, XMP_NS_EXIF, "exif:FlashEnergy", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {41486, XMP_NS_EXIF, "exif:FocalPlaneXResolution", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {41487, XMP_NS_EXIF, "exif:FocalPlaneYResolution", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {41488, XMP_NS_EXIF, "exif:FocalPlaneResolutionUnit", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41492, XMP_NS_EXIF, "exif:SubjectLocation", XmpForm::Bag, 4, XmpExifRule::Array, 0},
    {41493, XMP_NS_EXIF, "exif:ExposureIndex", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {41495, XMP_NS_EXIF, "exif:SensingMethod", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41728, XMP_NS_EXIF, "exif:FileSource", XmpForm::Simple, 7, XmpExifRule::Number, 0},
    {41729, XMP_NS_EXIF, "exif:SceneType", XmpForm::Simple, 7, XmpExifRule::Number, 0},
    {37396, XMP_NS_EXIF, "exif:SubjectArea", XmpForm::Bag, 3, XmpExifRule::Array, 0},
    {41985, XMP_NS_EXIF, "exif:CustomRendered", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41986, XMP_NS_EXIF, "exif:ExposureMode", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41987, XMP_NS_EXIF, "exif:WhiteBalance", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41988, XMP_NS_EXIF, "exif:DigitalZoomRatio", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {41989, XMP_NS_EXIF, "exif:FocalLengthIn35mmFilm", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    // The name earlier versions wrote: their sidecars keep the value.
    {41989, XMP_NS_EXIF, "exif:FocalLengthIn35mmFormat", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41990, XMP_NS_EXIF, "exif:SceneCaptureType", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41991, XMP_NS_EXIF, "exif:GainControl", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41992, XMP_NS_EXIF, "exif:Contrast", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41993, XMP_NS_EXIF, "exif:Saturation", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41994, XMP_NS_EXIF, "exif:Sharpness", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41995, XMP_NS_EXIF, "exif:DeviceSettingDescription", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {41996, XMP_NS_EXIF, "exif:SubjectDistanceRange", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {42016, XMP_NS_EXIF, "exif:ImageUniqueID", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {42033, XMP_NS_AUX, "aux:SerialNumber", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {42036, XMP_NS_AUX, "aux:Lens", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45056, XMP_NS_EXIF, "exif:GPSVersionID", XmpForm::Simple, 1, XmpExifRule::Version, 0},
    {45058, XMP_NS_EXIF, "exif:GPSLatitude", XmpForm::Simple, 5, XmpExifRule::Coordinate, 45057},
    {45057, XMP_NS_EXIF, "exif:GPSLatitude", XmpForm::Simple, 2, XmpExifRule::Reference, 45058},
    {45060, XMP_NS_EXIF, "exif:GPSLongitude", XmpForm::Simple, 5, XmpExifRule::Coordinate, 45059},
    {45059, XMP_NS_EXIF, "exif:GPSLongitude", XmpForm::Simple, 2, XmpExifRule::Reference, 45060},
    {45061, XMP_NS_EXIF, "exif:GPSAltitudeRef", XmpForm::Simple, 1, XmpExifRule::Number, 0},
    {45062, XMP_NS_EXIF, "exif:GPSAltitude", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45063, XMP_NS_EXIF, "exif:GPSTimeStamp", XmpForm::Simple, 5, XmpExifRule::GpsTime, 45085},
    {45064, XMP_NS_EXIF, "exif:GPSSatellites", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45065, XMP_NS_EXIF, "exif:GPSStatus", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45066, XMP_NS_EXIF, "exif:GPSMeasureMode", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45067, XMP_NS_EXIF, "exif:GPSDOP", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45068, XMP_NS_EXIF, "exif:GPSSpeedRef", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45069, XMP_NS_EXIF, "exif:GPSSpeed", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45070, XMP_NS_EXIF, "exif:GPSTrackRef", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45071, XMP_NS_EXIF, "exif:GPSTrack", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45072, XMP_NS_EXIF, "exif:GPSImgDirectionRef", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45073, XMP_NS_EXIF, "exif:GPSImgDirection", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45074, XMP_NS_EXIF, "exif:GPSMapDatum", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45076, XMP_NS_EXIF, "exif:GPSDestLatitude", XmpForm::Simple, 5, XmpExifRule::Coordinate, 45075},
    {45075, XMP_NS_EXIF, "exif:GPSDestLatitude", XmpForm::Simple, 2, XmpExifRule::Reference, 45076},
    {45078, XMP_NS_EXIF, "exif:GPSDestLongitude", XmpForm::Simple, 5, XmpExifRule::Coordinate, 45077},
    {45077, XMP_NS_EXIF, "exif:GPSDestLongitude", XmpForm::Simple, 2, XmpExifRule::Reference, 45078},
    {45079, XMP_NS_EXIF, "exif:GPSDestBearingRef", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45080, XMP_NS_EXIF, "exif:GPSDestBearing", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45081, XMP_NS_EXIF, "exif:GPSDestDistanceRef", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45082, XMP_NS_EXIF, "exif:GPSDestDistance", XmpForm::Simple, 5, XmpExifRule::Number, 0},
    {45083, XMP_NS_EXIF, "exif:GPSProcessingMethod", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45084, XMP_NS_EXIF, "exif:GPSAreaInformation", XmpForm::Simple, 2, XmpExifRule::Text, 0},
    {45085, XMP_NS_EXIF, "exif:GPSTimeStamp", XmpForm::Simple, 2, XmpExifRule::GpsDate, 45063},
    {45086, XMP_NS_EXIF, "exif:GPSDifferential", XmpForm::Simple, 3, XmpExifRule::Number, 0},
    {259, XMP_NS_TIFF, "tiff:Compression", XmpForm::Simple, 3, XmpExifRule::Number, 0},
};

/// The row of a tag (the first one for a tag that has several), or null.
const XmpExifMapping* FindXmpExifMapping(std::uint16_t tag);
const XmpIptcMapping* FindXmpIptcMapping(std::int32_t key);
const XmpZelMapping* FindXmpZelMapping(std::int32_t key);
