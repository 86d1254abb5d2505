// Upload packages built from real pictures through the decoder and JPEG encoder plug-ins; libvips
// reads back what the package holds.
#include "core/ColorProfiles.h"
#include "imageio/Image.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "online/model/OnlinePackages.h"
#include "online/transfer/COnlinePackager.h"
#include "online/transfer/PackageManifest.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ScopedTempDir;

// The packager takes UTF-16 strings while the tests work with filesystem paths. The path's narrow
// bytes are read as UTF-8, so a test name outside ASCII needs a platform whose paths are UTF-8.
std::u16string U(const fs::path& path)
{
    return CString::FromUtf8(path.string()).Str();
}

// Both sides default to zero, so a value-initialised Size stands for "could not be read" and never
// equals a real picture's size.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Lets a failed EXPECT_EQ print "1024 x 768" instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

// Reads the size through libvips, independently of the decoders under test. A file that is absent
// or unreadable comes back as 0 x 0, so the caller's comparison fails with a clear message instead
// of crashing.
Size VipsSize(const fs::path& path)
{
    // The function-local static starts libvips once, on the first call, and remembers the outcome
    // for later calls. VIPS_INIT returns 0 on success, hence the comparison.
    static const bool started = VIPS_INIT("test_online_transfer") == 0;
    if (!started)
        return {};
    // The option list is variadic and must end with nullptr. Width and height come from the
    // header, so the pixels need not be decoded for this.
    VipsImage* image = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image)
        return {};
    const Size size{vips_image_get_width(image), vips_image_get_height(image)};
    // The call above handed over a reference. The size is copied out first because the image may
    // be gone after this line.
    g_object_unref(image);
    return size;
}

bool WritePng(const fs::path& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // Red grows with x, green with y, and blue is a fine XOR pattern, so the picture is not flat.
    // At width 300 the last column gets 299 * 255 / 300 = 254, so the values stay within a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xFF));
    return image.save(QString::fromStdString(path.string()), "PNG");
}

// Collects the bare names of the direct entries. A set makes the comparison independent of the
// order in which the file system lists them, and comparing whole sets also catches files that
// should not be there.
std::set<std::string> Members(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Holds a temporary folder with a cache and an unpack folder inside it, plus a packager without
// options. Member order matters: m_cache and m_unpacked are initialised from m_folder, so m_folder
// has to be declared before them.
class PackagerTest : public ::testing::Test {
protected:
    /// Builds and unpacks the package; the members land in m_unpacked.
    bool Build(const fs::path& file, int type, UploadPackageInfo& info, const CString& time = CString(u"20250102030405"))
    {
        PackageSource source;
        source.path = U(file);
        source.clientTime = time;
        std::u16string zip;
        // A refused build returns before m_zip and m_unpacked are touched, so after a false result
        // both still describe the previous build.
        if (!m_packager.BuildUploadPackage(source, type, U(m_cache), zip, info))
            return false;
        m_zip = CString(zip).ToUtf8();
        // A test may build several packages in a row. Without this, an xlar.jpg from an earlier
        // package would still lie here and spoil checks that it is absent.
        fs::remove_all(m_unpacked);
        return ExtractPackage(zip, U(m_cache), U(m_unpacked));
    }
    // Valid after a successful Build, since it reads the copy that came out of the zip rather than
    // anything the packager kept in memory.
    std::string Manifest() { return orquil::test::ReadFile(m_unpacked / "manifest.xml"); }

    orquil::test::DecoderPlugIns m_plugIns;
    ScopedTempDir m_folder;
    // Deliberately not created here, so the first build starts with no cache folder.
    fs::path m_cache = m_folder.path() / "UploadCache";
    fs::path m_unpacked = m_folder.path() / "unpacked";
    fs::path m_zip;
    COnlinePackager m_packager{nullptr};
};

TEST_F(PackagerTest, ALargeJpegOfTypeFiveIsReencodedAndServesAsItsOwnLargeRendition)
{
    const fs::path file = m_folder.path() / "big.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(file, 4000, 3000));
    UploadPackageInfo info;
    ASSERT_TRUE(Build(file, 5, info));

    // regex_match has to cover the whole name: "ZIP", eight upper-case hexadecimal digits and the
    // extension.
    EXPECT_TRUE(std::regex_match(m_zip.filename().string(), std::regex("ZIP[0-9A-F]{8}\\.zip")));
    // Only the zip is left in the cache: the package folder went after zipping.
    EXPECT_EQ(Members(m_cache), (std::set<std::string>{m_zip.filename().string()}));
    // The exact set matters as much as the names in it: xlar.jpg is absent because orig.bin takes
    // its place, which the manifest states with use-orig-for-xlar set to 1.
    EXPECT_EQ(Members(m_unpacked), (std::set<std::string>{"manifest.xml", "orig.bin", "larg.jpg", "mini.jpg", "thum.jpg",
                                                          "squa.jpg", "meta.xml"}));
    // 4000 x 3000 is scaled by 0.256 on both sides, which gives exactly 1024 x 768, so no rounding
    // is involved here.
    EXPECT_EQ(VipsSize(m_unpacked / "orig.bin"), (Size{1024, 768}));
    EXPECT_EQ(VipsSize(m_unpacked / "squa.jpg"), (Size{75, 75}));
    EXPECT_EQ(VipsSize(m_unpacked / "larg.jpg"), (Size{640, 480}));
    EXPECT_EQ(info.width, 1024);
    EXPECT_EQ(info.height, 768);
    // originalSize describes orig.bin as packed, after re-encoding, and not the 4000 x 3000
    // source. packageSize is the size of the finished zip.
    EXPECT_EQ(static_cast<std::uintmax_t>(info.originalSize), fs::file_size(m_unpacked / "orig.bin"));
    EXPECT_EQ(static_cast<std::uintmax_t>(info.packageSize), fs::file_size(m_zip));
    // Compared byte for byte, including the line ends, which are "\n\r" and not the usual "\r\n".
    // The time is the default argument of Build passed through unchanged, and width and height are
    // those of the re-encoded picture.
    EXPECT_EQ(Manifest(), "<?xml version='1.0'?>\n\r"
                          "<upload-manifest version='1.0'>\n\r"
                          "<original-filename>big.jpg</original-filename>\n\r"
                          "<client-last-modified-time>20250102030405</client-last-modified-time>\n\r"
                          "<optional>\n\r"
                          "\t<metadata>1</metadata>\n\r"
                          "\t<developed>0</developed>\n\r"
                          "\t<edited>0</edited>\n\r"
                          "\t<use-orig-for-xlar>1</use-orig-for-xlar>\n\r"
                          "\t<imagewidth>1024</imagewidth>\n\r"
                          "\t<imageheight>768</imageheight>\n\r"
                          "</optional>\n\r"
                          "<filelist>\n\r"
                          "\t<file>manifest.xml</file>\n\r"
                          "\t<file>orig.bin</file>\n\r"
                          "\t<file>larg.jpg</file>\n\r"
                          "\t<file>mini.jpg</file>\n\r"
                          "\t<file>thum.jpg</file>\n\r"
                          "\t<file>squa.jpg</file>\n\r"
                          "\t<file>meta.xml</file>\n\r"
                          "</filelist>\n\r"
                          "</upload-manifest>\n\r");
    const std::string meta = orquil::test::ReadFile(m_unpacked / "meta.xml");
    // back() on an empty string is undefined, so an empty document has to stop the test here.
    ASSERT_FALSE(meta.empty());
    // The document is stored with a terminating zero byte, which counts as part of the member's
    // content.
    EXPECT_EQ(meta.back(), '\0');
    EXPECT_NE(meta.find("online-metadata"), std::string::npos);
    EXPECT_NE(meta.find("big.jpg"), std::string::npos);
}

TEST_F(PackagerTest, RenditionsFitTheirBoxesAndTheSquareIsCutFromTheMiddle)
{
    // A source size and the five rendition sizes expected for it, in the order of the file names
    // checked in the loop.
    struct Case {
        int width, height;
        Size xlar, larg, mini, thum, squa;
    };
    // Worked through for 3000 x 4000: the height limit of 768 decides, and 3000 * 768 / 4000 =
    // 576, so xlar.jpg is 576 x 768. For 100 x 60 the square keeps its 60 rows because nothing is
    // enlarged, and loses 25 of its 100 columns to reach 75.
    const Case cases[] = {
        // No upscaling; wider than the square's box only: cut at the left.
        {100, 60, {100, 60}, {100, 60}, {100, 60}, {100, 60}, {75, 60}},
        {4000, 3000, {1024, 768}, {640, 480}, {240, 180}, {150, 112}, {75, 75}},
        // The boxes are not turned for portrait pictures.
        {3000, 4000, {576, 768}, {360, 480}, {180, 240}, {84, 112}, {75, 75}},
        // Exactly half as high as wide: the fit is exact, not a pixel short.
        {1122, 561, {1024, 512}, {640, 320}, {240, 120}, {150, 75}, {75, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path file = m_folder.path() / "picture.jpg";
        const fs::path out = m_folder.path() / "renditions";
        // The folder is emptied for each case, otherwise a rendition that was not written would be
        // hidden by the one from the case before.
        fs::remove_all(out);
        fs::create_directories(out);
        ASSERT_TRUE(orquil::test::WriteTestJpeg(file, c.width, c.height));
        Image image(U(file).c_str(), 0);
        // The page information is read before decoding, and GetPageDIB is asked for the pixels
        // only after the decode has succeeded.
        ASSERT_EQ(image.ReadAllPageInfo(), IMAGE_OK);
        ASSERT_TRUE(DecodeImageGuarded(image, 0, 0));
        // Called directly rather than through a package, so xlar.jpg is written and measured even
        // for JPEGs whose package would leave it out.
        ASSERT_TRUE(WriteRenditions(image.GetPageDIB(0), U(out)));
        EXPECT_EQ(VipsSize(out / "xlar.jpg"), c.xlar);
        EXPECT_EQ(VipsSize(out / "larg.jpg"), c.larg);
        EXPECT_EQ(VipsSize(out / "mini.jpg"), c.mini);
        EXPECT_EQ(VipsSize(out / "thum.jpg"), c.thum);
        EXPECT_EQ(VipsSize(out / "squa.jpg"), c.squa);
    }
}

TEST_F(PackagerTest, EachUploadTypeSendsWhatItSays)
{
    const fs::path small = m_folder.path() / "small.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(small, 800, 600));
    const fs::path tall = m_folder.path() / "tall.png";
    ASSERT_TRUE(WritePng(tall, 1500, 2000));

    UploadPackageInfo info;
    // Unknown types build nothing at all.
    for (int type : {0, 6}) {
        EXPECT_FALSE(Build(small, type, info)) << type;
        // Passes when the cache folder was never created as well as when it exists but is empty.
        EXPECT_FALSE(fs::exists(m_cache) && !fs::is_empty(m_cache)) << type;
    }

    // A fitting JPEG goes unchanged and is its own large rendition.
    ASSERT_TRUE(Build(small, 3, info));
    // Equal bytes prove that the JPEG was copied and not decoded and encoded again, which would
    // lose quality.
    EXPECT_EQ(orquil::test::ReadFile(m_unpacked / "orig.bin"), orquil::test::ReadFile(small));
    EXPECT_FALSE(fs::exists(m_unpacked / "xlar.jpg"));
    EXPECT_NE(Manifest().find("<use-orig-for-xlar>1</use-orig-for-xlar>"), std::string::npos);
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);

    // A portrait PNG of type 4 becomes a JPEG within the turned box, named as the service keeps it.
    ASSERT_TRUE(Build(tall, 4, info));
    // The height limit is 1920, so the scale is 1920 / 2000 = 0.96 and the width 1500 * 0.96 =
    // 1440. The renditions' boxes do not turn, which is why xlar.jpg is held to a height of 768
    // and comes out 576 wide.
    EXPECT_EQ(VipsSize(m_unpacked / "orig.bin"), (Size{1440, 1920}));
    EXPECT_EQ(VipsSize(m_unpacked / "xlar.jpg"), (Size{576, 768}));
    EXPECT_NE(Manifest().find("<original-filename>tall.png.jpg</original-filename>"), std::string::npos);
    EXPECT_NE(Manifest().find("<use-orig-for-xlar>0</use-orig-for-xlar>"), std::string::npos);
    EXPECT_EQ(info.width, 1440);
    EXPECT_EQ(info.height, 1920);

    // Type 1 sends the file as it is under its own name.
    ASSERT_TRUE(Build(tall, 1, info));
    // The PNG bytes travel untouched inside orig.bin. The member's name says nothing about the
    // format; the manifest's original file name carries the extension.
    EXPECT_EQ(orquil::test::ReadFile(m_unpacked / "orig.bin"), orquil::test::ReadFile(tall));
    EXPECT_TRUE(fs::exists(m_unpacked / "xlar.jpg"));
    EXPECT_NE(Manifest().find("<original-filename>tall.png</original-filename>"), std::string::npos);
    EXPECT_EQ(info.width, 1500);
}

// A camera JPEG held on its side: EXIF orientation 6 in a minimal APP1 segment.
bool WriteTurnedJpeg(const fs::path& path, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error, so there is no error path
    // below.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so in_color_space must be set before this
    // call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // Offsets inside the TIFF part count from the 'I', 'I', not from the marker name. The single
    // entry is 12 bytes: tag 0x0112, type 3, count 1 and the value 6 padded to four bytes.
    const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0,                   // marker name
                                  'I', 'I', 42, 0, 8, 0, 0, 0,                // little-endian TIFF, IFD at 8
                                  1, 0,                                       // one entry
                                  0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,   // Orientation SHORT 6
                                  0, 0, 0, 0};                                // no next IFD
    // Extra markers have to go between jpeg_start_compress and the first scanline; libjpeg refuses
    // them at other times.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3, 128);
    // jpeg_write_scanlines advances next_scanline itself. The same mid-grey row serves for the
    // whole height, since just the size and the orientation matter here.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_finish_compress hands its last bytes to the stream, but they may reach the disk only in
    // fclose, so its result is part of the answer.
    return std::fclose(file) == 0;
}

// Returns -1 when the file cannot be opened and 0 when it carries no orientation, so neither can
// be mistaken for the valid values 1 to 8.
int VipsOrientation(const fs::path& path)
{
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    if (!image)
        return -1;
    int orientation = 0;
    if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) != 0)
        vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation);
    g_object_unref(image);
    return orientation;
}

TEST_F(PackagerTest, AReencodedOriginalKeepsItsMetadataButStandsUpright)
{
    const fs::path file = m_folder.path() / "turned.jpg";
    ASSERT_TRUE(WriteTurnedJpeg(file, 1600, 1200));
    // Checks the input first: if the hand-made EXIF segment were not understood, the later checks
    // would say nothing about turning.
    ASSERT_EQ(VipsOrientation(file), 6);
    UploadPackageInfo info;
    ASSERT_TRUE(Build(file, 5, info));
    // Upright it is a portrait picture (1200 x 1600): the box turns with it, and the copy says upright.
    EXPECT_EQ(VipsSize(m_unpacked / "orig.bin"), (Size{768, 1024}));
    // The pixels are already turned, so a copied value of 6 would make viewers turn them a second
    // time.
    EXPECT_EQ(VipsOrientation(m_unpacked / "orig.bin"), 1);
}

TEST_F(PackagerTest, AnEditedPictureSendsItsKeptOriginalAndTheEditedVersion)
{
    const fs::path file = m_folder.path() / "edited.jpg";
    const fs::path kept = m_folder.path() / "[Originals]" / "edited.jpg";
    // The 1 here and the 2 for the kept original are meant to give different contents; with equal
    // files the byte comparisons below could not tell which one went into which member.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(file, 320, 240, 1));
    fs::create_directories(kept.parent_path());
    ASSERT_TRUE(orquil::test::WriteTestJpeg(kept, 320, 240, 2));
    UploadPackageInfo info;
    PackageSource source;
    source.path = U(file);
    source.keptOriginal = U(kept);
    source.clientTime = CString(u"20250102030405");
    std::u16string zip;
    // Built without the Build helper because that one has no way to pass a kept original.
    ASSERT_TRUE(m_packager.BuildUploadPackage(source, 2, U(m_cache), zip, info));
    ASSERT_TRUE(ExtractPackage(zip, U(m_cache), U(m_unpacked)));
    // The roles swap against the disk: orig.bin takes the file from [Originals], and the picture
    // at the source path travels as prox.bin.
    EXPECT_EQ(orquil::test::ReadFile(m_unpacked / "orig.bin"), orquil::test::ReadFile(kept));
    EXPECT_EQ(orquil::test::ReadFile(m_unpacked / "prox.bin"), orquil::test::ReadFile(file));
    PackageManifest manifest;
    ASSERT_TRUE(ReadPackageManifest(U(m_unpacked / "manifest.xml"), manifest));
    EXPECT_TRUE(manifest.edited);
    EXPECT_FALSE(manifest.developed);
    EXPECT_EQ(manifest.editedFile, CString(u"prox.bin"));
    // An edited picture never stands in for the large rendition.
    EXPECT_TRUE(fs::exists(m_unpacked / "xlar.jpg"));
}

TEST_F(PackagerTest, ATemporaryJpegAnswersWhetherItWasWritten)
{
    const fs::path png = m_folder.path() / "wide.png";
    ASSERT_TRUE(WritePng(png, 300, 200));
    const fs::path jpeg = m_folder.path() / "fits.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 80, 60));
    const fs::path temporary = m_folder.path() / "tmp";

    PackageSource source;
    source.path = U(png);
    std::u16string out;
    // 300 x 200 in a 100 x 100 box is scaled by one third, and the height of 66.67 is rounded to
    // 67.
    ASSERT_TRUE(m_packager.MakeTemporaryJpeg(source, PackageBox{100, 100}, out, nullptr, 0, 0, U(temporary)));
    EXPECT_EQ(fs::path(CString(out).ToUtf8()), temporary / "wide.jpg");
    // Decoded into the box already, so nothing is left to cut.
    EXPECT_EQ(VipsSize(temporary / "wide.jpg"), (Size{100, 67}));
    // The next one takes a free name.
    ASSERT_TRUE(m_packager.MakeTemporaryJpeg(source, PackageBox{100, 100}, out, nullptr, 0, 0, U(temporary)));
    EXPECT_EQ(fs::path(CString(out).ToUtf8()), temporary / "wide_2.jpg");

    // A JPEG that fits already is its own answer.
    source.path = U(jpeg);
    // False does not mean failure here: no temporary file was made, and out still names a usable
    // picture, the source itself. A caller that deletes temporaries must do so only after true.
    EXPECT_FALSE(m_packager.MakeTemporaryJpeg(source, PackageBox{100, 100}, out, nullptr, 0, 0, U(temporary)));
    EXPECT_EQ(out, U(jpeg));

    // A folder whose names the encoder refuses (too long) gives no file and says so.
    fs::path deep = m_folder.path();
    // Each step adds 41 characters, a separator and a 40-character name. The single names stay
    // short, so it is the length of the whole path that is refused.
    while (deep.string().size() < 262)
        deep /= std::string(40, 'd');
    source.path = U(png);
    EXPECT_FALSE(m_packager.MakeTemporaryJpeg(source, PackageBox{100, 100}, out, nullptr, 0, 0, U(deep)));
    // Tells this false from the one for a fitting JPEG: there out names an existing file, here it
    // does not.
    EXPECT_FALSE(fs::exists(CString(out).ToUtf8()));
}

// A saturated picture with the profile embedded, as cameras and editors write it.
bool WriteJpegWithProfile(const fs::path& path, const std::vector<std::uint8_t>& profile)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 64;
    info.image_height = 48;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Like other markers, the profile must follow jpeg_start_compress and precede the first
    // scanline. libjpeg splits it over several APP2 segments if it is too long for one.
    jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
    std::vector<JSAMPLE> row(64 * 3);
    // One strong green fills the picture. Near the limit of the green channel, the wide-gamut
    // profile places it outside sRGB, while under the sRGB profile it is an ordinary colour.
    for (int x = 0; x < 64; ++x) {
        row[3 * x] = 20;
        row[3 * x + 1] = 230;
        row[3 * x + 2] = 40;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Sets the profile's description and returns the profile as file bytes. It takes over the handle
// and closes it, so a caller must not use the profile afterwards.
std::vector<std::uint8_t> ProfileBytes(cmsHPROFILE profile, const char* description)
{
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // With a null buffer this call just reports the size needed; the second call fills a buffer of
    // exactly that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::vector<std::uint8_t> WideGamutProfile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    // Red and blue are the primaries of sRGB. Green at (0.21, 0.71) instead of (0.30, 0.60) is
    // what makes this gamut wider.
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three array entries point to one curve, so it is freed once. The profile keeps its own
    // copy.
    cmsFreeToneCurve(curve);
    return ProfileBytes(profile, "Wide RGB (1998)");
}

// Adds a packager with colour management switched on and a colour folder holding one known sRGB
// profile, so the results do not depend on the profiles installed on the machine.
class ColourPackagerTest : public PackagerTest {
protected:
    void SetUp() override
    {
        const fs::path icc = m_folder.path() / "icc";
        fs::create_directories(icc);
        const std::vector<std::uint8_t> srgb = ProfileBytes(cmsCreate_sRGBProfile(), "sRGB IEC61966-2.1");
        orquil::test::WriteFile(icc / "sRGB Color Space Profile.icm", std::string(srgb.begin(), srgb.end()));
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{icc}, {}});
        auto ref = m_options.GetColorMgtOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->SetEnabled(1);
    }
    // The folder setting is global and outlives the fixture. Left in place, it would point later
    // tests at a temporary folder that has been deleted.
    void TearDown() override { orquil::color::SetColorProfileFolders(std::nullopt); }

    // Declared before the packager that is given its address, so it is constructed earlier and
    // destroyed later.
    COptions m_options{u"Software\\Orquil Tests\\OnlinePackager"};
    COnlinePackager m_colourPackager{&m_options};
};

TEST_F(ColourPackagerTest, OnlyPicturesOutsideSRGBAreConverted)
{
    const fs::path wide = m_folder.path() / "wide.jpg";
    const fs::path plain = m_folder.path() / "plain.jpg";
    ASSERT_TRUE(WriteJpegWithProfile(wide, WideGamutProfile()));
    ASSERT_TRUE(WriteJpegWithProfile(plain, ProfileBytes(cmsCreate_sRGBProfile(), "sRGB IEC61966-2.1")));
    for (const auto& [file, convert] : {std::pair{plain, false}, std::pair{wide, true}}) {
        SCOPED_TRACE(file.filename().string());
        Image image(U(file).c_str(), 0);
        ASSERT_EQ(image.ReadAllPageInfo(), IMAGE_OK);
        ASSERT_TRUE(DecodeImageGuarded(image, 0, 0));
        const CDIBPtr page = image.GetPageDIB(0);
        const CDIBPtr converted = m_colourPackager.ConvertToSRGB(page, U(file));
        ASSERT_TRUE(converted.IsValid());
        // A picture that needs no conversion comes back equal to the page passed in, so equality
        // tells whether a conversion took place.
        EXPECT_EQ(!(converted == page), convert);
        if (convert) {
            // The wide gamut's green lies outside sRGB: red and blue go to the floor.
            const BYTE* pixel = converted->GetScanLine(0);
            const BYTE* before = page->GetScanLine(0);
            // The picture has one colour, so its first pixel is enough. The comparison also needs
            // the source page to be left unchanged: converting in place would make both sides
            // equal.
            EXPECT_NE(std::vector<BYTE>(pixel, pixel + 3), std::vector<BYTE>(before, before + 3));
        }
    }
    // A converted JPEG is no longer the original as it stands: the large rendition stays.
    for (const auto& [file, xlar] : {std::pair{plain, false}, std::pair{wide, true}}) {
        PackageSource source;
        source.path = U(file);
        std::u16string zip;
        UploadPackageInfo info;
        // At 64 x 48 the size gives no reason to re-encode, so the difference between the two
        // packages comes from the colour conversion.
        ASSERT_TRUE(m_colourPackager.BuildUploadPackage(source, 3, U(m_cache), zip, info));
        fs::remove_all(m_unpacked);
        ASSERT_TRUE(ExtractPackage(zip, U(m_cache), U(m_unpacked)));
        EXPECT_EQ(fs::exists(m_unpacked / "xlar.jpg"), xlar) << file.filename().string();
    }
}

// A machine without "sRGB Color Space Profile.icm" in its colour folders still sends sRGB: the
// colour engine's own profile is the target.
TEST_F(ColourPackagerTest, WithoutAnInstalledSRGBProfileTheEnginesOwnIsTheTarget)
{
    const fs::path empty = m_folder.path() / "no-icc";
    fs::create_directories(empty);
    // Replaces the folder chosen in SetUp, so the profile stored there is no longer found.
    // TearDown still clears the setting.
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{empty}, {}});
    const fs::path wide = m_folder.path() / "wide.jpg";
    ASSERT_TRUE(WriteJpegWithProfile(wide, WideGamutProfile()));
    Image image(U(wide).c_str(), 0);
    ASSERT_EQ(image.ReadAllPageInfo(), IMAGE_OK);
    ASSERT_TRUE(DecodeImageGuarded(image, 0, 0));
    const CDIBPtr page = image.GetPageDIB(0);
    const CDIBPtr converted = m_colourPackager.ConvertToSRGB(page, U(wide));
    ASSERT_TRUE(converted.IsValid());
    EXPECT_FALSE(converted == page);
    CString description;
    // The lookup must give a profile that can be opened and described even though the folder is
    // empty.
    ASSERT_EQ(GetColorProfileDescription(FindSRGBProfilePath(), description), 1);
    EXPECT_NE(description.Str().find(u"sRGB"), std::u16string::npos);
}

} // namespace
