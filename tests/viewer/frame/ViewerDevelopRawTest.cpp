// Develop mode of the View-mode frame over a RAW picture (a CFA DNG written in the test, decoded
// by the camera RAW plug-in), offscreen: the page develops the camera's mosaic, its first view is
// shown, the develop session's job demosaics the mosaic in full quality, and a save writes the
// developed picture.

#include "viewer/Viewer.h"

#include "browser/ScreenMessage.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataManagerTaskServices.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "imaging/CDevelopParams.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "platform/window/PromptService.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/CAsset.h"
#include "shell/services/IShellDataManager.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopRawDecode.h"
#include "develop/page/DevelopedPicture.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/IEditImageView.h"
#include "edit/develop/CDevelopSession.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/PictureDeveloper.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/FormatConversion.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "core/CMultiMonitorColorManager.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/DevelopedShot.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDng.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/ScopedPreviewEngine.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"
#include "ui/bars/MenuResource.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orquil::test {
namespace {

constexpr int kShotWidth = 192;
constexpr int kShotHeight = 128;
constexpr DWORD kShotDemosaicedFlag = 32;

/// The mean level of the picture's samples, of 8 or 16 bits, on a scale of 0-255.
long long MeanByteOf(const CDIBPtr& picture)
{
    const bool wide = picture->GetBitCount() == 48 || picture->GetBitCount() == 64;
    const int rowSamples = picture->GetWidth() * picture->GetBitCount() / (wide ? 16 : 8);
    long long sum = 0;
    for (int y = 0; y < picture->GetHeight(); ++y) {
        const BYTE* row = picture->GetScanLine(y);
        for (int i = 0; i < rowSamples; ++i)
            sum += wide ? reinterpret_cast<const std::uint16_t*>(row)[i] / 257 : row[i];
    }
    return sum / (static_cast<long long>(rowSamples) * picture->GetHeight());
}

/// The green of a pixel as a byte, of an 8-bit or a 16-bit picture.
int GreenByteAt(const CDIBPtr& picture, int x, int y)
{
    const BYTE* row = picture->GetScanLine(y);
    switch (picture->GetBitCount()) {
    case 64: return reinterpret_cast<const std::uint16_t*>(row)[4 * x + 1] / 257;
    case 48: return reinterpret_cast<const std::uint16_t*>(row)[3 * x + 1] / 257;
    case 32: return row[4 * x + 1];
    default: return row[3 * x + 1];
    }
}

/// The data side of a frame that knows its files through a catalogue, as the program's frames do.
class CatalogueDataSide final : public IShellDataManager {
public:
    explicit CatalogueDataSide(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return m_manager->GetDirEntryFromPath(path, {});
    }

private:
    CDataManager* m_manager;
};

class ViewerDevelopRawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        ASSERT_TRUE(WriteCfaDng(m_dir.path() / "shot.dng", kShotWidth, kShotHeight, true));
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx > 0; }));
        ASSERT_TRUE(OpenFiles({orquil::text::Utf8ToUtf16((m_dir.path() / "shot.dng").string())}));
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
    void TearDown() override
    {
        m_viewer.reset();
        m_catalogueData.reset();
        m_catalogue.reset();
        m_options.reset();
    }
    /// A new frame over a catalogue, as the program's frames are, in place of the one of SetUp.
    void UseCatalogueFrame()
    {
        m_viewer.reset();
        m_catalogue = std::make_unique<CDataManager>(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog").string()),
                                                     u"ORQVTAG", 0);
        m_catalogue->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_catalogue->InitRootsAndOnline();
        m_catalogueData = std::make_unique<CatalogueDataSide>(m_catalogue.get());
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_catalogueData.get(), nullptr, nullptr,
                                            &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx > 0; }));
    }
    /// The files in place of the list, the first one shown.
    BOOL OpenFiles(const std::vector<std::u16string>& paths)
    {
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        return m_viewer->OnOpenRequest(request);
    }
    /// A preview of the page's settings, rendered and shown.
    bool RenderPreview(CDevelopPage& page)
    {
        CEditMgr* session = m_viewer->GetEditManager();
        return PumpUntil([&] {
            session->RequestPreview(1, 0, 0, 0);
            session->OnTimer(1);
            return page.GetRenderStatus() == 1;
        });
    }

    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns{{DCRAW_PLUGIN_PATH}};
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<CDataManager> m_catalogue;
    std::unique_ptr<CatalogueDataSide> m_catalogueData;
    std::unique_ptr<Viewer> m_viewer;
};

TEST_F(ViewerDevelopRawTest, DevelopModeDevelopsTheCameraMosaicDemosaicsItInTheBackgroundAndSavesItsResult)
{
    std::vector<CDIBPtr> saved;
    m_viewer->SetSaveRunner([&](SaveAsRequest& request) {
        saved.push_back(request.sourceDIB);
        return false; // nothing written: the session stays as it is
    });
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopDlg* sheet = m_viewer->GetDevelopSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsRawFile());
    CDevelopPage* page = sheet->GetPage();
    ASSERT_NE(page, nullptr);

    // The page develops the camera's own mosaic, through the frame's develop session.
    CDevelopSession& session = m_viewer->GetDevelopSession();
    EXPECT_EQ(&page->GetDevelopSession(), &session);
    const CDIBPtr mosaic = session.GetSourceBeforeTransform();
    ASSERT_TRUE(mosaic.IsValid());
    EXPECT_EQ(mosaic->GetWidth(), kShotWidth);
    EXPECT_EQ(mosaic->GetBitCount(), 64);
    EXPECT_FALSE(mosaic->GetFlags() & kShotDemosaicedFlag);
    EXPECT_TRUE(session.GetRawState().fullQualityDemosaicPending);

    // The first view: the session's view source of the mosaic, developed and shown in the view.
    ASSERT_TRUE(RenderPreview(*page));
    const IEditImageView* view = m_viewer->GetEditManager()->GetView();
    ASSERT_NE(view, nullptr);
    const CDIBPtr shown = view->GetSecondaryImage();
    ASSERT_TRUE(shown.IsValid());
    EXPECT_GT(MeanByteOf(shown), 0);
    EXPECT_TRUE(session.KeepsViewSource(SIZE{shown->GetWidth(), shown->GetHeight()}));

    // Idle after it, the session's job demosaics the mosaic in full quality.
    ASSERT_TRUE(PumpUntil([&] { return !session.GetRawState().fullQualityDemosaicPending && !session.HasJob(); }));
    const CDIBPtr demosaiced = session.GetSourceBeforeTransform();
    ASSERT_TRUE(demosaiced.IsValid());
    EXPECT_NE(demosaiced->GetFlags() & kShotDemosaicedFlag, 0u);
    EXPECT_EQ(demosaiced->GetWidth(), kShotWidth);

    // A save writes the developed picture at the mosaic's size: the chain's tones on the
    // demosaiced linear picture, not that picture itself.
    m_viewer->GetEditManager()->Save();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved[0].IsValid());
    EXPECT_EQ(saved[0]->GetWidth(), kShotWidth);
    EXPECT_EQ(saved[0]->GetHeight(), kShotHeight);
    EXPECT_NE(saved[0], demosaiced);
    // At a quarter of the ramp the linear picture is a dark grey; the developed one is encoded for
    // display and lighter.
    const int x = kShotWidth / 4, y = kShotHeight / 2;
    EXPECT_GT(GreenByteAt(saved[0], x, y), GreenByteAt(demosaiced, x, y) + 30);
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
}

TEST_F(ViewerDevelopRawTest, DevelopModeShowsTheRawPreviewsThroughColourManagersOfItsOwnUntilItEnds)
{
    ASSERT_NE(m_viewer->GetColorManager(), nullptr);
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    auto* view = dynamic_cast<CEditDIBView*>(m_viewer->GetEditManager()->GetView());
    ASSERT_NE(view, nullptr);
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    ASSERT_NE(page, nullptr);
    // The previews are in the output space: the view shows them through the page's managers,
    // not through the frame's, which hold the file's own profile.
    ASSERT_TRUE(page->GetDisplayColorManager());
    EXPECT_EQ(view->GetColorManagerRef(), page->GetDisplayColorManager());
    EXPECT_NE(view->GetColorManagerRef().get(), m_viewer->GetColorManager());

    // Develop mode ends, the session goes on in Edit: the view has the frame's managers again.
    EXPECT_EQ(m_viewer->OnModeEdit(), 1);
    EXPECT_FALSE(m_viewer->GetDevelopSheet());
    EXPECT_EQ(view->GetColorManagerRef().get(), m_viewer->GetColorManager());
}

TEST_F(ViewerDevelopRawTest, EditsMadeBeforeDevelopStayUnsavedWhenDoneKeepsItsResultBesideTheCameraFile)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    // A step applied in Edit: the camera's file cannot take it, only a copy can.
    CEditMgr* session = m_viewer->GetEditManager();
    const CDIBPtr changed = CDIBFactory::Acquire()->CopyDIB(session->GetImage());
    ASSERT_TRUE(changed.IsValid());
    for (std::size_t i = 0; i < changed->GetImageSize(); ++i)
        changed->GetBits()[i] /= 2;
    session->SetImage(changed, CDIBPtr(), 0, 0);
    ASSERT_TRUE(m_viewer->ApplyViewEdit(changed, CString(u"Darker")));
    ASSERT_EQ(m_viewer->GetUndoCount(0), 1);

    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    ASSERT_NE(page, nullptr);
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 100);
    ASSERT_TRUE(RenderPreview(*page));
    session->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inDevelopMode; }));
    // Done kept its settings beside the file, which holds none of the step: the step is still the
    // session's, to save as a copy or to be asked about when the picture is left.
    ASSERT_TRUE(m_viewer->m_inEditMode);
    EXPECT_EQ(m_viewer->GetUndoCount(0), 1);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
}

TEST_F(ViewerDevelopRawTest, TheEditPagesSaveMenuHasNoSaveForTheCameraFile)
{
    // A camera's file is never written over: Save As and Export stay, Save goes.
    EXPECT_FALSE(m_viewer->CanSaveCurrentFormat());
    ASSERT_TRUE(m_viewer->StartEditMode());
    const std::unique_ptr<QMenu> menu = m_viewer->GetEditPanelFaces()->GetEditModePage()->BuildSaveMenu();
    std::vector<int> commands;
    for (const QAction* action : menu->actions())
        commands.push_back(orquil::ui::GetActionCommand(action));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CEditModePage::ID_SAVE), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CEditModePage::ID_SAVEAS), 1);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopRawTest, TheExposureSliderBrightensOrDarkensTheViewAndTheSavedPicture)
{
    struct Case {
        const char* what;
        int position, direction;
    } const cases[] = {{"a stop up", 100, +1}, {"a stop down", -100, -1}};
    std::vector<CDIBPtr> saved;
    m_viewer->SetSaveRunner([&](SaveAsRequest& request) {
        saved.push_back(request.sourceDIB);
        return false; // nothing written: the session stays as it is
    });
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    ASSERT_NE(page, nullptr);
    CDevelopGroup* exposure = page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure");
    ASSERT_NE(exposure, nullptr);
    CDevelopSession& session = m_viewer->GetDevelopSession();
    const IEditImageView* view = m_viewer->GetEditManager()->GetView();
    ASSERT_NE(view, nullptr);
    // What the view shows and a save writes, once the background demosaic is done.
    auto shownAndSaved = [&](long long& shown, long long& written) {
        ASSERT_TRUE(RenderPreview(*page));
        ASSERT_TRUE(view->GetSecondaryImage().IsValid());
        shown = MeanByteOf(view->GetSecondaryImage());
        ASSERT_TRUE(PumpUntil([&] { return !session.GetRawState().fullQualityDemosaicPending && !session.HasJob(); }));
        saved.clear();
        m_viewer->GetEditManager()->Save();
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_TRUE(saved[0].IsValid());
        written = MeanByteOf(saved[0]);
    };
    long long shownBefore = 0, savedBefore = 0;
    shownAndSaved(shownBefore, savedBefore);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exposure->MoveSlider(27288, c.position);
        long long shown = 0, written = 0;
        shownAndSaved(shown, written);
        EXPECT_GT(c.direction * (shown - shownBefore), 5) << shownBefore << " -> " << shown;
        EXPECT_GT(c.direction * (written - savedBefore), 5) << savedBefore << " -> " << written;
    }
}

TEST_F(ViewerDevelopRawTest, ADevelopedRawFileIsShownAndSavedAsDoneDevelopedIt)
{
    // A second shot, developed (its settings kept beside it): the viewer shows it as Develop
    // mode's Done develops it, and Save As of it, unedited, writes that picture.
    const std::u16string path = orquil::text::Utf8ToUtf16((m_dir.path() / "developed.dng").string());
    ASSERT_TRUE(WriteCfaDng(m_dir.path() / "developed.dng", kShotWidth, kShotHeight, true));
    const std::u16string settings = DevelopedShotSettings(true);
    ASSERT_TRUE(StoreDevelopSettingsInXmp(path, settings));
    DevelopedPictureJob job;
    job.settings = settings;
    ASSERT_TRUE(DecodeCameraData(path, job.raw));
    CDIBPtr done = RenderDevelopedPicture(job);
    ASSERT_TRUE(done.IsValid());
    done = Convert48To24(done, nullptr, nullptr);
    ASSERT_TRUE(done.IsValid());

    SetPictureDeveloper(&DevelopDecodedPicture);
    ASSERT_TRUE(OpenFiles({path}));
    ASSERT_TRUE(PumpUntil([&] {
        Image* image = m_viewer->GetCurrentImage();
        ImageView* view = m_viewer->GetImageViewWnd() ? m_viewer->GetImageViewWnd()->GetView() : nullptr;
        return image && image->IsDecodeComplete() && view && !view->IsDecodeRunning();
    }));
    auto near = [&](const CDIBPtr& picture) {
        const CDIBPtr shown = picture.IsValid() && picture->GetBitCount() > 32 ? Convert48To24(picture, nullptr, nullptr)
                                                                              : picture;
        EXPECT_TRUE(shown.IsValid());
        if (!shown.IsValid())
            return;
        ASSERT_EQ(shown->GetWidth(), done->GetWidth());
        ASSERT_EQ(shown->GetHeight(), done->GetHeight());
        EXPECT_LE(MeanByteDifference(shown, done), 1.0);
    };
    {
        SCOPED_TRACE("shown");
        near(m_viewer->GetCurrentImage()->GetPageBestDIB(-1));
        // Laid out at the developed picture's size, not stretched to the file's.
        EXPECT_EQ(m_viewer->GetCurrentImage()->GetNativeWidth(-1), done->GetWidth());
        EXPECT_EQ(m_viewer->GetCurrentImage()->GetNativeHeight(-1), done->GetHeight());
    }

    std::vector<CDIBPtr> written;
    m_viewer->SetSaveRunner([&](SaveAsRequest& save) {
        written.push_back(save.sourceImage ? save.sourceImage->DecodePage(0) : save.sourceDIB);
        return false;
    });
    m_viewer->SaveEditedImage(0, {}, nullptr, 0, 0, 0, 1, 1);
    SetPictureDeveloper(nullptr);
    ASSERT_EQ(written.size(), 1u);
    SCOPED_TRACE("saved as");
    near(written[0]);
}

TEST_F(ViewerDevelopRawTest, ADevelopedRawFileShowsItselfWithNeutralSettingsAsItsOriginal)
{
    // A developed shot (settings beside it) has no kept copy: its original is the file itself
    // rendered by the same develop road with every setting at its default, in sRGB (the shot
    // records no colour space). The shot from SetUp, never developed, has nothing to show.
    const std::u16string path = orquil::text::Utf8ToUtf16((m_dir.path() / "developed.dng").string());
    ASSERT_TRUE(WriteCfaDng(m_dir.path() / "developed.dng", kShotWidth, kShotHeight, true));
    ASSERT_TRUE(StoreDevelopSettingsInXmp(path, DevelopedShotSettings(true)));
    DevelopedPictureJob job;
    MakeColorProfileSettingsText(job.settings, u"sRGB Color Space Profile.icm");
    ASSERT_TRUE(DecodeCameraData(path, job.raw));
    CDIBPtr neutral = RenderDevelopedPicture(job);
    ASSERT_TRUE(neutral.IsValid());
    neutral = Convert48To24(neutral, nullptr, nullptr);
    ASSERT_TRUE(neutral.IsValid());
    ASSERT_EQ(neutral->GetWidth(), kShotWidth);

    UseCatalogueFrame();
    SetPictureDeveloper(&DevelopDecodedPicture);
    ASSERT_TRUE(OpenFiles({path, orquil::text::Utf8ToUtf16((m_dir.path() / "shot.dng").string())}));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_TRUE(PumpUntil([&] {
        Image* image = m_viewer->GetCurrentImage();
        return image && image->IsDecodeComplete() && !view->IsDecodeRunning();
    }));
    Image* developed = m_viewer->GetCurrentImage();
    ASSERT_LT(developed->GetNativeWidth(-1), kShotWidth) << "shown cropped, as developed";
    EXPECT_TRUE(PumpUntil([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));

    m_viewer->OnShowOriginal(1);
    EXPECT_TRUE(IsScreenMessageShown(kOriginalWaitMessage));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->IsShowingOriginal(); }));
    EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
    ASSERT_EQ(view->GetImage(), m_viewer->GetOriginalImage());
    CDIBPtr shown = view->GetImage()->GetPageBestDIB(-1);
    ASSERT_TRUE(shown.IsValid());
    if (shown->GetBitCount() > 32)
        shown = Convert48To24(shown, nullptr, nullptr);
    ASSERT_EQ(shown->GetWidth(), kShotWidth);
    ASSERT_EQ(shown->GetHeight(), kShotHeight);
    EXPECT_LE(MeanByteDifference(shown, neutral), 1.0);
    // Another size than the developed picture: fitted into the view.
    EXPECT_DOUBLE_EQ(view->GetZoom(), m_viewer->GetOriginalFitZoom());

    m_viewer->OnShowOriginal(0);
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
    EXPECT_EQ(view->GetImage(), developed);

    m_viewer->OnNext();
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage() != developed; }));
    EXPECT_TRUE(PumpUntil([&] { return !m_viewer->GetShowOriginalButton()->isVisible(); }));
    m_viewer->OnShowOriginal(1);
    EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
    EXPECT_EQ(m_viewer->GetOriginalImage(), nullptr);
    SetPictureDeveloper(nullptr);
    m_viewer.reset();
}

TEST_F(ViewerDevelopRawTest, RevertAsksBeforeClearingTheSettingsBesideACameraFile)
{
    // A camera file keeps its settings beside it: Revert clears them, once the user agrees to
    // change what other programs read too.
    const std::u16string path = orquil::text::Utf8ToUtf16((m_dir.path() / "developed.dng").string());
    ASSERT_TRUE(WriteCfaDng(m_dir.path() / "developed.dng", kShotWidth, kShotHeight, true));
    ASSERT_TRUE(StoreDevelopSettingsInXmp(path, DevelopedShotSettings(true)));
    UseCatalogueFrame();
    ASSERT_TRUE(OpenFiles({path}));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    const auto stored = [&] {
        std::u16string text;
        asset->GetDevelopSettings(text, kReadCatalogThenFile, 0);
        return text;
    };
    ASSERT_FALSE(stored().empty());
    ASSERT_TRUE(asset->HasXmpSidecar(true));
    const DataManagerAppCallbacks saved = GetDataManagerAppCallbacks();
    DataManagerAppCallbacks callbacks = saved;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return TRUE; };
    SetDataManagerAppCallbacks(&callbacks);
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{saved};
    bool enabled = false, checked = false;
    ASSERT_TRUE(m_viewer->GetPeriphery()->GetCommandState(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL, enabled, checked));
    ASSERT_TRUE(enabled);
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        prompts.QueueAnswer(answer);
        m_viewer->RunCommand(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING));
        EXPECT_EQ(stored().empty(), answer == IDOK);
    }
    m_viewer.reset();
}

TEST_F(ViewerDevelopRawTest, ADevelopedRawFileIsDrawnThroughTheSpaceItWasDevelopedIntoAndItsOriginalThroughItsOwn)
{
    // Developed into Adobe RGB; its original, rendered with neutral settings, is sRGB (the shot
    // records no colour space). Both are drawn through the profile their pixels are in.
    ScopedTempDir profiles;
    WideGamutScreen screen(profiles.path());
    ASSERT_TRUE(screen.Screen());
    const std::u16string path = orquil::text::Utf8ToUtf16((m_dir.path() / "wide.dng").string());
    ASSERT_TRUE(WriteCfaDng(m_dir.path() / "wide.dng", kShotWidth, kShotHeight, true));
    CDevelopParams settings(1);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = 0.5;
    settings.ColorProfile.Active = 1;
    settings.ColorProfile.ProfileName = u"AdobeRGB1998.icc";
    DevelopGroupMask all;
    all.SetAll();
    std::u16string text;
    WriteDevelopSettings(settings, all, text);
    ASSERT_TRUE(StoreDevelopSettingsInXmp(path, text));

    {
        auto group = m_options->GetColorMgtOptions();
        if (auto guard = group.GetGuard(); CColorMgtOptions* colour = guard.Lock()) {
            colour->SetEnabled(1);
            colour->SetInputProfile(PathText(screen.sRGB));
        }
    }
    UseCatalogueFrame();
    SetPictureDeveloper(&DevelopDecodedPicture);
    ASSERT_TRUE(OpenFiles({path}));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->IsMonitorColorManagementActive());
    const auto source = [&] {
        return orquil::text::Utf16ToUtf8(m_viewer->GetColorManager()->GetManagers().front()->GetSourceProfile().Str());
    };
    const std::string adobe = screen.wide.string(), srgb = screen.sRGB.string();
    EXPECT_EQ(source(), adobe) << "the developed picture";

    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
    m_viewer->OnShowOriginal(1);
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->IsShowingOriginal(); }));
    EXPECT_EQ(source(), srgb) << "the original";
    m_viewer->OnShowOriginal(0);
    EXPECT_EQ(source(), adobe) << "the developed picture again";
    SetPictureDeveloper(nullptr);
    m_viewer.reset();
}

// Done in Develop mode, then View mode: the camera file shows as it was developed, and the
// picture shown before Develop mode does not come back over it while the file is read again.
TEST_F(ViewerDevelopRawTest, LeavingDevelopModeShowsTheDevelopedCameraFile)
{
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    const auto ShownMean = [&] {
        QApplication::processEvents();
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        long long sum = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                sum += qGray(shot.pixel(x, y));
        return shot.isNull() ? -1LL
                             : sum / std::max<long long>(1, static_cast<long long>(shot.width()) * shot.height());
    };
    const long long undeveloped = ShownMean();
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 100);
    ASSERT_TRUE(RenderPreview(*page));
    CDevelopSession& session = m_viewer->GetDevelopSession();
    ASSERT_TRUE(PumpUntil([&] { return !session.GetRawState().fullQualityDemosaicPending && !session.HasJob(); }));
    m_viewer->GetEditManager()->Apply(0, 0);
    m_viewer->OnModeView();
    ASSERT_FALSE(m_viewer->m_inEditMode);
    ASSERT_TRUE(PumpUntil([&] {
        Image* image = m_viewer->GetCurrentImage();
        return image && image->IsDecodeComplete() && !view->IsDecodeRunning();
    }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_GT(ShownMean(), undeveloped + 5) << "the picture from before Develop mode came back";
}

// Settings pasted onto the camera file shown: its preview is made again in the background, and
// when that task ends the viewer reads the file again and shows it developed, at the zoom the user
// chose meanwhile.
TEST_F(ViewerDevelopRawTest, TheShownCameraFileIsReadAgainWhenItsPreviewTaskEnds)
{
    UseCatalogueFrame();
    const std::u16string path = orquil::text::Utf8ToUtf16((m_dir.path() / "shot.dng").string());
    SetPictureDeveloper(&DevelopDecodedPicture);
    struct Undevelop {
        ~Undevelop() { SetPictureDeveloper(nullptr); }
    } undevelop;
    ASSERT_TRUE(OpenFiles({path}));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    const auto settled = [&] {
        Image* image = m_viewer->GetCurrentImage();
        return image && image->IsDecodeComplete() && !view->IsDecodeRunning();
    };
    ASSERT_TRUE(PumpUntil(settled));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());

    CDataManagerTaskServices services(*m_catalogue);
    CBackgroundEngine engine(&services);
    engine.Pause(); // as a session leaves it: the task waits until the engine goes on
    engine.AddNotifyWindow(m_viewer->GetSafeHwnd());
    const ScopedPreviewEngine preview(engine);

    CDevelopParams brighter(0);
    brighter.Exposure.Active = 1;
    brighter.Exposure.Exposure = 1.0;
    DevelopGroupMask exposureOnly;
    exposureOnly.Exposure = 1;
    std::u16string pasted;
    WriteDevelopSettings(brighter, exposureOnly, pasted);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(pasted));
    m_viewer->RunCommand(orquil::viewer::VIEWER_PASTE_DEVELOP_SETTINGS);
    const int task = engine.FindTaskID(BGTASK_RIP_GENERATION, entry);
    ASSERT_GT(task, 0);
    ASSERT_TRUE(PumpUntil(settled));
    Image* before = m_viewer->GetCurrentImage();
    m_viewer->SetZoom(2.0);

    engine.Resume();
    ASSERT_TRUE(PumpUntil([&] { return engine.FindTaskID(BGTASK_RIP_GENERATION, entry) == -1; }));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() != before && settled(); }))
        << "the file was not read again when its preview task ended";
    ASSERT_FALSE(m_viewer->GetCurrentEntry().IsNull());
    EXPECT_EQ(m_viewer->GetCurrentEntry()->GetPath(), path) << "the same file stays on view";
    EXPECT_EQ(view->GetImage(), m_viewer->GetCurrentImage());
    EXPECT_DOUBLE_EQ(view->GetZoom(), 2.0) << "the zoom chosen is kept";

    // The pixels on view are the file developed by the pasted settings.
    std::u16string stored;
    ASSERT_TRUE(entry->GetAsset());
    entry->GetAsset()->GetDevelopSettings(stored, kReadCatalogThenFile, 0);
    ASSERT_FALSE(stored.empty());
    DevelopedPictureJob job;
    job.settings = stored;
    ASSERT_TRUE(DecodeCameraData(path, job.raw));
    CDIBPtr done = RenderDevelopedPicture(job);
    ASSERT_TRUE(done.IsValid());
    done = Convert48To24(done, nullptr, nullptr);
    CDIBPtr shown = m_viewer->GetCurrentImage()->GetPageBestDIB(-1);
    ASSERT_TRUE(shown.IsValid());
    if (shown->GetBitCount() > 32)
        shown = Convert48To24(shown, nullptr, nullptr);
    ASSERT_EQ(shown->GetWidth(), done->GetWidth());
    ASSERT_EQ(shown->GetHeight(), done->GetHeight());
    EXPECT_LE(MeanByteDifference(shown, done), 1.0);
    engine.RemoveNotifyWindow(m_viewer->GetSafeHwnd());
    m_viewer.reset();
}

} // namespace
} // namespace orquil::test
