// The operations page's live preview: bursts of changes, stopping mid-render, files that cannot
// be decoded, the Z key, and the view strip that shows it.

#include "batch/runners/TextLayer.h"
#include "batch/wizard/BatchOverlayPages.h"
#include "batch/wizard/BatchPreview.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/CEditDIBView.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/WindowShot.h"
#ifdef ID_DCRAW_PLUGIN_PATH
#include "batch/tools/CImageOperationHelper.h"
#include "develop/page/DevelopedPicture.h"
#include "imageio/Image.h"
#include "imageio/PictureDeveloper.h"
#include "tests/support/DevelopedShot.h"
#endif

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <fstream>

namespace {

// Drives a BatchPreview, alone or inside the wizard's main page, and looks at its counters,
// pictures and timers. The preview arms a timer before it starts a render, and timers need the
// event loop, so both helpers wait by serving events; a plain sleep would leave a requested render
// unstarted.
class PreviewTest : public batchtest::BatchWizardTest {
protected:
    /// Serves events until the condition holds; false when two minutes pass (a hung render).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        // The limit is read from the steady clock, so a change of the system time neither shortens
        // nor stretches it. The condition is tested before anything else: if it already holds, no
        // event is served at all, which is why many tests call processEvents once more after a
        // wait.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            // Serves pending events for at most 20 ms and returns sooner when there are none, so
            // the condition is looked at again often, even while a render keeps posting events.
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    /// Waits for the render asked for after the count of finished renders was before.
    static bool Settle(CBatchProcessMainPage& page, int before)
    {
        // All three parts are needed. The count passing before rules out an earlier render, and
        // the other two rule out a further render that runs or is about to start. The caller has
        // to read Finished() before the action that asks for the render; read afterwards, it may
        // already include that render, and the wait would run to its limit.
        const bool settled = WaitFor([&] {
            return page.Preview().Finished() > before && !page.Preview().IsRendering() &&
                   !page.Preview().StartTimer().isActive();
        });
        // One more pass delivers what the last render posted, so the views are up to date when the
        // caller checks them. The outcome was fixed before this pass and is returned unchanged.
        QApplication::processEvents();
        return settled;
    }
};

// Five requests are made without going back to the event loop, so none of them can start from the
// timer before the last one is in. The single finished render must stand for all five.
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
    // The wait ended as soon as the count was 1; checking it again after another pass of events
    // catches a second render that the burst might have left behind.
    EXPECT_EQ(preview.Finished(), 1);
    // The limit of 256 is larger than the file, so nothing is reduced and the views have the true
    // sizes: 64 x 32 before the quarter turn, 32 x 64 after it.
    EXPECT_EQ(preview.InputView().size(), QSize(64, 32)) << "the rotation's input";
    EXPECT_EQ(preview.ResultView().size(), QSize(32, 64)) << "its result";

    // The settings are a snapshot: changing them after the request changes nothing rendered.
    profile.Rotate.Activated = 0;
    // The same preview goes on counting, so this render is waited for as number 2. With the
    // rotation off no operation changes the size, and the result of all operations is 64 x 32
    // again.
    preview.Request(path, profile, BatchPreview::kAll);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 2; }));
    EXPECT_EQ(preview.ResultView().size(), QSize(64, 32));
}

// Three renders of one file are compared: the expanded name typed as plain text, the token with
// the file's entry, and the token without it. The first is the reference, so the test needs no
// knowledge of how the text is laid out or drawn.
TEST_F(PreviewTest, TheTextOverlayFillsInItsFieldsForThePreviewedFile)
{
    orquil::test::TestCatalogVolume volume(Folder());
    const DirEntryRefCountPtr entry = CataloguedPicture(volume.Manager(), "harbour.jpg", 240, 160);
    ASSERT_FALSE(entry.IsNull());
    const auto file = Pictures() / "harbour.jpg";
    const std::u16string token = u"<File:Name>";
    const std::u16string filled = ExpandEntryMetadata(token, entry, nullptr);
    // If the expansion returned the token unchanged, the first two renders would match without any
    // field having been filled in.
    ASSERT_NE(filled, token);

    // The field drawn for the file is what the same text typed out would draw.
    auto render = [&](const std::u16string& text, const DirEntryRefCountPtr& of) {
        BatchProfile profile;
        profile.TextOverlay.Activated = 1;
        profile.TextOverlay.Text.value = CString(text);
        profile.TextOverlay.Text.Font.red = profile.TextOverlay.Text.Font.green = 0;
        // Each render has a preview of its own, so the count starts at 0 and no picture kept from
        // an earlier text can be shown in place of a new one.
        BatchPreview preview(256);
        preview.Request(file.u16string(), profile, BatchPreview::kAll, of);
        EXPECT_TRUE(WaitFor([&] { return preview.Finished() == 1 && !preview.IsRendering(); }));
        QApplication::processEvents();
        return preview.ResultView();
    };
    const QImage typedOut = render(filled, {});
    // Two null images compare equal, so without this check a reference that failed to render could
    // make the next comparison pass.
    ASSERT_FALSE(typedOut.isNull());
    EXPECT_EQ(render(token, entry), typedOut) << "the preview shows the file's own field";
    EXPECT_NE(render(token, {}), typedOut) << "without the file the token stands as typed";
}

#ifdef ID_DCRAW_PLUGIN_PATH
TEST_F(PreviewTest, ADevelopedRawFileIsPreviewedAsTheRunDevelopsIt)
{
    // A camera RAW file with a crop and a straightening among its develop settings.
    const auto dng = Folder() / "shot.dng";
    const DirEntryRefCountPtr entry = DevelopedRaw(dng, orquil::test::DevelopedShotSettings(true));
    ASSERT_TRUE(entry);
    // The developer is a setting outside the preview, and both paths below depend on it. It has to
    // be in place before the run's picture is opened and stay there until the preview's render has
    // ended.
    SetPictureDeveloper(&DevelopDecodedPicture);
    const std::unique_ptr<Image> run = CImageOperationHelper::OpenSourceDocument(entry, dng.u16string());
    // The steps depend on each other and && keeps their order: page information, then the page,
    // then the decoding. The first two report success as 0, the last as true.
    ASSERT_TRUE(run->ReadAllPageInfo() == 0 && run->SetCurrentPage(0) == 0 && run->Decode(WholePageRequest()));
    const CDIBPtr developed = run->GetPageBestDIB(0);
    ASSERT_TRUE(developed.IsValid());
    // Were the width still 192, the sizes compared below could not tell a developed picture from
    // one shown without its develop settings.
    ASSERT_NE(developed->GetWidth(), 192) << "the crop changes the size";

    BatchProfile profile;
    // The last check expects the input view at the developed picture's full size, so this limit
    // must not be smaller than that picture.
    BatchPreview preview(1024);
    preview.Request(dng.u16string(), profile, BatchPreview::kAll, entry);
    const bool finished = WaitFor([&] { return preview.Finished() == 1 && !preview.IsRendering(); });
    // The outcome of the wait is kept in a variable so that the developer can be taken out first:
    // a failing ASSERT returns from the test at once, and the developer would stay set for the
    // tests that follow.
    SetPictureDeveloper(nullptr);
    ASSERT_TRUE(finished);
    QApplication::processEvents();
    EXPECT_EQ(preview.SourceSize().cx, developed->GetWidth()) << "the picture the run develops";
    EXPECT_EQ(preview.SourceSize().cy, developed->GetHeight());
    EXPECT_EQ(preview.InputView().size(), QSize(developed->GetWidth(), developed->GetHeight()));
}
#endif

// The file is rendered twice at a limit of 100, without and with the watermark, and the area where
// the two results differ is measured. The 400 x 200 file becomes 100 x 50, so the scale is 1/4.
TEST_F(PreviewTest, AReducedPreviewPlacesAWatermarkAtThePicturesScale)
{
    AddFiles(1, 400, 200);
    BatchProfile profile;
    CDIBPtr mark = CDIBFactory::Acquire()->GetDIB(40, 20, 24);
    // Zeroed bits make the 24-bit mark solid black, which differs from the picture under it
    // wherever that is not black itself.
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
    // The loop below reads the same coordinates from both images, which is valid only while their
    // sizes agree.
    ASSERT_EQ(plain.size(), stamped.size());
    // A quarter of the picture's 40 x 20 pixels: 10 x 5 in the preview.
    QRect changed;
    // Each differing pixel widens a bounding box that starts out empty, so the result is the outer
    // extent of the change, not a count of pixels. It stays an empty rectangle if the watermark is
    // not drawn at all.
    for (int y = 0; y < stamped.height(); ++y)
        for (int x = 0; x < stamped.width(); ++x)
            if (stamped.pixel(x, y) != plain.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    // Measured from the wrong end of the rows, the mark would start at y = 45 (50 - 5) instead of
    // 0; at the picture's full size it would cover 40 x 20.
    EXPECT_EQ(changed, QRect(0, 0, 10, 5)) << "at the top left, the views' rows running down";
}

TEST_F(PreviewTest, AnOperationLearnsTheSizeOfThePictureReachingIt)
{
    // The overlays are placed in the picture as the earlier operations leave it: here turned.
    AddFiles(1, 400, 200);
    BatchProfile profile;
    profile.Rotate.Activated = 1;
    profile.Rotate.Option = CBatchProRotate::RIGHT_90;
    profile.Rotate.Angle = 90.0;
    BatchPreview preview(100);
    const SIZE none{0, 0};
    EXPECT_EQ(preview.OperationInputSize(BatchProfile::IMAGE_OVERLAY), none) << "nothing rendered yet";
    // The watermark is named as the operation to show, although this test switches on the rotation
    // alone. The size reaching an operation can so be learned before the operation itself is in
    // use.
    preview.Request(entries.GetAt(0)->GetPath(), profile, BatchProfile::IMAGE_OVERLAY);
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 1 && !preview.IsRendering(); }));
    QApplication::processEvents();
    // The limit of 100 reduces the rendered picture to 50 x 100, yet the size reported must be in
    // the file's own pixels: 400 x 200 turned is 200 x 400.
    const SIZE turned{200, 400};
    EXPECT_EQ(preview.OperationInputSize(BatchProfile::IMAGE_OVERLAY), turned) << "the picture's own size, turned";
    // The size belongs to the operation last rendered. Asked about another one, the preview
    // answers 0 x 0, so a caller has to treat that value as unknown and not as a size.
    EXPECT_EQ(preview.OperationInputSize(BatchProfile::TEXT_OVERLAY), none) << "another operation's is not known";
}

TEST_F(PreviewTest, TheWatermarkPageIsCentredInThePictureReachingIt)
{
    // A 400 x 200 file turned to 200 x 400 before the watermark: Centre measures in that.
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    // This is a reference to the sheet's own profile, so the settings written here are the ones
    // the page works with. They are written before the row is selected, and the render that
    // follows sees them.
    BatchProfile& profile = sheet.Context().Profile();
    profile.Rotate.Activated = 1;
    profile.Rotate.Option = CBatchProRotate::RIGHT_90;
    profile.Rotate.Angle = 90.0;
    profile.ImageOverlay.Misc.HorizontalOption = 2; // pixels from left
    profile.ImageOverlay.Misc.VerticalOption = 6;   // pixels from top
    profile.ImageOverlay.Misc.Width = 40;
    profile.ImageOverlay.Misc.Height = 20;
    CBatchProcessMainPage& page = *sheet.MainPage();
    int row = -1;
    // The row is looked up by its operation, so the test does not depend on the order of the list.
    // Without a match row stays -1 and the assertion below stops the test before it selects
    // anything.
    for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
        if (CBatchProcessMainPage::RowValue(r) == BatchProfile::IMAGE_OVERLAY)
            row = r;
    ASSERT_GT(row, 0);
    page.SelectRow(row);
    // Centre needs the size of the picture reaching the watermark, and the preview knows it only
    // after a render, so the button is not pressed before one has finished.
    ASSERT_TRUE(WaitFor([&] { return page.Preview().Finished() >= 1 && !page.Preview().IsRendering(); }));
    QApplication::processEvents();
    auto* mark = dynamic_cast<CDialogBatchProcessWaterMarkMain*>(page.CurrentSettingsPage());
    ASSERT_NE(mark, nullptr);
    mark->CentreButton()->click();
    // (200 - 40) / 2 = 80 across and (400 - 20) / 2 = 190 down. Measured in the unturned 400 x 200
    // file the offsets would be 180 and 90, so the two cases cannot be confused.
    EXPECT_EQ(mark->HorizontalOffsetBox()->value(), 80);
    EXPECT_EQ(mark->VerticalOffsetBox()->value(), 190);
}

// A larger picture and three operations give the render some length, so that Stop has a good
// chance of meeting it at work.
TEST_F(PreviewTest, StoppingMidRenderLeavesNoThread)
{
    AddFiles(1, 1200, 900);
    BatchProfile profile;
    profile.NoiseRemoval.Activated = 1;
    profile.Sharpness.Activated = 1;
    profile.Vignette.Activated = 1;
    auto preview = std::make_unique<BatchPreview>(1024);
    preview->Request(entries.GetAt(0)->GetPath(), profile, BatchPreview::kAll);
    // On a quick machine the render can start and end between two looks at the condition. A
    // finished count is therefore accepted as well, and Stop then acts on an idle preview.
    ASSERT_TRUE(WaitFor([&] { return preview->IsRendering() || preview->Finished() > 0; }));
    preview->Stop();
    // No events are served between Stop and this check, so the render has to be over when Stop
    // returns, not at some later pass of the event loop.
    EXPECT_FALSE(preview->IsRendering()) << "stopping ends the render and joins its thread";
    preview->Request(entries.GetAt(0)->GetPath(), profile, BatchPreview::kAll);
    EXPECT_FALSE(preview->StartTimer().isActive()) << "a stopped preview takes no more requests";
    // The preview is destroyed here, inside the test, so that a hang or crash in taking down a
    // stopped preview shows up in this test.
    preview.reset();
}

TEST_F(PreviewTest, ALongRenderShowsItsProgressUntilItEnds)
{
    AddFiles(1, 3000, 2000);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    // The window's delay shortened, so that the first render, which decodes the large picture,
    // counts as a long one.
    page.Preview().SlowTimer().setInterval(0);
    page.RequestRender();
    bool shown = false;
    ASSERT_TRUE(WaitFor([&] {
        // The sheet is not shown in this test, so isVisible() would be false for every widget in
        // it; isVisibleTo asks whether the widget would show if the page did. The value is
        // latched, because the progress may be gone again at the next look, and the pointer may
        // still be null before the first slow render.
        shown = shown || (page.RenderProgress() != nullptr && page.RenderProgress()->isVisibleTo(&page));
        // The wait also ends when the render finishes without having shown its progress, so a
        // failure is reported by the assertion below at once and not after two minutes.
        return shown || (page.Preview().Finished() > 0 && !page.Preview().IsRendering());
    }));
    ASSERT_TRUE(shown) << "the render outlasted its delay";
    const auto* bar = page.RenderProgress()->findChild<QProgressBar*>(QStringLiteral("renderProgressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    // QRect's bottom is the last row inside the rectangle, top + height - 1, so a widget that
    // touches the page's lower edge has its bottom at height() - 1.
    EXPECT_EQ(page.RenderProgress()->geometry().bottomLeft(), QPoint(0, page.height() - 1)) << "bottom-left corner";
    ASSERT_TRUE(Settle(page, 0));
    EXPECT_TRUE(page.RenderProgress()->isHidden()) << "the end of the render puts it away";

    // A quick render of the decoded picture stays under the delay and shows nothing.
    page.Preview().SlowTimer().setInterval(750);
    const int before = page.Preview().Finished();
    page.SelectRow(1);
    page.OperationList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    bool shownAgain = false;
    ASSERT_TRUE(WaitFor([&] {
        // Visibility is sampled at every pass while the render is awaited. A look after the end
        // alone would miss progress that appeared briefly and was hidden again.
        shownAgain = shownAgain || page.RenderProgress()->isVisibleTo(&page);
        return page.Preview().Finished() > before && !page.Preview().IsRendering() &&
               !page.Preview().StartTimer().isActive();
    }));
    EXPECT_FALSE(shownAgain);
}

TEST_F(PreviewTest, LeavingThePageStopsItsRenderUntilItIsShownAgain)
{
    AddFiles(1, 3000, 2000);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    // Left while the first render decodes the large picture: that render stops.
    page.RequestRender();
    ASSERT_TRUE(WaitFor([&] { return page.Preview().IsRendering(); }));
    // The count is read while the render runs, so the one further stop expected below can come
    // only from leaving the page.
    const int stopped = page.Preview().Stopped();
    EXPECT_EQ(page.OnWizardNext(), orquil::ui::kWizardDefaultPage);
    // Leaving the page does not promise that the render is over on return, so its end is waited
    // for here. The stopped render then adds to Stopped() and not to Finished(), which remains 0.
    ASSERT_TRUE(WaitFor([&] { return !page.Preview().IsRendering(); }));
    EXPECT_EQ(page.Preview().Stopped(), stopped + 1);
    EXPECT_EQ(page.Preview().Finished(), 0);
    // A change asked for meanwhile waits too.
    page.RequestRender();
    EXPECT_FALSE(page.Preview().StartTimer().isActive());
    EXPECT_FALSE(page.Preview().IsRendering());

    // Shown again, the preview renders the file.
    EXPECT_TRUE(page.OnSetActive());
    // No render has finished so far, so 0 is still the right count to start from. Two requests
    // were held up, the interrupted one and the one made while the page was left, and they must
    // come out as a single render.
    ASSERT_TRUE(Settle(page, 0));
    EXPECT_EQ(page.Preview().Finished(), 1);
    EXPECT_TRUE(page.ViewStrip()->GetView(0)->GetImage().IsValid());
}

TEST_F(PreviewTest, AnUndecodableFileLeavesBothViewsEmptyAndAnotherRecovers)
{
    AddFiles(1, 40, 30);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the preview opens the file. The name promises a JPEG; the content cannot be decoded
    // as one.
    std::ofstream(Folder() / "broken.jpg") << "no picture";
    BatchProfile profile;
    profile.Sepia.Activated = 1;
    BatchPreview preview(256);
    preview.Request((Folder() / "broken.jpg").u16string(), profile, BatchProfile::SEPIA);
    // A render whose file cannot be decoded still counts as finished, so code that waits on the
    // count does not hang on such a file. The failure shows only as two null images.
    ASSERT_TRUE(WaitFor([&] { return preview.Finished() == 1; }));
    EXPECT_TRUE(preview.InputView().isNull());
    EXPECT_TRUE(preview.ResultView().isNull());
    // The same preview goes on to a good file, which shows that the failed one leaves nothing
    // behind that blocks the next render.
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
    // Two files were added and none was selected by the test, so the page has to start with the
    // first.
    EXPECT_EQ(page.PreviewPath(), entries.GetAt(0)->GetPath());
    CBatchViewTabManager* strip = page.ViewStrip();
    ASSERT_TRUE(strip->GetView(0)->GetImage().IsValid());
    ASSERT_EQ(strip->GetCurrentView(), strip->GetView(1)) << "the result in front";

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    // sendEvent delivers the key before it returns, so the views can be checked in the next line
    // without serving events.
    QApplication::sendEvent(&page, &press);
    EXPECT_TRUE(page.ViewsSwapped());
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(0)) << "Z held shows the input";
    // The last argument marks the event as an automatic repeat, which the keyboard sends while a
    // key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), true);
    QApplication::sendEvent(&page, &repeat);
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(0)) << "a held key's repeats switch nothing";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&page, &release);
    EXPECT_FALSE(page.ViewsSwapped());
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(1));

    sheet.show();
    auto* field = new QLineEdit(&page);
    field->show();
    field->setFocus();
    QApplication::processEvents();
    // Focus needs an active window, which some platforms refuse to a test's window. The field's
    // part runs only if the field really has the focus; otherwise the key would rightly swap the
    // views.
    if (QApplication::focusWidget() == field) {
        QApplication::sendEvent(&page, &press);
        EXPECT_FALSE(page.ViewsSwapped()) << "Z typed into a field stays there";
        EXPECT_EQ(strip->GetCurrentView(), strip->GetView(1));
    }
    // With the focus in the operation list (after a row was clicked), Z swaps the views all the
    // same: the list does not take the letter for its search.
    page.OperationList()->setFocus();
    // The key goes to the list itself and not to the page, the way a real key press reaches the
    // widget with the focus. The page must get hold of it there.
    QApplication::sendEvent(page.OperationList(), &press);
    EXPECT_TRUE(page.ViewsSwapped());
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(0));
    QApplication::sendEvent(page.OperationList(), &release);
    EXPECT_FALSE(page.ViewsSwapped());
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(1));
    sheet.done(0);
}

TEST_F(PreviewTest, AnEditSeenOnTheInputTurnsToTheResultExceptWhereTheCropFrameShowsIt)
{
    AddFiles(1, 48, 24);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchViewTabManager* strip = page.ViewStrip();
    // checked is the operation's state before the edit, and turns tells whether the edit brings
    // the result to the front. All cases run on one sheet, so each sets the row and its check
    // state anew.
    struct Case {
        int row;
        bool checked;
        bool turns;
    };
    // Sharpen (row 10) turns whether or not it was on; Crop (row 2) only on the edit that
    // switches it on, its frame on the input shows the later ones.
    for (const Case c : {Case{10, false, true}, Case{10, true, true}, Case{2, false, true}, Case{2, true, false}}) {
        // Idleness is awaited here instead of a finished count, because a case may ask for nothing
        // new. The second case finds row 10 selected and already switched on by the edit of the
        // first, so there may be no render to count.
        const auto idle = [&] { return !page.Preview().IsRendering() && !page.Preview().StartTimer().isActive(); };
        page.SelectRow(c.row);
        page.OperationList()->topLevelItem(c.row)->setCheckState(0, c.checked ? Qt::Checked : Qt::Unchecked);
        ASSERT_TRUE(WaitFor(idle));
        strip->SelectViewTab(BatchViewTabIndices::first, true);
        ASSERT_EQ(strip->GetCurrentView(), strip->GetView(0));
        // The callback is what a settings page calls after an edit. It is called directly below,
        // so it is checked first: calling an empty function object would throw.
        ASSERT_TRUE(page.CurrentSettingsPage()->onParametersChanged);
        page.CurrentSettingsPage()->onParametersChanged();
        // The front view is compared twice, right after the edit and again once its render has
        // been shown, because a finished render must not turn a view that the edit left alone.
        EXPECT_EQ(strip->GetCurrentView() == strip->GetView(1), c.turns) << "row " << c.row << " on " << c.checked;
        EXPECT_TRUE(page.OperationList()->topLevelItem(c.row)->checkState(0) == Qt::Checked)
            << "the edit switched it on";
        ASSERT_TRUE(WaitFor(idle));
        QApplication::processEvents();
        EXPECT_EQ(strip->GetCurrentView() == strip->GetView(1), c.turns) << "after the render, row " << c.row;
    }
    sheet.done(0);
}

TEST_F(PreviewTest, ThePreviewIsTheViewStripWithTheInputAndResultAsItsTabs)
{
    AddFiles(1, 48, 24);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    BatchProfile& profile = sheet.Context().Profile();
    profile.Rotate.Option = CBatchProRotate::RIGHT_90;
    profile.Rotate.Angle = 90.0;
    page.OperationList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    CBatchViewTabManager* strip = page.ViewStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(page.isAncestorOf(strip));
    ASSERT_EQ(page.SelectedRow(), CBatchProcessMainPage::kResultRow);
    EXPECT_EQ(strip->GetTabs()->count(), 1) << "a new page shows the result of all operations alone";

    // The source and all operations show one picture in one tab that cannot be switched; an
    // operation shows its input and result, the result in front.
    struct Case {
        int row;
        int tabs;
        bool switchable;
        QSize first;
        bool second;
    };
    // Row 1 is the rotation, so the sizes tell which picture is shown: 48 x 24 is the file or the
    // rotation's input, 24 x 48 the turned result. second tells whether the second view holds a
    // picture, which it must not while there is only one tab.
    const Case cases[] = {
        {CBatchProcessMainPage::kSourceRow, 1, false, QSize(48, 24), false},
        {1, 2, true, QSize(48, 24), true},
        {CBatchProcessMainPage::kResultRow, 1, false, QSize(24, 48), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const int before = page.Preview().Finished();
        page.SelectRow(c.row);
        ASSERT_TRUE(Settle(page, before));
        EXPECT_EQ(strip->GetTabs()->count(), c.tabs);
        // The last tab is the one in front: view 0 where there is one tab, view 1 where there are
        // two.
        EXPECT_EQ(strip->GetCurrentView(), strip->GetView(c.tabs - 1));
        EXPECT_EQ(strip->GetTabs()->isEnabled(), c.switchable);
        EXPECT_EQ(strip->GetButton(CBatchViewTabManager::IDC_COMPARE)->isEnabled(), c.switchable);
        EXPECT_EQ(QSize(strip->GetView(0)->GetImageWidth(), strip->GetView(0)->GetImageHeight()), c.first);
        EXPECT_EQ(static_cast<bool>(strip->GetView(1)->GetImage().IsValid()), c.second);
        if (c.tabs == 1) {
            EXPECT_EQ(strip->GetTabs()->tabText(0).trimmed(), page.OperationList()->topLevelItem(c.row)->text(0))
                << "the one tab is named by its row";
        }
    }
    // An operation's tabs carry its page's title after their labels.
    const int shown = page.Preview().Finished();
    page.SelectRow(1);
    ASSERT_TRUE(Settle(page, shown));
    const QString title = page.CurrentSettingsPage()->Title();
    EXPECT_EQ(strip->GetTabs()->tabText(0), QStringLiteral("Original ") + title);
    EXPECT_EQ(strip->GetTabs()->tabText(1), QStringLiteral("Result ") + title);

    // The compare button shows the input while it is down.
    QPushButton* compare = strip->GetButton(CBatchViewTabManager::IDC_COMPARE);
    // Press and release are sent separately so that the state in between can be seen; a click
    // would return to the result before the check.
    QTest::mousePress(compare, Qt::LeftButton);
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(0));
    QTest::mouseRelease(compare, Qt::LeftButton);
    EXPECT_EQ(strip->GetCurrentView(), strip->GetView(1));

    // A first picture smaller than the view shows at its own size; the fit and 100 % buttons and
    // the slider zoom both tabs' views, and the zoom text follows.
    EXPECT_EQ(strip->GetZoomMode(), 2);
    EXPECT_EQ(strip->GetZoomPercent(), 100);
    QTest::mouseClick(strip->GetButton(CBatchViewTabManager::IDC_FIT), Qt::LeftButton);
    EXPECT_EQ(strip->GetZoomMode(), 1);
    QTest::mouseClick(strip->GetButton(CBatchViewTabManager::IDC_ACTUAL), Qt::LeftButton);
    EXPECT_EQ(strip->GetZoomMode(), 2);
    EXPECT_EQ(strip->GetZoomPercent(), 100);
    EXPECT_EQ(strip->GetZoomText()->text(), QStringLiteral("100%"));
    strip->GetZoomSlider()->setValue(strip->GetZoomSlider()->maximum());
    EXPECT_EQ(strip->GetZoomMode(), 0);
    for (int view = 0; view < 2; ++view) {
        // GetZoom gives the zoom as a fraction n / d, so 3 / 2 would be 150 percent. Both views
        // are asked, because the slider must move the one that is hidden too.
        int n = 0, d = 0;
        strip->GetView(view)->GetZoom(n, d);
        EXPECT_EQ(n * 100 / d, strip->GetZoomPercent()) << "view " << view;
    }
    EXPECT_GT(strip->GetZoomPercent(), 100);
    // A render of the same picture keeps the zoom chosen.
    const int zoom = strip->GetZoomPercent();
    const int before = page.Preview().Finished();
    page.RequestRender();
    ASSERT_TRUE(Settle(page, before));
    EXPECT_EQ(strip->GetZoomPercent(), zoom);
    sheet.done(0);
}

// A large file is decoded once, at most 2048 pixels across; each zoom renders from that picture,
// reduced as far as the views show it, and at 100 % the views show its own pixels.
TEST_F(PreviewTest, ALargePictureIsDecodedOnceAndEveryZoomStartsFromIt)
{
    AddFiles(1, 4096, 2048);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchViewTabManager* strip = page.ViewStrip();
    int before = page.Preview().Finished();
    page.SelectRow(CBatchProcessMainPage::kSourceRow);
    ASSERT_TRUE(Settle(page, before));
    const CDIBPtr decoded = page.Preview().DecodedSource();
    ASSERT_TRUE(decoded.IsValid());
    // The file is twice the 2048 limit across, so both sides are halved: 4096 x 2048 becomes 2048
    // x 1024.
    EXPECT_EQ(decoded->GetWidth(), 2048);
    EXPECT_EQ(decoded->GetHeight(), 1024);
    CEditDIBView* view = strip->GetView(0);
    EXPECT_EQ(view->GetImageWidth(), 2048) << "the view counts in the decoded picture's pixels";
    EXPECT_EQ(strip->GetZoomMode(), 1);
    // The percentage is a whole number and the rendered width is too, so they may differ by
    // rounding. At 40 percent, for example, 819.2 pixels are called for and 819 or 820 are
    // accepted.
    EXPECT_NEAR(page.Preview().InputView().width(), 2048 * strip->GetZoomPercent() / 100.0, 1)
        << "fitted, the picture is rendered as small as it shows";
    orquil::test::ShotWindow(sheet, "preview-large-fitted", "ORQUIL_BATCH_SHOTS");

    // At 100 % the view shows the decoded pixels themselves.
    before = page.Preview().Finished();
    strip->ZoomToActualSize();
    ASSERT_TRUE(Settle(page, before));
    EXPECT_EQ(page.Preview().InputView().size(), QSize(2048, 1024));
    // Both pictures go through the same conversion before they are compared, so a difference can
    // only come from the pixels and not from the way they are stored.
    EXPECT_EQ(PreviewImageOf(batchtest::RenderedPictureOf(*view)), PreviewImageOf(decoded));
    orquil::test::ShotWindow(sheet, "preview-large-actual-size", "ORQUIL_BATCH_SHOTS");

    // Scrolling renders nothing for the source; another zoom renders from the kept picture.
    view->ScrollBy(300, 200);
    QApplication::processEvents();
    EXPECT_FALSE(page.Preview().StartTimer().isActive() || page.Preview().IsRendering());
    before = page.Preview().Finished();
    strip->OnSliderZoom(25);
    ASSERT_TRUE(Settle(page, before));
    // 25 percent of 2048 x 1024 is 512 x 256. Three renders at different zooms have finished by
    // now, and the decode count below must still be 1.
    EXPECT_EQ(page.Preview().InputView().size(), QSize(512, 256));
    EXPECT_EQ(page.Preview().Decodes(), 1) << "neither the zoom nor the scroll decoded the file again";
    sheet.done(0);
}

// A resized picture keeps its size in the views across the zooms: the views count in pixels of
// the decoded picture's scale, rendered reduced or not.
TEST_F(PreviewTest, AResizedPictureKeepsItsSizeInTheViewsAtEveryZoom)
{
    AddFiles(1, 4096, 2048);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    // The resize is set in the sheet's own profile before the row is selected, so the first render
    // of the result row already contains it.
    CBatchProResize& resize = sheet.Context().Profile().Resize;
    resize.Activated = 1;
    resize.type = CBatchProResize::PIXEL_DIMENSIONS;
    resize.pixelWidth = 1600;
    resize.pixelHeight = 800;
    CBatchViewTabManager* strip = page.ViewStrip();
    int before = page.Preview().Finished();
    page.SelectRow(CBatchProcessMainPage::kResultRow);
    ASSERT_TRUE(Settle(page, before));
    CEditDIBView* view = strip->GetView(0);
    // 1600 of the file's 4096 pixels across, of the decoded picture's 2048: 800.
    const QSize fitted(view->GetImageWidth(), view->GetImageHeight());
    EXPECT_EQ(fitted, QSize(800, 400));
    before = page.Preview().Finished();
    strip->ZoomToActualSize();
    ASSERT_TRUE(Settle(page, before));
    // The first render was reduced to fit and this one is not, but the view must report the same
    // 800 x 400. A size taken from the rendered pixels would change with every zoom.
    EXPECT_EQ(QSize(view->GetImageWidth(), view->GetImageHeight()), fitted);
    EXPECT_EQ(strip->GetZoomPercent(), 100);
    sheet.done(0);
}

// The picture as the earlier operations leave it is kept while only the operation shown
// changes, and made again as soon as an earlier operation's settings change.
TEST_F(PreviewTest, TheEarlierOperationsResultIsKeptOnlyWhileTheirSettingsStand)
{
    AddFiles(1, 300, 200);
    const std::u16string path = entries.GetAt(0)->GetPath();
    BatchProfile profile;
    profile.ChannelMixer.Activated = 1;
    profile.Sharpness.Activated = 1;
    // The profile is captured by reference, so each call renders the settings as they stand at
    // that moment. It returns the sharpening's input and result as a pair, which lets one
    // comparison cover both.
    auto render = [&](BatchPreview& preview) {
        const int before = preview.Finished();
        preview.Request(path, profile, BatchProfile::SHARPNESS);
        EXPECT_TRUE(WaitFor([&] { return preview.Finished() > before && !preview.IsRendering(); }));
        QApplication::processEvents();
        return std::make_pair(preview.InputView(), preview.ResultView());
    };
    // A new preview has nothing kept from before, so it has to start from the file and gives the
    // reference for the long-lived one. It has to be called before the profile changes again.
    auto fresh = [&] {
        BatchPreview preview(2048);
        return render(preview);
    };
    BatchPreview preview(2048);
    const auto toned = render(preview);
    profile.Sharpness.Amount = 250;
    const auto sharper = render(preview);
    EXPECT_EQ(sharper.first, toned.first) << "the same input";
    EXPECT_NE(sharper.second, toned.second);
    EXPECT_EQ(sharper, fresh()) << "as a render from the file gives";
    // Each earlier change reaches the input: switched off, then on with other settings.
    profile.ChannelMixer.Activated = 0;
    const auto plain = render(preview);
    EXPECT_NE(plain.first, toned.first);
    EXPECT_EQ(plain, fresh());
    profile.ChannelMixer.Activated = 1;
    // The mixer comes back with a different brightness. With its old settings the input would
    // equal the first one, and a picture wrongly kept from then could not be told from a new one.
    profile.ChannelMixer.Brightness = 40;
    const auto other = render(preview);
    EXPECT_NE(other.first, toned.first);
    EXPECT_EQ(other, fresh());
}

// Noise removal and sharpening are rendered for the part in view (and one pixel more to the
// right and below) only, and again when scrolling shows more; other operations render the whole
// picture and do not follow the scroll.
TEST_F(PreviewTest, NoiseRemovalAndSharpeningRenderOnlyThePartInView)
{
    AddFiles(1, 1600, 1200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    BatchProfile& profile = sheet.Context().Profile();
    profile.NoiseRemoval.Activated = 1;
    profile.NoiseRemoval.Option = CBatchNoiseRemoval::SQUARE;
    profile.Sharpness.Activated = 1;
    profile.Exposure.Activated = 1;
    CBatchViewTabManager* strip = page.ViewStrip();
    struct Case {
        int operation;
        bool partOnly;
    };
    const Case cases[] = {
        {BatchProfile::NOISE_REMOVAL, true}, {BatchProfile::SHARPNESS, true}, {BatchProfile::EXPOSURE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        int row = -1;
        for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
            if (CBatchProcessMainPage::RowValue(r) == c.operation)
                row = r;
        int before = page.Preview().Finished();
        page.SelectRow(row);
        ASSERT_TRUE(Settle(page, before));
        // The zoom carries over from one row to the next, so only a case that does not start at
        // 100 % changes it. Asking for the zoom already in use might start no render, and Settle
        // would wait for it in vain.
        if (strip->GetZoomMode() != 2) {
            before = page.Preview().Finished();
            strip->ZoomToActualSize();
            ASSERT_TRUE(Settle(page, before));
        }
        CEditDIBView* view = strip->GetView(1);
        ASSERT_EQ(strip->GetCurrentView(), view);
        // This is worked out anew at each call, because the part in view moves when the test
        // scrolls.
        auto expected = [&] {
            if (!c.partOnly)
                return RECT{0, 0, 1600, 1200};
            const RECT v = view->GetVisibleImageRect();
            // Right and bottom lie just past the last pixel, so the extra pixel is added to them
            // and then cut off at the picture's edge: a right side of 600 gives 601, one of 1600
            // stays 1600.
            return RECT{v.left, v.top, std::min<LONG>(1600, v.right + 1), std::min<LONG>(1200, v.bottom + 1)};
        };
        const RECT shown = view->GetVisibleImageRect();
        // If the whole width were in view, scrolling to the right would show nothing new and the
        // test could not tell a part from the whole.
        ASSERT_LT(shown.right - shown.left, 1000) << "the view shows a part of the picture";
        auto check = [&] {
            const RECT want = expected();
            const RECT placed = page.Preview().ResultPlacement();
            EXPECT_EQ(placed.left, want.left);
            EXPECT_EQ(placed.top, want.top);
            EXPECT_EQ(placed.right, want.right);
            EXPECT_EQ(placed.bottom, want.bottom);
            EXPECT_EQ(page.Preview().ResultView().size(), QSize(want.right - want.left, want.bottom - want.top));
            EXPECT_EQ(page.Preview().InputView().size(), QSize(1600, 1200)) << "its input is the whole picture";
            if (c.partOnly)
                EXPECT_EQ(PreviewImageOf(view->GetImage()), page.Preview().InputView())
                    << "the input shows where the part has not been rendered";
        };
        check();
        before = page.Preview().Finished();
        // The scroll is as wide as the part in view, so columns that were out of sight come into
        // it and the part rendered before no longer covers the view.
        view->ScrollBy(shown.right - shown.left, 150);
        QApplication::processEvents();
        if (!c.partOnly) {
            EXPECT_FALSE(page.Preview().StartTimer().isActive() || page.Preview().IsRendering())
                << "scrolling renders nothing";
            EXPECT_EQ(page.Preview().Finished(), before);
        } else {
            ASSERT_TRUE(Settle(page, before)) << "a render of the part scrolled into view";
            check();
            if (c.operation == BatchProfile::SHARPNESS)
                orquil::test::ShotWindow(sheet, "preview-sharpened-part", "ORQUIL_BATCH_SHOTS");
        }
    }
    sheet.done(0);
}

// Going from the result of all operations to one operation, its result tab shows the part of
// the picture that was in view, and that part is the one rendered.
TEST_F(PreviewTest, AnOperationsResultTabOpensOnThePartThatWasInView)
{
    AddFiles(1, 1600, 1200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    sheet.Context().Profile().Sharpness.Activated = 1;
    CBatchViewTabManager* strip = page.ViewStrip();
    int before = page.Preview().Finished();
    page.SelectRow(CBatchProcessMainPage::kResultRow);
    ASSERT_TRUE(Settle(page, before));
    before = page.Preview().Finished();
    // A fitted picture has nowhere to scroll, so 100 % comes first.
    strip->ZoomToActualSize();
    ASSERT_TRUE(Settle(page, before));
    CEditDIBView* first = strip->GetView(0);
    first->ScrollBy(300, 200);
    // The position is read back because the view may limit a scroll. The check below makes sure
    // that both directions moved; otherwise the later comparison could pass with both views at the
    // origin.
    const POINT place = first->GetScrollPosition();
    ASSERT_TRUE(place.x > 0 && place.y > 0);
    int row = -1;
    for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
        if (CBatchProcessMainPage::RowValue(r) == BatchProfile::SHARPNESS)
            row = r;
    before = page.Preview().Finished();
    page.SelectRow(row);
    ASSERT_TRUE(Settle(page, before));
    CEditDIBView* result = strip->GetView(1);
    ASSERT_EQ(strip->GetCurrentView(), result);
    EXPECT_EQ(result->GetScrollPosition().x, place.x);
    EXPECT_EQ(result->GetScrollPosition().y, place.y);
    const RECT shown = result->GetVisibleImageRect();
    const RECT done = page.Preview().ResultPlacement();
    // The rendered part has to contain the part in view but may be larger, so each side is
    // compared by order and not for equality.
    EXPECT_TRUE(shown.left >= done.left && shown.top >= done.top && shown.right <= done.right &&
                shown.bottom <= done.bottom)
        << "the part in view is rendered";
    sheet.done(0);
}

TEST_F(PreviewTest, TheStripsStepButtonsWalkTheFilesAndStopAtTheEnds)
{
    AddFiles(3, 48, 24);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchViewTabManager* strip = page.ViewStrip();
    QPushButton* previous = strip->GetButton(CBatchViewTabManager::IDC_PREVIOUS);
    QPushButton* next = strip->GetButton(CBatchViewTabManager::IDC_NEXT);
    page.FileList()->setCurrentRow(0);
    // At the wizard's smallest the whole zoom bar shows, the step buttons too.
    sheet.show();
    sheet.resize(sheet.minimumSize());
    QApplication::processEvents();
    for (QPushButton* button : {previous, next})
        EXPECT_TRUE(strip->rect().contains(button->geometry())) << "a step button runs off the strip";

    // Each press posts to the page, which moves the file list; the first and last files stop it.
    struct Step {
        QPushButton* button;
        int row;
        bool previousOn;
        bool nextOn;
    };
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    const Step steps[] = {{next, 1, true, true}, {next, 2, true, false}, {previous, 1, true, true},
                          {previous, 0, false, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        QTest::mouseClick(step.button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(page.FileList()->currentRow(), step.row);
        EXPECT_EQ(page.PreviewPath(), entries.GetAt(step.row)->GetPath());
        EXPECT_EQ(previous->isEnabled(), step.previousOn);
        EXPECT_EQ(next->isEnabled(), step.nextOn);
    }
    // A step posted past the end moves nothing.
    page.StepFile(-1);
    EXPECT_EQ(page.FileList()->currentRow(), 0);

    // Without files both stop and the views are empty.
    ASSERT_TRUE(WaitFor([&] { return page.Preview().Finished() >= 1 && !page.Preview().IsRendering(); }));
    QApplication::processEvents();
    page.RemoveFiles({0, 1, 2});
    QApplication::processEvents();
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(strip->GetView(0)->GetImage().IsValid());
    EXPECT_FALSE(strip->GetView(1)->GetImage().IsValid());
    // Nothing may still be rendering when the sheet is closed below.
    ASSERT_TRUE(WaitFor([&] { return !page.Preview().IsRendering(); }));
    sheet.done(0);
}

// The same view is painted twice, with and without its colour managers. One row of the unmanaged
// painting, put through the monitor's transform by hand, must then match the managed painting byte
// for byte.
TEST_F(PreviewTest, TheViewsShowTheFileInItsColoursOnTheMonitor)
{
    // Declared before the screen that uses its files, the folder is destroyed after it.
    orquil::test::ScopedTempDir colours;
    orquil::test::WideGamutScreen screen(colours.path());
    ASSERT_TRUE(screen.managers);
    COptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70\\BatchPreviewColoursTest");
    {
        // The inner block ends the lock on the colour options before the sheet is built, so the
        // pages can take it themselves.
        LockedSharedRef<CColorMgtOptions> group = options.GetColorMgtOptions();
        auto guard = group.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        guard.Lock()->SetInputProfile(orquil::test::PathText(screen.sRGB));
    }
    // The host gets a pointer to a local object, set before Prepare so that the pages find it. It
    // is set back to null at the end of the test because the host outlives the options.
    host.options = &options;
    AddFiles(1, 48, 24);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    page.SelectRow(CBatchProcessMainPage::kSourceRow);
    page.RequestRender();
    ASSERT_TRUE(WaitFor([&] { return page.Preview().Finished() >= 1 && !page.Preview().IsRendering(); }));
    QApplication::processEvents();
    CEditDIBView* view = page.ViewStrip()->GetView(0);
    ASSERT_TRUE(view->GetImage().IsValid());
    const std::shared_ptr<CMultiMonitorColorManager> managers = view->GetColorManagerRef();
    ASSERT_TRUE(managers) << "the view paints through the monitors' managers";
    EXPECT_EQ(page.ViewStrip()->GetView(1)->GetColorManagerRef(), managers);
    const ColorManagerPtr monitor = view->GetDisplayColorManager();
    ASSERT_TRUE(monitor);
    view->PaintInto(view->GetClientRect());
    // The copy is a deep one. The next PaintInto draws into the same buffer, and an image that
    // shared its pixels could not be relied on to keep the managed painting.
    const QImage managed = view->GetBackBuffer().copy();
    view->SetColorManager(nullptr);
    view->PaintInto(view->GetClientRect());
    const QImage plain = view->GetBackBuffer().copy();
    view->SetColorManager(managers);
    // The picture need not fill the view, so its rectangle is mapped to view coordinates first.
    // Only pixels of the picture are compared, not the background around it.
    const RECT picture = view->ImageToViewRect(RECT{0, 0, 48, 24});
    ASSERT_GT(picture.right - picture.left, 0);
    const int y = (picture.top + picture.bottom) / 2;
    const int width = picture.right - picture.left;
    // The buffer has three bytes to a pixel, hence the factor 3 in the offsets. The row is copied
    // into a vector because the transform works in place and the painted image is constant.
    std::vector<BYTE> row(plain.constScanLine(y) + 3 * picture.left, plain.constScanLine(y) + 3 * picture.right);
    const std::vector<BYTE> before = row;
    ASSERT_TRUE(monitor->TransformRowsInPlace(row.data(), 1, width, 3 * width));
    // If the transform changed nothing, managed and unmanaged painting would look alike and the
    // comparison below would prove nothing.
    EXPECT_NE(row, before) << "the wide-gamut screen changes the colours";
    EXPECT_EQ(std::memcmp(row.data(), managed.constScanLine(y) + 3 * picture.left, row.size()), 0);
    orquil::test::ShotWindow(sheet, "colour-managed-preview", "ORQUIL_BATCH_SHOTS");
    sheet.done(0);
    host.options = nullptr;
}

} // namespace
