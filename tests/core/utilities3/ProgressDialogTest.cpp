#include "UiTestSupport.h"

#include "core/ui/DialogTemplates.h"
#include "core/ui/ProgressDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

#include <memory>

using namespace orquil::test;

namespace {

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(LoadEnglishBundle());
        owner = std::make_unique<QWidget>();
        owner->resize(400, 300);
        owner->show();
    }
    void TearDown() override
    {
        owner.reset();
        orquil::lang::UnloadBundle();
    }

    std::unique_ptr<QWidget> owner;
};

TEST_F(ProgressDialogTest, TemplatesFollowTheVariantFlags)
{
    struct Case {
        BOOL a, b, c;
        int id;
        bool detail;
        bool cancel;
    };
    const Case cases[] = {{0, 0, 0, 3003, false, true}, {0, 0, 1, 3013, true, true},   {1, 0, 0, 3007, false, true},
                          {1, 0, 1, 3016, true, true},  {0, 1, 0, 3008, false, false}, {1, 1, 1, 3014, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressDialog::TemplateFor(c.a, c.b, c.c), c.id);
        ProgressDialog progress;
        ASSERT_TRUE(progress.Create(nullptr, owner.get(), 0, 0, c.a, c.b, c.c)) << c.id;
        EXPECT_NE(progress.bar, nullptr);
        EXPECT_NE(orquil::ui::FindDialogControl(progress.dialog, kProgressMessageId), nullptr);
        EXPECT_EQ(orquil::ui::FindDialogControl(progress.dialog, kProgressDetailId) != nullptr, c.detail) << c.id;
        EXPECT_EQ(orquil::ui::FindDialogControl(progress.dialog, kProgressCancelId) != nullptr, c.cancel) << c.id;
        progress.Destroy();
    }

    orquil::lang::UnloadBundle();
    ProgressDialog missing;
    EXPECT_FALSE(missing.Create(nullptr, owner.get(), 0, 0, FALSE, FALSE, FALSE));
}

TEST_F(ProgressDialogTest, StaysHiddenForAnOperationShorterThanItsDelay)
{
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create(nullptr, owner.get(), 10000, 0, FALSE, FALSE, FALSE));
    for (int step = 1; step <= 20; ++step)
        ASSERT_TRUE(progress.UpdateAndPump(step, 20));
    EXPECT_FALSE(progress.dialog->isVisible());
    EXPECT_TRUE(owner->isEnabled());
    progress.Destroy();
    EXPECT_TRUE(owner->isEnabled());
}

TEST_F(ProgressDialogTest, ShowsForALongerOperationAndCancelStopsTheWork)
{
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create(nullptr, owner.get(), 100, 0, FALSE, FALSE, FALSE));
    progress.SetMessageText(u"Copying files");
    EXPECT_FALSE(progress.dialog->isVisible());

    // Work until the delay has passed and the dialog shows (waiting for the event, not a time).
    QDeadlineTimer deadline(30000);
    int step = 0;
    while (!progress.dialog->isVisible() && !deadline.hasExpired()) {
        ASSERT_TRUE(progress.UpdateAndPump(++step % 100, 100));
        QThread::msleep(5);
    }
    ASSERT_TRUE(progress.dialog->isVisible());
    EXPECT_FALSE(owner->isEnabled());
    EXPECT_TRUE(progress.dialog->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(orquil::ui::FindDialogControl(progress.dialog, kProgressMessageId))->text(),
              QString("Copying files"));

    auto* cancel = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(progress.dialog, kProgressCancelId));
    ASSERT_NE(cancel, nullptr);
    int done = 0;
    for (int unit = 0; unit < 1000; ++unit) {
        if (unit == 10)
            cancel->click();
        if (!progress.UpdateAndPump(unit, 1000))
            break;
        ++done;
    }
    EXPECT_EQ(done, 10);
    EXPECT_EQ(progress.cancelled, 1);
    EXPECT_FALSE(progress.dialog->isVisible());
    progress.Destroy();
    EXPECT_TRUE(owner->isEnabled());
}

TEST_F(ProgressDialogTest, ProgressPositionsAndSubRanges)
{
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create(nullptr, owner.get(), 0, 0, FALSE, FALSE, TRUE));
    int position = 0, range = 0;
    progress.SetProgress(50, 100);
    progress.GetBarRangeAndPosition(&position, &range);
    EXPECT_EQ(position, 50);
    EXPECT_EQ(range, 100);

    progress.SetProgress(7, 40000);
    progress.GetBarRangeAndPosition(&position, &range);
    EXPECT_EQ(range, 40000);
    EXPECT_EQ(position, 7);

    progress.SetSubRange(0, 100, 101);
    progress.SetProgress(1, 4);
    progress.GetBarRangeAndPosition(&position, &range);
    EXPECT_EQ(position, 25);
    EXPECT_EQ(range, 101);
    progress.SetProgress(4, 4);
    progress.GetBarRangeAndPosition(&position, &range);
    EXPECT_EQ(position, 100);

    progress.ShowProgressBar(FALSE);
    EXPECT_FALSE(progress.bar->isVisible());
    progress.SetDetailText(u"IMG_0001.JPG");
    EXPECT_EQ(qobject_cast<QLabel*>(orquil::ui::FindDialogControl(progress.dialog, kProgressDetailId))->text(),
              QString("IMG_0001.JPG"));
    progress.Destroy();
}

TEST_F(ProgressDialogTest, BasicProgressShowsPositionsBetweenStartAndEnd)
{
    CBasicProgress basic(nullptr, owner.get());
    basic.Begin(u"Exporting", 0, 10, 1, u"Starting", TRUE);
    EXPECT_EQ(basic.GetDialog().dialog->windowTitle(), QString("Exporting"));
    EXPECT_TRUE(basic.Step(3));
    int position = 0, range = 0;
    basic.GetDialog().GetBarRangeAndPosition(&position, &range);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(range, 11);
    EXPECT_DOUBLE_EQ(basic.GetFraction(), 0.3);
    EXPECT_TRUE(basic.SetTextAndStep(u"Half", 2));
    EXPECT_DOUBLE_EQ(basic.GetFraction(), 0.5);
    EXPECT_TRUE(basic.Finish());
    basic.GetDialog().GetBarRangeAndPosition(&position, &range);
    EXPECT_EQ(position, 10);
    EXPECT_DOUBLE_EQ(basic.GetFraction(), 1.0);

    basic.GetDialog().Cancel();
    EXPECT_TRUE(basic.IsCancelled());
    EXPECT_FALSE(basic.Step(1));
}

TEST_F(ProgressDialogTest, DialogTemplatesGetTheSystemFontWhenTheyNameNone)
{
    struct Case {
        bool hasFont;
        const char* face;
        int size;
        bool doubleByte;
        bool expectSystem;
        int expectSize;
    };
    const Case cases[] = {{false, "", 0, false, true, 0},
                          {true, "MS Shell Dlg", 8, false, false, 8},
                          {true, "MS Shell Dlg", 8, true, true, 0},
                          {true, "MS Shell Dlg", 10, true, true, 10},
                          {true, "Tahoma", 8, true, false, 8}};
    for (const Case& c : cases) {
        const auto fix = orquil::ui::DecideTemplateFont(c.hasFont, c.face, c.size, c.doubleByte);
        EXPECT_EQ(fix.useSystemFont, c.expectSystem) << c.face << c.size << c.doubleByte;
        EXPECT_EQ(fix.pointSize, c.expectSize);
    }

    auto dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, 3003, owner.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->font().family(), orquil::ui::SystemDialogFont(0).family());
    EXPECT_EQ(orquil::ui::LoadDialogTemplateWithShellFont(nullptr, 9999, owner.get()), nullptr);
    EXPECT_EQ(orquil::ui::DialogBoxWithShellFont(nullptr, 9999, owner.get(), {}), -1);
}

TEST_F(ProgressDialogTest, DialogTemplatesOpenNoDesignerPlugInsAndLeaveQtsPlugInFoldersAlone)
{
    const QStringList folders = QCoreApplication::libraryPaths();
    auto dialog = orquil::ui::LoadDialogTemplate(nullptr, 3003, owner.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(orquil::ui::LoadDialogTemplate(nullptr, 3003, owner.get()), nullptr) << "the loader serves again";
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Designer's plug-ins would bring the browser engine and Qt Quick into the process.
    EXPECT_FALSE(mapped.contains("/designer/"));
    EXPECT_FALSE(mapped.contains("libQt6WebEngineCore"));
    EXPECT_EQ(QCoreApplication::libraryPaths(), folders);
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("ico")) << "Qt's image plug-ins are still found";
}

} // namespace
