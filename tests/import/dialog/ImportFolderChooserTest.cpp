/*
 * Runs the folder import command against a real Qt file chooser and checks which folder it starts
 * in. A repeating timer plays the user: it ticks while the command is blocked in its dialogs,
 * notes the chooser's folder, answers it and rejects other dialogs. The last folder lives under a
 * settings key given to the command in its context, so one run shapes the next. The fallback is
 * the Pictures folder, which the set-up points into the scratch folder.
 */
#include "ImportTestSupport.h"

#include "core/RegistrySettings.h"
#include "import/ImportTypes.h"
#include "import/dialog/ImportCommands.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using orquil::importdialog::ImportDialogContext;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;

namespace {

constexpr char16_t kChooserKey[] = u"Software\\ZEL Systems\\Import chooser test";

/// File > Acquire > From Folder... over a frame of its own: the chooser's folder is noted, then
/// the chooser takes the given folder (or is cancelled) and any later dialog is closed.
class ImportFolderChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        fs::create_directories(pictures);
        // The user's Pictures folder is where the desktop's user folders say.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A fatal failure here makes gtest skip the test body. The write below replaces any
        // user-dirs.dirs already there, so the variable must name a folder kept for tests.
        ASSERT_NE(config, nullptr);
        fs::create_directories(config);
        std::ofstream(fs::path(config) / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
        frame = std::make_unique<QWidget>();
        frame->resize(640, 480);
        frame->show();
        context.owner = frame.get();
        context.keyPath = kChooserKey;
    }

    /// The folder the chooser opened at; choose empty cancels it.
    std::optional<fs::path> RunFolderImport(const fs::path& choose = {})
    {
        std::optional<fs::path> opened;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                // The timer keeps ticking, so the same chooser can be met again. Only its first
                // folder counts: after setDirectory below it would report the parent of the chosen
                // folder.
                if (opened)
                    return;
                opened = fs::path(chooser->directory().absolutePath().toStdString());
                if (choose.empty()) {
                    chooser->reject();
                } else {
                    // The folder is picked as an entry of its parent: for "Evening card" the
                    // chooser moves to the scratch folder and selects "Evening card" there.
                    chooser->setDirectory(QString::fromStdString(choose.parent_path().string()));
                    chooser->selectFile(QString::fromStdString(choose.string()));
                    // QFileDialog declares accept as protected, so it is called by name through
                    // the meta-object.
                    QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
                }
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        });
        // Must start before the command, which does not return until this timer has answered its
        // dialogs.
        answer.start(5);
        orquil::importdialog::RunImportCommand(context, kImportSourceFolder);
        return opened;
    }

    void StoreLastFolder(const fs::path& folder)
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kChooserKey);
        settings.WriteString(u"ImportLastSourceFolder", U16Path(folder).c_str());
    }

    // The order of these members matters: pictures is built from the path of scratch, and
    // promptScope holds the address of prompts, so it must be destroyed first.
    ScratchFolder scratch{"import-chooser"};
    fs::path pictures = scratch.Path() / "My Pictures";
    std::unique_ptr<QWidget> frame;
    ImportDialogContext context;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService promptScope{&prompts};
};

TEST_F(ImportFolderChooser, OpensAtTheLastFolderWhileItStandsElseAtThePicturesFolder)
{
    const fs::path card = scratch.Path() / "card" / "DCIM";
    fs::create_directories(card);
    // Never created on disk, so storing it stands for a folder that has been removed.
    const fs::path gone = scratch.Path() / "gone";
    struct Case {
        const char* name;
        std::optional<fs::path> stored;
        fs::path expected;
    };
    const Case cases[] = {
        {"first use", std::nullopt, pictures},
        {"last folder kept", card, card},
        {"last folder removed since", gone, pictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kChooserKey);
        // A stored folder can outlive a case, so it is cleared first; a leftover would spoil the
        // "first use" case.
        settings.DeleteValue(u"ImportLastSourceFolder");
        if (c.stored)
            StoreLastFolder(*c.stored);
        const std::optional<fs::path> opened = RunFolderImport();
        ASSERT_TRUE(opened.has_value()) << "no folder chooser opened";
        EXPECT_EQ(fs::weakly_canonical(*opened), fs::weakly_canonical(c.expected));
        EXPECT_TRUE(prompts.Questions().empty());
    }
}

TEST_F(ImportFolderChooser, TheNextChooserOpensAtTheFolderChosenLastAndCancelKeepsIt)
{
    const fs::path card = scratch.Path() / "Evening card";
    fs::create_directories(card);
    orquil::test::WriteBytes(card / "a.jpg", 3000);
    // Where this first chooser opens is not checked, since that depends on what is already stored;
    // only the later two runs are compared.
    ASSERT_TRUE(RunFolderImport(card).has_value());
    const std::optional<fs::path> second = RunFolderImport();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(fs::weakly_canonical(*second), fs::weakly_canonical(card));
    // A cancelled chooser changes nothing.
    const std::optional<fs::path> third = RunFolderImport();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(fs::weakly_canonical(*third), fs::weakly_canonical(card));
    // The card keeps its picture: choosing a source copies nothing by itself.
    EXPECT_TRUE(fs::exists(card / "a.jpg"));
}

} // namespace
