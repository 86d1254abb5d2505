// The rename wizard offscreen: the preview follows the template, and the run renames the files.

#include "batch/wizards/CConvertWizard.h"
#include "batch/wizards/CRenameWizard.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace {

class RenameWizardTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }
    CWizardToolHost host{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    CDirRefTable entries, changed, added, removed;
};

TEST_F(RenameWizardTest, PreviewAndRun)
{
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
        std::ofstream(Folder() / name) << name;
        entries.Add(Entry(Folder() / name));
    }
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"Trip_###";
    tool.startNumber = 1;
    tool.autoClose = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    QString previewed;
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 6000) { // two minutes: only a hung wizard gets here
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        } else if (sheet->GetActiveIndex() == 0) {
            auto* preview = sheet->GetActivePage()->findChild<QTreeWidget*>(QStringLiteral("preview"));
            if (preview != nullptr && preview->topLevelItemCount() == 2)
                previewed = preview->topLevelItem(1)->text(1);
            sheet->PressButton(orquil::ui::PSBTN_NEXT);
        }
    });
    driver.start(20);
    EXPECT_EQ(sheet->DoModal(), 1);
    EXPECT_EQ(previewed, QStringLiteral("Trip_002.JPG"));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_002.JPG"), "IMG_0002.JPG");
}

} // namespace
