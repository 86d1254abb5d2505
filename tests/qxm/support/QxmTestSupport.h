#pragma once

#include "tests/support/TestSupport.h"
// Helpers of the plug-in codec tests: outside programs as oracles, synthetic pictures, and a
// common RGBA form to compare decoded buffers in.

#include "metadata/CMetadataItem.h"
#include "qxm/ImageKit/DibBuffer.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstring>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orquil::qxm::test {

/// Runs a program (argv[0] is its path) and returns its standard output; exit status through status.
using orquil::test::HaveProgram;
using orquil::test::RunProgram;

/// Pixels top-down as R, G, B, A 16-bit values.
struct Rgba16Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;
    bool operator==(const Rgba16Image&) const = default;
};

/// A decoded buffer in RGBA 16-bit form (8-bit values widened by 257, opaque without alpha).
Rgba16Image ToRgba16(const DibBuffer& dib);
/// ImageMagick's reading of a file (one page), in the same form.
Rgba16Image ReadWithImageMagick(const std::filesystem::path& file, int page = 0);
/// The first position where two pictures differ, as text ("" when equal).
std::string FirstDifference(const Rgba16Image& a, const Rgba16Image& b, int tolerance = 0);

/// A picture with gradients, hard edges and a varying alpha; 16 bits of detail per channel.
Rgba16Image MakeTestPicture(std::int32_t width, std::int32_t height, bool alpha);
/// Writes a picture as a 16-bit PAM (RGB or RGB_ALPHA) that ImageMagick reads as the source.
void WritePam(const std::filesystem::path& file, const Rgba16Image& image, bool alpha);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

/// An ASCII EXIF field ahead of next (values of up to four bytes live in the item, as the chain's
/// owners expect); freed with the chain.
ExifMetadataItem* Ascii(std::uint16_t tag, const std::string& text, ExifMetadataItem* next = nullptr);
/// IPTC-IIM datasets with one caption (2:120), in the form a list's items give back.
std::vector<std::uint8_t> IptcCaption(const std::string& caption);
/// A small XMP packet whose dc:format is the text.
std::string Xmp(const std::string& format);

/// Peak signal-to-noise ratio of two 8-bit-range pictures of the same size, over R, G and B.
double Psnr(const Rgba16Image& a, const Rgba16Image& b);

/// The host's side of a metadata list, as small as the plug-in boundary allows.
class TestMetadataList final : public MD_RefCounted<MD_MetadataList> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_items.size()); }
    MD_MetadataItem* GetItem(std::int32_t index) override
    {
        if (index < 0 || index >= GetCount())
            return nullptr;
        m_items[index]->AddRef();
        return m_items[index];
    }
    std::int32_t AddItem(MD_MetadataItem* item) override
    {
        item->AddRef();
        RemoveKind(item->GetKind());
        m_items.push_back(item);
        return GetCount() - 1;
    }
    void RemoveKind(const GUID& kind) override
    {
        for (std::int32_t i = GetCount() - 1; i >= 0; --i)
            if (m_items[i]->GetKind() == kind)
                RemoveAt(i);
    }
    void RemoveAt(std::int32_t index) override
    {
        if (index < 0 || index >= GetCount())
            return;
        m_items[index]->Release();
        m_items.erase(m_items.begin() + index);
    }
    void Destroy() override
    {
        for (MD_MetadataItem* item : m_items)
            item->Release();
        delete this;
    }
    MD_MetadataItem* Find(const GUID& kind)
    {
        for (MD_MetadataItem* item : m_items)
            if (item->GetKind() == kind)
                return item;
        return nullptr;
    }

private:
    std::vector<MD_MetadataItem*> m_items;
};

/// A page text item made by the host.
class TextItem final : public MD_RefCounted<MD_MetadataItem> {
public:
    explicit TextItem(const std::string& text)
    {
        m_block.resize(4 + text.size() + 1);
        const auto size = static_cast<std::uint32_t>(text.size() + 1);
        std::memcpy(m_block.data(), &size, 4);
        std::memcpy(m_block.data() + 4, text.c_str(), text.size() + 1);
    }
    GUID GetKind() override { return MetadataKind::PageText; }
    void* GetValue() override { return m_block.data(); }
    void Destroy() override { delete this; }

private:
    std::vector<std::uint8_t> m_block;
};

} // namespace orquil::qxm::test
