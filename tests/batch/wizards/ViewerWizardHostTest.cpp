// What the viewer hands the batch wizard when it starts it for the shown picture.

#include "batch/wizards/BatchBrowserTools.h"
#include "options/COptions.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QWidget>

namespace {

class ViewerWizardHostTest : public batchtest::WizardToolTest {};

TEST_F(ViewerWizardHostTest, TheWizardGetsTheViewersOptionsAndThePicturesFolder)
{
    const auto source = Folder() / "shown.png";
    ASSERT_TRUE(WriteImage(source, batchtest::kPng, 20, 10));
    entries.Add(Entry(source));
    // Without the options the metadata dates of a text overlay or an output name take the
    // default formats instead of the user's.
    COptions options(u"Software/Test/ViewerWizardHost");
    QWidget owner;
    const BatchWizardHost made = ViewerBatchWizardHost(&owner, nullptr, &options, entries);
    EXPECT_EQ(made.options, &options);
    EXPECT_EQ(made.owner, &owner);
    EXPECT_EQ(made.browsedFolder, Folder().u16string());

    const BatchWizardHost empty = ViewerBatchWizardHost(&owner, nullptr, nullptr, CDirRefTable());
    EXPECT_EQ(empty.options, nullptr);
    EXPECT_TRUE(empty.browsedFolder.empty());
}

} // namespace
