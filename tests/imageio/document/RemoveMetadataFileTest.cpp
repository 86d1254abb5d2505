// Removing metadata from real JPEG and TIFF files, with exiftool telling what is left: EXIF and
// IPTC, the program's own XMP properties, or both; the pixels are never touched.
#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/ImageEncoder.h"
#include "imageio/MetadataLibWriter.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

using namespace orquil::test;

namespace {

// The -s3 switch prints the bare value without the tag's name, so the result compares directly
// with a literal. A tag the file lacks prints nothing and comes back as an empty string, which is
// how the test recognises a removed field.
std::string ExiftoolField(const std::filesystem::path& path, const char* tag)
{
    std::string value = RunProgram({"/usr/bin/exiftool", "-s3", std::string("-") + tag, path.string()});
    // Drops the line end exiftool adds; the empty check comes first because back() on an empty
    // string is undefined.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

class RemoveMetadataFile : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!HasStandardDecoder())
            GTEST_SKIP() << "the standard decoder IDE_ZELStd.qxm is not built";
        if (!HaveProgram("/usr/bin/exiftool"))
            GTEST_SKIP() << "exiftool is not installed";
        std::filesystem::create_directories(DataFolder());
    }
};

TEST_F(RemoveMetadataFile, EachChoiceTakesItsPartAndLeavesTheRest)
{
    struct Case {
        const char* name;
        bool exifAndIptc;
        bool programXmp;
        bool artistLeft;
        bool keywordsLeft;
        bool labelLeft;
    };
    // The three rows cover every choice that removes something. Artist and keywords share the
    // first flag, while the label depends on the second alone.
    const Case cases[] = {
        {"EXIF and IPTC", true, false, false, false, true},
        {"the program's XMP", false, true, true, true, false},
        {"both", true, true, false, false, false},
    };
    for (const char* format : {"JPG", "TIFF"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.name);
            const auto path = DataFolder() / (std::string("picture.") + (format[0] == 'J' ? "jpg" : "tif"));
            CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(24, 16, 24);
            // A row is 24 pixels of 3 bytes, hence 72. The largest value is 71 * 3 + 15 = 228, so
            // the cast never wraps.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 72; ++x)
                    dib->GetScanLine(y)[x] = static_cast<BYTE>(x * 3 + y);
            ASSERT_EQ(EncodeDIBToFile(dib, MakeFormatId(format), nullptr, U16(path).c_str(), nullptr, nullptr), 0);
            RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Someone",
                        "-IPTC:Keywords=holiday", "-XMP-xmp:Label=Red", path.string()});
            // All three fields must be present beforehand, or an empty field after the removal
            // would prove nothing.
            ASSERT_EQ(ExiftoolField(path, "EXIF:Artist"), "Someone");
            ASSERT_EQ(ExiftoolField(path, "IPTC:Keywords"), "holiday");
            ASSERT_EQ(ExiftoolField(path, "XMP-xmp:Label"), "Red");
            const std::string pixelsBefore = RunProgram({"/usr/bin/exiftool", "-q", "-ImageSize", path.string()});

            // The call is expected to return 1 for each choice and in both formats.
            ASSERT_EQ(RemoveMetadata(U16(path), c.exifAndIptc, c.programXmp), 1);

            EXPECT_EQ(ExiftoolField(path, "EXIF:Artist"), c.artistLeft ? "Someone" : "");
            EXPECT_EQ(ExiftoolField(path, "IPTC:Keywords"), c.keywordsLeft ? "holiday" : "");
            EXPECT_EQ(ExiftoolField(path, "XMP-xmp:Label"), c.labelLeft ? "Red" : "");
            EXPECT_EQ(RunProgram({"/usr/bin/exiftool", "-q", "-ImageSize", path.string()}), pixelsBefore);
            // The next case writes to the same name and must start from a newly encoded file.
            std::filesystem::remove(path);
        }
    }
}

} // namespace
