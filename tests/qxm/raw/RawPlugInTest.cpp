// IE_DNG.qxm and ID_DCRaw.qxm through their entry points, as the host calls them: a sensor
// mosaic written with the DNG parameter block, opened and developed with the RAW record.

#include "qxm/ID_DCRaw/RawDecodeInfo.h"
#include "qxm/IE_DNG/DngEncoder.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace orquil::qxm {
namespace {

// Holds one plug-in open for the length of a scope. Whatever Get returns points into the loaded
// library, as may the records its entry points hand out, so none of it may be used once the object
// is gone.
class Library {
public:
    // RTLD_NOW makes an unresolved symbol fail here, where Loaded reports it, instead of at the
    // first call. RTLD_LOCAL keeps the names of one plug-in from resolving references in the
    // other.
    explicit Library(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    bool Loaded() const { return m_handle != nullptr; }
    // The cast is unchecked: Entry must be the exact pointer type of the exported function, as
    // dlsym knows only its name.
    template <class Entry> Entry Get(const char* name) const { return reinterpret_cast<Entry>(dlsym(m_handle, name)); }

private:
    void* m_handle;
};

TEST(RawPlugInTest, DngWrittenAndDevelopedThroughTheEntryPoints)
{
    Library encoder(IE_DNG_PLUGIN_PATH);
    Library decoder(ID_DCRAW_PLUGIN_PATH);
    ASSERT_TRUE(encoder.Loaded() && decoder.Loaded()) << dlerror();

    void* info = nullptr;
    ASSERT_EQ(encoder.Get<std::int32_t (*)(void**)>("IEP_GetPlugInInfo")(&info), 0);
    const auto* format = static_cast<const IEP_FormatInfo*>(static_cast<PlugInInfo*>(info)->items);
    EXPECT_EQ(format->formatId, MakeFormatId("DNG"));
    EXPECT_STREQ(format->shortName, "DNG");
    ASSERT_EQ(decoder.Get<std::int32_t (*)(void**)>("IDP_GetPlugInInfo")(&info), 0);
    EXPECT_GT(static_cast<PlugInInfo*>(info)->itemCount, 10);

    // The first call passes no buffer and only asks for the size. Comparing it with
    // sizeof(DngEncodeParams) before the second call ensures that the plug-in and this test agree
    // on the record before it is filled.
    std::int32_t size = 0;
    auto defaults = encoder.Get<IEP_GetDefaultEncodeParamsEntry>("IEP_GetDefaultEncodeParams");
    ASSERT_EQ(defaults(MakeFormatId("DNG"), &size, nullptr), 0);
    ASSERT_EQ(size, static_cast<std::int32_t>(sizeof(DngEncodeParams)));
    DngEncodeParams params;
    ASSERT_EQ(defaults(MakeFormatId("DNG"), &size, &params), 0);
    params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
    params.whiteLevel = 1023;

    // A grey mosaic: every cell at half of the white level develops to a neutral grey.
    DibBuffer mosaic;
    ASSERT_TRUE(mosaic.Create(48, 32, 16, BI_GREY16)); // LibRaw takes nothing below 22 pixels a side
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            // Low byte first, the two bytes make 0x01FF = 511, and 511 / 1023 is about 0.4995 of
            // the white level.
            mosaic.Row(y)[2 * x] = 0xFF;
            mosaic.Row(y)[2 * x + 1] = 0x01;
        }
    orquil::test::ScopedTempDir dir;
    // The string has to outlive both the encode and the open, because their records hold only its
    // c_str pointer.
    const std::u16string path = (dir.path() / "grey.dng").u16string();
    EncodeStartRecord start{0, MakeFormatId("DNG"), path.c_str()};
    EncodeImageRecord image{};
    image.header = mosaic.Header();
    image.bits = mosaic.Bits();
    image.pixelFormat = 80;
    ASSERT_EQ(encoder.Get<IEP_ImageEncodeWEntry>("IEP_ImageEncodeW")(&start, &params, nullptr, &image, nullptr), 0);

    ImageOpenRecord open{};
    open.name = path.c_str();
    PlugInHandle handle = nullptr;
    ASSERT_EQ(decoder.Get<IDP_OpenImageWEntry>("IDP_OpenImageW")(&open, &handle), 0);
    ImageInfoRecord imageInfo{};
    ASSERT_EQ(decoder.Get<IDP_GetImageInfoEntry>("IDP_GetImageInfo")(handle, &imageInfo), 0);
    EXPECT_EQ(imageInfo.formatId, MakeFormatId("DNG"));
    EXPECT_EQ(imageInfo.width, 48);
    EXPECT_EQ(decoder.Get<IDP_IsAutoRotatedEntry>("IDP_IsAutoRotated")(handle), 0);
    PageInfoRecord page{};
    ASSERT_EQ(decoder.Get<IDP_GetPageInfoEntry>("IDP_GetPageInfo")(handle, 0, &page), 0);
    EXPECT_EQ(page.flags & PAGE_INFO_WHOLE_ONLY, PAGE_INFO_WHOLE_ONLY);

    // With its flags at zero the input asks for the developed picture. The second decode below
    // uses the same handle and differs only in the flag it sets.
    PageDecodeInput input{};
    PageDecodeOutput output{};
    ASSERT_EQ(decoder.Get<IDP_PageDecodeEntry>("IDP_PageDecode")(handle, &input, &output), 0);
    ASSERT_NE(output.packedDib, nullptr);
    ASSERT_EQ(output.flags & PAGE_DECODE_RAW_INFO, PAGE_DECODE_RAW_INFO);
    const auto* raw = static_cast<const RawDecodeInfo*>(output.rawDecodeInfo);
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(raw->flags & RAW_INFO_MULTIPLIERS, 0u);
    EXPECT_EQ(std::u16string(raw->model).empty(), false);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(output.packedDib));
    EXPECT_EQ(header->biBitCount, 64);
    EXPECT_EQ(header->biCompression, BI_RGB16);
    // The pixels follow the 40 bytes of the BITMAPINFOHEADER directly. A row takes 48 * 8 = 384
    // bytes, already a multiple of four, so it has no padding and the picture can be indexed as
    // one array.
    const auto* words = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(header) + 40);
    // Row 16, column 24, four words to a pixel: (768 + 24) * 4 = 3168. The scene is flat, so the
    // order of the rows does not matter here.
    const std::size_t centre = (16 * 48 + 24) * 4;
    EXPECT_NEAR(words[centre], words[centre + 1], 300);
    EXPECT_NEAR(words[centre + 1], words[centre + 2], 300);
    // Half of the white level in linear light is about 0.735 in sRGB.
    EXPECT_NEAR(words[centre + 1] / 65535.0, 0.735, 0.02);
    // The packed DIB belongs to the caller, who unlocks and frees it after each decode. The header
    // and words pointers end with it.
    GlobalUnlock(output.packedDib);
    GlobalFree(output.packedDib);

    // A caller that develops itself asks for the camera's data: the mosaic as it was written.
    input.flags = PAGE_DECODE_INPUT_CAMERA_DATA;
    // Clearing the record drops the pointer just freed, so the null check below can pass only on a
    // DIB from the second decode.
    output = PageDecodeOutput{};
    ASSERT_EQ(decoder.Get<IDP_PageDecodeEntry>("IDP_PageDecode")(handle, &input, &output), 0);
    ASSERT_NE(output.packedDib, nullptr);
    const auto* mosaicRecord = static_cast<const RawDecodeInfo*>(output.rawDecodeInfo);
    ASSERT_NE(mosaicRecord, nullptr);
    EXPECT_NE(mosaicRecord->renderHead[4], 0); // the pattern
    EXPECT_EQ(mosaicRecord->renderHead[3], 65535); // the written white level 1023, scaled to full
    const auto* mosaicHeader = static_cast<const BITMAPINFOHEADER*>(GlobalLock(output.packedDib));
    EXPECT_EQ(mosaicHeader->biBitCount, 64);
    EXPECT_EQ(mosaicHeader->biWidth, 48);
    const auto* sites =
        reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(mosaicHeader) + 40);
    // Each site is a pixel of four words with only its own colour filled in. The sum leaves out
    // the fourth word, so the lit one must be among the first three, and it must hold 511 * 65535
    // / 1023 = 32735.47, rounded to 32735.
    for (int i = 0; i < 48 * 32; ++i) {
        const int lit =
            (sites[4 * i] != 0) + (sites[4 * i + 1] != 0) + (sites[4 * i + 2] != 0) + (sites[4 * i + 3] != 0);
        ASSERT_EQ(lit, 1) << i;
        ASSERT_EQ(sites[4 * i] + sites[4 * i + 1] + sites[4 * i + 2], std::lround(0x01FF * 65535.0 / 1023)) << i;
    }
    GlobalUnlock(output.packedDib);
    GlobalFree(output.packedDib);
    decoder.Get<IDP_CloseImageEntry>("IDP_CloseImage")(handle);

    // Not a RAW file: a clear error, no handle.
    const auto text = dir.path() / "note.dng";
    // The name ends in .dng while the content is 200 letters, so the extension alone must not get
    // the file accepted.
    orquil::test::WriteFile(text, std::string(200, 'x'));
    const std::u16string textPath = text.u16string();
    open.name = textPath.c_str();
    EXPECT_LT(decoder.Get<IDP_OpenImageWEntry>("IDP_OpenImageW")(&open, &handle), 0);
    // The test does not reset handle after the close above, so this expects the failed open itself
    // to leave null there.
    EXPECT_EQ(handle, nullptr);
}

} // namespace
} // namespace orquil::qxm
