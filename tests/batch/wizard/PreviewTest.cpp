// The operations page's live preview: bursts of changes, stopping mid-render, files that cannot
// be decoded, and the Z key.

#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/BatchViewWindow.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/CEditDIBView.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <fstream>

namespace {

class PreviewTest : public batchtest::BatchWizardTest {
protected:
    /// Serves events until the condition holds; false when two minutes pass (a hung render).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

TEST_F(PreviewTest, AQuickBurstOfChangesFinishesOneRender)
{
    AddFiles(1, 64, 32);
    BatchProfile profile;
    profile.Rotate.Activated = 1;
    profile.Rotate.Option = CBatchProRotate::RIGHT_90;
    profile.Rotate.Angle = 90.0;
    BatchPreview preview(256);
    const std::u16string path = entries.GetAt(0)->GetPath();
    for (int i = 0; i < 5; ++i)
        preview.Request(path, profile, BatchProfile::ROTATE);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 1 && !preview.IsRendering(); }));
    QApplication::processEvents();
    EXPECT_EQ(preview.Finished(), 1);
    EXPECT_EQ(preview.InputView().size(), QSize(64, 32)) << "the rotation's input";
    EXPECT_EQ(preview.ResultView().size(), QSize(32, 64)) << "its result";

    // The settings are a snapshot: changing them after the request changes nothing rendered.
    profile.Rotate.Activated = 0;
    preview.Request(path, profile, BatchPreview::kAll);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 2; }));
    EXPECT_EQ(preview.ResultView().size(), QSize(64, 32));
}

TEST_F(PreviewTest, AReducedPreviewPlacesAWatermarkAtThePicturesScale)
{
    AddFiles(1, 400, 200);
    BatchProfile profile;
    CDIBPtr mark = CDIBFactory::Acquire()->GetDIB(40, 20, 24);
    std::memset(mark->GetBits(), 0, mark->GetImageSize());
    profile.ImageOverlay.Image.SetImage(mark);
    profile.ImageOverlay.Image.ApplyAlphaChannel = 0;
    profile.ImageOverlay.Misc.Width = 40;
    profile.ImageOverlay.Misc.Height = 20;
    profile.ImageOverlay.Misc.HorizontalOption = 2; // pixels from left
    profile.ImageOverlay.Misc.HorizontalValue = 0;
    profile.ImageOverlay.Misc.VerticalOption = 6; // pixels from top
    profile.ImageOverlay.Misc.VerticalValue = 0;
    BatchPreview preview(100);
    const std::u16string path = entries.GetAt(0)->GetPath();
    preview.Request(path, profile, BatchPreview::kAll);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 1 && !preview.IsRendering(); }));
    const QImage plain = preview.ResultView();
    profile.ImageOverlay.Activated = 1;
    preview.Request(path, profile, BatchPreview::kAll);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 2 && !preview.IsRendering(); }));
    const QImage stamped = preview.ResultView();
    ASSERT_EQ(stamped.size(), QSize(100, 50));
    ASSERT_EQ(plain.size(), stamped.size());
    // A quarter of the picture's 40 x 20 pixels: 10 x 5 in the preview.
    QRect changed;
    for (int y = 0; y < stamped.height(); ++y)
        for (int x = 0; x < stamped.width(); ++x)
            if (stamped.pixel(x, y) != plain.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    EXPECT_EQ(changed, QRect(0, 0, 10, 5)) << "at the top left, the views' rows running down";
}

TEST_F(PreviewTest, StoppingMidRenderLeavesNoThread)
{
    AddFiles(1, 1200, 900);
    BatchProfile profile;
    profile.NoiseRemoval.Activated = 1;
    profile.Sharpness.Activated = 1;
    profile.Vignette.Activated = 1;
    auto preview = std::make_unique<BatchPreview>(1024);
    preview->Request(entries.GetAt(0)->GetPath(), profile, BatchPreview::kAll);
    ASSERT_TRUE(WaitFor([&] { return preview->IsRendering() || preview->Finished() > 0; }));
    preview->Stop();
    EXPECT_FALSE(preview->IsRendering()) << "stopping ends the render and joins its thread";
    preview->Request(entries.GetAt(0)->GetPath(), profile, BatchPreview::kAll);
    EXPECT_FALSE(preview->StartTimer().isActive()) << "a stopped preview takes no more requests";
    preview.reset();
}

TEST_F(PreviewTest, AnUndecodableFileLeavesBothViewsEmptyAndAnotherRecovers)
{
    AddFiles(1, 40, 30);
    std::ofstream(Folder() / "broken.jpg") << "no picture";
    BatchProfile profile;
    profile.Sepia.Activated = 1;
    BatchPreview preview(256);
    preview.Request((Folder() / "broken.jpg").u16string(), profile, BatchProfile::SEPIA);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 1; }));
    EXPECT_TRUE(preview.InputView().isNull());
    EXPECT_TRUE(preview.ResultView().isNull());
    preview.Request(entries.GetAt(0)->GetPath(), profile, BatchProfile::SEPIA);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 2; }));
    EXPECT_EQ(preview.ResultView().size(), QSize(40, 30));
}

TEST_F(PreviewTest, ThePageShowsItsFileAndZSwapsTheViewsOutsideEditFields)
{
    AddFiles(2, 48, 24);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    page.SelectRow(1);
    page.OperationList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(WaitFor([&] { return page.Preview().Finished() >= 1 && !page.Preview().IsRendering(); }));
    QApplication::processEvents();
    EXPECT_EQ(page.PreviewPath(), entries.GetAt(0)->GetPath());
    ASSERT_NE(page.InputView()->pixmap().isNull(), true);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&page, &press);
    EXPECT_TRUE(page.ViewsSwapped());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&page, &release);
    EXPECT_FALSE(page.ViewsSwapped());

    sheet.show();
    auto* field = new QLineEdit(&page);
    field->show();
    field->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() == field) {
        QApplication::sendEvent(&page, &press);
        EXPECT_FALSE(page.ViewsSwapped()) << "Z typed into a field stays there";
    }
    sheet.done(0);
}

TEST_F(PreviewTest, ADoubleClickOpensTheLargerPreviewWhoseButtonsStepThroughTheFiles)
{
    AddFiles(2, 48, 24);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    page.SelectRow(1);
    ASSERT_TRUE(WaitFor([&] { return page.Preview().Finished() >= 1 && !page.Preview().IsRendering(); }));
    QApplication::processEvents();
    EXPECT_EQ(page.ViewWindow(), nullptr);
    EXPECT_EQ(page.InputView()->toolTip(), QStringLiteral("Double-click for a larger preview with zoom and compare"));
    QTest::mouseDClick(page.InputView(), Qt::LeftButton);
    BatchViewWindow* window = page.ViewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    CBatchViewTabManager* manager = window->Manager();
    EXPECT_EQ(manager->GetTabs()->count(), 2);
    EXPECT_EQ(manager->GetTabs()->currentIndex(), 1);
    ASSERT_TRUE(manager->GetView(0)->GetImage().IsValid());
    EXPECT_EQ(manager->GetView(0)->GetImageWidth(), page.Preview().InputView().width());
    EXPECT_TRUE(manager->GetView(1)->GetImage().IsValid());
    EXPECT_TRUE(manager->GetTabs()->tabText(0).startsWith(QStringLiteral("Original ")));

    QPushButton* previous = manager->GetButton(CBatchViewTabManager::IDC_PREVIOUS);
    QPushButton* next = manager->GetButton(CBatchViewTabManager::IDC_NEXT);
    EXPECT_FALSE(previous->isEnabled()); // the first file
    QTest::mouseClick(next, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page.FileList()->currentRow(), 1);
    EXPECT_EQ(page.PreviewPath(), entries.GetAt(1)->GetPath());
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled()); // the last file
    QTest::mouseClick(previous, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page.FileList()->currentRow(), 0);
    ASSERT_TRUE(WaitFor([&] { return !page.Preview().IsRendering(); }));
    sheet.done(0);
}

} // namespace
