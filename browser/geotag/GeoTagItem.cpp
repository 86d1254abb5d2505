/*
 * Converts between signed decimal degrees and the metadata's pair of unsigned text and hemisphere
 * letter, and answers the map's questions about one directory entry. Reading fetches four texts
 * through ReadText and parses them; writing sets fields one by one through SetText, then names the
 * same fields in a single WriteMetadata call. An item without an entry answers with zeros, empty
 * text or false.
 */
#include "browser/geotag/GeoTagItem.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/GPSCoordinate.h"
#include "metadata/MetadataValue.h"

#include <array>
#include <cmath>

namespace {

// The GPS fields of the metadata model: value texts and their hemisphere letters.
constexpr int kLatitudeText = 142;
constexpr int kLatitudeReference = 141;
constexpr int kLongitudeText = 144;
constexpr int kLongitudeReference = 143;
// The IPTC place fields, in the order they are written.
constexpr std::array<int, 5> kPlaceFields{500, 499, 498, 496, 497};
/// Metadata reads that load what they need; writes that go to the record and the pending file.
constexpr int kReadLoading = 0;
constexpr int kUpdatePending = 2;

// Packs up to four letters with the first in the lowest byte: "JPG" becomes 0x0047504A, its top
// byte left 0. The step through unsigned char keeps a negative char from spreading sign bits over
// the other bytes.
constexpr std::uint32_t FourLetters(const char* code)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4 && code[i] != 0; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (8 * i);
    return value;
}

} // namespace

std::u16string FormatLocationText(double degrees)
{
    GPSCoordinate coordinate;
    // The sign is dropped here, so the caller has to store the hemisphere letter beside this text.
    coordinate.SetDegrees(std::isfinite(degrees) ? std::fabs(degrees) : 0.0);
    char16_t buffer[64];
    if (coordinate.FormatParts(buffer, 64, nullptr) <= 0)
        return u"0, 0' 0.000000\"";
    return buffer;
}

bool ParseLocationText(const std::u16string& value, const std::u16string& reference, bool latitude, double& degrees)
{
    bool digit = false;
    for (char16_t c : value)
        digit = digit || (c >= u'0' && c <= u'9');
    // Text without an ASCII digit, such as an empty field, is refused here instead of being left
    // to SetText to interpret.
    if (!digit)
        return false;
    GPSCoordinate coordinate;
    coordinate.SetText(value.c_str(), static_cast<int>(value.size()), 1);
    double result = coordinate.GetDegrees();
    if (!std::isfinite(result) || result > (latitude ? 90.0 : 180.0))
        return false;
    // The limit above is tested before the sign goes on. The letters must match exactly: 12.5 with
    // an empty reference becomes -12.5 as a latitude but stays 12.5 as a longitude.
    if (latitude ? reference != u"N" : reference == u"W")
        result = -result;
    degrees = result;
    return true;
}

// ---- An entry as a map image ----

std::int64_t GeoTagDirEntryItem::GetAssetID()
{
    return m_entry ? m_entry->GetAssetID(0) : 0;
}

std::u16string GeoTagDirEntryItem::GetPath()
{
    return m_entry ? m_entry->GetPath() : std::u16string();
}

std::uint64_t GeoTagDirEntryItem::GetFileSize()
{
    std::uint64_t size = 0;
    if (m_entry)
        m_entry->GetFileSize(size, 0);
    return size;
}

FILETIME GeoTagDirEntryItem::GetModifiedTime()
{
    FILETIME time{};
    if (m_entry)
        m_entry->GetModifiedTime(time, 0);
    return time;
}

void GeoTagDirEntryItem::GetDimensions(std::int32_t& width, std::int32_t& height, std::int32_t& bitsPerPixel)
{
    // Zeroed first because the results of the calls below are not checked.
    width = height = bitsPerPixel = 0;
    if (!m_entry)
        return;
    m_entry->GetWidth(width, 0);
    m_entry->GetHeight(height, 0);
    if (AssetPtr asset = m_entry->GetAsset())
        asset->GetBitDepth(bitsPerPixel, 0);
}

bool GeoTagDirEntryItem::CanGeotag()
{
    if (!m_entry || !m_entry->IsImage())
        return false;
    if (m_entry->IsOutsideCatalog(0, true) || m_entry->IsReadOnly() || m_entry->IsFolder(1) ||
        m_entry->IsArchive() || m_entry->IsInOfflineFolder() || m_entry->IsShortcut())
        return false;
    DirEntryRefCountPtr parent = m_entry->GetParent();
    if (!parent || parent->IsArchiveFolder() || parent->IsArchive())
        return false;
    // RAW images are accepted here, without needing an asset or one of the format codes below.
    if (m_entry->IsRAW())
        return true;
    AssetPtr asset = m_entry->GetAsset();
    if (!asset)
        return false;
    // Stays 0 when neither source below yields a format; 0 equals none of the accepted codes, so
    // the answer is then false.
    std::uint32_t code = 0;
    ImageTypeItem type;
    if (asset->LoadImageType(m_knownOnly ? kReadCatalogOnly : kReadLoading, &type)) {
        code = type.FormatCode();
    } else if (IEntryDataManager* data = m_entry->GetDataManager()) {
        // No image type of the catalogue's list (the data manager keeps none): the decoder's
        // format of the file's name stands in, as it does for the asset's own metadata kinds.
        code = data->GetFormatHost().CheckFileExtension(m_entry->GetName());
    }
    return code == FourLetters("JPG") || code == FourLetters("PNG") || code == FourLetters("PSD") ||
           code == FourLetters("TIFF");
}

bool GeoTagDirEntryItem::ReadText(int tag, std::u16string& text)
{
    MetadataValue value;
    if (!m_entry || !m_entry->GetMetadata(tag, value, m_knownOnly ? kReadCatalogOnly : kReadLoading, true))
        return false;
    return value.GetDisplayText(text);
}

bool GeoTagDirEntryItem::SetText(int tag, const std::u16string& text)
{
    if (!m_entry || !m_handler)
        return false;
    const MetadataField* field = m_handler->GetField(tag);
    MetadataValue value;
    // A catalogue keeps the hemisphere letters as choices of a list: the letter names its choice.
    if (field && field->GetType() == kFieldTypeSingleLookupList) {
        // A text that leaves the list value unset fails here, before the entry's metadata is
        // touched.
        if (!value.SetListFromText(field, text) || !value.IsSet())
            return false;
    } else if (!value.SetString(field, text)) {
        return false;
    }
    return m_entry->SetMetadata(tag, value, kUpdatePending, true);
}

bool GeoTagDirEntryItem::ReadLocation(double& latitude, double& longitude)
{
    std::u16string latitudeText, longitudeText, latitudeReference, longitudeReference;
    if (!ReadText(kLatitudeText, latitudeText) || !ReadText(kLongitudeText, longitudeText) ||
        !ReadText(kLatitudeReference, latitudeReference) || !ReadText(kLongitudeReference, longitudeReference))
        return false;
    // Parsed into locals so that the caller's values stay untouched when only one of the two
    // coordinates is usable.
    double lat = 0, lng = 0;
    if (!ParseLocationText(latitudeText, latitudeReference, true, lat) ||
        !ParseLocationText(longitudeText, longitudeReference, false, lng))
        return false;
    latitude = lat;
    longitude = lng;
    return true;
}

bool GeoTagDirEntryItem::WriteLocation(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return false;
    // The letters mirror ParseLocationText: -33.5 is stored as the text of 33.5 with "S" and
    // negated again on reading. Zero counts as "N" and "E". The first field that fails ends the
    // chain, and WriteMetadata is not reached.
    if (!SetText(kLatitudeText, FormatLocationText(latitude)) ||
        !SetText(kLatitudeReference, latitude >= 0 ? u"N" : u"S") ||
        !SetText(kLongitudeText, FormatLocationText(longitude)) ||
        !SetText(kLongitudeReference, longitude < 0 ? u"W" : u"E"))
        return false;
    const int tags[] = {kLatitudeText, kLatitudeReference, kLongitudeText, kLongitudeReference};
    // m_entry needs no check of its own here, since SetText has already failed without one.
    return m_entry->WriteMetadata(tags, 4, true);
}

bool GeoTagDirEntryItem::RemoveLocation()
{
    if (!m_entry || !m_handler)
        return false;
    // Text and letter of both coordinates go together; ReadLocation needs all four.
    const int tags[] = {kLatitudeText, kLatitudeReference, kLongitudeText, kLongitudeReference};
    return m_entry->RemoveGPSLocation(tags, 4);
}

bool GeoTagDirEntryItem::WritePlace(const GeoTagPlace& place)
{
    if (!m_entry)
        return false;
    int iptc = 0;
    // Without IPTC support, or on a read-only entry, no place text is set and the result is that
    // of a write with an empty field list.
    if (!m_entry->SupportsIptcMetadata(iptc, 0) || iptc == 0 || m_entry->IsReadOnly())
        return m_entry->WriteMetadata(nullptr, 0, true);
    // Paired with kPlaceFields by position, so both lists must change together: city goes to 496
    // and subLocation to 497, the last two entries.
    const std::u16string values[5] = {place.countryName, place.countryCode, place.provinceState, place.city,
                                      place.subLocation};
    // Results are ignored, so a field that is refused does not hold back the others; empty strings
    // are passed on too.
    for (std::size_t i = 0; i < kPlaceFields.size(); ++i)
        SetText(kPlaceFields[i], values[i]);
    return m_entry->WriteMetadata(kPlaceFields.data(), static_cast<int>(kPlaceFields.size()), true);
}
