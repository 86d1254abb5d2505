/*
 * Checks package manifests as plain text and then whole download packages on disk. The manifest
 * tests format and parse strings in memory. The download tests write small marker files, zip them
 * into the cache folder, unpack them to a destination and look at which text landed under which
 * name. A recording catalogue turns the calls it receives into strings, so a test can compare
 * their order as well as their arguments. The fixture creates the cache folder before each test,
 * because the zips are written straight into it.
 */
#include "metadata/TimeDigits.h"
#include "online/model/OnlinePackages.h"
#include "online/transfer/DownloadPackage.h"
#include "online/transfer/PackageManifest.h"
#include "platform/base/TimeConv.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

// Expected paths go through the same UTF-8 to UTF-16 conversion as the arguments, so the two can
// be compared directly.
std::u16string U(const std::filesystem::path& path)
{
    return CString::FromUtf8(path.string()).Str();
}

TEST(PackageManifest, TheUploadManifestIsWrittenLineByLine)
{
    // Width and height are left unset at first, and the expected text then has no imagewidth or
    // imageheight line at all rather than lines with a zero.
    UploadManifestFields fields;
    fields.originalFileName = u"a&b.png.jpg";
    fields.clientTime = u"20090307140509";
    // Adds prox.bin to the file list but does not raise the edited flag, which stays 0 in the
    // expected text. The list and the flags are separate statements.
    fields.hasEditedVersion = true;
    fields.hasSidecar = true;
    fields.useOrigForXlar = true;
    // The ampersand in the name becomes the numeric reference &#38;. xlar.jpg is not in the list
    // because the original serves in its place, and the optional members side.xmp and prox.bin
    // follow the fixed ones.
    const std::string expected =
        "<?xml version='1.0'?>\n\r<upload-manifest version='1.0'>\n\r"
        "<original-filename>a&#38;b.png.jpg</original-filename>\n\r"
        "<client-last-modified-time>20090307140509</client-last-modified-time>\n\r"
        "<optional>\n\r\t<metadata>1</metadata>\n\r\t<developed>0</developed>\n\r\t<edited>0</edited>\n\r"
        "\t<use-orig-for-xlar>1</use-orig-for-xlar>\n\r</optional>\n\r<filelist>\n\r"
        "\t<file>manifest.xml</file>\n\r\t<file>orig.bin</file>\n\r\t<file>larg.jpg</file>\n\r"
        "\t<file>mini.jpg</file>\n\r\t<file>thum.jpg</file>\n\r\t<file>squa.jpg</file>\n\r"
        "\t<file>meta.xml</file>\n\r\t<file>side.xmp</file>\n\r\t<file>prox.bin</file>\n\r"
        "</filelist>\n\r</upload-manifest>\n\r";
    EXPECT_EQ(FormatUploadManifest(fields), expected);
    fields.width = 1024;
    fields.height = 768;
    EXPECT_NE(FormatUploadManifest(fields).find("\t<imagewidth>1024</imagewidth>\n\r\t<imageheight>768</imageheight>\n\r"),
              std::string::npos);

    // The parser accepts the upload form as well. Reading it back turns &#38; into an ampersand
    // again and finds the edited file through the list, although the edited flag is 0.
    PackageManifest back;
    ASSERT_TRUE(ParsePackageManifest(expected, back));
    EXPECT_EQ(back.originalFileName, CString(u"a&b.png.jpg"));
    EXPECT_EQ(back.editedFile, CString(u"prox.bin"));
}

TEST(PackageManifest, DownloadManifestsAreReadOrRefused)
{
    // Carries a second entry that differs only in case and a foreign element. Neither may disturb
    // the result: the first spelling, orig.bin, is kept, and meta.xml is taken from its proper
    // file element.
    const std::string files = "<filelist><file>orig.bin</file><file>ORIG.BIN</file><x>meta.xml</x><file>meta.xml</file></filelist>";
    // For refused manifests the two flags are fillers, since the loop does not look at them.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        bool edited, developed;
    } const cases[] = {
        {"plain", "<download-manifest version='1.0'><original-filename>p.jpg</original-filename>"
                  "<optional><developed>1</developed><edited>1</edited></optional>" + files + "</download-manifest>",
         true, true, true},
        {"edited before developed", "<download-manifest version='1.0'><original-filename>p.jpg</original-filename>"
                                    "<optional><edited>1</edited><developed>1</developed></optional>" + files + "</download-manifest>",
         true, false, true},
        {"other version", "<download-manifest version='1.1'><original-filename>p.jpg</original-filename>" + files + "</download-manifest>", false, false, false},
        {"no version", "<download-manifest><original-filename>p.jpg</original-filename>" + files + "</download-manifest>", false, false, false},
        {"no file list", "<download-manifest version='1.0'><original-filename>p.jpg</original-filename></download-manifest>", false, false, false},
        {"no name", "<download-manifest version='1.0'>" + files + "</download-manifest>", false, false, false},
        {"foreign root", "<manifest version='1.0'><original-filename>p.jpg</original-filename>" + files + "</manifest>", false, false, false},
        {"not XML", "<download-manifest version='1.0'", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageManifest manifest;
        EXPECT_EQ(ParsePackageManifest(c.text, manifest), c.ok);
        // After a refusal the contents of the manifest are not checked, so nothing here promises
        // what they are.
        if (!c.ok)
            continue;
        EXPECT_EQ(manifest.edited, c.edited);
        EXPECT_EQ(manifest.developed, c.developed);
        EXPECT_EQ(manifest.originalFile, CString(u"orig.bin"));
        EXPECT_EQ(manifest.metadataFile, CString(u"meta.xml"));
        // The list names no side.xmp, so the field stays empty instead of holding a default name.
        EXPECT_TRUE(manifest.sidecarFile.IsEmpty());
    }
}

class DownloadPackageTest : public ::testing::Test {
protected:
    // Zips a folder of marker files and returns the zip's path. The name becomes both the source
    // folder and the zip name, so it should be unique within a test; a reused one would mix in
    // members left from the earlier package.
    std::u16string Package(const std::string& name, const std::string& manifest, bool edited)
    {
        const std::filesystem::path folder = m_dir.path() / ("src-" + name);
        std::filesystem::create_directories(folder);
        WriteFile(folder / "manifest.xml", manifest);
        WriteFile(folder / "orig.bin", "ORIGINAL");
        WriteFile(folder / "side.xmp", "<xmp/>");
        // The manifest and the files are independent, so the caller has to pass the same choice to
        // both for a consistent package.
        if (edited)
            WriteFile(folder / "prox.bin", "EDITED");
        // Ends with a zero byte like the meta.xml of an upload package. The text recorded by the
        // catalogue is expected without it.
        WriteFile(folder / "meta.xml", std::string("<online-metadata/>") + '\0');
        const std::filesystem::path zip = m_cache / (name + ".zip");
        // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here the
        // test goes on, and the unpacking fails as well.
        EXPECT_TRUE(CreatePackage(U(folder), U(zip), U(m_dir.path())));
        return U(zip);
    }
    // Leaves meta.xml out of the list although Package puts it in the zip. FullManifest is the
    // variant that lists it.
    static std::string Manifest(const std::string& name, bool edited)
    {
        return "<download-manifest version='1.0'><original-filename>" + name +
               "</original-filename><client-last-modified-time>20250231120000</client-last-modified-time>"
               "<optional><developed>0</developed><edited>" + (edited ? "1" : "0") +
               "</edited></optional><filelist><file>orig.bin</file><file>side.xmp</file>" +
               (edited ? "<file>prox.bin</file>" : "") + "</filelist></download-manifest>";
    }
    void SetUp() override { std::filesystem::create_directories(m_cache); }

    // Whether a file is a picture is the decoders' answer.
    orquil::test::DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    // Built from m_dir, so it has to be declared after it.
    std::filesystem::path m_cache = m_dir.path() / "DownloadCache";
};

TEST_F(DownloadPackageTest, AnEditedPictureLandsWithItsOriginalKeptAndItsTime)
{
    // Neither of the two folder levels exists yet, so unpacking has to create both.
    const std::filesystem::path dest = m_dir.path() / "dest" / "sub";
    std::u16string path;
    ASSERT_TRUE(UnpackDownloadPackage(Package("p1", Manifest("a.png.jpg", true), true), U(m_cache), U(dest), path));
    EXPECT_EQ(path, U(dest / "a.png.jpg"));
    // The edited version takes the picture's own name. The original goes to [Originals] under the
    // same name, and the sidecar stays with the original.
    EXPECT_EQ(ReadFile(dest / "a.png.jpg"), "EDITED");
    EXPECT_EQ(ReadFile(dest / "[Originals]" / "a.png.jpg"), "ORIGINAL");
    EXPECT_EQ(ReadFile(dest / "[Originals]" / "a.png.jpg.xmp"), "<xmp/>");
    // The extraction folder is named after the zip, p1.zip giving p1.tmp.
    EXPECT_FALSE(std::filesystem::exists(m_cache / "p1.tmp")); // the extraction folder goes
    // 31 February 2025 is 3 March.
    FILETIME time{};
    // February 2025 has 28 days, so day 31 lies three days past its end. The overflowing date is
    // carried over rather than refused, and the time of day stays 12:00:00.
    ASSERT_TRUE(orquil::time::FileTimeTypeToFileTime(std::filesystem::last_write_time(dest / "a.png.jpg"), time));
    CString digits;
    ASSERT_TRUE(FormatTimeDigits(time, digits));
    EXPECT_EQ(digits, CString(u"20250303120000"));
}

/// What the catalogue was asked, one line a call.
struct RecordingCatalogue : IDownloadCatalogue {
    // Notes the call first and then gives the answer chosen by the test, so a refused call still
    // shows up in the list.
    bool ApplyDevelopSettings(const std::u16string& path, const std::u16string& settings) override
    {
        calls.push_back("develop " + Name(path) + " " + Name(settings));
        return developResult;
    }
    void SetEdited(const std::u16string& path) override { calls.push_back("edited " + Name(path)); }
    void QueueDevelopedPreview(const std::u16string& path) override { calls.push_back("preview " + Name(path)); }
    void ScanDownloaded(const std::u16string& path) override { calls.push_back("scan " + Name(path)); }
    bool ApplyMetaXml(const std::u16string& path, const std::u16string& text) override
    {
        calls.push_back("meta " + Name(path) + " " + CString(text).ToUtf8());
        return metaResult;
    }
    // Keeps the last path component alone, so the expected strings do not depend on the temporary
    // folder.
    static std::string Name(const std::u16string& path)
    {
        return std::filesystem::path(CString(path).ToUtf8()).filename().string();
    }
    std::vector<std::string> calls;
    // Both calls succeed unless a test sets these to false before unpacking.
    bool developResult = true;
    bool metaResult = true;
};

// Unlike the fixture's Manifest, this one lists meta.xml, so the catalogue receives the metadata
// text. The edited flag and the presence of prox.bin can be chosen separately.
std::string FullManifest(const std::string& name, bool developed, bool edited, bool withEditedVersion)
{
    return "<download-manifest version='1.0'><original-filename>" + name +
           "</original-filename><client-last-modified-time>20250102030405</client-last-modified-time>"
           "<optional><developed>" + (developed ? "1" : "0") + "</developed><edited>" + (edited ? "1" : "0") +
           "</edited></optional><filelist><file>orig.bin</file><file>side.xmp</file><file>meta.xml</file>" +
           (withEditedVersion ? "<file>prox.bin</file>" : "") + "</filelist></download-manifest>";
}

TEST_F(DownloadPackageTest, TheCatalogueLearnsWhatEachDownloadedFileIs)
{
    struct Case {
        const char* name;
        std::string manifest;
        bool editedVersion;
        std::vector<std::string> calls;
        const char* besideSidecar; // the sidecar next to the file, or null
    } const cases[] = {
        {"edited picture", FullManifest("e.jpg", false, true, true), true,
         {"edited e.jpg", "scan e.jpg", "meta e.jpg <online-metadata/>"}, nullptr},
        {"developed picture", FullManifest("d.jpg", true, false, false), false,
         {"develop d.jpg d.jpg.xmp", "scan d.jpg", "meta d.jpg <online-metadata/>"}, nullptr},
        {"developed raw file", FullManifest("shot.nef", true, false, false), false,
         {"preview shot.nef", "scan shot.nef", "meta shot.nef <online-metadata/>"}, "shot.xmp"},
        {"plain other file", FullManifest("clip.mp4", false, false, false), false,
         {"scan clip.mp4", "meta clip.mp4 <online-metadata/>"}, "clip.mp4.xmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path dest = m_dir.path() / c.name;
        RecordingCatalogue catalogue;
        std::u16string path;
        ASSERT_TRUE(UnpackDownloadPackage(Package(c.name, c.manifest, c.editedVersion), U(m_cache), U(dest), path,
                                          &catalogue));
        // Comparing the whole list checks the order too, and that no further call was made.
        EXPECT_EQ(catalogue.calls, c.calls);
        if (c.besideSidecar) {
            EXPECT_EQ(ReadFile(dest / c.besideSidecar), "<xmp/>");
        }
    }

    // A develop that fails fails the download, but the file that landed is still scanned.
    RecordingCatalogue refusing;
    refusing.developResult = false;
    std::u16string path;
    EXPECT_FALSE(UnpackDownloadPackage(Package("refused", FullManifest("r.jpg", true, false, false), false), U(m_cache),
                                       U(m_dir.path() / "refused"), path, &refusing));
    // There is no metadata call after the failed develop, although the manifest lists meta.xml.
    EXPECT_EQ(refusing.calls, (std::vector<std::string>{"develop r.jpg r.jpg.xmp", "scan r.jpg"}));

    // A metadata document the catalogue refuses (another version) keeps the file that landed: the
    // download is done, not failed and fetched again.
    RecordingCatalogue foreign;
    foreign.metaResult = false;
    const std::filesystem::path foreignDest = m_dir.path() / "foreign";
    EXPECT_TRUE(UnpackDownloadPackage(Package("foreign", FullManifest("f.jpg", false, false, false), false), U(m_cache),
                                      U(foreignDest), path, &foreign));
    // The path is reported as for a complete success, so the caller learns where the file is.
    EXPECT_EQ(path, U(foreignDest / "f.jpg"));
    EXPECT_TRUE(std::filesystem::exists(foreignDest / "f.jpg"));
    EXPECT_EQ(foreign.calls, (std::vector<std::string>{"scan f.jpg", "meta f.jpg <online-metadata/>"}));

    // Nothing landed: nothing is scanned.
    RecordingCatalogue idle;
    EXPECT_FALSE(UnpackDownloadPackage(Package("hostile", FullManifest("../x.jpg", false, false, false), false),
                                       U(m_cache), U(m_dir.path() / "hostile"), path, &idle));
    EXPECT_TRUE(idle.calls.empty());
}

TEST_F(DownloadPackageTest, HostileOrDamagedPackagesLandNothing)
{
    struct Case {
        const char* name;
        std::string manifest;
    } const cases[] = {
        {"up", Manifest("../escape.jpg", false)},
        {"absolute", Manifest("/tmp/escape.jpg", false)},
        {"dots", Manifest("..", false)},
        {"backslash", Manifest("..\\escape.jpg", false)},
        {"bad version", "<download-manifest version='2'><original-filename>x.jpg</original-filename><filelist/></download-manifest>"},
    };
    const std::filesystem::path dest = m_dir.path() / "dest";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so the check below shows that a refusal leaves the output path
        // empty.
        std::u16string path;
        EXPECT_FALSE(UnpackDownloadPackage(Package(c.name, c.manifest, false), U(m_cache), U(dest), path));
        EXPECT_TRUE(path.empty());
    }
    // This is where "../escape.jpg" would land when taken relative to the destination folder.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "escape.jpg"));
    // An empty destination folder is accepted; what counts is that no file arrived in it.
    EXPECT_FALSE(std::filesystem::exists(dest) && !std::filesystem::is_empty(dest));
    // Not a zip at all.
    WriteFile(m_cache / "junk.zip", "not a zip");
    std::u16string path;
    EXPECT_FALSE(UnpackDownloadPackage(U(m_cache / "junk.zip"), U(m_cache), U(dest), path));
}

} // namespace
