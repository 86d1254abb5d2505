// The viewer window page inside the options dialog: zoom mode and fitting, click zoom, panning
// speed and the background, with the colour button and the open-images dialog.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewViewerWndDlg.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"

#include "imageio/ui/ImageOpenDialog.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "ui/buttons/CColorBtn.h"

#include "tests/shell/options/OptionsPageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QSlider>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace orquil::options;

namespace {

// Checks that stored window settings reach the controls and return from them unchanged, changed or
// reset as expected. WndGroupState is the shared snapshot: a test writes it with PutWndGroupState
// before the dialog is created, and reads it back after the dialog has ended. The colour and image
// tests also drive a nested window, the palette or the file dialog, through a callback that must
// be set up before the click that opens it. Both find that using the button selects the matching
// background style, even when nothing is chosen.
constexpr char16_t kViewerWndTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsViewerWindowPageTest : public orquil::test::OptionsPageFixture {
protected:
    void TearDown() override
    {
        // The script refers to locals of the test body, so it must be removed before another test
        // could open the dialog.
        SetImageOpenDialogScript(nullptr);
        OptionsPageFixture::TearDown();
    }
    static QWidget* WndItem(const COptionsDlg& dlg, int id) { return dlg.GetCurrentPage()->GetDlgItem(id); }
    // The id must belong to a button on the current page, because the result of the cast is used
    // directly.
    static bool WndChecked(const COptionsDlg& dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(WndItem(dlg, id))->isChecked();
    }
};

// Filled by position in the rows, so {3, 0, 1} means zoom mode 3, shrink 0 and zoom 1, with
// defaults for the rest. The empty list {} stands for the state the page's reset is expected to
// give, apart from the image.
struct WndGroupState {
    DWORD zoomMode = 3, shrink = 1, zoom = 0, sticky = 0, clickZoom = 1, animate = 0, pan = 1, style = 0, colour = 0;
    std::u16string image;
};

void PutWndGroupState(COptions& options, const WndGroupState& state)
{
    auto ref = options.GetViewerOptions();
    auto guard = ref.GetGuard();
    CViewerOptions* viewer = guard.Lock();
    viewer->ViewerZoomMode = state.zoomMode;
    viewer->ViewerAutoShrink = state.shrink;
    viewer->ViewerAutoZoom = state.zoom;
    viewer->ViewerStickyZoom = state.sticky;
    viewer->ViewerEnableClickZoom = state.clickZoom;
    viewer->ViewerAnimateZooming = state.animate;
    viewer->ViewerPanSpeed = state.pan;
    viewer->ViewerBackgroundStyle = state.style;
    viewer->ViewerBackgroundColour = state.colour;
    viewer->SetBackgroundImage(state.image);
}

// The values are listed in the member order of WndGroupState. Nine of them share one type, so the
// compiler would not notice two that changed places.
WndGroupState ReadWndGroupState(COptions& options)
{
    auto ref = options.GetViewerOptions();
    auto guard = ref.GetGuard();
    const CViewerOptions* viewer = guard.Lock();
    return {viewer->ViewerZoomMode,      viewer->ViewerAutoShrink,      viewer->ViewerAutoZoom,
            viewer->ViewerStickyZoom,    viewer->ViewerEnableClickZoom, viewer->ViewerAnimateZooming,
            viewer->ViewerPanSpeed,      viewer->ViewerBackgroundStyle, viewer->ViewerBackgroundColour,
            viewer->GetBackgroundImage()};
}

// Uses EXPECT for one field at a time, so a single failure does not hide differences in the
// others. The caller's SCOPED_TRACE adds the row's name.
void ExpectWndGroupState(const WndGroupState& now, const WndGroupState& expected)
{
    EXPECT_EQ(now.zoomMode, expected.zoomMode);
    EXPECT_EQ(now.shrink, expected.shrink);
    EXPECT_EQ(now.zoom, expected.zoom);
    EXPECT_EQ(now.sticky, expected.sticky);
    EXPECT_EQ(now.clickZoom, expected.clickZoom);
    EXPECT_EQ(now.animate, expected.animate);
    EXPECT_EQ(now.pan, expected.pan);
    EXPECT_EQ(now.style, expected.style);
    EXPECT_EQ(now.colour, expected.colour);
    EXPECT_EQ(orquil::text::Utf16ToUtf8(now.image), orquil::text::Utf16ToUtf8(expected.image));
}

TEST_F(OptionsViewerWindowPageTest, ZoomAndBackgroundControlsShowAndApplyTheirValues)
{
    struct Row {
        const char* name;
        WndGroupState stored;
        int shownFit;
        bool fitEnabled;
        int fitTo;  // -1 leaves the combo
        int modeTo; // -1 leaves the combo
        int panTo;  // 0 leaves the slider
        int click;  // a button, 0 for none
        bool reset;
        int expectedResult;
        WndGroupState expected;
    };
    // The fit combo packs two values into one index: shrink 1 with zoom 0 is index 0, shrink 0
    // with zoom 1 is 1, both set is 2, and neither set selects nothing (-1) and is kept. Fitting
    // is enabled for zoom modes 1 to 3 only, so the stored modes 0 and 9 disable it while the
    // index still shows. Reset brings back the defaults, including style 0, but leaves the image
    // path alone.
    const Row rows[] = {
        {"shrink 0 and zoom 0 select nothing and stay", {3, 0, 0}, -1, true, -1, -1, 0, 0, false, IDCANCEL, {3, 0, 0}},
        {"zoom fit 1", {}, 0, true, 1, -1, 0, 0, false, IDOK, {3, 0, 1}},
        {"zoom fit 2", {}, 0, true, 2, -1, 0, 0, false, IDOK, {3, 1, 1}},
        {"zoom mode 0 turns fitting off", {}, 0, true, -1, 0, 0, 0, false, IDOK, {0}},
        {"zoom mode 0 stored", {0}, 0, false, -1, -1, 0, 0, false, IDCANCEL, {0}},
        {"a zoom mode no item offers stays", {9}, 0, false, -1, -1, 0, 0, false, IDCANCEL, {9}},
        {"pan speed", {}, 0, true, -1, -1, 4, 0, false, IDOK, {3, 1, 0, 0, 1, 0, 4}},
        {"click zoom off", {}, 0, true, -1, -1, 0, IDC_VIEWER_CLICK_ZOOM, false, IDOK, {3, 1, 0, 0, 0}},
        {"sticky zoom", {}, 0, true, -1, -1, 0, IDC_VIEWER_STICKY_ZOOM, false, IDOK, {3, 1, 0, 1}},
        {"plain background",
         {3, 1, 0, 0, 1, 0, 1, 1},
         0,
         true,
         -1,
         -1,
         0,
         IDC_VIEWER_BACKGROUND_PLAIN,
         false,
         IDOK,
         {}},
        {"reset keeps the image",
         {1, 0, 1, 1, 0, 0, 5, 2, 0x123456, u"/pictures/wall.jpg"},
         1,
         true,
         -1,
         -1,
         0,
         0,
         true,
         IDOK,
         {3, 1, 0, 0, 1, 0, 1, 0, 0, u"/pictures/wall.jpg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kViewerWndTestKey);
        PutWndGroupState(options, row.stored);
        COptionsDlg dlg(nullptr, &options, false);
        dlg.SetStartPage(IDD_OPTIONS_VIEWER_WINDOW);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(dlg.GetCurrentPage(), nullptr);
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_VIEWER_WINDOW);
        auto* fit = qobject_cast<QComboBox*>(WndItem(dlg, IDC_VIEWER_ZOOM_FIT));
        auto* mode = qobject_cast<QComboBox*>(WndItem(dlg, IDC_VIEWER_ZOOM_MODE));
        auto* pan = qobject_cast<QSlider*>(WndItem(dlg, IDC_VIEWER_PAN_SPEED));
        EXPECT_EQ(fit->currentIndex(), row.shownFit);
        EXPECT_EQ(fit->isEnabled(), row.fitEnabled);
        // The label has to follow the combo, so that both look disabled together.
        EXPECT_EQ(WndItem(dlg, IDC_VIEWER_ZOOM_FIT_LABEL)->isEnabled(), row.fitEnabled);
        EXPECT_EQ(pan->minimum(), 1);
        EXPECT_EQ(pan->maximum(), 5);
        // Holds because the rows store only speeds within the slider's range of 1 to 5.
        EXPECT_EQ(pan->value(), int(row.stored.pan));
        // Style 1 is the colour and 2 the image; other values count as plain here.
        EXPECT_TRUE(WndChecked(dlg, row.stored.style == 1   ? IDC_VIEWER_BACKGROUND_COLOUR
                                    : row.stored.style == 2 ? IDC_VIEWER_BACKGROUND_IMAGE
                                                            : IDC_VIEWER_BACKGROUND_PLAIN));
        // The box for animated zooming is hidden, but its enabled state still follows the click
        // zoom setting, so both are checked.
        EXPECT_TRUE(WndItem(dlg, IDC_VIEWER_ANIMATE_ZOOM)->isHidden());
        EXPECT_EQ(WndItem(dlg, IDC_VIEWER_ANIMATE_ZOOM)->isEnabled(), row.stored.clickZoom != 0);
        if (row.fitTo >= 0) {
            fit->setCurrentIndex(row.fitTo);
            // QComboBox emits activated only when a user picks an item, not for setCurrentIndex,
            // so the test emits it to imitate that choice.
            Q_EMIT fit->activated(row.fitTo);
        }
        if (row.modeTo >= 0) {
            mode->setCurrentIndex(row.modeTo);
            Q_EMIT mode->activated(row.modeTo);
            // The fit combo must react at once, before anything is accepted: picking mode 0
            // disables it.
            EXPECT_EQ(fit->isEnabled(), row.modeTo >= 1 && row.modeTo <= 3);
        }
        if (row.panTo)
            pan->setValue(row.panTo);
        if (row.click)
            qobject_cast<QAbstractButton*>(WndItem(dlg, row.click))->click();
        // Clicking the box turns click zoom off, which must disable the dependent box immediately.
        if (row.click == IDC_VIEWER_CLICK_ZOOM) {
            EXPECT_FALSE(WndItem(dlg, IDC_VIEWER_ANIMATE_ZOOM)->isEnabled());
        }
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            // Moves the reset values into the controls. Shrink 1 with zoom 0 then gives fit index
            // 0, and zoom mode 3 gives mode index 3.
            dlg.GetCurrentPage()->UpdateData(FALSE);
            EXPECT_EQ(fit->currentIndex(), 0);
            EXPECT_EQ(mode->currentIndex(), 3);
            EXPECT_TRUE(WndChecked(dlg, IDC_VIEWER_BACKGROUND_PLAIN));
            EXPECT_FALSE(WndChecked(dlg, IDC_VIEWER_BACKGROUND_IMAGE));
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        // The flag belongs to this page and stays 0 when the dialog was accepted without a change.
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x10000u : 0u);
        ExpectWndGroupState(ReadWndGroupState(options), row.expected);
    }
}

TEST_F(OptionsViewerWindowPageTest, TheColourButtonChoosesTheColourBackground)
{
    struct Row {
        const char* name;
        int cell; // a palette cell to pick, 0 to close the palette without a choice
        bool colourChanges;
    };
    // Cell 0 stands for closing the palette, which works because the id of a real choice is
    // counted up from kColorCellFirstId.
    const Row rows[] = {{"palette closed", 0, false}, {"a colour picked", kColorCellFirstId + 3, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kViewerWndTestKey);
        WndGroupState stored;
        // A colour other than the default 0, so that keeping it can be told from resetting it. The
        // style stays at 0, plain, so the later switch to style 1 is visible.
        stored.colour = 0x00010203;
        PutWndGroupState(options, stored);
        COptionsDlg dlg(nullptr, &options, false);
        dlg.SetStartPage(IDD_OPTIONS_VIEWER_WINDOW);
        ASSERT_TRUE(dlg.Create(nullptr));
        // The cast is unchecked and relies on SetStartPage having made this page the current one.
        auto* page = static_cast<COptionsNewViewerWndDlg*>(dlg.GetCurrentPage());
        CColorBtn* button = page->GetColorButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(WndItem(dlg, IDC_VIEWER_COLOUR_BUTTON), button);
        EXPECT_EQ(button->color, stored.colour);
        // Queued before the click, because click() is still busy with the open palette when the
        // event loop runs this. Ending the palette from here lets click() return.
        QTimer::singleShot(0, button, [button, &row] {
            if (row.cell)
                button->GetPalette().OnCellCommand(row.cell);
            else
                button->GetPalette().EndPalette(IDCANCEL);
        });
        button->click();
        // The button selects the colour style even when the palette was closed without a choice.
        EXPECT_TRUE(WndChecked(dlg, IDC_VIEWER_BACKGROUND_COLOUR));
        EXPECT_FALSE(WndChecked(dlg, IDC_VIEWER_BACKGROUND_PLAIN));
        const COLORREF chosen = button->color;
        EXPECT_EQ(chosen != stored.colour, row.colourChanges);
        dlg.accept();
        // Also holds for the closed palette: the colour is the same, but the style went from 0 to
        // 1.
        EXPECT_EQ(dlg.result(), IDOK);
        const WndGroupState now = ReadWndGroupState(options);
        EXPECT_EQ(now.style, 1u);
        EXPECT_EQ(now.colour, chosen);
    }
}

TEST_F(OptionsViewerWindowPageTest, TheBackgroundImageIsChosenWithTheOpenImagesDialog)
{
#ifndef ORQUIL_OPTIONS_UI_ZELSTD_PLUGIN
    // The path of the plug-in is a build-time macro. Without it there is no decoder to try the
    // files with, so the test is skipped instead of failing.
    GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
    orquil::test::ScopedTempDir program;
    // Builds a small program folder of its own, with the plug-in in the PlugIns subfolder, and
    // points the manager there through programFolder.
    std::filesystem::create_directories(program.path() / "PlugIns");
    std::filesystem::copy_file(ORQUIL_OPTIONS_UI_ZELSTD_PLUGIN, program.path() / "PlugIns" / "IDE_ZELStd.qxm");
    orquil::test::ScopedTempDir photos;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString((photos.path() / "wall.png").string())));
    // Has the extension of a picture but not the content, so the name filter lets it through and
    // only an attempt to read it can turn it down. The temporary stream closes the file at the end
    // of the statement.
    std::ofstream(photos.path() / "notes.png") << "not a picture";
    PlugInManagerStartup startup;
    startup.productTitle = u"Orquil Vantor 7";
    startup.programFolder = orquil::text::Utf8ToUtf16(program.path().string());
    ThePlugInManager().Init(startup);
    // The scan comes after Init, which receives the folder, and before the first dialog, whose
    // filters must already offer *.png.
    ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);

    struct Row {
        const char* name;
        const char* choose; // null: the dialog is cancelled
        bool stored;
    };
    const Row rows[] = {
        {"a picture", "wall.png", true}, {"not a picture", "notes.png", false}, {"cancelled", nullptr, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This file is never created. Its path serves as the earlier image that must survive, and
        // its folder is where the dialog is expected to open.
        const std::u16string old = orquil::text::Utf8ToUtf16((photos.path() / "old.jpg").string());
        QString title;
        QStringList filters;
        QString folder;
        QString selectedFilter;
        // The script acts in place of the user while the dialog is open. It copies what the dialog
        // shows before it accepts or rejects, so the checks after the click can use those values
        // in the cancelled row too.
        SetImageOpenDialogScript([&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            selectedFilter = dialog.selectedNameFilter();
            filters = dialog.nameFilters();
            folder = dialog.directory().absolutePath();
            if (!row.choose) {
                dialog.reject();
                return;
            }
            dialog.selectFile(QString::fromStdString((photos.path() / row.choose).string()));
            // QFileDialog declares accept() as protected, so the call goes through QDialog, where
            // it is public, and virtual dispatch still reaches the override.
            static_cast<QDialog&>(dialog).accept(); // the file dialog's own, which checks the name
        });
        COptions options(kViewerWndTestKey);
        WndGroupState stored;
        stored.image = old;
        PutWndGroupState(options, stored);
        COptionsDlg dlg(nullptr, &options, false);
        dlg.SetStartPage(IDD_OPTIONS_VIEWER_WINDOW);
        ASSERT_TRUE(dlg.Create(nullptr));
        qobject_cast<QAbstractButton*>(WndItem(dlg, IDC_VIEWER_CHOOSE_IMAGE))->click();
        EXPECT_EQ(title.toStdString(), "Choose a background image");
        EXPECT_EQ(folder.toStdString(), photos.path().string());
        // Guards the indexing below, which reads the first two filters and searches from the third
        // on.
        ASSERT_GE(filters.size(), 3);
        EXPECT_EQ(filters[0].toStdString(), "All files (*)");
        EXPECT_TRUE(filters[1].contains(QStringLiteral("*.png"))) << filters[1].toStdString();
        EXPECT_EQ(selectedFilter, filters[1]); // all images first
        // The search starts at index 2 to pass over the combined filter, whose own list also
        // contains *.png. What must be found is a separate entry for that type alone.
        EXPECT_TRUE(std::any_of(filters.begin() + 2, filters.end(),
                                [](const QString& filter) { return filter.endsWith(QStringLiteral("(*.png)")); }));
        // Holds in all three rows: pressing the button selects the image style even if the file is
        // refused or the dialog cancelled.
        EXPECT_TRUE(WndChecked(dlg, IDC_VIEWER_BACKGROUND_IMAGE));
        dlg.accept();
        EXPECT_EQ(dlg.result(), IDOK); // the image style at least changed
        const WndGroupState now = ReadWndGroupState(options);
        EXPECT_EQ(now.style, 2u);
        // Only the real picture replaces the path. The conditional reads row.choose only when
        // row.stored is true, so the null of the cancelled row is never joined to a path.
        const std::u16string expected =
            row.stored ? orquil::text::Utf8ToUtf16((photos.path() / row.choose).string()) : old;
        EXPECT_EQ(orquil::text::Utf16ToUtf8(now.image), orquil::text::Utf16ToUtf8(expected));
    }
    // Runs while the temporary program folder still exists, since that is removed when its local
    // goes out of scope, and after the dialogs of all rows have been destroyed.
    ThePlugInManager().Shutdown();
#endif
}

} // namespace
