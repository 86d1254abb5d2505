// Real writes through libburn's file pseudo-drive: the image is read back with xorriso and must
// hold the basket's tree under its Joliet names, the label and every byte.

#include "BurnTestSupport.h"
#include "output/burn/BurnDiscLayout.h"
#include "output/burn/BurnEngine.h"
#include "platform/base/Text.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orquil::test;

namespace {

const char* const kXorriso = "/usr/bin/xorriso";

/// The test program is not beside the programs: the back end's module is opened from the build.
void UseDiscModule()
{
    SetLibBurnModule(orquil::text::Utf8ToUtf16(ORQUIL_BURN_DISC_MODULE));
}

} // namespace

class BurnStdio : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram(kXorriso))
            GTEST_SKIP() << "xorriso is not installed";
        image = dir.path() / "disc.iso";
        UseDiscModule();
        LibBurnOptions options;
        options.scanSystemDrives = false;
        options.extraDrives = {"stdio:" + image.string()};
        options.emulatedProfile = 0x1B;
        options.emulatedCapacity = 4'700'000'000;
        engine = CBurnEngine::Create(MakeLibBurnBackend(options));
        ASSERT_TRUE(engine);
        ASSERT_TRUE(engine->EnumerateDrives());
        ASSERT_TRUE(engine->OpenDrive(0));
        std::int32_t attention = 0;
        ASSERT_TRUE(engine->ReadDiscInfo(attention));
        model = std::make_unique<CBurnModel>(MakeBurnTree(u"Summer 2026", nullptr), 0, 0);
    }
    void TearDown() override
    {
        if (engine) {
            engine->ResetDrive();
            engine->Shutdown();
        }
    }
    void Add(CBurnFolder* folder, const std::string& disk, const std::string& bytes, std::u16string name)
    {
        WriteFile(dir.path() / disk, bytes);
        folder->AddFile(std::make_unique<CBurnFile>(data.Entry(dir.path() / disk), std::move(name)));
    }
    CBurnFolder* Sub(CBurnFolder* parent, std::u16string name)
    {
        auto* folder = new CBurnFolder(std::move(name), nullptr);
        model->GetTree()->AppendChild(parent, folder);
        return folder;
    }
    bool Burn(bool includeCatalog = false, const std::filesystem::path& temp = {})
    {
        BurnLayoutResult result;
        if (!BuildDiscTree(*engine, *model, includeCatalog, Utf8ToUtf16(temp.string()), result))
            return false;
        if (!engine->PrepareWrite(model->GetRoot()->GetName(), -1, "Orquil Vantor 7", false))
            return false;
        if (engine->TreeExceedsFreeSpace())
            return false;
        return engine->WriteTree(&Collect, &percentages);
    }
    /// The image's tree as a reader of one naming sees it: "norock" the Joliet names, "nojoliet"
    /// the Rock Ridge ones.
    std::filesystem::path Extract(const std::string& names = "norock")
    {
        const auto out = dir.path() / ("read-back-" + names);
        int status = -1;
        RunProgram({kXorriso, "-abort_on", "FATAL", "-read_fs", names, "-osirrox", "on", "-indev", image.string(),
                    "-extract", "/", out.string()},
                   &status);
        EXPECT_EQ(status, 0);
        return out;
    }
    static void Collect(void* user, std::uint32_t code, std::uint32_t)
    {
        static_cast<std::vector<std::uint32_t>*>(user)->push_back(code);
    }

    ScopedTempDir dir;
    std::filesystem::path image;
    FakeDiskData data;
    std::unique_ptr<CBurnEngine> engine;
    std::unique_ptr<CBurnModel> model;
    std::vector<std::uint32_t> percentages;
};

namespace {

/// The volume label of the Joliet descriptor: UCS-2 big-endian, blank-padded.
std::u16string JolietVolumeId(const std::string& bytes)
{
    constexpr std::size_t kSector = 2048;
    for (std::size_t at = 16 * kSector; at + kSector <= bytes.size(); at += kSector) {
        const auto type = static_cast<unsigned char>(bytes[at]);
        if (type == 255)
            break;
        if (type != 2 || bytes.compare(at + 88, 3, "%/E") != 0)
            continue;
        std::u16string id;
        for (std::size_t i = 0; i < 32; i += 2)
            id += static_cast<char16_t>((static_cast<unsigned char>(bytes[at + 40 + i]) << 8) |
                                        static_cast<unsigned char>(bytes[at + 41 + i]));
        while (!id.empty() && id.back() == u' ')
            id.pop_back();
        return id;
    }
    return {};
}

std::vector<std::string> Listing(const std::filesystem::path& root)
{
    std::vector<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it)
        out.push_back((it->is_directory() ? "D " : "F ") + std::filesystem::relative(it->path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(BurnStdio, TheImageHoldsTheBasketUnderItsNamesLabelAndBytes)
{
    CBurnFolder* root = model->GetRoot();
    CBurnFolder* trip = Sub(root, u"Trip");
    CBurnFolder* day = Sub(trip, u"Day 1 \u00e9t\u00e9");
    Sub(root, u"Empty folder");
    const std::string big(3 * 1024 * 1024 + 17, 'b');
    Add(root, "readme.txt", "hello disc", u"Read me first.txt");
    Add(day, "a.jpg", big, u"A long Joliet name with spaces and caps.jpg");
    Add(trip, "a.jpg", big, u"same file again.jpg");
    ASSERT_TRUE(Burn());
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.front() >> 16, 0u);

    const auto out = Extract();
    EXPECT_EQ(Listing(out), (std::vector<std::string>{
                                "D Empty folder", "D Trip", "D Trip/Day 1 \xC3\xA9t\xC3\xA9",
                                "F Read me first.txt", "F Trip/Day 1 \xC3\xA9t\xC3\xA9/A long Joliet name with spaces and caps.jpg",
                                "F Trip/same file again.jpg"}));
    EXPECT_EQ(ReadFile(out / "Read me first.txt"), "hello disc");
    EXPECT_EQ(ReadFile(out / "Trip/same file again.jpg"), big);

    int status = -1;
    const std::string pvd = RunProgram({kXorriso, "-indev", image.string(), "-pvd_info"}, &status);
    // The primary descriptor carries the label in ISO 9660's characters, the Joliet one as given.
    EXPECT_NE(pvd.find("Volume Id    : SUMMER_2026"), std::string::npos) << pvd;
    EXPECT_NE(pvd.find("App Id       : ORQUIL VANTOR 7"), std::string::npos) << pvd;
    EXPECT_NE(pvd.find("Biblio File  : BIBLIOGRPAHIC_FILE_IDENTIFIER"), std::string::npos) << pvd;
    EXPECT_EQ(JolietVolumeId(ReadFile(image)), u"Summer 2026");

    // Rock Ridge names for the readers that take them, and Joliet names without a version.
    EXPECT_EQ(Listing(Extract("nojoliet")), Listing(out));
    const std::string bytes = ReadFile(image);
    const auto ucs2 = [](const std::u16string& text) {
        std::string out;
        for (const char16_t c : text) {
            out += static_cast<char>(c >> 8);
            out += static_cast<char>(c & 0xFF);
        }
        return out;
    };
    EXPECT_NE(bytes.find(ucs2(u"Read me first.txt")), std::string::npos);
    EXPECT_EQ(bytes.find(ucs2(u"Read me first.txt;1")), std::string::npos);
    EXPECT_EQ(bytes.find(ucs2(u"same file again.jpg;1")), std::string::npos);
}

TEST_F(BurnStdio, TheCatalogueLandsInItsFolderAndBadNamesWriteNothing)
{
    Add(model->GetRoot(), "a.jpg", "aaa", u"a.jpg");
    const auto temp = dir.path() / "temp";
    std::filesystem::create_directories(temp / "Catalog" / "70Vantor");
    WriteFile(temp / "Catalog" / "70Vantor" / "catalog.dat", "catalogue");
    ASSERT_TRUE(Burn(true, temp));
    const auto out = Extract();
    EXPECT_EQ(ReadFile(out / "Catalog" / "70Vantor" / "catalog.dat"), "catalogue");
    EXPECT_EQ(ReadFile(out / "a.jpg"), "aaa");
}

TEST_F(BurnStdio, ANameTooLongIsRefusedBeforeAnythingIsWritten)
{
    Add(model->GetRoot(), "a.jpg", "aaa", std::u16string(61, u'x') + u".jpg");
    BurnLayoutResult result;
    EXPECT_FALSE(BuildDiscTree(*engine, *model, false, {}, result));
    EXPECT_EQ(result.messageId, kMessageNameTooLong);
    EXPECT_FALSE(std::filesystem::exists(image) && std::filesystem::file_size(image) > 0);
}

namespace {

// Fills a stretch of this thread's stack below the caller and reads it back: a library thread
// still writing into a frame that has returned shows here (or crashes the test).
[[gnu::noinline]] bool StackStaysOurs()
{
    volatile unsigned char block[64 * 1024];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    for (std::size_t i = 0; i < sizeof block; ++i)
        if (block[i] != static_cast<unsigned char>(i * 7 + 1))
            return false;
    return true;
}

} // namespace

// Listing the machine's writers waits for the library's scan thread: the scan answers "not done"
// at first, and the thread writes its results when it ends.
TEST(BurnScan, ListingTheSystemsWritersWaitsForTheScanToEnd)
{
    UseDiscModule();
    std::size_t firstCount = 0;
    for (int round = 0; round < 6; ++round) {
        auto engine = CBurnEngine::Create(MakeLibBurnBackend());
        ASSERT_TRUE(engine);
        ASSERT_TRUE(engine->EnumerateDrives());
        std::vector<BurnDrive> drives;
        engine->GetDrives(drives);
        if (round == 0)
            firstCount = drives.size();
        EXPECT_EQ(drives.size(), firstCount) << round;
        EXPECT_TRUE(StackStaysOurs()) << round;
        engine->Shutdown();
        EXPECT_TRUE(StackStaysOurs()) << round;
    }
}

// The disc libraries are mapped only once a back end is asked for; a module that cannot be opened
// is named, and the real one opens after it.
TEST(BurnModule, TheDiscLibrariesWaitForTheFirstBackEndAndAMissingModuleIsNamed)
{
    const bool opened = IsMapped(kLibBurnModuleName);
    ASSERT_TRUE(opened || (!IsMapped("libburn") && !IsMapped("libisofs"))) << "the disc libraries are loaded at start";
    ScopedTempDir dir;
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(dir.path(), kLibBurnEntryName)) {
        SCOPED_TRACE(c.what);
        SetLibBurnModule(orquil::text::Utf8ToUtf16(c.module));
        std::u16string error;
        EXPECT_FALSE(MakeLibBurnBackend({}, &error));
        EXPECT_NE(orquil::text::Utf16ToUtf8(error).find(c.named), std::string::npos) << orquil::text::Utf16ToUtf8(error);
        EXPECT_FALSE(MakeLibBurnBackend()) << "without a place for the reason";
    }
    EXPECT_TRUE(opened || !IsMapped("libburn"));

    UseDiscModule();
    std::u16string error;
    LibBurnOptions options;
    options.scanSystemDrives = false;
    auto backend = MakeLibBurnBackend(options, &error);
    ASSERT_TRUE(backend) << orquil::text::Utf16ToUtf8(error);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(IsMapped("libburn"));
    EXPECT_TRUE(IsMapped("libisofs"));
}
