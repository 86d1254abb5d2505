/*
 * Drives the Qt save dialog from a script in place of a user, then checks the request and the
 * disk. The fixture installs the dialog and fills in a JPEG request; a test sets a script, which
 * receives the open QFileDialog and ends it by accepting or rejecting, and then calls
 * RunSaveAsDialog. The script and the factories are set through free functions and outlive a
 * fixture, so TearDown clears them.
 */
#include "imageio/ui/SaveAsDialog.h"
#include "platform/window/CWindowBase.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QWidget>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all of
    // these are static like the application itself.
    static int argc = 1;
    static char name[] = "test_imageio_saving_ui";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class SaveAsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        if (!StartStandardPlugIns())
            GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
        InstallSaveAsDialog();
        m_request.sourceDIB = MakePicture(12, 10);
        m_request.formatCode = kJpegFormatCode;
        m_request.useTargetPath = 0;
        m_request.reportFailure = 0;
        m_request.targetPath = U16(m_dir.path() / "out.jpg");
        m_request.initialFolder = U16(m_dir.path());
    }
    void TearDown() override
    {
        // A script captures locals of its test by reference, so one left installed would refer to
        // dead variables in the next test.
        SetSaveAsDialogScript(nullptr);
        SetSaveAsDialogFactory(nullptr);
        SetSaveAsProgressFactory(nullptr);
    }

    ScopedTempDir m_dir;
    SaveAsRequest m_request;
};

TEST_F(SaveAsDialogTest, ChosenFileTypeAndBoxesDecideWhatIsWritten)
{
    const fs::path target = m_dir.path() / "out.png";
    SetSaveAsDialogScript([&](QFileDialog& dialog) {
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // findText returns -1 when no entry contains the pattern, and the check below stops the
        // script before that index is used.
        const int png = types->findText(QStringLiteral("*.png"), Qt::MatchContains);
        ASSERT_GE(png, 0);
        types->setCurrentIndex(png);
        // Qt emits textActivated for a user's choice but not for setCurrentIndex, so the signal is
        // sent by hand.
        Q_EMIT types->textActivated(types->itemText(png));
        dialog.findChild<QCheckBox*>(QStringLiteral("3424"))->setChecked(false);
        dialog.selectFile(QString::fromStdString(target.string()));
        // QFileDialog::accept is protected, so it is called by name through the meta-object; the
        // direct connection runs it before the script returns.
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
    });
    ASSERT_TRUE(RunSaveAsDialog(m_request));
    EXPECT_EQ(m_request.targetPath, U16(target));
    EXPECT_EQ(m_request.keepMetadata, 0);
    EXPECT_NE(m_request.formatCode, kJpegFormatCode);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the three characters
    // from offset 1.
    EXPECT_EQ(ReadFile(target).substr(1, 3), "PNG");
}

TEST_F(SaveAsDialogTest, CancelWritesNothing)
{
    SetSaveAsDialogScript([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(RunSaveAsDialog(m_request));
    EXPECT_TRUE(fs::is_empty(m_dir.path()));
}

// The dialog belongs to the window that asked for it, so it opens over it and cannot fall behind it.
TEST_F(SaveAsDialogTest, TheDialogBelongsToTheOwnerWindow)
{
    struct Owner : QWidget, CWindowBase {
        // The destructor body runs before the base classes are destroyed, so the handle goes while
        // the widget still exists.
        ~Owner() override { DestroyHandle(); }
    };
    Owner owner;
    m_request.ownerWindow = owner.CreateHandle({}, {}, &owner);
    ASSERT_NE(m_request.ownerWindow, nullptr);
    QWidget* parent = nullptr;
    SetSaveAsDialogScript([&](QFileDialog& dialog) {
        parent = dialog.parentWidget();
        dialog.reject();
    });
    EXPECT_FALSE(RunSaveAsDialog(m_request));
    EXPECT_EQ(parent, &owner);
}

} // namespace
