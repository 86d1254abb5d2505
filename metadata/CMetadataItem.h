#pragma once
// Reference-counted metadata items: a kind GUID and a value in the binary form of that kind.
// Block items hold a size-prefixed block (a 32-bit byte count, then the bytes); chained items
// hold a chain of 24-byte elements linked by their last pointer.

#include "platform/qxm/MD_MetadataList.h"

#include <cstdint>
#include <filesystem>

class CMetadataItem : public MD_MetadataItem {
public:
    GUID GetKind() override { return m_kind; }
    std::int32_t Release() override;
    std::int32_t AddRef() override { return ++m_references; }
    void Destroy() override { delete this; }

protected:
    CMetadataItem() = default;
    explicit CMetadataItem(const GUID& kind) : m_kind(kind) {}
    virtual ~CMetadataItem() = default;

    GUID m_kind{};

private:
    std::int32_t m_references = 1;
};

/// An EXIF or media element (24 bytes): the value inline when count x type size is 4 or less.
struct ExifMetadataItem {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    union {
        std::uint8_t inlineBytes[8];
        std::uint8_t* bytes;
    } value;
    ExifMetadataItem* next;
};
static_assert(sizeof(ExifMetadataItem) == 24);
using MediaMetadataItem = ExifMetadataItem;

/// An IPTC or program-field element (24 bytes): one UTF-8 text, or an array of several.
struct IptcMetadataItem {
    std::int32_t key;
    std::int32_t valueCount;
    void* values; // char* for one value, char** for more, null for none
    IptcMetadataItem* next;
};
static_assert(sizeof(IptcMetadataItem) == 24);
using ZelMetadataItem = IptcMetadataItem;

/// Bytes of one value of a TIFF type (1 to 12); 0 for any other type.
std::uint32_t ExifTypeSize(std::uint16_t type);
void FreeExifChain(ExifMetadataItem* chain);
void FreeIptcChain(IptcMetadataItem* chain);

/// An item over an owned chain of EXIF-style elements; the class fixes the kind.
class CExifChainItem : public CMetadataItem {
public:
    void* GetValue() override { return m_chain; }
    ExifMetadataItem* GetChain() const { return m_chain; }

protected:
    CExifChainItem(const GUID& kind, ExifMetadataItem* chain) : CMetadataItem(kind), m_chain(chain) {}
    ~CExifChainItem() override { FreeExifChain(m_chain); }

private:
    ExifMetadataItem* m_chain;
};

class CIptcChainItem : public CMetadataItem {
public:
    void* GetValue() override { return m_chain; }
    IptcMetadataItem* GetChain() const { return m_chain; }

protected:
    CIptcChainItem(const GUID& kind, IptcMetadataItem* chain) : CMetadataItem(kind), m_chain(chain) {}
    ~CIptcChainItem() override { FreeIptcChain(m_chain); }

private:
    IptcMetadataItem* m_chain;
};

class CExifMetadataItem : public CExifChainItem {
public:
    /// Takes ownership of the chain.
    static CExifMetadataItem* Create(ExifMetadataItem* chain) { return new CExifMetadataItem(chain); }

private:
    explicit CExifMetadataItem(ExifMetadataItem* chain) : CExifChainItem(MetadataKind::Exif, chain) {}
};

class CMediaMetadataItem : public CExifChainItem {
public:
    static CMediaMetadataItem* Create(MediaMetadataItem* chain) { return new CMediaMetadataItem(chain); }

private:
    explicit CMediaMetadataItem(MediaMetadataItem* chain) : CExifChainItem(MetadataKind::Media, chain) {}
};

class CIptcMetadataItem : public CIptcChainItem {
public:
    static CIptcMetadataItem* Create(IptcMetadataItem* chain) { return new CIptcMetadataItem(chain); }

private:
    explicit CIptcMetadataItem(IptcMetadataItem* chain) : CIptcChainItem(MetadataKind::Iptc, chain) {}
};

class CZelMetadataItem : public CIptcChainItem {
public:
    static CZelMetadataItem* Create(ZelMetadataItem* chain) { return new CZelMetadataItem(chain); }

private:
    explicit CZelMetadataItem(ZelMetadataItem* chain) : CIptcChainItem(MetadataKind::ProgramFields, chain) {}
};

/// An item over an owned size-prefixed block (or none).
class CBlobMetadataItem : public CMetadataItem {
public:
    /// A block of count bytes copied from bytes.
    static CBlobMetadataItem* Create(const GUID& kind, const void* bytes, std::uint32_t count);
    /// No kind, no block.
    static CBlobMetadataItem* CreateEmpty() { return new CBlobMetadataItem(); }

    void* GetValue() override { return m_block; }
    /// The bytes after the count (null without a block).
    std::uint8_t* GetData() { return m_block == nullptr ? nullptr : reinterpret_cast<std::uint8_t*>(m_block) + 4; }
    std::uint32_t GetSize() const { return m_block == nullptr ? 0 : *m_block; }

protected:
    CBlobMetadataItem() = default;
    explicit CBlobMetadataItem(const GUID& kind) : CMetadataItem(kind) {}
    ~CBlobMetadataItem() override;
    /// Allocates the block with its count set; false when memory runs out.
    bool AllocateBlock(std::uint32_t count);

    std::uint32_t* m_block = nullptr;
};

/// The whole file as the block; no block when it cannot be read.
class CFileMetadataItem : public CBlobMetadataItem {
public:
    static CFileMetadataItem* Create(const GUID& kind, const std::filesystem::path& path);

private:
    explicit CFileMetadataItem(const GUID& kind) : CBlobMetadataItem(kind) {}
};

/// A narrow text with its terminating zero as the block.
class CStringMetadataItem : public CBlobMetadataItem {
public:
    static CStringMetadataItem* Create(const GUID& kind, const char* text);

private:
    explicit CStringMetadataItem(const GUID& kind) : CBlobMetadataItem(kind) {}
};

class CDWORDMetadataItem : public CBlobMetadataItem {
public:
    static CDWORDMetadataItem* Create(const GUID& kind, std::int32_t value);
    std::int32_t GetDWORD();

private:
    explicit CDWORDMetadataItem(const GUID& kind) : CBlobMetadataItem(kind) {}
};

struct ImageResolutionRecord {
    std::uint32_t size = 12;
    std::int32_t horizontal = 0;
    std::int32_t vertical = 0;
};
static_assert(sizeof(ImageResolutionRecord) == 12);

class CImageResolutionMetadata : public CBlobMetadataItem {
public:
    static CImageResolutionMetadata* Create(const GUID& kind, const ImageResolutionRecord& record);

private:
    explicit CImageResolutionMetadata(const GUID& kind) : CBlobMetadataItem(kind) {}
};
