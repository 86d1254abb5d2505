/*
 * Exercises the shell library helper, the library path test and the file and folder pickers
 * against real Qt dialogs. The pickers block in a modal loop, so each test first starts a timer
 * that finds the open dialog and acts as the user, then makes the call and checks its return code
 * and outputs. Both the accepted and the cancelled way out are covered, since they treat the
 * output arguments differently.
 */
#include "core/ui/ShellLibraryHelper.h"

#include "tests/support/TestSupport.h"

#include "tests/core/utilities4/AppSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class ShellLibrary : public ::testing::Test {
protected:
    // Qt widgets can't be built before a QApplication exists, and the dialogs here are widgets.
    void SetUp() override
    {
        orquil::test::EnsureWidgetApp();
    }
};

// Plays the user while a modal file dialog is up (again on each tick, should the dialog not have
// taken the first try); the caller keeps the timer for the duration of the call.
template <typename Act> std::unique_ptr<QTimer> WhenDialogShows(Act act)
{
    auto timer = std::make_unique<QTimer>();
    // The action is captured by value because the connection outlives this function. The timer
    // fires only while an event loop runs, which here is the dialog's own.
    QObject::connect(timer.get(), &QTimer::timeout, [act] {
        // The cast gives null when no modal widget is up or when it is some other kind, and that
        // tick then does nothing.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            act(*dialog);
    });
    timer->start(30);
    return timer;
}

TEST_F(ShellLibrary, NoLibrariesHereSoCallsFailAndLeaveOutputs)
{
    ASSERT_TRUE(CreateShellLibraryHelper());
    auto helper = GetShellLibraryHelper();
    ASSERT_TRUE(helper);
    // A made-up address that is only compared, never followed. It shows that a failing call
    // doesn't overwrite the caller's pointer.
    LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(0x1234);
    EXPECT_EQ(helper->GetKnownFolderIDList(nullptr, 0, nullptr, &list), E_FAIL);
    EXPECT_EQ(list, reinterpret_cast<LPITEMIDLIST>(0x1234));
    StringTable folders;
    EXPECT_EQ(helper->GetLibraryFolders(u"/x/Pictures.library-ms", folders), E_FAIL);
    EXPECT_EQ(folders.GetCount(), 0);
    EXPECT_EQ(ReleaseShellLibraryHelper(), 1);
    EXPECT_FALSE(GetShellLibraryHelper());

    EXPECT_TRUE(IsLibraryPath(u"/a/Pictures.LIBRARY-ms"));
    EXPECT_FALSE(IsLibraryPath(u"/a/Pictures"));
    // The extension has to end the whole path; a parent folder that carries it doesn't make its
    // children libraries.
    EXPECT_FALSE(IsLibraryPath(u"/a.library-ms/Pictures"));
    EXPECT_FALSE(IsLibraryPath(nullptr));
}

TEST_F(ShellLibrary, CheckBoxDialogGivesPathAndState)
{
    orquil::test::ScopedTempDir folder;
    const auto file = folder.path() / "descript.ion";
    orquil::test::WriteFile(file, "a.jpg One\n");
    const QString chosen = QString::fromStdString(file.string());
    auto player = WhenDialogShows([chosen](QFileDialog& dialog) {
        if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
            name->setText(chosen);
        dialog.findChild<QCheckBox*>("checkBoxOption")->setChecked(true);
        // QFileDialog declares accept as a protected slot, so it is invoked by name through the
        // meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    std::u16string path;
    int state = 0;
    EXPECT_EQ(ShowCheckBoxOpenFileDialog(nullptr, folder.path().u16string().c_str(), u"Descriptions", u"*.ion",
                                         u"Import", u"Replace", path, state),
              S_OK);
    EXPECT_EQ(path, file.u16string());
    EXPECT_EQ(state, 1);

    // Assigning the new timer destroys the accepting one, which would otherwise go on acting on
    // the second dialog.
    player = WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    // The state starts at 1 and the path still holds the earlier choice, so the checks below prove
    // that cancelling clears both.
    state = 1;
    EXPECT_EQ(ShowCheckBoxOpenFileDialog(nullptr, nullptr, u"Descriptions", u"*.ion", u"Import", u"Replace", path,
                                         state),
              S_FALSE);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(state, 0);
}

TEST_F(ShellLibrary, FolderPickerAnswersAnItemList)
{
    orquil::test::ScopedTempDir folder;
    std::filesystem::create_directory(folder.path() / "Shots");
    const QString chosen = QString::fromStdString((folder.path() / "Shots").string());
    auto player = WhenDialogShows([chosen](QFileDialog& dialog) {
        // The dialog is moved into the wanted folder and accepted there, with no name typed in.
        dialog.setDirectory(chosen);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    UniquePidl start = PathToPidl(folder.path().u16string(), nullptr);
    LPITEMIDLIST result = nullptr;
    ASSERT_EQ(BrowseForFolderPidl(nullptr, CString(u"Pick"), start.get(), &result, TRUE), 1);
    // Ownership is taken before the next ASSERT, which returns from the test on failure and would
    // leak the list.
    UniquePidl owned(result);
    std::string path;
    ASSERT_TRUE(SHGetDesktopFolder()->PathOf(result, path));
    EXPECT_EQ(path, (folder.path() / "Shots").string());
}

TEST_F(ShellLibrary, FolderPickerAnswersAPathOrLeavesItAlone)
{
    orquil::test::ScopedTempDir folder;
    std::filesystem::create_directory(folder.path() / "Prints");
    const std::string shots = (folder.path() / "Prints").string();
    // Each round makes its own timer, which dies at the end of the round, so the accepting player
    // can't touch the cancelled dialog.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        auto player = WhenDialogShows([accept, shots](QFileDialog& dialog) {
            dialog.setDirectory(QString::fromStdString(shots));
            QMetaObject::invokeMethod(&dialog, accept ? "accept" : "reject");
        });
        std::string path = "before";
        EXPECT_EQ(BrowseForFolderPath(nullptr, CString(u"Pick"), nullptr, FALSE, path), accept);
        // Unlike the checkbox dialog, a cancelled folder picker keeps the old path.
        EXPECT_EQ(path, accept ? shots : std::string("before"));
    }
}

} // namespace
