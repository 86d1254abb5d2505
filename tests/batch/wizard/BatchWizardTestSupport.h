#pragma once
// What the batch-process wizard tests share: the application, the formats the output page
// offers, a profile folder of the test's own and a wizard prepared over a few small JPEGs.

#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchProfileStore.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/CBatchProcessPages.h"
#include "batch/wizard/CBatchProcessWizard.h"
#include "edit/CEditDIBView.h"
#include "platform/window/PromptService.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace batchtest {

class BatchWizardTest : public BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
        CBatchOutputOption::SetFormatSource([] {
            return std::vector<BatchEncoderFormat>{
                {kJpg, "JPG", "JPEG Image"}, {kPng, "PNG", "Portable Network Graphics"}, {kTif, "TIF", "TIFF Image"}};
        });
        std::filesystem::create_directories(Profiles());
        host.profileFolder = CString(Profiles().u16string());
    }
    void TearDown() override
    {
        wizard.reset();
        CBatchOutputOption::SetFormatSource(nullptr);
    }

    std::filesystem::path Profiles() const { return Folder() / "profiles"; }

    /// Files of width x height in the test's folder, named a.jpg, b.jpg, ...
    void AddFiles(int count, int width = 24, int height = 16)
    {
        for (int i = 0; i < count; ++i) {
            const auto path = Folder() / (std::string(1, static_cast<char>('a' + i)) + ".jpg");
            ASSERT_TRUE(WriteImage(path, kJpg, width, height, 1, i));
            entries.Add(Entry(path));
        }
    }

    /// A JPEG of width x height written into the catalogued Pictures() folder, and its entry
    /// there (whose metadata fields the catalogue fills in); null when either cannot be made.
    DirEntryRefCountPtr CataloguedPicture(CDataManager& data, const std::string& name, int width, int height) const
    {
        const DirEntryRefCountPtr folder = CataloguePictures(data);
        const auto file = Pictures() / name;
        if (folder.IsNull() || !WriteImage(file, kJpg, width, height))
            return {};
        return data.GetDirEntryFromPath(file.u16string(), folder);
    }

    /// A saved profile with the named operations switched on.
    void SaveProfile(const char16_t* name, std::function<void(BatchProfile&)> edit = {})
    {
        BatchProfileStore store(CString(Profiles().u16string()));
        if (edit)
            edit(*store.GetCurrent());
        ASSERT_TRUE(store.Save(CString(name)));
    }

    CBatchProcessWizard& Prepare(BatchWizardScreen screen = {1920, 1080, 96})
    {
        wizard = std::make_unique<CBatchProcessWizard>();
        wizard->Prepare(host, &entries, screen);
        return *wizard;
    }

    /// Runs the wizard modally; step is called on every tick with the active page and ends the
    /// drive by returning false. A hung wizard is cancelled after two minutes.
    int Drive(const std::function<bool(int page)>& step)
    {
        QTimer driver;
        const auto start = std::chrono::steady_clock::now();
        bool driving = true;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
                ADD_FAILURE() << "the wizard hung on page " << wizard->GetActiveIndex();
                wizard->done(0);
                return;
            }
            if (driving)
                driving = step(wizard->GetActiveIndex());
        });
        driver.start(5);
        return wizard->DoModal();
    }

    /// Shows the prepared wizard on the page, laid out as the user sees it.
    void ShowPage(orquil::ui::CPropertyPage* page)
    {
        wizard->show();
        for (int i = 0; i < wizard->GetPageCount(); ++i)
            if (wizard->GetPage(i) == page)
                wizard->SetActivePage(i);
        QApplication::processEvents();
    }

    BatchWizardHost host;
    CDirRefTable entries;
    std::unique_ptr<CBatchProcessWizard> wizard;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scopedPrompts{&prompts};
};

/// What a view shows in the pixels the page's tools count in: the rendered picture drawn over
/// the view's own picture (reduced by the zoom, or a part of it) when there is one, else the
/// view's picture.
inline CDIBPtr RenderedPictureOf(const CEditDIBView& view)
{
    return view.GetSecondaryImage().IsValid() ? view.GetSecondaryImage() : view.GetImage();
}

/// A pixel of the view's picture as the pixel of the picture rendered for it that shows it.
inline POINT RenderedPixelOf(const CEditDIBView& view, POINT pixel)
{
    const CDIBPtr over = view.GetSecondaryImage();
    const RECT place = view.GetPreviewPlacement();
    if (!over.IsValid() || place.right <= place.left || place.bottom <= place.top)
        return pixel;
    const double sx = double(over->GetWidth()) / (place.right - place.left);
    const double sy = double(over->GetHeight()) / (place.bottom - place.top);
    return POINT{static_cast<LONG>(std::floor((pixel.x - place.left + 1) * sx - 1e-9)),
                 static_cast<LONG>(std::floor((pixel.y - place.top + 1) * sy - 1e-9))};
}

/// A client point of the view over the pixel of the picture rendered for it (the picture's own
/// pixel at the decoded scale); null when no client pixel shows it.
inline QPoint ClientPointOf(const CEditDIBView& view, POINT rendered)
{
    const CDIBPtr over = view.GetSecondaryImage();
    const RECT place = view.GetPreviewPlacement();
    POINT pixel = rendered;
    if (over.IsValid() && place.right > place.left && place.bottom > place.top)
        pixel = POINT{place.left + static_cast<LONG>(rendered.x * double(place.right - place.left) / over->GetWidth()),
                      place.top + static_cast<LONG>(rendered.y * double(place.bottom - place.top) / over->GetHeight())};
    const POINT start = view.ImageToView(pixel);
    for (int dy = -3; dy <= 4; ++dy)
        for (int dx = -3; dx <= 4; ++dx) {
            const POINT client{start.x + dx, start.y + dy};
            const POINT back = RenderedPixelOf(view, view.ViewToImage(client));
            if (back.x == rendered.x && back.y == rendered.y)
                return QPoint(client.x, client.y);
        }
    return QPoint();
}

/// A left-button mouse event of the type at a pixel of the picture rendered for the view, sent
/// to the view.
inline void SendViewMouse(CEditDIBView& view, QEvent::Type type, POINT pixel, Qt::MouseButtons buttons)
{
    const QPointF client(ClientPointOf(view, pixel));
    QMouseEvent event(type, client, view.mapToGlobal(client), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

} // namespace batchtest
