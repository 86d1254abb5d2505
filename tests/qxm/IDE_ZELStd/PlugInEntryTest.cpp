// IDE_ZELStd.qxm through its entry points, as the host calls them: information, open, decode
// at a reduced size, metadata items, and encoding with the items into files that exiftool reads.

#include "metadata/CMetadataItem.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "qxm/ImageKit/PlugInSupport.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;
using TestList = test::TestMetadataList;
using test::TextItem;

// Every test loads the plug-in afresh, starts its decoding (IDP) and encoding (IEP) halves and
// gets a scratch folder of its own. Tests therefore reach the plug-in only through exported names,
// and nothing a test does to the loaded library is relied on by the next.
class PlugInEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of
        // a later test. RTLD_LOCAL keeps the plug-in's symbols out of the global lookup, so the
        // handle is the way to them.
        m_library = dlopen(ZELSTD_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        PlugInHostRecord host{};
        // Both initialisers have to accept a record whose fields are all zero.
        ASSERT_EQ(Entry<PlugIn_Init>("IDP_Init")(&host), 0);
        ASSERT_EQ(Entry<PlugIn_Init>("IEP_Init")(&host), 0);
    }
    void TearDown() override
    {
        // TearDown runs even when a fatal assertion ended SetUp, so the library may never have
        // been loaded. Image handles must be closed before this point, since their code goes away
        // with it.
        if (m_library != nullptr)
            dlclose(m_library);
    }

    // Looks up an export by name. The cast is unchecked: Fn has to match the real signature of the
    // entry, because neither compiler nor linker compares them.
    template <class Fn> Fn Entry(const char* name)
    {
        void* symbol = dlsym(m_library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }

    // Opens an image from memory. The record carries the vector's own pointer, so callers keep the
    // bytes alive and unchanged until they close the handle. A refusal is recorded as a failure
    // here but does not end the test, which is why callers assert on the handle before using it.
    PlugInHandle Open(const std::vector<std::uint8_t>& bytes)
    {
        ImageOpenRecord record{};
        record.data = bytes.data();
        record.size = static_cast<std::int32_t>(bytes.size());
        PlugInHandle handle = nullptr;
        EXPECT_EQ(Entry<IDP_OpenImageWEntry>("IDP_OpenImageW")(&record, &handle), 0);
        return handle;
    }

    void* m_library = nullptr;
    // Destroyed with the fixture, after TearDown, so the folder outlives the loaded plug-in.
    orquil::test::ScopedTempDir m_dir;
};

// Covers valid UTF-8 of one, two and four bytes, a lone Latin-1 byte, an overlong form, an encoded
// surrogate and a sequence cut off at the end. In the invalid cases each byte is escaped
// separately: C0 AF becomes DCC0 DCAF.
TEST(PlugInPaths, FileNamesKeepTheirBytesThroughTheHostsText)
{
    // The host hands names that are not UTF-8 over with each such byte as U+DC00 plus the byte.
    const struct {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"/p/plain.jpg", u"/p/plain.jpg"},
        {"/p/caf\xE9.jpg", u"/p/caf\xDCE9.jpg"},
        {"/p/\xC3\xA9t\xC3\xA9.jpg", u"/p/\u00E9t\u00E9.jpg"},
        {"/p/\xF0\x9F\x93\xB7.jpg", u"/p/\U0001F4F7.jpg"},
        {"/p/\xC0\xAF.jpg", u"/p/\xDCC0\xDCAF.jpg"},
        {"/p/\xED\xA0\x80.jpg", u"/p/\xDCED\xDCA0\xDC80.jpg"},
        {"/p/cut\xE2\x82", u"/p/cut\xDCE2\xDC82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(orquil::text::Utf8ToUtf16Lossless(c.bytes), c.text) << "the host's own reading";
        // The plug-in's own conversion must give the same units as the host's, or the two would
        // mean different files by one name.
        EXPECT_EQ(WideFromPath(std::filesystem::path(c.bytes)), c.text);
        // The way back must tell an escape from half of a pair. U+1F4F7 is D83D DCF7 in UTF-16,
        // and DCF7 alone would stand for the byte F7; only the high surrogate before it shows that
        // it does not.
        EXPECT_EQ(PathFromWide(c.text.c_str()).native(), std::string(c.bytes));
    }
}

TEST_F(PlugInEntryTest, ReportsItsFormatsAndMetadataKinds)
{
    void* raw = nullptr;
    ASSERT_EQ(Entry<PlugIn_GetPlugInInfo>("IDP_GetPlugInInfo")(&raw), 0);
    const auto* info = static_cast<const PlugInInfo*>(raw);
    // Fatal on a mismatch, because the fixed indexes and the loop below rely on this count.
    ASSERT_EQ(info->itemCount, 6); // JPEG, PNG, TIFF, BMP, GIF, WebP
    const auto* formats = static_cast<const IDP_FormatInfo*>(info->items);
    EXPECT_EQ(formats[0].formatId, MakeFormatId("JPG"));
    EXPECT_STREQ(formats[0].extensions, "jpg");
    EXPECT_EQ(formats[2].formatId, MakeFormatId("TIFF"));
    for (int i = 0; i < info->itemCount; ++i) {
        // Starts at -1 so that an entry which returns 0 without setting the count still fails the
        // check.
        std::int32_t count = -1;
        const GUID* kinds = nullptr;
        EXPECT_EQ(Entry<IDP_GetSupportedMetadataEntry>("IDP_GetSupportedMetadata")(formats[i].formatId, &count, &kinds),
                  0);
        EXPECT_GT(count, 0);
    }
    ASSERT_EQ(Entry<PlugIn_GetPlugInInfo>("IEP_GetPlugInInfo")(&raw), 0);
    const auto* encoders = static_cast<const IEP_FormatInfo*>(static_cast<const PlugInInfo*>(raw)->items);
    // The encoder table is a separate one with its own record type; this pins PNG to its second
    // place.
    EXPECT_STREQ(encoders[1].extension, "png");
    char text[64] = {};
    // Error codes are negative but the parameter is unsigned, so -1000 travels as 0xFFFFFC18. The
    // buffer starts out zeroed, so any text found in it was written by the call.
    EXPECT_EQ(Entry<PlugIn_GetError>("IDP_GetError")(static_cast<std::uint32_t>(-1000), text, sizeof text), 0);
    EXPECT_STRNE(text, "");
}

TEST_F(PlugInEntryTest, DecodesAtAReducedSizeIntoAGlobalBlock)
{
    const auto jpg = m_dir.path() / "big.jpg";
    RunProgram({"/usr/bin/convert", "-size", "800x600", "gradient:red-blue", jpg.string()});
    const std::vector<std::uint8_t> bytes = ReadBytes(jpg);
    ASSERT_FALSE(bytes.empty());
    PlugInHandle handle = Open(bytes);
    ASSERT_NE(handle, nullptr);
    ImageInfoRecord info{};
    // Asks for the list of metadata kinds too. It comes back as a global block that the caller
    // frees, as done below.
    info.flags = IMAGE_INFO_KIND_LIST;
    ASSERT_EQ(Entry<IDP_GetImageInfoEntry>("IDP_GetImageInfo")(handle, &info), 0);
    EXPECT_EQ(info.formatId, MakeFormatId("JPG"));
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.pageCount, 1);
    GlobalFree(info.kinds);
    PageInfoRecord page{};
    ASSERT_EQ(Entry<IDP_GetPageInfoEntry>("IDP_GetPageInfo")(handle, 0, &page), 0);
    EXPECT_EQ(page.height, 600);
    // Page numbers start at 0, so with one page, index 1 is the first one out of range.
    EXPECT_EQ(Entry<IDP_GetPageInfoEntry>("IDP_GetPageInfo")(handle, 1, &page), -9);
    PageDecodeInput input{};
    // 100 x 75 is exactly one eighth of 800 x 600, a scale that JPEG decoding can produce
    // directly, so the result can be compared exactly.
    input.width = 100;
    input.height = 75;
    PageDecodeOutput output{};
    ASSERT_EQ(Entry<IDP_PageDecodeEntry>("IDP_PageDecode")(handle, &input, &output), 0);
    ASSERT_NE(output.packedDib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(output.packedDib));
    EXPECT_EQ(header->biWidth, 100);
    EXPECT_EQ(header->biHeight, 75);
    EXPECT_EQ(header->biBitCount, 24);
    // A row is 100 * 3 = 300 bytes, already a multiple of 4, so it needs no padding; with 75 rows
    // and the 40-byte header that makes 22540. The block may be larger, hence no test for
    // equality.
    EXPECT_GE(GlobalSize(output.packedDib), 40u + 300u * 75u);
    GlobalUnlock(output.packedDib);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(output.packedDib), nullptr);
    EXPECT_EQ(Entry<IDP_CloseImageEntry>("IDP_CloseImage")(handle), 0);
}

TEST_F(PlugInEntryTest, WritesTheEmbeddedColourProfileToAFile)
{
    const auto plain = m_dir.path() / "plain.jpg";
    RunProgram({"/usr/bin/convert", "-size", "16x16", "xc:red", plain.string()});
    const std::vector<std::uint8_t> bytes = ReadBytes(plain);
    ASSERT_GT(bytes.size(), 2u);
    // The same picture with a profile in one APP2 segment after the start marker.
    std::vector<std::uint8_t> profile(300);
    // The step 13 is odd, so the pattern passes through all 256 byte values before it repeats; a
    // profile that is shifted, cut or reordered would not compare equal.
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i] = static_cast<std::uint8_t>(i * 13 + 5);
    // The marker FF E2 followed by two bytes for the length, filled in once the whole segment is
    // built.
    std::vector<std::uint8_t> segment = {0xFF, 0xE2, 0, 0};
    const char marker[] = "ICC_PROFILE";
    // sizeof counts the terminating zero, which belongs to the 12-byte ICC signature.
    segment.insert(segment.end(), marker, marker + sizeof marker);
    // Chunk number and chunk count, both starting from 1: the first of one.
    segment.push_back(1);
    segment.push_back(1);
    segment.insert(segment.end(), profile.begin(), profile.end());
    // A JPEG segment length counts its own two bytes but not the marker. Here 4 + 12 + 2 + 300 =
    // 318 bytes give 316, stored high byte first as 01 3C.
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length & 0xFF);
    std::vector<std::uint8_t> tagged(bytes.begin(), bytes.begin() + 2);
    tagged.insert(tagged.end(), segment.begin(), segment.end());
    tagged.insert(tagged.end(), bytes.begin() + 2, bytes.end());

    // Opens the source, asks for its profile in the target file, and closes the handle whatever
    // the result, so that the caller can check the code alone.
    const auto write = [&](const std::vector<std::uint8_t>& source, const std::filesystem::path& target) {
        PlugInHandle handle = Open(source);
        EXPECT_NE(handle, nullptr);
        // The request holds only a pointer into this string, so it must live until the call
        // returns.
        const std::u16string name = WideFromPath(target);
        ColorProfileRequest request{};
        request.fileName = name.c_str();
        const std::int32_t result = Entry<IDP_GetColorProfileWEntry>("IDP_GetColorProfileW")(handle, &request);
        Entry<IDP_CloseImageEntry>("IDP_CloseImage")(handle);
        return result;
    };
    const auto out = m_dir.path() / "profile.icc";
    EXPECT_EQ(write(tagged, out), 0);
    EXPECT_EQ(ReadBytes(out), profile);
    EXPECT_EQ(write(bytes, m_dir.path() / "none.icc"), -1) << "a picture without a profile";
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "none.icc"));
    // The code differs from the -1 above, so a host can tell a failed write from a picture that
    // has no profile.
    EXPECT_EQ(write(tagged, m_dir.path() / "missing" / "p.icc"), -1005) << "a folder that is not there";
}

TEST_F(PlugInEntryTest, ReloadOptionsMakesANewExifRotateCountAtOnce)
{
    if (!test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool missing";
    const auto jpg = m_dir.path() / "turned.jpg";
    RunProgram({"/usr/bin/convert", "-size", "80x40", "gradient:red-blue", jpg.string()});
    // The # makes exiftool take the plain number. Orientation 6 means a quarter turn for display,
    // so the stored 80x40 picture is shown as 40x80.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Orientation#=6", jpg.string()});
    const std::vector<std::uint8_t> bytes = ReadBytes(jpg);
    ASSERT_FALSE(bytes.empty());
    // The assertion inside returns from the lambda alone, which is also why the lambda has to
    // return void.
    const auto setExifRotate = [](DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"ExifRotate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    };
    // Opens the image anew on each call, so the width cannot come from a handle opened under the
    // previous setting.
    const auto shownWidth = [&] {
        PlugInHandle handle = Open(bytes);
        EXPECT_NE(handle, nullptr);
        PageInfoRecord page{};
        EXPECT_EQ(Entry<IDP_GetPageInfoEntry>("IDP_GetPageInfo")(handle, 0, &page), 0);
        Entry<IDP_CloseImageEntry>("IDP_CloseImage")(handle);
        return page.width;
    };
    using ReloadOptionsEntry = void (*)();
    // Each change is read at once after ReloadOptions, not a second later.
    for (const DWORD rotate : {1u, 0u, 1u}) {
        SCOPED_TRACE(rotate);
        setExifRotate(rotate);
        // Must follow the registry write. The order on, off, on checks the change in both
        // directions.
        Entry<ReloadOptionsEntry>("ReloadOptions")();
        EXPECT_EQ(shownWidth(), rotate ? 40 : 80);
    }
}

TEST_F(PlugInEntryTest, AFileNamedDecodesWhatItHeldAtTheOpenEvenWhenCutShortAfter)
{
    // The sizes on both sides of the limit under which a file is read rather than mapped; a
    // mapped file cut short would fault on its first missing page.
    struct Case {
        const char* size;
        const char* fill;
        bool read;
        // Both widths are one eighth of the full size: 800 / 8 = 100 and 3000 / 8 = 375. The
        // request for 80 x 60 is thus a lower bound, and a caller has to take the real size from
        // the header.
        int decodedWidth; // the nearest scale of the JPEG decode at or above 80
    };
    const Case cases[] = {
        {"800x600", "gradient:red-blue", true, 100},
        {"3000x2000", "xc:gray", false, 375}, // noisy: about 6 MB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto jpg = m_dir.path() / (std::string(c.size) + ".jpg");
        RunProgram({"/usr/bin/convert", "-size", c.size, c.fill, "+noise", "Random", "-quality", "98", jpg.string()});
        const auto bytes = std::filesystem::file_size(jpg);
        // Confirms that the generated file falls on the intended side of the limit; otherwise the
        // case would pass without testing its own path. A file of exactly the limit counts as
        // read.
        ASSERT_EQ(bytes <= SourceBytes::kReadLimit, c.read) << bytes;
        const std::u16string name = orquil::text::Utf8ToUtf16(jpg.string());
        ImageOpenRecord record{};
        // With data left null and size 0, the name is the only source, so the plug-in has to fetch
        // the file itself.
        record.name = name.c_str();
        PlugInHandle handle = nullptr;
        ASSERT_EQ(Entry<IDP_OpenImageWEntry>("IDP_OpenImageW")(&record, &handle), 0);
        // From here on the file is empty, so the decode below can succeed only from bytes taken
        // during the open.
        if (c.read)
            ASSERT_EQ(::truncate(jpg.c_str(), 0), 0);
        PageDecodeInput input{};
        input.width = 80;
        input.height = 60;
        PageDecodeOutput output{};
        ASSERT_EQ(Entry<IDP_PageDecodeEntry>("IDP_PageDecode")(handle, &input, &output), 0);
        ASSERT_NE(output.packedDib, nullptr);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(output.packedDib));
        EXPECT_EQ(header->biWidth, c.decodedWidth);
        GlobalUnlock(output.packedDib);
        GlobalFree(output.packedDib);
        EXPECT_EQ(Entry<IDP_CloseImageEntry>("IDP_CloseImage")(handle), 0);
    }
}

TEST_F(PlugInEntryTest, RefusesWhatItDoesNotRead)
{
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
    ImageOpenRecord record{};
    record.data = text.data();
    record.size = static_cast<std::int32_t>(text.size());
    // A deliberately non-null start value: the check for null below then proves that a refused
    // open clears the handle.
    PlugInHandle handle = reinterpret_cast<PlugInHandle>(1);
    EXPECT_NE(Entry<IDP_OpenImageWEntry>("IDP_OpenImageW")(&record, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    // A name only: the plug-in reads the file itself; a missing one is an error.
    const std::u16string missing = u"/nonexistent/file.jpg";
    ImageOpenRecord byName{};
    byName.name = missing.c_str();
    EXPECT_NE(Entry<IDP_OpenImageWEntry>("IDP_OpenImageW")(&byName, &handle), 0);
}

TEST_F(PlugInEntryTest, CameraFileWithDamagedImageTablesStillGivesItsMetadata)
{
    const std::filesystem::path camera = orquil::test::FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (!std::filesystem::exists(camera))
        GTEST_SKIP() << "sample files missing";
    std::vector<std::uint8_t> bytes = ReadBytes(camera);
    // The first quantisation table names table 15, which no JPEG has: the header does not read.
    const std::vector<JpegSegment> segments = JpegHeaderSegments(bytes);
    const auto dqt =
        std::find_if(segments.begin(), segments.end(), [](const JpegSegment& s) { return s.marker == 0xDB; });
    ASSERT_NE(dqt, segments.end());
    // The first payload byte holds the precision in its high half and the table number in its low
    // half, so 0x0F is an 8-bit table 15, while JPEG allows 0 to 3. The subtraction works because
    // the segments point into this same vector, which must not be reallocated in between.
    bytes[static_cast<std::size_t>(dqt->payload.data() - bytes.data())] = 0x0F;

    PlugInHandle handle = Open(bytes);
    // The open has to succeed although the header cannot be decoded, or the metadata would be out
    // of reach.
    ASSERT_NE(handle, nullptr);
    ImageInfoRecord info{};
    EXPECT_EQ(Entry<IDP_GetImageInfoEntry>("IDP_GetImageInfo")(handle, &info), 0);
    auto* items = new TestList();
    ASSERT_EQ(Entry<IDP_GetMetadataListEntry>("IDP_GetMetadataList")(handle, 0, 0, 0, items), 0);
    ASSERT_NE(items->Find(MetadataKind::Exif), nullptr);
    bool sawMake = false;
    for (auto* f = static_cast<ExifMetadataItem*>(items->Find(MetadataKind::Exif)->GetValue()); f; f = f->next)
        sawMake = sawMake || (f->tag == 0x010F && f->type == 2);
    EXPECT_TRUE(sawMake);
    // The list is reference counted, so it is released, not deleted. The EXIF chain walked above
    // belongs to an item in it and must not be used afterwards.
    items->Release();
    // The pixels stay undecodable, and say so.
    PageDecodeInput input{};
    PageDecodeOutput output{};
    EXPECT_EQ(Entry<IDP_PageDecodeEntry>("IDP_PageDecode")(handle, &input, &output), kCodecCorrupt);
    EXPECT_EQ(output.packedDib, nullptr);
    Entry<IDP_CloseImageEntry>("IDP_CloseImage")(handle);
}

// Returns the bare value of one tag, since three -s options drop the tag name. Line ends are
// trimmed so that results compare with plain literals; a tag the file lacks gives an empty string.
std::string ExifTool(const std::filesystem::path& file, const std::string& tag)
{
    std::string value = RunProgram({"/usr/bin/exiftool", "-s", "-s", "-s", "-" + tag, file.string()});
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

TEST_F(PlugInEntryTest, MetadataItemsTravelFromCameraFilesIntoWrittenFiles)
{
    const std::filesystem::path fixtures = orquil::test::FixturesDir();
    if (fixtures.empty() || !test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "sample files or exiftool missing";
    const std::filesystem::path camera = fixtures / "camera-metadata" / "Canon.jpg";
    const std::filesystem::path iptcSource = fixtures / "camera-metadata" / "IPTC.jpg";
    const std::filesystem::path xmpSource = fixtures / "camera-metadata" / "MWG.jpg";
    if (!std::filesystem::exists(camera) || !std::filesystem::exists(iptcSource) || !std::filesystem::exists(xmpSource))
        GTEST_SKIP() << "sample files missing";

    // Gather the items the decoder hands over for three camera files into one list.
    auto* list = new TestList();
    // Keeps the bytes of all three files until the test ends. When the outer vector grows it moves
    // the inner ones, so their buffers stay where they are.
    std::vector<std::vector<std::uint8_t>> keep;
    for (const auto& source : {camera, iptcSource, xmpSource}) {
        keep.push_back(ReadBytes(source));
        PlugInHandle handle = Open(keep.back());
        ASSERT_NE(handle, nullptr);
        auto* items = new TestList();
        ASSERT_EQ(Entry<IDP_GetMetadataListEntry>("IDP_GetMetadataList")(handle, 0, 0, 0, items), 0);
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
            MD_MetadataItem* item = items->GetItem(i);
            // The first file to supply a kind wins, so the order of the sources matters: the
            // camera file comes first, and its Make is what the written files are compared with.
            if (list->Find(item->GetKind()) == nullptr)
                list->AddItem(item);
            // GetItem hands out a reference that has to be given back. The item is still used
            // through the gathering list after this, after its first list is released and after
            // its image is closed.
            item->Release();
        }
        items->Release();
        Entry<IDP_CloseImageEntry>("IDP_CloseImage")(handle);
    }
    ASSERT_NE(list->Find(MetadataKind::Exif), nullptr);
    ASSERT_NE(list->Find(MetadataKind::Iptc), nullptr);
    ASSERT_NE(list->Find(MetadataKind::XmpPacket), nullptr);
    // The EXIF chain holds the camera's Make (tag 0x010F) as ASCII.
    bool sawMake = false;
    for (auto* f = static_cast<ExifMetadataItem*>(list->Find(MetadataKind::Exif)->GetValue()); f; f = f->next)
        sawMake = sawMake || (f->tag == 0x010F && f->type == 2);
    EXPECT_TRUE(sawMake);
    auto* comment = new TextItem("written by the test");
    list->AddItem(comment);
    comment->Release();

    // The expected values are read from the source files by exiftool, not by the plug-in, so an
    // error shared by its reader and writer cannot hide.
    const std::string make = ExifTool(camera, "Make");
    const std::string keywords = ExifTool(iptcSource, "Keywords");
    ASSERT_FALSE(make.empty());

    DibBuffer dib;
    ASSERT_TRUE(dib.Create(64, 48, 24));
    for (const char* letters : {"JPG", "PNG", "TIFF"}) {
        SCOPED_TRACE(letters);
        const auto target = m_dir.path() / (std::string("out.") + letters);
        const std::string narrow = target.string();
        // Widens each char to one unit, which is right for ASCII paths only.
        const std::u16string wide(narrow.begin(), narrow.end());
        EncodeStartRecord start{};
        start.formatId = MakeFormatId(letters);
        start.fileName = wide.c_str();
        EncodeImageRecord image{};
        // Set together with the metadata pointer below; the encode test without metadata leaves
        // both at zero.
        image.flags = ENCODE_IMAGE_HAS_METADATA;
        image.header = dib.Header();
        image.bits = dib.Bits();
        image.pixelFormat = 40;
        image.value52 = -1;
        image.metadata = list;
        EncodeInformation info{0, 1};
        // The second argument is the option block. Null must be accepted here.
        ASSERT_EQ(Entry<IEP_ImageEncodeWEntry>("IEP_ImageEncodeW")(&start, nullptr, &info, &image, nullptr), 0);
        EXPECT_EQ(ExifTool(target, "Make"), make);
        // Only the keyword comparison is dropped when the source has none.
        if (!keywords.empty()) {
            EXPECT_EQ(ExifTool(target, "Keywords"), keywords);
        }
        EXPECT_FALSE(RunProgram({"/usr/bin/exiftool", "-XMP:all", target.string()}).empty());
    }
    EXPECT_EQ(ExifTool(m_dir.path() / "out.JPG", "Comment"), "written by the test");
    list->Release();
}

// Option blocks of other encoders are shorter than this one's: the block ends right before an
// unreadable page, so reading past its size word's length would fault.
TEST_F(PlugInEntryTest, ShortOptionBlocksAreNotReadPastTheirEnd)
{
    const long page = sysconf(_SC_PAGESIZE);
    // Two adjacent pages are mapped and the second loses all access, so the first byte after the
    // page boundary faults on any read.
    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, static_cast<std::size_t>(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, static_cast<std::size_t>(page), PROT_NONE), 0);
    DibBuffer dib;
    ASSERT_TRUE(dib.Create(16, 12, 24));
    struct Case {
        const char* letters;
        std::vector<std::uint8_t> block;
    };
    // A PNG block of 12 bytes (size 12 as a 64-bit word, then 0), a bare 4-byte size word.
    const Case cases[] = {
        {"PNG", {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"JPG", {4, 0, 0, 0}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.letters);
        // Places the block so that its last byte is the last readable one. With 4096-byte pages
        // the 12-byte block starts at 4084 and the 4-byte one at 4092, where even reading the size
        // as a 64-bit word would cross into the closed page.
        std::uint8_t* block = pages + page - item.block.size();
        std::memcpy(block, item.block.data(), item.block.size());
        const auto target = m_dir.path() / (std::string("short.") + item.letters);
        const std::string narrow = target.string();
        const std::u16string wide(narrow.begin(), narrow.end());
        EncodeStartRecord start{};
        start.formatId = MakeFormatId(item.letters);
        start.fileName = wide.c_str();
        EncodeImageRecord image{};
        image.header = dib.Header();
        image.bits = dib.Bits();
        image.pixelFormat = 40;
        image.value52 = -1;
        EncodeInformation info{0, 1};
        // A short block is no error: the encode has to succeed and leave a file with content.
        EXPECT_EQ(Entry<IEP_ImageEncodeWEntry>("IEP_ImageEncodeW")(&start, block, &info, &image, nullptr), 0);
        EXPECT_FALSE(ReadBytes(target).empty());
    }
    // Unmapped only after the last encode, since both cases share the pages. The loop uses
    // non-fatal checks, so this line is reached even when a case fails.
    munmap(pages, static_cast<std::size_t>(page) * 2);
}

} // namespace
} // namespace orquil::qxm
