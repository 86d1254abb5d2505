#include "imageio/CImageProfileResolver.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/base/Text.h"
#include "metadata/CMetadataList.h"
#include "tests/support/ScopedDefaultOutputSpace.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

/// A picture without an embedded profile that counts how often it is asked.
class CountingDocument : public ISaverDocument {
public:
    explicit CountingDocument(std::u16string path, std::u16string settings = {})
        : m_path(std::move(path)), m_settings(std::move(settings))
    {
    }
    std::u16string GetName() override { return m_path; }
    std::uint32_t GetFormatCode() override { return 1; }
    int GetPageCount() override { return 1; }
    MD_MetadataList* GetPageMetadataList(int) override { return nullptr; }
    CDIBPtr DecodePage(int) override { return {}; }
    std::u16string GetDevelopSettings() override { return m_settings; }
    bool HasColorProfile() override
    {
        // Only this question is counted; the other methods leave the counter alone.
        ++asked;
        return false;
    }
    int SaveColorProfile(const std::u16string&) override { return -1; }
    std::u16string GetOutputProfilePath() override { return {}; }
    std::atomic<int> asked{0};

private:
    std::u16string m_path;
    std::u16string m_settings;
};

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
// calling test carries on.
void WriteProfile(const fs::path& path, bool withDescription)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    // Writing a null value removes the tag, which leaves a valid profile that has no description.
    if (!withDescription)
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, nullptr);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
}

TEST(ProfileResolver, CacheNameDependsOnTheFileNotItsFolder)
{
    ScopedTempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    WriteFile(dir.path() / "a/IMG.JPG", "same");
    WriteFile(dir.path() / "b/IMG.JPG", "same");
    const auto stamp = fs::last_write_time(dir.path() / "a/IMG.JPG");
    // Two files written one after the other can get different times, so the stamp is copied. Name,
    // size and time then agree and only the folder differs.
    fs::last_write_time(dir.path() / "b/IMG.JPG", stamp);
    const std::u16string first = MakeCachedProfileName(u"/cache/", U16(dir.path() / "a/IMG.JPG"));
    EXPECT_EQ(first, MakeCachedProfileName(u"/cache/", U16(dir.path() / "b/IMG.JPG")));
    EXPECT_TRUE(first.starts_with(u"/cache/"));
    EXPECT_TRUE(first.ends_with(u"].icm"));
    // Going back 25 hours changes both the day and the time of day: 10:00 on the 5th becomes 09:00
    // on the 4th.
    fs::last_write_time(dir.path() / "b/IMG.JPG", stamp - std::chrono::hours(25));
    EXPECT_NE(first, MakeCachedProfileName(u"/cache/", U16(dir.path() / "b/IMG.JPG")));
}

TEST(ProfileResolver, FileWithoutProfileIsAskedOnceUntilForgotten)
{
    ScopedTempDir dir;
    CImageProfileResolver resolver{ColorOptionsRef()};
    const std::u16string name = U16(dir.path() / "plain.dat");
    WriteFile(dir.path() / "plain.dat", "x");
    CountingDocument document(name);
    EXPECT_TRUE(resolver.GetProfilePath(&document).empty());
    EXPECT_TRUE(resolver.GetProfilePath(&document).empty());
    // The second lookup was answered from the list of files without a profile, so the document was
    // asked once for two calls.
    EXPECT_EQ(document.asked.load(), 1);
    // True says that an entry was removed; the repeated call finds none and returns false. After
    // that the document has to be asked again.
    EXPECT_TRUE(DeleteCachedProfile(resolver.GetCacheFolder(), name, false));
    EXPECT_FALSE(DeleteCachedProfile(resolver.GetCacheFolder(), name, false));
    EXPECT_TRUE(resolver.GetProfilePath(&document).empty());
    EXPECT_EQ(document.asked.load(), 2);
}

TEST(ProfileResolver, RawFileResolvesToTheSpaceItsDevelopRenderWrites)
{
    ScopedTempDir dir;
    ScopedDataHome home(dir.path() / "data");
    // All three profiles really exist, so Wide.icc is turned down below for being no space the
    // render converts into, not for being absent.
    for (const char* name : {"ProPhoto.icm", "AdobeRGB1998.icc", "Wide.icc"})
        WriteProfile(dir.path() / "data/icc" / name, true);
    const ScopedDefaultOutputSpace defaultSpace(u"AdobeRGB1998.icc");
    CFileSystemDataManager manager;
    CImageProfileResolver resolver{ColorOptionsRef(), &manager};
    const auto naming = [](const std::u16string& name) {
        std::u16string text;
        MakeColorProfileSettingsText(text, name);
        return text;
    };
    struct Case {
        std::u16string settings;
        const char16_t* profile;
    };
    // The settings' own working space; else, for none named, a name the render does not convert
    // into, or one reaching out of the colour folders (a real profile lies where it points), the
    // user's default output space, which the render converts into instead.
    WriteProfile(dir.path() / "outside.icc", true);
    const std::string outside = (dir.path() / "outside.icc").string();
    std::vector<Case> cases = {{naming(u"ProPhoto.icm"), u"ProPhoto.icm"},
                               {naming(u""), u"AdobeRGB1998.icc"},
                               {naming(u"Wide.icc"), u"AdobeRGB1998.icc"}};
    // Seen from data/icc, "../../outside.icc" leads to the real profile in the temporary folder;
    // the next entry does so from one folder deeper. The others try an absolute path, a detour
    // through a subfolder and a bare parent folder.
    for (const std::string& name : {std::string("../../outside.icc"), std::string("../../../outside.icc"), outside,
                                    std::string("sub/../../../outside.icc"), std::string("..")})
        cases.push_back({naming(U16(fs::path(name))), u"AdobeRGB1998.icc"});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Each case gets a file of its own, IMG_0.CR2 to IMG_7.CR2, so no remembered answer can
        // serve the next one.
        const fs::path raw = dir.path() / ("IMG_" + std::to_string(i) + ".CR2");
        WriteFile(raw, "raw");
        CountingDocument document(U16(raw), cases[i].settings);
        const fs::path found = resolver.GetProfilePath(&document);
        EXPECT_EQ(found.filename().u16string(), cases[i].profile);
        EXPECT_NE(found, fs::path(outside));
        // The develop settings decide alone: the document is not even asked for an embedded
        // profile.
        EXPECT_EQ(document.asked.load(), 0);
    }
}

// A camera's Adobe RGB mode says so in EXIF: interoperability index "R03" and an uncalibrated
// colour space. Read from the file itself, the index reaches the resolver.
TEST(ProfileResolver, CameraFileInAdobeRgbModeResolvesToTheAdobeRgbProfile)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    ScopedTempDir dir;
    ScopedDataHome home(dir.path() / "data");
    WriteProfile(dir.path() / "data/icc/AdobeRGB1998.icc", true);
    CImageProfileResolver resolver{ColorOptionsRef()};
    struct Case {
        const char* index;
        bool adobe;
    };
    // Both files get the same uncalibrated colour space, 65535, so the index alone makes the
    // difference. R98 must end with no profile at all.
    for (const Case& c : {Case{"R03", true}, Case{"R98", false}}) {
        SCOPED_TRACE(c.index);
        const fs::path file = dir.path() / (std::string(c.index) + ".jpg");
        ASSERT_TRUE(WriteJpeg(file, MakePicture(16, 8)));
        // With -n exiftool takes 65535 as the raw tag value and not as a printed name.
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", std::string("-InteropIndex=") + c.index,
                    "-ColorSpace=65535", file.string()});
        // This document offers no metadata list, so the index can only come from the file on disk.
        CountingDocument document(U16(file));
        EXPECT_EQ(resolver.GetProfilePath(&document),
                  c.adobe ? U16(dir.path() / "data/icc/AdobeRGB1998.icc") : std::u16string());
    }
}

TEST(ProfileResolver, DescriptionComesFromTheProfile)
{
    ScopedTempDir dir;
    WriteProfile(dir.path() / "with.icc", true);
    WriteProfile(dir.path() / "without.icc", false);
    // 200 bytes are more than the 128 of an ICC header, so the file is refused for its content and
    // not for being too short.
    WriteFile(dir.path() / "broken.icc", std::string(200, 'x'));
    std::u16string description;
    EXPECT_TRUE(GetProfileDescription(U16(dir.path() / "with.icc"), description));
    EXPECT_FALSE(description.empty());
    EXPECT_FALSE(GetProfileDescription(U16(dir.path() / "without.icc"), description));
    // The text was filled by the successful call above, so this shows that a failing call clears
    // it.
    EXPECT_TRUE(description.empty());
    EXPECT_FALSE(GetProfileDescription(U16(dir.path() / "broken.icc"), description));
}

TEST(ProfileResolver, SignatureIsZeroWithoutColourManagement)
{
    CImageProfileResolver resolver{ColorOptionsRef()};
    // No colour options are given, and even an explicit update must leave the signature at zero.
    resolver.UpdateSignature();
    EXPECT_EQ(resolver.GetSignature(), 0u);
}

TEST(ProfileResolver, ResolversComeAndGoOnSeveralThreads)
{
    // The no-profile list's lock must outlive every resolver, whichever thread drops the last one.
    ScopedTempDir dir;
    // Other tests in the same process may have left entries, so the size is compared with this
    // value and not with zero.
    const std::size_t before = NoProfileListSize();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The folder
        // may be captured by reference, as the threads are joined before it goes.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // The resolver lives for one round only, so the number of live ones keeps rising
                // and falling, possibly to none, while other threads work.
                CImageProfileResolver resolver{ColorOptionsRef()};
                CountingDocument document(U16(dir.path() / ("t" + std::to_string(t) + "_" + std::to_string(i))));
                resolver.GetProfilePath(&document);
                // Takes back the entry this round added. The 4 threads use 200 different names,
                // t0_0 to t3_49, so none removes another's.
                DeleteCachedProfile(resolver.GetCacheFolder(), document.GetName(), false);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(NoProfileListSize(), before);
}

} // namespace

// The cache is emptied once it holds a thousand files; hidden names, folders and read-only files
// neither count nor go.
TEST(ProfileResolver, ACacheOfAThousandFilesIsEmptied)
{
    // The two counts lie on either side of the limit. Each folder also holds a hidden file, a
    // read-only file and a subfolder: if these counted, 999 would become 1002 and the first case
    // would be emptied too.
    const struct {
        const char* what;
        int files;
        bool emptied;
    } cases[] = {{"999 files stay", 999, false}, {"1000 files go", 1000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        const fs::path cache = dir.path() / "ICMCache";
        fs::create_directories(cache / "kept folder");
        for (int i = 0; i < c.files; ++i)
            WriteFile(cache / ("p" + std::to_string(i) + ".icm"), "x");
        WriteFile(cache / ".hidden.icm", "x");
        const fs::path readOnly = cache / "read-only.icm";
        WriteFile(readOnly, "x");
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The folder is passed with its closing slash.
        TrimProfileCache(orquil::text::Utf8ToUtf16(cache.string()) + u"/");
        int left = 0;
        // Counts only the numbered p files; the stems ".hidden" and "read-only" do not start with
        // p.
        for (const fs::directory_entry& entry : fs::directory_iterator(cache))
            left += entry.path().extension() == ".icm" && entry.path().stem().string().starts_with("p") ? 1 : 0;
        EXPECT_EQ(left, c.emptied ? 0 : c.files);
        EXPECT_TRUE(fs::exists(cache / "kept folder"));
        EXPECT_TRUE(fs::exists(cache / ".hidden.icm"));
        EXPECT_TRUE(fs::exists(readOnly));
        fs::permissions(readOnly, fs::perms::owner_all);
    }
}
