// A wizard run on the scripted back end: discs that do not suit, erasing, copies, cancelling,
// the verified deletion of the sources and the clean-up of the catalogue copy.

#include "BurnTestSupport.h"
#include "FakeBurnBackend.h"
#include "output/burn/BurnEngine.h"
#include "output/burn/BurnRun.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orquil::test;

namespace run_fakes {

struct ScriptedRunUi final : IBurnRunUi {
    bool AskForDisc(const std::u16string& message) override
    {
        questions.push_back(message);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    int AskErase() override
    {
        ++eraseQuestions;
        return eraseChoice;
    }
    void Progress(std::uint32_t code, std::uint32_t) override { codes.push_back(code); }
    void ShowMessage(int id, const std::u16string&) override { messages.push_back(id); }
    bool ExportCatalog(const std::u16string& folder) override
    {
        const auto dir = std::filesystem::path(orquil::text::Utf16ToUtf8(folder)) / "Catalog" / "70Vantor";
        std::filesystem::create_directories(dir);
        WriteFile(dir / "catalog.dat", "rows");
        ++exports;
        return true;
    }
    std::vector<bool> answers;
    std::vector<std::u16string> questions;
    int eraseChoice = -1;
    int eraseQuestions = 0;
    std::vector<std::uint32_t> codes;
    std::vector<int> messages;
    int exports = 0;
};

BackendDisc Disc(int profile, BackendDisc::Status status, bool erasable = false)
{
    BackendDisc disc;
    disc.profile = profile;
    disc.status = status;
    disc.erasable = erasable;
    disc.freeBytes = 4'700'000'000;
    return disc;
}

} // namespace run_fakes

using namespace run_fakes;

class BurnRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        script.drives = {BackendDrive{"/dev/sr0", kWritesCD | kWritesDVDMinus | kWritesDVDPlus | kWritesDVDPlusDL, true,
                                      true}};
        script.speeds = {5540};
        script.disc = Disc(0x1B, BackendDisc::kBlank);
        model = std::make_unique<CBurnModel>(MakeBurnTree(u"Trip", nullptr), 0, 0);
        source = dir.path() / "a.jpg";
        WriteFile(source, "picture bytes");
        model->GetRoot()->AddFile(std::make_unique<CBurnFile>(data.Entry(source), u"a.jpg"));
        settings.kind = kMediaDVD;
        settings.writerMedia = script.drives[0].media;
        settings.tempFolder = orquil::text::Utf8ToUtf16((dir.path() / "temp").string());
    }
    void Fresh()
    {
        const auto drives = script.drives;
        script = FakeBurnScript();
        script.drives = drives;
    }
    int RunIt(const std::function<void(CBurnRun&)>& prepare = {})
    {
        engine = CBurnEngine::Create(std::make_unique<FakeBurnBackend>(script));
        EXPECT_TRUE(engine && engine->EnumerateDrives() && engine->OpenDrive(0));
        run = std::make_unique<CBurnRun>(*engine, *model, ui, settings);
        if (prepare)
            prepare(*run);
        return run->Run();
    }

    ScopedTempDir dir;
    FakeDiskData data;
    FakeBurnScript script;
    ScriptedRunUi ui;
    BurnRunSettings settings;
    std::filesystem::path source;
    std::unique_ptr<CBurnModel> model;
    std::unique_ptr<CBurnEngine> engine;
    std::unique_ptr<CBurnRun> run;
};

TEST_F(BurnRun, AnUnsuitableDiscAsksForAnother)
{
    struct Case {
        const char* what;
        int kind;
        BackendDisc first;
        std::vector<bool> answers;
        int result;
        std::size_t questions;
        const char16_t* named;
    } cases[] = {
        {"dual layer for a DVD burn", kMediaDVD, Disc(0x2B, BackendDisc::kBlank), {true}, kBurnSucceeded, 1,
         u"DVD+R DL"},
        {"the user gives up", kMediaDVD, Disc(0x2B, BackendDisc::kBlank), {false}, kBurnCancelled, 1, u"DVD+R DL"},
        {"a written, closed disc", kMediaDVD, Disc(0x1B, BackendDisc::kFull), {true}, kBurnSucceeded, 1, nullptr},
        {"a CD for a DVD burn", kMediaDVD, Disc(0x09, BackendDisc::kBlank), {true}, kBurnSucceeded, 1, u"CD-R/RW"},
        {"a BD dual layer suits BD", kMediaBD, [] {
             auto d = Disc(0x41, BackendDisc::kBlank);
             d.freeBytes = 50'000'000'000;
             return d;
         }(), {}, kBurnSucceeded, 0, nullptr},
    };
    for (const Case& c : cases) {
        script.disc = c.first;
        script.speeds = {5540, 8991};
        auto next = Disc(c.kind == kMediaBD ? 0x41 : 0x1B, BackendDisc::kBlank);
        script.discsOnEject = {next};
        settings.kind = c.kind;
        ui = ScriptedRunUi();
        ui.answers = c.answers;
        EXPECT_EQ(RunIt(), c.result) << c.what;
        ASSERT_EQ(ui.questions.size(), c.questions) << c.what;
        if (c.named) {
            EXPECT_NE(ui.questions[0].find(c.named), std::u16string::npos) << c.what;
        }
        if (c.questions && c.kind == kMediaDVD) {
            EXPECT_NE(ui.questions[0].find(u"[DVD-R/RW or DVD+R/RW]"), std::u16string::npos) << c.what;
        }
    }
}

TEST_F(BurnRun, ARewritableDiscIsErasedThenWritten)
{
    struct Case {
        const char* what;
        int choice;
        bool fast;
        int result;
    } cases[] = {
        {"full erase", 1, false, kBurnSucceeded},
        {"quick erase", 0, true, kBurnSucceeded},
        {"erase cancelled, no other disc", -1, false, kBurnCancelled},
    };
    for (const Case& c : cases) {
        Fresh();
        script.speeds = {5540};
        script.disc = Disc(0x1A, BackendDisc::kAppendable, true);
        ui = ScriptedRunUi();
        ui.eraseChoice = c.choice;
        EXPECT_EQ(RunIt(), c.result) << c.what;
        EXPECT_EQ(ui.eraseQuestions, 1) << c.what;
        if (c.choice >= 0) {
            ASSERT_EQ(script.erasedFast.size(), 1u) << c.what;
            EXPECT_EQ(script.erasedFast[0], c.fast) << c.what;
            EXPECT_EQ(script.written.size(), 1u) << c.what;
        }
    }
}

TEST_F(BurnRun, CopiesAskForTheNextDiscAndReuseTheTree)
{
    settings.copies = 2;
    script.discsOnEject = {Disc(0x1B, BackendDisc::kBlank)};
    ui.answers = {true};
    EXPECT_EQ(RunIt(), kBurnSucceeded);
    EXPECT_TRUE(run->AllWritten());
    ASSERT_EQ(script.written.size(), 2u);
    EXPECT_EQ(script.written[0].nodes.size(), script.written[1].nodes.size());
    // The next disc is already in after the eject, so nobody is asked.
    EXPECT_TRUE(ui.questions.empty());

    Fresh();
    script.speeds = {5540};
    script.disc = Disc(0x1B, BackendDisc::kBlank);
    script.discsOnEject = {Disc(0x1B, BackendDisc::kFull), Disc(0x1B, BackendDisc::kBlank)};
    ui = ScriptedRunUi();
    ui.answers = {true};
    EXPECT_EQ(RunIt(), kBurnSucceeded);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].substr(0, 15), orquil::lang::LoadString(132).substr(0, 15));
}

TEST_F(BurnRun, SourcesGoOnlyAfterAVerifiedWrite)
{
    const auto trash = dir.path() / "data-home";
    ScopedEnv dataHome("XDG_DATA_HOME", trash.string());
    const auto readBackDir = dir.path() / "disc";
    std::filesystem::create_directories(readBackDir);
    struct Case {
        const char* what;
        std::string onDisc;
        bool cancelDuringWrite;
        int result;
        bool sourceKept;
    } cases[] = {
        {"read back matches", "picture bytes", false, kBurnSucceeded, false},
        {"read back differs", "picture bytez", false, kBurnFailed, true},
        {"read back shorter", "picture", false, kBurnFailed, true},
        {"cancelled mid-write", "picture bytes", true, kBurnCancelled, true},
    };
    for (const Case& c : cases) {
        WriteFile(source, "picture bytes");
        WriteFile(readBackDir / "a.jpg", c.onDisc);
        Fresh();
        script.speeds = {5540};
        script.disc = Disc(0x1B, BackendDisc::kBlank);
        settings.openDisc = true;
        settings.deleteSources = true;
        ui = ScriptedRunUi();
        EXPECT_EQ(RunIt([&](CBurnRun& r) {
                      r.SetReadBack(MakeFolderReadBack(orquil::text::Utf8ToUtf16(readBackDir.string())));
                      if (c.cancelDuringWrite)
                          script.duringWrite = [&r] { r.Cancel(); };
                  }),
                  c.result)
            << c.what;
        EXPECT_EQ(std::filesystem::exists(source), c.sourceKept) << c.what;
    }
    // The one source that went is in the Trash.
    EXPECT_EQ(ReadFile(trash / "Trash" / "files" / "a.jpg"), "picture bytes");
}

TEST_F(BurnRun, OnlyTheExportedCatalogueLeavesTheTemporaryFolder)
{
    const auto temp = dir.path() / "temp";
    std::filesystem::create_directories(temp / "Catalog" / "stale");
    WriteFile(temp / "users-own.txt", "keep me");
    model->SetIncludeCatalog(1);
    settings.includeCatalog = true;
    EXPECT_EQ(RunIt(), kBurnSucceeded);
    EXPECT_EQ(ui.exports, 1);
    ASSERT_EQ(script.written.size(), 1u);
    bool catalogWritten = false;
    for (const auto& node : script.written[0].nodes)
        catalogWritten = catalogWritten || node.name == u"catalog.dat";
    EXPECT_TRUE(catalogWritten);
    EXPECT_FALSE(std::filesystem::exists(temp / "Catalog"));
    EXPECT_EQ(ReadFile(temp / "users-own.txt"), "keep me");
}

TEST_F(BurnRun, FailuresEndWithTheirResult)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int result;
        int message;
    } cases[] = {
        {"too large", [&] { script.imageBytes = 5'000'000'000; }, kBurnFailed, 129},
        {"library error", [&] { script.writeFails = true; }, kBurnFailed, 0},
        {"a name too long", [&] { model->GetRoot()->GetFiles().front()->SetName(std::u16string(70, u'x')); },
         kBurnFailed, 167},
        {"the temporary folder cannot be made",
         [&] {
             WriteFile(dir.path() / "blocked", "a file where the folder should be");
             settings.tempFolder = orquil::text::Utf8ToUtf16((dir.path() / "blocked" / "temp").string());
             settings.includeCatalog = true;
             model->SetIncludeCatalog(1);
         },
         kBurnFailed, 0},
        {"the drive is not ready", [&] { script.readiness = {{IBurnBackend::kFailed, 100}, {IBurnBackend::kFailed, 0}}; },
         kBurnCancelled, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        script.speeds = {5540};
        script.disc = Disc(0x1B, BackendDisc::kBlank);
        model->GetRoot()->GetFiles().front()->SetName(u"a.jpg");
        settings.includeCatalog = false;
        c.arrange();
        ui = ScriptedRunUi();
        EXPECT_EQ(RunIt(), c.result) << c.what;
        if (c.message) {
            EXPECT_EQ(ui.messages, std::vector<int>{c.message}) << c.what;
        }
        EXPECT_TRUE(std::filesystem::exists(source)) << c.what;
    }
}
