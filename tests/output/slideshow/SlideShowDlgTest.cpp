#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/CSlideShowDlg.h"

#include "core/ProgramKey.h"
#include "platform/window/PromptService.h"
#include "tests/output/slideshow/SlideShowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QTabWidget>

namespace slideshow_dialog_test {

using orquil::slideshow::CSlideShowDlg;
using orquil::slideshow::CSlideShowOptions;
namespace ids = orquil::slideshow;

class SlideShowDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        slideshow_test::LoadTexts();
        engine = std::make_unique<orquil::slideshow::COldSlideShow>();
    }
    void Make(bool gpu, bool screenSaver = false)
    {
        dialog = std::make_unique<CSlideShowDlg>();
        dialog->Init(&options);
        dialog->SetEngine(engine.get(), gpu);
        if (screenSaver)
            dialog->SetScreenSaverMode();
        dialog->Build();
    }
    bool Hidden(int id)
    {
        QWidget* control = dialog->Control(id);
        EXPECT_NE(control, nullptr) << id;
        return control && control->isHidden();
    }

    CSlideShowOptions options{kProgramRegistryKey, u"SlideShow"};
    std::unique_ptr<orquil::slideshow::COldSlideShow> engine;
    std::unique_ptr<CSlideShowDlg> dialog;

    void TearDown() override
    {
        dialog.reset();
        engine.reset();
    }
};

TEST_F(SlideShowDialog, DelayIsHeldWithinOneToThirtySeconds)
{
    Make(false);
    auto* delay = qobject_cast<QLineEdit*>(dialog->Control(ids::kDelayEdit));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->text(), "9");
    const std::pair<const char*, const char*> cases[] = {{"45", "30"}, {"0", "1"}, {"12", "12"}, {"30", "30"}};
    for (auto [typed, shown] : cases) {
        delay->setText(typed);
        Q_EMIT delay->textEdited(typed);
        EXPECT_EQ(delay->text(), shown) << typed;
    }
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    delay->setText("");
    Q_EMIT delay->textEdited("");
    EXPECT_FALSE(dialog->Accept());
    ASSERT_EQ(prompt.Questions().size(), 1u);
    EXPECT_EQ(prompt.Questions()[0].text, orquil::lang::LoadString(39));
    delay->setText("7");
    EXPECT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetDelay(), 7);
}

TEST_F(SlideShowDialog, ControlsFollowTheEngine)
{
    // Asked for the GPU engine, the dialog keeps it where a context can be made, else the preview
    // falls back and the controls are the CPU engine's.
    Make(true);
    const bool gpu = orquil::slideshow::CD3DSlideShow::HasDevice();
    EXPECT_EQ(Hidden(ids::kCacheSlider), gpu);
    EXPECT_EQ(Hidden(ids::kReverse), gpu);
    EXPECT_EQ(Hidden(ids::kMusicFolder), !gpu);
    EXPECT_EQ(Hidden(ids::kThemeCombo), !gpu);
    Make(false);
    EXPECT_FALSE(Hidden(ids::kCacheSlider));
    EXPECT_FALSE(Hidden(ids::kReverse));
    EXPECT_TRUE(Hidden(ids::kMusicFolder));
    EXPECT_TRUE(Hidden(ids::kThemeCombo));
}

TEST_F(SlideShowDialog, ScreensaverModeHidesWhatTheScreensaverDecides)
{
    Make(false, true);
    for (int id : {ids::kRepeat, ids::kAutoHide, ids::kStretchVideo, ids::kSaveSettings})
        EXPECT_TRUE(Hidden(id)) << id;
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog->Control(ids::kRepeat))->isChecked());
    EXPECT_EQ(dialog->findChild<QTabWidget*>()->count(), 3);
}

TEST_F(SlideShowDialog, OkWritesThePagesBack)
{
    Make(false);
    auto* list = qobject_cast<QListWidget*>(dialog->Control(ids::kTransitionList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 13);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(i == 4 ? Qt::Checked : Qt::Unchecked);
    qobject_cast<QCheckBox*>(dialog->Control(ids::kRepeat))->setChecked(false);
    qobject_cast<QComboBox*>(dialog->Control(ids::kFooterAlign))->setCurrentIndex(2);
    qobject_cast<QCheckBox*>(dialog->Control(ids::kHeaderBand))->setChecked(false);
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetFooterAlign(), 2);
    EXPECT_EQ(options.GetUseHeaderBG(), 0);
    std::vector<std::u16string> names;
    options.GetTransitions(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], list->item(4)->text().toStdU16String());
    EXPECT_EQ(options.GetRepeat(), 0);
}

} // namespace slideshow_dialog_test
