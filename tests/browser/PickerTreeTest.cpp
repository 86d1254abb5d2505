// The check tree every field picker shares, over a recording controller: depth-first walks,
// checked leaves in tree order, and what it reports after clicks and keys.
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

// Builds a small picker tree of two groups, one sub-group and four fields, then drives it through
// its own calls and through key presses. The tree asks the controller whether an item is a field
// and reports to it after a check changes, so the tests read both the tree's state and the
// controller's record. Each test gets a fresh tree and controller from SetUp, inserted out of
// order so that the sorting is tested too.
struct RecordingPickerController : orquil::ui::IMultiplePropertyPickerController {
    std::vector<bool> checkReports;
    int fieldQuestions = 0;
    void OnSelectionChanged(bool anyChecked) override { checkReports.push_back(anyChecked); }
    bool IsFieldItem(QTreeWidgetItem* item) override
    {
        ++fieldQuestions;
        // A leaf counts as a field here, so fieldSub is one while subA, which holds it, is not.
        return item->childCount() == 0;
    }
    void OnTreeSelectionChanged(QTreeWidgetItem*) override {}
    void OnListDeleteKey() override {}
    void OnListItemDoubleClicked(int) override {}
    void OnListItemStateChanged(int) override {}
    void RemoveSelectedFields() override {}
    void RefreshButtons() override {}
};

class PickerTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            // QApplication keeps references to argc and argv, so both are static. The application
            // is not deleted, and later tests find it through instance().
            static int argc = 1;
            static char name[] = "test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        tree = std::make_unique<CMultiplePropertyPickerDialogTree>();
        tree->SetController(&controller);
        // B before A once sorted; A holds a sub-group.
        groupB = tree->InsertSorted(nullptr, "B", CMultiplePropertyPickerDialogTree::kStateNone, nullptr);
        groupA = tree->InsertSorted(nullptr, "a", CMultiplePropertyPickerDialogTree::kStateNone, nullptr);
        fieldA2 = tree->InsertSorted(groupA, "z", CMultiplePropertyPickerDialogTree::kStateUnchecked, nullptr);
        subA = tree->InsertSorted(groupA, "m", CMultiplePropertyPickerDialogTree::kStateNone, nullptr);
        fieldSub = tree->InsertSorted(subA, "q", CMultiplePropertyPickerDialogTree::kStateUnchecked, nullptr);
        fieldA1 = tree->InsertSorted(groupA, "C", CMultiplePropertyPickerDialogTree::kStateUnchecked, nullptr);
        fieldB = tree->InsertSorted(groupB, "x", CMultiplePropertyPickerDialogTree::kStateUnchecked, nullptr);
    }

    // Declared before the tree, which holds its address, so it is destroyed after the tree.
    RecordingPickerController controller;
    std::unique_ptr<CMultiplePropertyPickerDialogTree> tree;
    QTreeWidgetItem *groupA, *groupB, *subA, *fieldA1, *fieldA2, *fieldSub, *fieldB;
};

TEST_F(PickerTreeTest, WalksDepthFirstAndAnswersCheckedLeavesInThatOrder)
{
    std::vector<QTreeWidgetItem*> walk;
    for (QTreeWidgetItem* item = tree->FirstItem(); item; item = tree->NextTreeItem(item))
        walk.push_back(item);
    // Sorting ignores case: "a" comes before "B", although a plain byte comparison would put "B"
    // (66) before "a" (97). Under groupA the order is C, m, z.
    const std::vector<QTreeWidgetItem*> expected{groupA, fieldA1, subA, fieldSub, fieldA2, groupB, fieldB};
    EXPECT_EQ(walk, expected);

    // Checked in the reverse of tree order, so an answer in click order would fail the comparison
    // below.
    for (QTreeWidgetItem* item : {fieldB, fieldA2, fieldSub})
        tree->SetFieldCheck(item, true);
    std::vector<QTreeWidgetItem*> checked;
    tree->GetSelectedItems(checked);
    const std::vector<QTreeWidgetItem*> inOrder{fieldSub, fieldA2, fieldB};
    EXPECT_EQ(checked, inOrder);
    EXPECT_EQ(controller.checkReports, (std::vector<bool>{true, true, true}));

    for (QTreeWidgetItem* item : {fieldB, fieldA2, fieldSub})
        tree->SetFieldCheck(item, false);
    EXPECT_FALSE(controller.checkReports.back());
    checked.clear();
    tree->GetSelectedItems(checked);
    EXPECT_TRUE(checked.empty());
}

TEST_F(PickerTreeTest, SpaceTogglesOnlyWhatTheControllerCallsAField)
{
    tree->resize(300, 300);
    tree->show();
    tree->expandAll();
    tree->setFocus();
    tree->setCurrentItem(fieldA1);
    controller.checkReports.clear();
    QTest::keyClick(tree.get(), Qt::Key_Space);
    EXPECT_TRUE(CMultiplePropertyPickerDialogTree::IsItemChecked(fieldA1));
    // Stops the test here when nothing was reported, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(controller.checkReports.empty());
    EXPECT_TRUE(controller.checkReports.back());
    EXPECT_GT(controller.fieldQuestions, 0);

    // subA has a child, so the controller denies that it is a field and Space must leave its state
    // at kStateNone.
    tree->setCurrentItem(subA);
    QTest::keyClick(tree.get(), Qt::Key_Space);
    EXPECT_EQ(CMultiplePropertyPickerDialogTree::GetItemState(subA), CMultiplePropertyPickerDialogTree::kStateNone);

    // A group has no box to click.
    EXPECT_TRUE(tree->CheckBoxRect(subA).isEmpty());
    EXPECT_FALSE(tree->CheckBoxRect(fieldSub).isEmpty());
    tree->setCurrentItem(fieldA1);
    // The second Space on the same field takes the check off again, and the last report turns
    // false.
    QTest::keyClick(tree.get(), Qt::Key_Space);
    EXPECT_FALSE(CMultiplePropertyPickerDialogTree::IsItemChecked(fieldA1));
    EXPECT_FALSE(controller.checkReports.back());
}

} // namespace
