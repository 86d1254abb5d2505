// The excluded-folders dialog's frame service on a real catalogue in a temporary folder: folders
// excluded through it are listed from the catalogue's rows, the originals folder is left out of
// the dialog, and including again clears the rows.
#include "../../filemodel/FakeFolderServices.h"
#include "shell/options/CBrowserExclusionService.h"
#include "shell/options/COptionsExclusionListDlg.h"
#include "browser/IBrowser.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/Volumes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace orquil::options;
using orquil::test::U16;

namespace {

/// A frame with a data manager that excludes through the minimal exclusion.
class CExclusionTestFrame final : public orquil::test::FakeBrowserFrame {
public:
    // The frame works on a manager that belongs to the fixture's catalogue, so the frame must be
    // destroyed before the catalogue.
    explicit CExclusionTestFrame(CDataManager* data) { SetDataManager(data); }
    // Passes on only the direction and the entries. The window and the last two arguments have no
    // effect in these tests.
    bool ExcludeFolders(HWND, int exclude, const CDirRefTable& entries, int, int) override
    {
        return SetFoldersExcluded(exclude, entries);
    }
};

class ExclusionServiceCatalogTest : public orquil::test::OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        // create_directories also makes the parents, so 2024/private exists with a child folder
        // that the inheritance check uses.
        for (const char* folder : {"2024/private/inner", "2024/[Originals]", "2024/open"})
            std::filesystem::create_directories(m_dir.path() / "volume" / folder);
        m_catalog = std::make_unique<orquil::test::TestCatalogVolume>(m_dir.path(), 0x5EEDBEEF);
        m_manager = &m_catalog->Manager();
        // An assertion that fails here leaves SetUp early, with m_frame still null.
        ASSERT_NE(m_manager->GetCatalogGateway(), nullptr);
        m_frame = std::make_unique<CExclusionTestFrame>(m_manager);
    }
    void TearDown() override
    {
        // The frame goes first because it refers to the manager inside m_catalog; the base fixture
        // is taken down last.
        m_frame.reset();
        m_catalog.reset();
        OptionsPageFixture::TearDown();
    }
    std::u16string Volume() const { return U16(m_dir.path() / "volume"); }
    std::u16string Folder(const char16_t* tail) const { return Volume() + u"/" + tail; }

    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<orquil::test::TestCatalogVolume> m_catalog;
    CDataManager* m_manager = nullptr;
    std::unique_ptr<CExclusionTestFrame> m_frame;
};

// The service and the dialog are built separately over one frame. The service seeing the dialog's
// Remove shows that the exclusion lives in the catalogue and not in a list of their own.
TEST_F(ExclusionServiceCatalogTest, ExcludedRowsAreListedAndIncludedAgain)
{
    CBrowserExclusionService service(m_frame.get());
    // Starts from no excluded rows, so the later listing can hold only what this test adds.
    EXPECT_TRUE(service.GetExcludedFolders().empty());
    ASSERT_TRUE(service.ExcludeFolders(nullptr, 1, {Folder(u"2024/private"), Folder(u"2024/[Originals]")}, 1, 0));
    EXPECT_TRUE(service.IsFolderExcluded(Folder(u"2024/private")));
    // inner was never passed to ExcludeFolders. It is excluded through its parent and gets no
    // entry of its own in the listing below.
    EXPECT_TRUE(service.IsFolderExcluded(Folder(u"2024/private/inner")));
    EXPECT_FALSE(service.IsFolderExcluded(Folder(u"2024/open")));

    std::vector<std::u16string> listed;
    // Starts false, so a missing originals row fails the test just like an unmarked one.
    bool originalsMarked = false;
    for (const ExcludedFolderCandidate& folder : service.GetExcludedFolders()) {
        listed.push_back(folder.path);
        EXPECT_TRUE(folder.exists);
        EXPECT_TRUE(folder.reachable);
        if (folder.path == Folder(u"2024/[Originals]"))
            originalsMarked = folder.originalsOrDeveloped;
    }
    // Sorting makes the comparison independent of row order. "[" sorts before "p", so the
    // originals folder comes first in the expected list.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::u16string>{Folder(u"2024/[Originals]"), Folder(u"2024/private")}));
    EXPECT_TRUE(originalsMarked);

    // The dialog over the frame lists the plain folder only; Remove includes it again.
    COptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    COptionsExclusionListDlg dlg(&options, m_frame.get());
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.show();
    EXPECT_EQ(dlg.GetListedPaths(), QStringList{QString::fromStdU16String(Folder(u"2024/private"))});
    // Invokes the click slot by name, so the item need not be cast to a button type. No line is
    // selected here: the dialog must have selected its first one on opening.
    QMetaObject::invokeMethod(dlg.GetDlgItem(IDC_EXCLUSIONS_REMOVE), "click");
    EXPECT_TRUE(dlg.GetListedPaths().isEmpty());
    EXPECT_FALSE(service.IsFolderExcluded(Folder(u"2024/private")));
    dlg.accept();
    EXPECT_TRUE(dlg.IsChanged());
}

} // namespace
