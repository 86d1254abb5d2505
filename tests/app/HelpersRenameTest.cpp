// The rename box over the English bundle's template.
#include "FramesTestSupport.h"

#include "shell/services/RenameFileDialog.h"
#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class HelpersRename : public testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureQtApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    /// Runs the box with the steps done on it once it is shown.
    INT_PTR Run(std::u16string& name, bool selectBase, const std::function<void(QDialog*)>& steps)
    {
        RenameFileRecord record{&name, selectBase ? 1 : 0};
        QTimer::singleShot(50, [steps] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            steps(dialog);
            if (dialog->isVisible())
                dialog->done(0);
        });
        return RunRenameFileDialog(nullptr, record);
    }

    static QLineEdit* Edit(QDialog* dialog)
    {
        return qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog, 3100));
    }
    static QPushButton* Ok(QDialog* dialog)
    {
        return qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDOK));
    }
};

} // namespace

TEST_F(HelpersRename, NewNameIsCheckedBeforeTheBoxCloses)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    std::u16string name = u"holiday.photo.jpg";
    const INT_PTR result = Run(name, true, [](QDialog* dialog) {
        QLineEdit* edit = Edit(dialog);
        EXPECT_EQ(edit->text(), "holiday.photo.jpg");
        EXPECT_EQ(edit->selectedText(), "holiday.photo");
        EXPECT_FALSE(Ok(dialog)->isEnabled());
        edit->setText("bad:name.jpg");
        EXPECT_TRUE(Ok(dialog)->isEnabled());
        Ok(dialog)->click();
        EXPECT_TRUE(dialog->isVisible());
        edit->setText("holiday.photo.jpg");
        EXPECT_FALSE(Ok(dialog)->isEnabled());
        edit->setText("renamed.jpg");
        Ok(dialog)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(name, u"renamed.jpg");
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].owner, nullptr);
    EXPECT_EQ(prompts.Questions()[0].caption, u"Rename");
}

TEST_F(HelpersRename, CancelKeepsTheName)
{
    std::u16string name = u"noext";
    const INT_PTR result = Run(name, true, [](QDialog* dialog) {
        EXPECT_EQ(Edit(dialog)->selectedText(), "noext");
        EXPECT_EQ(Edit(dialog)->maxLength(), 255);
        Edit(dialog)->setText("other");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, u"noext");
}
