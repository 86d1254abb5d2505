#pragma once
// One image as the map pane sees it: its identity, the facts its pop-up lists, and the three
// ways its location changes in the file. The frame's entries stand behind it in the program;
// tests give their own.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

/// The five place fields a reverse geocoding gives, in the order the location window keeps them.
struct GeoTagPlace {
    std::u16string countryName;
    std::u16string countryCode;
    std::u16string provinceState;
    std::u16string city;
    std::u16string subLocation;
};

class IGeoTagItem {
public:
    virtual ~IGeoTagItem() = default;
    /// The catalogue asset identifier, 0 or less when the image is not catalogued.
    virtual std::int64_t GetAssetID() = 0;
    virtual std::u16string GetPath() = 0;
    virtual std::uint64_t GetFileSize() = 0;
    virtual FILETIME GetModifiedTime() = 0;
    virtual void GetDimensions(std::int32_t& width, std::int32_t& height, std::int32_t& bitsPerPixel) = 0;
    virtual bool CanGeotag() = 0;
    /// The location stored in the file, signed decimal degrees.
    virtual bool ReadLocation(double& latitude, double& longitude) = 0;
    virtual bool WriteLocation(double latitude, double longitude) = 0;
    virtual bool RemoveLocation() = 0;
    virtual bool WritePlace(const GeoTagPlace& place) = 0;
};

using GeoTagItemPtr = std::shared_ptr<IGeoTagItem>;

/// GPS text as the files keep it, "D, M' S.SSSSSS\"" of the absolute value.
std::u16string FormatLocationText(double degrees);
/// A coordinate from the file's value and reference texts: false unless the value holds a digit.
/// A latitude is south unless its reference is "N"; a longitude is west when its reference is "W".
bool ParseLocationText(const std::u16string& value, const std::u16string& reference, bool latitude,
                       double& degrees);

class CMetadataHandler;
#include "filemodel/DirEntryRefCountPtr.h"

/// An entry of the frame as a map image; its GPS and IPTC fields go through the entry's own
/// metadata operations.
class GeoTagDirEntryItem : public IGeoTagItem {
public:
    /// knownOnly: the item answers from what the catalogue and earlier reads hold and never opens
    /// the file (menu states are asked at every update).
    GeoTagDirEntryItem(DirEntryRefCountPtr entry, CMetadataHandler* handler, bool knownOnly = false)
        : m_entry(std::move(entry)), m_handler(handler), m_knownOnly(knownOnly)
    {
    }
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }

    std::int64_t GetAssetID() override;
    std::u16string GetPath() override;
    std::uint64_t GetFileSize() override;
    FILETIME GetModifiedTime() override;
    void GetDimensions(std::int32_t& width, std::int32_t& height, std::int32_t& bitsPerPixel) override;
    bool CanGeotag() override;
    bool ReadLocation(double& latitude, double& longitude) override;
    bool WriteLocation(double latitude, double longitude) override;
    bool RemoveLocation() override;
    bool WritePlace(const GeoTagPlace& place) override;

private:
    bool ReadText(int tag, std::u16string& text);
    bool SetText(int tag, const std::u16string& text);

    DirEntryRefCountPtr m_entry;
    CMetadataHandler* m_handler;
    bool m_knownOnly;
};
