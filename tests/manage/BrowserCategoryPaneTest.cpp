// The Manage frame's category pane over a data manager: it shows the full category tree of the
// catalogue with its sections, check boxes and circles. ORQUIL_FRAME_SCREENSHOTS names a folder
// for a picture of it.

#include "BrowserFrameTestSupport.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "manage/CFramePaneBar.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"
#include "ui/ColorSchemes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class BrowserCategoryPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureQtApplication();
        static const DWORD mainThread = ThreadLib::Initialize(); // the keyword cache's worker needs it
        (void)mainThread;
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_catalog = std::make_unique<orquil::test::TestCatalogVolume>(m_dir.path());
        m_manager = &m_catalog->Manager();
        m_frame.SetDataManager(m_manager);
    }
    void TearDown() override
    {
        m_catalog.reset();
        orquil::lang::UnloadBundle();
    }

    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<orquil::test::TestCatalogVolume> m_catalog;
    CDataManager* m_manager = nullptr;
    orquil::test::FakeBrowserFrame m_frame;
};

TEST_F(BrowserCategoryPane, ShowsTheCataloguesCategoriesInEverySection)
{
    CCategoryTreeBar pane;
    EXPECT_EQ(pane.GetCategoryTreeCtrl(), nullptr);
    pane.ShowCategoryTree(&m_frame, nullptr);
    EXPECT_EQ(pane.GetCategoryTreeCtrl(), nullptr);
    pane.ShowCategoryTree(&m_frame, m_manager);
    CCategoryTreeCtrl* tree = pane.GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetStyleFlags(), CCategoryTreeBar::kTreeStyle);
    HTREEITEM categories = tree->GetHeadRow(kCatStyleCategories);
    ASSERT_NE(categories, nullptr);
    std::vector<std::u16string> names;
    for (HTREEITEM row = tree->GetChildItem(categories); row; row = tree->GetNextSiblingItem(row)) {
        names.push_back(tree->GetItemText(row));
        EXPECT_EQ(tree->GetStateImage(row), CCategoryTreeCtrl::StateBoxEmpty);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Events", u"Other", u"People", u"Places"}));
    // Showing it again keeps the one tree.
    pane.ShowCategoryTree(&m_frame, m_manager);
    EXPECT_EQ(pane.GetCategoryTreeCtrl(), tree);
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        // The program builds its colour schemes at start-up; without them every entry reads 0.
        EnsureSchemeTables();
        tree->ApplySchemeColours();
        pane.resize(280, 900);
        pane.show();
        QApplication::processEvents();
        pane.grab().save(QString::fromUtf8(folder) + QStringLiteral("/category-pane.png"));
    }
}

TEST_F(BrowserCategoryPane, ShowsTheAssignmentBoxesOnlyWhenTheOptionsSaySo)
{
    CCategoryTreeBar pane;
    pane.ShowCategoryTree(&m_frame, m_manager);
    CCategoryTreeCtrl* tree = pane.GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);
    // Off by default: the rows keep their states, only the boxes are not drawn.
    EXPECT_TRUE(tree->GetStateImageList().isNull());
    HTREEITEM first = tree->GetChildItem(tree->GetHeadRow(kCatStyleCategories));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tree->GetStateImage(first), CCategoryTreeCtrl::StateBoxEmpty);
    for (const DWORD shown : {DWORD{1}, DWORD{0}}) {
        {
            auto guard = m_frame.GetOptions()->GetCategoryTreeOptions().GetGuard();
            ASSERT_NE(guard.Lock(), nullptr);
            guard.Lock()->CategoryShowAssignButtons = shown;
        }
        pane.ApplyTreeOptions(&m_frame);
        EXPECT_EQ(!tree->GetStateImageList().isNull(), shown != 0) << "option " << shown;
    }
}

} // namespace
