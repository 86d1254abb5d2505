// The file-type filter dialog: what it shows, what OK writes and what it answers.
#include "shell/options/CFiltersDlg.h"
#include "options/FileListOptions.h"

#include "tests/shell/options/OptionsMainPagesTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

using namespace orquil::options;

namespace {

// Clicks the buttons of the filter dialog, calls its OK handler directly and compares the answer
// and the stored switches with table rows. Each row writes its starting switches to the options
// first, since the dialog takes its initial state from them. OK answers IDOK only when a switch
// differs from its stored value, and a choice between all files and selected kinds leaves the kind
// switches as they were.
class OptionsFilterDlgTest : public orquil::test::OptionsMainPagesFixture {
protected:
    // A dialog run as a child, so OK can be pressed without a modal loop.
    class FiltersUnderTest : public CFiltersDlg {
    public:
        using CFiltersDlg::CFiltersDlg;
        using CFiltersDlg::OnOK;
        // Null when the control is missing or isn't a button. The tests use the result unchecked,
        // so the ids they pass have to name buttons.
        QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); }
    };
};

TEST_F(OptionsFilterDlgTest, OkWritesOnlyTheSwitchesThatChanged)
{
    struct Row {
        const char* name;
        bool allFiles;
        std::vector<int> clicks;
        int result;
        DWORD all, images, hidden, xmp;
    };
    // In the last two rows the images box starts off. One click stores 1 and answers IDOK; two
    // clicks bring it back to 0 and OK answers IDCANCEL, so what counts is the final state, not
    // the number of clicks.
    const Row rows[] = {
        {"no change", true, {}, IDCANCEL, 1, 0, 0, 0},
        {"selected kinds changes only the all-files switch", true, {IDC_FILTERS_SELECTED}, IDOK, 0, 0, 0, 0},
        {"hidden and XMP with all files", true, {IDC_FILTERS_HIDDEN, IDC_FILTERS_XMP}, IDOK, 1, 0, 1, 1},
        {"a kind box", false, {IDC_FILTERS_IMAGES}, IDOK, 0, 1, 0, 0},
        {"a kind box clicked twice", false, {IDC_FILTERS_IMAGES, IDC_FILTERS_IMAGES}, IDCANCEL, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        COptions options(orquil::test::kMainPagesTestKey);
        {
            // Locked in a block of its own, so the lock is released before the dialog is created
            // on the same options.
            auto list = options.GetFileListOptions().GetGuard().Lock();
            list->ShowAllFiles = row.allFiles ? 1 : 0;
            // Images off and media on differ on purpose of the checks below: a dialog that mixed
            // up the two boxes would fail them.
            list->ShowImageFiles = 0;
            list->ShowMediaFiles = 1;
            list->ShowHiddenFiles = 0;
            list->ShowXmpFiles = 0;
        }
        FiltersUnderTest dlg(nullptr, &options);
        ASSERT_TRUE(dlg.Create(nullptr));
        EXPECT_EQ(dlg.Button(IDC_FILTERS_ALL)->isChecked(), row.allFiles);
        EXPECT_EQ(dlg.Button(IDC_FILTERS_SELECTED)->isChecked(), !row.allFiles);
        EXPECT_FALSE(dlg.Button(IDC_FILTERS_IMAGES)->isChecked());
        EXPECT_TRUE(dlg.Button(IDC_FILTERS_MEDIA)->isChecked());
        // The four kind boxes can be used only with selected kinds; the next loop covers the boxes
        // that stay enabled in both modes.
        for (const int id : {IDC_FILTERS_IMAGES, IDC_FILTERS_MEDIA, IDC_FILTERS_ARCHIVES, IDC_FILTERS_FOLDERS})
            EXPECT_EQ(dlg.Button(id)->isEnabled(), !row.allFiles);
        for (const int id : {IDC_FILTERS_HIDDEN, IDC_FILTERS_THM, IDC_FILTERS_XMP})
            EXPECT_TRUE(dlg.Button(id)->isEnabled());
        for (const int id : row.clicks)
            dlg.Button(id)->click();
        // The kind boxes have to become usable at the click itself, before OK.
        if (!row.clicks.empty() && row.clicks[0] == IDC_FILTERS_SELECTED) {
            EXPECT_TRUE(dlg.Button(IDC_FILTERS_IMAGES)->isEnabled());
        }
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), row.result);
        auto list = options.GetFileListOptions().GetGuard().Lock();
        EXPECT_EQ(list->ShowAllFiles, row.all);
        EXPECT_EQ(list->ShowImageFiles, row.images);
        EXPECT_EQ(list->ShowMediaFiles, 1u); // the kind boxes keep their values
        EXPECT_EQ(list->ShowHiddenFiles, row.hidden);
        EXPECT_EQ(list->ShowXmpFiles, row.xmp);
    }
}

} // namespace
