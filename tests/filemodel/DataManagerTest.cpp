// Opening the catalogue through the data manager: the call-backs it relies on, the recovery to a
// fresh default catalogue, one opening (and one prompt) however many threads ask at once, and an
// orderly give-up that leaves the ending of the process to the application.

#include "FakeEntryServices.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CatalogIdentity.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orquil::test {
namespace {

const std::u16string kManagerTag = u"ORQVTAG";

struct AppRecord {
    std::atomic<int> prepare{1};
    std::atomic<int> prepared{0};
    std::atomic<int> closed{0};
    std::atomic<int> created{0};
    std::u16string defaultFolder;
    std::u16string option;
};
AppRecord* g_app = nullptr;

DataManagerAppCallbacks MakeCallbacks()
{
    DataManagerAppCallbacks table{};
    table.PrepareCatalogNotifications = [] {
        ++g_app->prepared;
        return g_app->prepare.load();
    };
    table.CloseApplication = [] { ++g_app->closed; };
    table.OnCatalogCreated = [](CDataManager* manager) {
        ++g_app->created;
        // The new catalogue is usable from inside the call-back.
        EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    };
    table.GetDefaultCatalogFolder = [](std::u16string* folder) { *folder = g_app->defaultFolder; };
    table.SetCatalogOption = [](const char16_t* path) { g_app->option = path; };
    return table;
}

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app = &m_app;
        m_app.defaultFolder = U16(m_dir.path() / "defaults");
        const DataManagerAppCallbacks table = MakeCallbacks();
        SetDataManagerAppCallbacks(&table);
    }
    void TearDown() override
    {
        SetDataManagerAppCallbacks(nullptr);
        g_app = nullptr;
    }
    std::unique_ptr<CDataManager> Manager(const char* name, int creatorResult = 513)
    {
        auto manager = std::make_unique<CDataManager>(U16(m_dir.path() / name), kManagerTag, 0);
        manager->SetCatalogCreator([this, creatorResult](const std::u16string& path) {
            m_createdAt.push_back(path);
            return creatorResult;
        });
        manager->SetCatalogPrompt([this](int message, const std::u16string& path, bool okCancel) {
            m_prompts.emplace_back(message, path);
            return okCancel ? m_answer : 1;
        });
        return manager;
    }

    ScopedTempDir m_dir;
    AppRecord m_app;
    std::vector<std::u16string> m_createdAt;
    std::vector<std::pair<int, std::u16string>> m_prompts;
    int m_answer = 1;
};

TEST_F(DataManagerTest, ANewCatalogueIsCreatedAndAnnouncedOnce)
{
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    EXPECT_EQ(m_app.prepared, 1);
    EXPECT_EQ(m_app.created, 1);
    ASSERT_EQ(m_createdAt.size(), 1u);
    EXPECT_EQ(m_createdAt[0], U16(m_dir.path() / "Main"));
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "Main.dbin"));
    EXPECT_TRUE(m_prompts.empty());
}

TEST_F(DataManagerTest, TheScanSeesTheHighQualityThumbnailOptionAsItIsSet)
{
    auto manager = Manager("Main");
    orquil::browse::IBrowseDataManager& scanSide = *manager;
    for (const int on : {1, 0, 1}) {
        manager->SetScanDisplayFlag(on);
        EXPECT_EQ(scanSide.GetScanDisplayFlag(), on != 0);
    }
}

TEST_F(DataManagerTest, AnExistingCatalogueIsNotAnnouncedAsNew)
{
    auto manager = Manager("Main", 622);
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    EXPECT_EQ(m_app.created, 0);
}

TEST_F(DataManagerTest, WithEmptyCallbackTablesOpeningFailsQuietly)
{
    SetDataManagerAppCallbacks(nullptr);
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    EXPECT_TRUE(m_createdAt.empty());
    EXPECT_EQ(manager->GetExitCode(), 0) << "the application closing is its own choice";
}

TEST_F(DataManagerTest, NoNotificationsMeansTheApplicationCloses)
{
    m_app.prepare = 0;
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    EXPECT_EQ(m_app.closed, 1);
    EXPECT_TRUE(m_createdAt.empty());
}

TEST_F(DataManagerTest, UnusableCataloguesEndTheRunInOrder)
{
    struct Case {
        const char* what;
        std::string dbin;
        bool folderWithFile;
        int creatorResult;
        int message;
    };
    const Case cases[] = {
        {"unknown version", std::string("ORQVTAG\0", 8) + std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12), false, 513,
         CDataManager::kMsgCatalogUnusable},
        {"folder in use without identity", "", true, 513, CDataManager::kMsgCatalogUnusable},
        {"the catalogue layer refuses", "", false, 512, CDataManager::kMsgCatalogNotCreated},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "cat" + std::to_string(n++);
        if (!c.dbin.empty())
            WriteFile(m_dir.path() / (name + ".dbin"), c.dbin);
        if (c.folderWithFile) {
            std::filesystem::create_directories(m_dir.path() / name);
            WriteFile(m_dir.path() / name / "t", "x");
        }
        m_prompts.clear();
        m_app.closed = 0;
        auto manager = Manager(name.c_str(), c.creatorResult);
        EXPECT_EQ(manager->EnsureCatalogOpen(), 0) << c.what;
        ASSERT_EQ(m_prompts.size(), 1u) << c.what;
        EXPECT_EQ(m_prompts[0].first, c.message) << c.what;
        EXPECT_EQ(manager->GetExitCode(), 1) << c.what;
        EXPECT_EQ(m_app.closed, 1) << c.what;
        EXPECT_EQ(manager->EnsureCatalogOpen(), 0) << c.what << ": it is not tried again";
    }
}

TEST_F(DataManagerTest, AForeignCatalogueFallsBackToAFreshDefaultOneWhenTheUserAgrees)
{
    WriteFile(m_dir.path() / "Main.dbin", std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12));
    std::filesystem::create_directories(m_dir.path() / "defaults" / "Default");
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0].first, CDataManager::kMsgForeignCatalog);
    EXPECT_EQ(m_prompts[0].second, U16(m_dir.path() / "Main.dbin"));
    EXPECT_EQ(m_app.option, U16(m_dir.path() / "defaults" / "Default1.dbin"));
    EXPECT_EQ(manager->GetCatalogPath(), U16(m_dir.path() / "defaults" / "Default1"));
    ASSERT_EQ(m_createdAt.size(), 1u);
    EXPECT_EQ(m_createdAt[0], U16(m_dir.path() / "defaults" / "Default1"));
}

TEST_F(DataManagerTest, CancellingTheFallBackEndsTheRun)
{
    WriteFile(m_dir.path() / "Main.dbin", std::string("ORQVTAG\0", 8) + std::string("\1\0\0\0\x0b\0\0\0\0\0\0\0", 12));
    m_answer = 2;
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0].first, CDataManager::kMsgCatalogVersion);
    EXPECT_EQ(manager->GetExitCode(), 1);
    EXPECT_EQ(m_app.closed, 1);
    EXPECT_TRUE(m_app.option.empty());
}

// Many threads need the catalogue while the recovery question is on screen: one question, one
// fallback catalogue, and every thread gets the same answer once the user has chosen.
TEST_F(DataManagerTest, ThreadsWaitForTheOneOpeningInsteadOfPromptingAgain)
{
    WriteFile(m_dir.path() / "Main.dbin", std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12));
    auto manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Main"), kManagerTag, 0);
    manager->SetCatalogCreator([](const std::u16string&) { return 513; });
    std::atomic<int> prompts{0};
    std::atomic<bool> release{false};
    manager->SetCatalogPrompt([&](int, const std::u16string&, bool) {
        ++prompts;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    });
    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] { opened += manager->EnsureCatalogOpen(); });
    while (prompts.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(prompts.load(), 1);
    EXPECT_EQ(opened.load(), 6);
    EXPECT_EQ(m_app.created, 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "defaults" / "Default1.dbin"));
}

TEST_F(DataManagerTest, FolderRootsAreServedOnlyByAnOpenCatalogue)
{
    auto opened = Manager("Main");
    IFolderRootCatalog* roots = opened->GetFolderRootCatalog();
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(opened->GetCatalogGateway()->GetCatalogPath(), U16(m_dir.path() / "Main"));

    m_app.prepare = 0;
    auto closed = Manager("Other");
    EXPECT_EQ(closed->GetFolderRootCatalog(), nullptr);
}

TEST_F(DataManagerTest, PathsAreLookedUpWithinTheSystemsLimits)
{
    auto manager = Manager("Main");
    manager->InitRootsAndOnline();
    WriteFile(m_dir.path() / "a.jpg", "x");
    EXPECT_FALSE(manager->GetDirEntryFromPath(U16(m_dir.path() / "a.jpg"), {}).IsNull());
    EXPECT_FALSE(manager->GetDirEntryFromPath(U16(m_dir.path()) + u"/", {}).IsNull()) << "trailing separator";
    EXPECT_TRUE(manager->GetDirEntryFromPath(u"", {}).IsNull());
    EXPECT_TRUE(manager->GetDirEntryFromPath(u"/" + std::u16string(4096, u'a'), {}).IsNull());
    EXPECT_EQ(CDataManager::NormalizeRootPath(u"/"), u"/");
    EXPECT_EQ(CDataManager::NormalizeRootPath(u"/photos/"), u"/photos");
}

} // namespace
} // namespace orquil::test
