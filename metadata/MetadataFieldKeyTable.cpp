/*
 * Turns a compile-time list of text keys into a sorted table and looks up a key's metadata tag in
 * it by binary search. The table is built on first use and does not change afterwards, so returned
 * pointers and spans stay usable while the program runs. Records finds the end of the table by its
 * closing record of tag -1 and hides that record; Find and Count both work on the span Records
 * gives. Table keys and searched keys are cut and compared the same way, which is what makes the
 * binary search valid.
 */
#include "metadata/MetadataFieldKeyTable.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

// The source form of a record: the key is a view of a literal, which KeyRecordTable copies into
// the fixed 55-unit buffer of MetadataFieldKeyRecord.
struct KeySource {
    // At most 54 units survive the copy, so two keys must differ within that length; the longest
    // here has 42.
    std::u16string_view key;
    // Must not be -1: Records would take such an entry for the end and lose it and the keys sorted
    // after it.
    std::int32_t tag;
    // Only carried through to the record; Find also returns keys with 0 here, so the caller has to
    // test it.
    std::int32_t importable;
};

// The order here is free, since the table is sorted when built; tags 482 to 519, for instance,
// stand before 172 to 195. Keys must be unique, because with two equal ones it is unspecified
// which tag Find returns. Spelling counts letter by letter: after a change to a key, Find no
// longer knows its former spelling. Not every tag has a key; 76 to 81, for example, cannot be
// reached by name.
constexpr KeySource kKeys[] = {
    {u"MDSF_DB_AUTHOR", 17, 1},
    {u"MDSF_DB_DATE", 18, 1},
    {u"MDSF_DB_CAPTION", 19, 1},
    {u"MDSF_DB_NOTES", 20, 1},
    {u"MDSF_DB_RATING", 21, 1},
    {u"MDSF_DB_KEYWORDS", 22, 1},
    {u"MDSF_DB_CATEGORIES", 23, 1},
    {u"MDSF_DB_ISTAGGED", 24, 1},
    {u"MDSF_DB_LABEL", 31, 1},
    {u"MDSF_IMAGE_BPP", 40, 0},
    {u"MDSF_IMAGE_FLAGS", 41, 0},
    {u"MDSF_IMAGE_HEIGHT", 42, 0},
    {u"MDSF_IMAGE_NUM_PAGES", 43, 0},
    {u"MDSF_IMAGE_TYPE", 44, 0},
    {u"MDSF_IMAGE_WIDTH", 45, 0},
    {u"MDSF_IMAGE_UNCOMPRESSED_SIZE", 46, 0},
    {u"MDSF_IMAGE_PROPERTIES", 47, 0},
    {u"MDSF_IMAGE_ORIENTATION", 48, 0},
    {u"MDSF_IMAGE_DIMENSIONS", 49, 0},
    {u"MDSF_EXIF_CAPTION", 50, 1},
    {u"MDSF_EXIF_KEYWORDS", 51, 1},
    {u"MDSF_EXIF_PAGENUMBER", 52, 0},
    {u"MDSF_EXIF_COMMENT", 53, 1},
    {u"MDSF_EXIF_IMAGEDESCRIPTION", 54, 1},
    {u"MDSF_EXIF_MAKE", 55, 0},
    {u"MDSF_EXIF_MODEL", 56, 0},
    {u"MDSF_EXIF_ORIENTATION", 57, 0},
    {u"MDSF_EXIF_XRESOLUTION", 58, 0},
    {u"MDSF_EXIF_YRESOLUTION", 59, 0},
    {u"MDSF_EXIF_RESOLUTIONUNIT", 60, 0},
    {u"MDSF_EXIF_SOFTWARE", 61, 0},
    {u"MDSF_EXIF_DATETIME", 62, 0},
    {u"MDSF_EXIF_ARTIST", 63, 1},
    {u"MDSF_EXIF_WHITEPOINT", 64, 0},
    {u"MDSF_EXIF_PRIMARYCHROMATICITIES", 65, 0},
    {u"MDSF_EXIF_YCBCRCOEFFICIENTS", 66, 0},
    {u"MDSF_EXIF_YCBCRPOSITIONING", 67, 0},
    {u"MDSF_EXIF_REFERENCEBLACKWHITE", 68, 0},
    {u"MDSF_EXIF_COPYRIGHT", 69, 1},
    {u"MDSF_EXIF_EXPOSURETIME", 70, 0},
    {u"MDSF_EXIF_FNUMBER", 71, 0},
    {u"MDSF_EXIF_EXPOSUREPROGRAM", 72, 0},
    {u"MDSF_EXIF_SPECTRALSENSITIVITY", 73, 0},
    {u"MDSF_EXIF_ISOSPEEDRATINGS", 74, 0},
    {u"MDSF_EXIF_OPTOELECTRICCOEFF", 75, 0},
    {u"MDSF_EXIF_EXIFVERSION", 82, 0},
    {u"MDSF_EXIF_DATETIMEORIGINAL", 83, 0},
    {u"MDSF_EXIF_DATETIMEDIGITIZED", 84, 0},
    {u"MDSF_EXIF_COMPONENTCONFIG", 85, 0},
    {u"MDSF_EXIF_COMPRESSEDBPP", 86, 0},
    {u"MDSF_EXIF_SHUTTERSPEEDVALUE", 87, 0},
    {u"MDSF_EXIF_APERTUREVALUE", 88, 0},
    {u"MDSF_EXIF_BRIGHTNESSVALUE", 89, 0},
    {u"MDSF_EXIF_EXPOSUREBIASVALUE", 90, 0},
    {u"MDSF_EXIF_MAXAPERTUREVALUE", 91, 0},
    {u"MDSF_EXIF_SUBJECTDISTANCE", 92, 0},
    {u"MDSF_EXIF_METERINGMODE", 93, 0},
    {u"MDSF_EXIF_LIGHTSOURCE", 94, 0},
    {u"MDSF_EXIF_FLASH", 95, 0},
    {u"MDSF_EXIF_FOCALLENGTH", 96, 0},
    {u"MDSF_EXIF_USERCOMMENT", 99, 1},
    {u"MDSF_EXIF_SUBSECTIME", 100, 0},
    {u"MDSF_EXIF_SUBSECTIMEORIGINAL", 101, 0},
    {u"MDSF_EXIF_SUBSECTIMEDIGITIZED", 102, 0},
    {u"MDSF_EXIF_FLASHPIXVERSION", 103, 0},
    {u"MDSF_EXIF_COLORSPACE", 104, 0},
    {u"MDSF_EXIF_PIXELXDIMENSION", 105, 0},
    {u"MDSF_EXIF_PIXELYDIMENSION", 106, 0},
    {u"MDSF_EXIF_RELATEDSOUNDFILE", 107, 0},
    {u"MDSF_EXIF_INTEROPERABILITYIFD", 108, 0},
    {u"MDSF_EXIF_FLASHENERGY", 109, 0},
    {u"MDSF_EXIF_SPATIALFREQRESPONSE", 110, 0},
    {u"MDSF_EXIF_FOCALPLANEXRES", 111, 0},
    {u"MDSF_EXIF_FOCALPLANEYRES", 112, 0},
    {u"MDSF_EXIF_FOCALPLANERESUNIT", 113, 0},
    {u"MDSF_EXIF_SUBJECTLOCATION", 114, 0},
    {u"MDSF_EXIF_EXPOSUREINDEX", 115, 0},
    {u"MDSF_EXIF_SENSINGMETHOD", 116, 0},
    {u"MDSF_EXIF_FILESOURCE", 117, 0},
    {u"MDSF_EXIF_SCENETYPE", 118, 0},
    {u"MDSF_EXIF_CFAPATTERN", 119, 0},
    {u"MDSF_EXIF_SUBJECTAREA", 120, 0},
    {u"MDSF_EXIF_CUSTOMRENDERED", 121, 0},
    {u"MDSF_EXIF_EXPOSUREMODE", 122, 0},
    {u"MDSF_EXIF_WHITEBALANCE", 123, 0},
    {u"MDSF_EXIF_DIGITALZOOMRATIO", 124, 0},
    {u"MDSF_EXIF_FOCALLENGTHIN35MMFILM", 125, 0},
    {u"MDSF_EXIF_SCENECAPTURETYPE", 126, 0},
    {u"MDSF_EXIF_GAINCONTROL", 127, 0},
    {u"MDSF_EXIF_CONTRAST", 128, 0},
    {u"MDSF_EXIF_SATURATION", 129, 0},
    {u"MDSF_EXIF_SHARPNESS", 130, 0},
    {u"MDSF_EXIF_DEVICESETTINGDESCRIPTION", 131, 0},
    {u"MDSF_EXIF_SUBJECTDISTANCERANGE", 132, 0},
    {u"MDSF_EXIF_IMAGEUNIQUEID", 133, 0},
    {u"MDSF_EXIF_GPSVERSIONID", 140, 0},
    {u"MDSF_EXIF_GPSLATITUDEREF", 141, 0},
    {u"MDSF_EXIF_GPSLATITUDE", 142, 0},
    {u"MDSF_EXIF_GPSLONGITUDEREF", 143, 0},
    {u"MDSF_EXIF_GPSLONGITUDE", 144, 0},
    {u"MDSF_EXIF_GPSALTITUDEREF", 145, 0},
    {u"MDSF_EXIF_GPSALTITUDE", 146, 0},
    {u"MDSF_EXIF_GPSTIMESTAMP", 147, 0},
    {u"MDSF_EXIF_GPSSATELLITES", 148, 0},
    {u"MDSF_EXIF_GPSSTATUS", 149, 0},
    {u"MDSF_EXIF_GPSMEASUREMODE", 150, 0},
    {u"MDSF_EXIF_GPSDOP", 151, 0},
    {u"MDSF_EXIF_GPSSPEEDREF", 152, 0},
    {u"MDSF_EXIF_GPSSPEED", 153, 0},
    {u"MDSF_EXIF_GPSTRACKREF", 154, 0},
    {u"MDSF_EXIF_GPSTRACK", 155, 0},
    {u"MDSF_EXIF_GPSIMGDIRECTIONREF", 156, 0},
    {u"MDSF_EXIF_GPSIMGDIRECTION", 157, 0},
    {u"MDSF_EXIF_GPSMAPDATUM", 158, 0},
    {u"MDSF_EXIF_GPSDESTLATITUDEREF", 159, 0},
    {u"MDSF_EXIF_GPSDESTLATITUDE", 160, 0},
    {u"MDSF_EXIF_GPSDESTLONGITUDEREF", 161, 0},
    {u"MDSF_EXIF_GPSDESTLONGITUDE", 162, 0},
    {u"MDSF_EXIF_GPSDESTBEARINGREF", 163, 0},
    {u"MDSF_EXIF_GPSDESTBEARING", 164, 0},
    {u"MDSF_EXIF_GPSDESTDISTANCEREF", 165, 0},
    {u"MDSF_EXIF_GPSDESTDISTANCE", 166, 0},
    {u"MDSF_EXIF_GPSPROCESSINGMETHOD", 167, 0},
    {u"MDSF_EXIF_GPSAREAINFORMATION", 168, 0},
    {u"MDSF_EXIF_GPSDATESTAMP", 169, 0},
    {u"MDSF_EXIF_GPSDIFFERENTIAL", 170, 0},
    {u"MDSF_IPTC_OBJECTNAME", 482, 1},
    {u"MDSF_IPTC_EDITSTATUS", 483, 1},
    {u"MDSF_IPTC_URGENCY", 484, 1},
    {u"MDSF_IPTC_CATEGORY", 485, 1},
    {u"MDSF_IPTC_SUPPLEMENTALCATEGORIES", 486, 1},
    {u"MDSF_IPTC_FIXTUREINDENTIFIER", 487, 1},
    {u"MDSF_IPTC_KEYWORDS", 488, 1},
    {u"MDSF_IPTC_RELEASEDATETIME", 489, 1},
    {u"MDSF_IPTC_SPECIALINSTRUCTIONS", 490, 1},
    {u"MDSF_IPTC_DATETIMECREATED", 491, 1},
    {u"MDSF_IPTC_ORIGINATINGPROGRAM", 492, 1},
    {u"MDSF_IPTC_OBJECTCYCLE", 493, 1},
    {u"MDSF_IPTC_BYLINE", 494, 1},
    {u"MDSF_IPTC_BYLINETITLE", 495, 1},
    {u"MDSF_IPTC_CITY", 496, 1},
    {u"MDSF_IPTC_SUBLOCATION", 497, 1},
    {u"MDSF_IPTC_PROVICESTATE", 498, 1},
    {u"MDSF_IPTC_PRIMARYCODELOCATION", 499, 1},
    {u"MDSF_IPTC_PRIMARYLOCATIONNAME", 500, 1},
    {u"MDSF_IPTC_TRANSMISSIONREFERNCE", 501, 1},
    {u"MDSF_IPTC_HEADLINE", 502, 1},
    {u"MDSF_IPTC_CREDIT", 503, 1},
    {u"MDSF_IPTC_SOURCE", 504, 1},
    {u"MDSF_IPTC_COPYRIGHTNOTICE", 505, 1},
    {u"MDSF_IPTC_CAPTIONABSTRACT", 506, 1},
    {u"MDSF_IPTC_WRITEREDITOR", 507, 1},
    {u"MDSF_IPTC_INTELLECTUALGENRE", 508, 1},
    {u"MDSF_IPTC_SUBJECTCODE", 509, 1},
    {u"MDSF_IPTC_SCENECODE", 510, 1},
    {u"MDSF_IPTC_USAGETERMS", 511, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_ADDRESS", 512, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_CITY", 513, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_COUNTRY", 514, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_EMAILADDRESS", 515, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_PHONENUMBERS", 516, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_POSTALCODE", 517, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_STATEPROVINCE", 518, 1},
    {u"MDSF_IPTC_CREATORCONTACTINFO_WEBURLS", 519, 1},
    {u"MDSF_MEDIA_TYPE", 172, 0},
    {u"MDSF_MEDIA_LENGTH", 173, 0},
    {u"MDSF_MEDIA_FRAMERATE", 174, 0},
    {u"MDSF_MEDIA_CHANNEL", 175, 0},
    {u"MDSF_MEDIA_SAMPLEPERSEC", 176, 0},
    {u"MDSF_MEDIA_BITSPERSAMPLE", 177, 0},
    {u"MDSF_MEDIA_MP3ID3_ARTIST", 178, 0},
    {u"MDSF_MEDIA_MP3ID3_TITLE", 179, 0},
    {u"MDSF_MEDIA_MP3ID3_ALBUM", 180, 0},
    {u"MDSF_MEDIA_MP3ID3_COMMENT", 181, 0},
    {u"MDSF_MEDIA_MP3ID3_YEAR", 182, 0},
    {u"MDSF_MEDIA_MP3ID3_TRACK", 183, 0},
    {u"MDSF_MEDIA_MP3ID3_GENREINDEX", 184, 0},
    {u"MDSF_MEDIA_MP3ID3_GENRENAME", 185, 0},
    {u"MDSF_MEDIA_MP3ID3_LENGTH", 186, 0},
    {u"MDSF_MEDIA_MP3ID3_MPEGVERSION", 187, 0},
    {u"MDSF_MEDIA_MP3ID3_MPEGLAYER", 188, 0},
    {u"MDSF_MEDIA_MP3ID3_NUMFRAMES", 189, 0},
    {u"MDSF_MEDIA_MP3ID3_BITRATE", 190, 0},
    {u"MDSF_MEDIA_MP3ID3_SAMPLERATE", 191, 0},
    {u"MDSF_MEDIA_MP3ID3_CHANNELMODE", 192, 0},
    {u"MDSF_MEDIA_MP3ID3_EMPHASIS", 193, 0},
    {u"MDSF_MEDIA_MP3ID3_COPYRIGHTED", 194, 0},
    {u"MDSF_MEDIA_MP3ID3_ORIGINAL", 195, 0},
};

// Orders two null-terminated keys by code unit, negative when a comes first. A key that is the
// beginning of another sorts before it, as MDSF_EXIF_GPSLATITUDE does before
// MDSF_EXIF_GPSLATITUDEREF. The sort and the search both use this function and must keep sharing
// it, or lower_bound could miss keys that are present.
int CompareFieldKeys(const char16_t* a, const char16_t* b)
{
    // The views end at the first null, so the zero filling behind a short key plays no part.
    return std::u16string_view(a).compare(std::u16string_view(b));
}

/// Built once and sorted by key in code-unit order, ending with an empty record of tag -1.
const std::vector<MetadataFieldKeyRecord>& KeyRecordTable()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // records do not move afterwards, which lets Find hand out pointers.
    static const std::vector<MetadataFieldKeyRecord> table = [] {
        std::vector<MetadataFieldKeyRecord> records;
        for (const KeySource& source : kKeys) {
            // Zero-initialised, so whatever the copy leaves untouched is null; with at most 54
            // units copied, key[54] stays the terminator.
            MetadataFieldKeyRecord record{};
            std::copy_n(source.key.begin(), std::min<std::size_t>(source.key.size(), 54), record.key);
            record.tag = source.tag;
            record.importable = source.importable;
            records.push_back(record);
        }
        std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return CompareFieldKeys(a.key, b.key) < 0; });
        // Must come after the sort: its empty key would otherwise move to the front, and Records
        // would count zero records.
        records.push_back(MetadataFieldKeyRecord{{}, -1, 0});
        return records;
    }();
    return table;
}

} // namespace

namespace MetadataFieldKeyTable {

// Cuts the key as the table does, then searches the sorted records; an empty or unknown key gives
// null.
const MetadataFieldKeyRecord* Find(std::u16string_view key)
{
    // Same size and zero filling as the record's key, so a 60-character key is reduced to its
    // first 54 units and is still terminated.
    char16_t wanted[55] = {};
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 54), wanted);
    // Also catches a key whose first unit is null.
    if (wanted[0] == 0)
        return nullptr;
    const auto records = Records();
    // Yields the first record not below the wanted key, which need not be a match.
    auto it = std::lower_bound(records.begin(), records.end(), wanted,
                               [](const MetadataFieldKeyRecord& r, const char16_t* k) { return CompareFieldKeys(r.key, k) < 0; });
    // Searching MDSF_EXIF_GPS lands on MDSF_EXIF_GPSALTITUDE, so equality has to be checked; a key
    // above the last record gives end, which must not be read.
    if (it == records.end() || CompareFieldKeys(it->key, wanted) != 0)
        return nullptr;
    return &*it;
}

std::span<const MetadataFieldKeyRecord> Records()
{
    const auto& table = KeyRecordTable();
    std::size_t count = 0;
    // Has no bound but the closing record, so that record must stay in the table. The walk is
    // repeated on each call, and so once per Find.
    while (table[count].tag != -1)
        ++count;
    return {table.data(), count};
}

// Walks the table again through Records, so a loop does better to keep the value.
int Count() { return static_cast<int>(Records().size()); }

} // namespace MetadataFieldKeyTable
