// GIF and WebP through the entry points of IDE_ZELStd.qxm: the formats it reports, frames as
// pages, and the lossless switch of the parameter block.

#include "platform/qxm/ImagePlugInRecords.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace orquil::qxm {
namespace {

// Loads the plug-in library at run time and drives it only through its exported functions, looked
// up by name. The test first asks decoder and encoder for their format lists, then writes a
// two-page GIF page by page and reads it back. Last, it changes a default parameter block and
// encodes a single WebP with it. Function pointers come from the wrapper and are valid only while
// it keeps the library open, so it has to outlive each call.
class ZelStdLibrary {
public:
    ZelStdLibrary() : m_handle(dlopen(ZELSTD_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~ZelStdLibrary()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    bool Loaded() const { return m_handle != nullptr; }
    // The cast checks nothing: Entry must match the exported function's real signature, and a name
    // that isn't exported gives a null pointer.
    template <class Entry> Entry Get(const char* name) const { return reinterpret_cast<Entry>(dlsym(m_handle, name)); }

private:
    void* m_handle;
};

// The items array is untyped, so the flag must match the entry point that filled info; it selects
// the record type and with it the stride of the loop.
std::vector<std::uint32_t> FormatIds(const PlugInInfo& info, bool decoder)
{
    std::vector<std::uint32_t> ids;
    for (std::int32_t i = 0; i < info.itemCount; ++i)
        ids.push_back(decoder ? static_cast<const IDP_FormatInfo*>(info.items)[i].formatId
                              : static_cast<const IEP_FormatInfo*>(info.items)[i].formatId);
    return ids;
}

TEST(GifWebpPlugInTest, FormatsAndPagesThroughTheEntryPoints)
{
    ZelStdLibrary library;
    ASSERT_TRUE(library.Loaded()) << dlerror();
    auto decoderInfo = library.Get<std::int32_t (*)(void**)>("IDP_GetPlugInInfo");
    auto encoderInfo = library.Get<std::int32_t (*)(void**)>("IEP_GetPlugInInfo");
    void* info = nullptr;
    ASSERT_EQ(decoderInfo(&info), 0);
    // The ids are copied out here because the same info pointer is overwritten by the encoder call
    // that follows.
    const std::vector<std::uint32_t> decoded = FormatIds(*static_cast<PlugInInfo*>(info), true);
    ASSERT_EQ(encoderInfo(&info), 0);
    const std::vector<std::uint32_t> encoded = FormatIds(*static_cast<PlugInInfo*>(info), false);
    for (const std::uint32_t id : {MakeFormatId("GIF"), MakeFormatId("WEBP")}) {
        EXPECT_NE(std::find(decoded.begin(), decoded.end(), id), decoded.end()) << id;
        EXPECT_NE(std::find(encoded.begin(), encoded.end(), id), encoded.end()) << id;
    }

    // Encode two pages into a GIF through the job entries, then open it as the host does.
    orquil::test::ScopedTempDir dir;
    // Kept in a named string because the encode and open records hold only a raw pointer to its
    // characters.
    const auto path = (dir.path() / "two.gif").u16string();
    auto start = library.Get<IEP_ImageEncodeStartWEntry>("IEP_ImageEncodeStartW");
    auto encodePage = library.Get<IEP_ImageEncodePageWEntry>("IEP_ImageEncodePageW");
    auto finish = library.Get<IEP_ImageEncodeFinishEntry>("IEP_ImageEncodeFinish");
    EncodeStartRecord record{0, MakeFormatId("GIF"), path.c_str()};
    PlugInHandle job = nullptr;
    ASSERT_EQ(start(1, &record, nullptr, &job), 0);
    DibBuffer page;
    ASSERT_TRUE(page.Create(5, 4, 24));
    for (int i = 0; i < 2; ++i) {
        // Subtracting the 40-byte header leaves the pixels: 5 pixels of 3 bytes make 15, padded to
        // 16, times 4 rows is 64 bytes. Equal bytes make each page one grey, so the pages can be
        // told apart after decoding.
        std::memset(page.Bits(), i == 0 ? 0x20 : 0xC0, page.BlockSize() - 40);
        EncodeImageRecord image{};
        image.header = page.Header();
        image.bits = page.Bits();
        image.pixelFormat = 40;
        ASSERT_EQ(encodePage(job, i, nullptr, &image, nullptr), 0);
    }
    ASSERT_EQ(finish(job, nullptr), 0);

    auto open = library.Get<IDP_OpenImageWEntry>("IDP_OpenImageW");
    auto imageInfo = library.Get<IDP_GetImageInfoEntry>("IDP_GetImageInfo");
    auto decode = library.Get<IDP_PageDecodeEntry>("IDP_PageDecode");
    auto close = library.Get<IDP_CloseImageEntry>("IDP_CloseImage");
    ImageOpenRecord openRecord{};
    openRecord.name = path.c_str();
    PlugInHandle handle = nullptr;
    ASSERT_EQ(open(&openRecord, &handle), 0);
    ImageInfoRecord image{};
    ASSERT_EQ(imageInfo(handle, &image), 0);
    EXPECT_EQ(image.formatId, MakeFormatId("GIF"));
    EXPECT_EQ(image.pageCount, 2);
    EXPECT_EQ(image.width, 5);
    PageDecodeInput input{};
    // Page indexes start at 0, so this is the second page, the one filled with 0xC0.
    input.pageIndex = 1;
    PageDecodeOutput output{};
    ASSERT_EQ(decode(handle, &input, &output), 0);
    ASSERT_NE(output.packedDib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(output.packedDib));
    EXPECT_EQ(header->biWidth, 5);
    // The pixels follow the header and a colour table of biClrUsed entries, 4 bytes each.
    const auto* bits = reinterpret_cast<const std::uint8_t*>(header) + header->biSize + 4 * header->biClrUsed;
    EXPECT_EQ(header->biBitCount, 8);
    const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(header) + 40);
    // An 8-bit pixel is a table index, so the grey is found through the table; 0x20 here would
    // mean the first page was returned.
    EXPECT_EQ(colors[bits[0]].rgbRed, 0xC0);
    GlobalUnlock(output.packedDib);
    GlobalFree(output.packedDib);
    // One past the last page of two, which must be refused with an error code.
    input.pageIndex = 2;
    EXPECT_EQ(decode(handle, &input, &output), -9);
    close(handle);

    // The parameter block carries the WebP lossless switch at offset 16.
    auto defaults = library.Get<IEP_GetDefaultEncodeParamsEntry>("IEP_GetDefaultEncodeParams");
    std::int32_t size = 0;
    // A null block asks only for the size; the second call fills the buffer.
    ASSERT_EQ(defaults(MakeFormatId("WEBP"), &size, nullptr), 0);
    ASSERT_EQ(size, 24);
    std::uint8_t block[24];
    ASSERT_EQ(defaults(MakeFormatId("WEBP"), &size, block), 0);
    std::int32_t lossless = 1;
    std::memcpy(block + 16, &lossless, 4);
    auto encodeOne = library.Get<IEP_ImageEncodeWEntry>("IEP_ImageEncodeW");
    const auto webpPath = (dir.path() / "one.webp").u16string();
    EncodeStartRecord webpRecord{0, MakeFormatId("WEBP"), webpPath.c_str()};
    EncodeImageRecord webpImage{};
    // The page still holds the 0xC0 fill from the last loop pass.
    webpImage.header = page.Header();
    webpImage.bits = page.Bits();
    webpImage.pixelFormat = 40;
    ASSERT_EQ(encodeOne(&webpRecord, block, nullptr, &webpImage, nullptr), 0);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(dir.path() / "one.webp");
    // A RIFF header takes 12 bytes, so the first chunk's name is at 12 to 15; the size check keeps
    // that range inside the file.
    ASSERT_GT(bytes.size(), 16u);
    // "VP8L" is the lossless bitstream.
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "VP8L");
}

} // namespace
} // namespace orquil::qxm
