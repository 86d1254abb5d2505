// The program's data manager is the data side's, seen through the shell's narrow view.

#include "app/CShellDataManager.h"
#include "filemodel/data/CDataManager.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellDataManager, TheShellsViewReachesTheDataSidesManager)
{
    const std::unique_ptr<IShellDataManager> manager = CreateShellDataManager(u"/photos/Catalog", u"TAG", 0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetCatalogPath(), u"/photos/Catalog");
    CDataManager* dataSide = GetDataSideManager(manager.get());
    ASSERT_NE(dataSide, nullptr);
    EXPECT_EQ(dataSide->GetCatalogPath(), u"/photos/Catalog");
    // No job runs: cancelling returns at once, and so does the release.
    manager->CancelAllJobsAndWait();
}

TEST(ShellDataManager, AnotherManagerHasNoDataSide)
{
    struct Other final : IShellDataManager {
        std::u16string GetCatalogPath() const override { return {}; }
        void CancelAllJobsAndWait() override {}
    } other;
    EXPECT_EQ(GetDataSideManager(&other), nullptr);
    EXPECT_EQ(GetDataSideManager(nullptr), nullptr);
}

} // namespace
