#pragma once
// The metadata interfaces that cross the plug-in boundary. The other side uses an object only
// through these slots, in this order; the layout behind the first pointer stays private to the
// module that made the object. There is no virtual destructor: Release frees the object at a
// count of zero through its own Destroy slot, so an object is always freed by the code that
// created it. Reference counts are plain (one thread at a time).

#include "platform/base/WinTypes.h"

#include <cstdint>

class MD_MetadataItem {
public:
    virtual GUID GetKind() = 0;
    /// The value in the binary form of its kind.
    virtual void* GetValue() = 0;
    virtual std::int32_t Release() = 0;
    virtual std::int32_t AddRef() = 0;
    /// Stands where a deleting destructor would: frees the object (called by Release at zero).
    virtual void Destroy() = 0;

protected:
    ~MD_MetadataItem() = default;
};

class MD_MetadataList {
public:
    virtual std::int32_t GetCount() = 0;
    /// The item with one more reference for the caller; null outside the list.
    virtual MD_MetadataItem* GetItem(std::int32_t index) = 0;
    /// Takes a reference, replaces any item of the same kind, answers the new index.
    virtual std::int32_t AddItem(MD_MetadataItem* item) = 0;
    virtual void RemoveKind(const GUID& kind) = 0;
    virtual void RemoveAt(std::int32_t index) = 0;
    virtual std::int32_t Release() = 0;
    virtual std::int32_t AddRef() = 0;
    virtual void Destroy() = 0;

protected:
    ~MD_MetadataList() = default;
};

/// The plain reference count behind one of the interfaces: Release calls Destroy at zero.
template <class Interface> class MD_RefCounted : public Interface {
public:
    std::int32_t Release() override
    {
        const std::int32_t left = --m_references;
        if (left == 0)
            this->Destroy();
        return left;
    }
    std::int32_t AddRef() override { return ++m_references; }

protected:
    ~MD_RefCounted() = default;

private:
    std::int32_t m_references = 1;
};

/// The metadata kinds (their GUIDs are part of the plug-in interface).
namespace MetadataKind {
inline constexpr GUID Exif{0x51493775, 0xA5B1, 0x4CA7, {0xBB, 0x31, 0x7C, 0x46, 0x85, 0x6D, 0x35, 0xB9}};
inline constexpr GUID Iptc{0x0FE63733, 0x3850, 0x4A82, {0x82, 0x59, 0x3D, 0x71, 0x76, 0xD8, 0x5D, 0xEA}};
inline constexpr GUID ProgramFields{0xA9FA7EA2, 0xC613, 0x42F3, {0x88, 0x45, 0xD1, 0x5B, 0x96, 0x45, 0x40, 0x15}};
inline constexpr GUID Media{0x304286F5, 0xB866, 0x43C8, {0xA3, 0x5C, 0x4C, 0x13, 0x09, 0xC8, 0xE0, 0xFD}};
inline constexpr GUID XmpPacket{0x3B66F00F, 0x4AD0, 0x11D9, {0xB0, 0x8F, 0x00, 0xE0, 0x18, 0x76, 0x3F, 0x3C}};
inline constexpr GUID ColourProfile{0x5374B17D, 0xFDBE, 0x4355, {0x82, 0xCB, 0xBA, 0x0D, 0x9A, 0x85, 0xEC, 0x4F}};
inline constexpr GUID AudioAnnotation{0x71E96A15, 0x9A0D, 0x400A, {0x90, 0xDA, 0x32, 0x35, 0x1F, 0xC2, 0x0C, 0x82}};
inline constexpr GUID PageText{0x1FA6DDAE, 0x02FF, 0x4E86, {0x9D, 0xAA, 0x64, 0xB7, 0xE4, 0x25, 0x33, 0x39}};
inline constexpr GUID ImageResolution{0x5BE48C5C, 0xC927, 0x4C9E, {0xB6, 0x7B, 0x3F, 0xBA, 0xC1, 0x9C, 0xA4, 0x60}};
inline constexpr GUID SecondPageText{0x0CC3BF24, 0x0281, 0x11DB, {0x96, 0x2A, 0x00, 0xE0, 0x81, 0x61, 0x16, 0x5F}};
/// A 32-bit value: where the maker note starts in the stream its inner offsets count in (the
/// EXIF block's TIFF header for JPEG files, the file for TIFF-based ones).
inline constexpr GUID MakerNoteOffset{0x8D3E5B21, 0x6C4F, 0x4E0A, {0x9B, 0x7D, 0x2A, 0x51, 0xC6, 0x03, 0xE8, 0x94}};
/// A size-prefixed block: the JPEG thumbnail of the page's EXIF data. An encoder that writes EXIF
/// makes a new one from the pixels it writes, so that the thumbnail shows them.
inline constexpr GUID ExifThumbnail{0x08F13972, 0x877F, 0x44D1, {0xBC, 0x70, 0x28, 0x5D, 0x34, 0xB3, 0x09, 0x77}};
/// A size-prefixed block: the page's Photoshop image resources other than the IPTC datasets and
/// their digest, which go with the IPTC item.
inline constexpr GUID PhotoshopResources{0x7D4358FD, 0x7FB8, 0x4198, {0x99, 0xFE, 0xC8, 0xB1, 0xE8, 0x94, 0x7D, 0x6A}};
inline constexpr GUID Flag32{0x166112C6, 0xDDC4, 0x4260, {0x98, 0xD4, 0x65, 0x4A, 0xC4, 0x59, 0x3B, 0x0D}};
} // namespace MetadataKind
