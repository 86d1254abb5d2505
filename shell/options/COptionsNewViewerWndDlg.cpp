/*
 * Edits the viewer window settings in a working copy, m_values, next to m_loaded, the snapshot
 * from the last load. LoadPage fills both and then the controls, OnCommand and the data exchange
 * carry user changes back into m_values, and ApplyPage writes the members that differ. Background
 * style and colour are exceptions: they stay in the radio buttons and the colour button until
 * ApplyPage collects them. OnInitDialog swaps the colour button in first, since LoadPage sets its
 * colour only if it exists.
 */
#include "shell/options/COptionsNewViewerWndDlg.h"

#include "shell/options/OptionsPageHelpers.h"
#include "core/ui/DialogTemplates.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/buttons/CColorBtn.h"

#include <QComboBox>
#include <QLayout>
#include <QSlider>

namespace orquil::options {

COptionsNewViewerWndDlg::COptionsNewViewerWndDlg(void*, COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_VIEWER_WINDOW, nullptr, options, IDS_OPTIONS_VIEWER_WINDOW)
{
}

void COptionsNewViewerWndDlg::PutColorButton()
{
    // The template holds a plain button where the colour button goes: it takes its place.
    QWidget* stand = GetDlgItem(IDC_VIEWER_COLOUR_BUTTON);
    // A colour button already in place ends the method, so a second call neither replaces it nor
    // connects its click twice.
    if (!stand || dynamic_cast<CColorBtn*>(stand))
        return;
    QWidget* parent = stand->parentWidget();
    m_colorButton = new CColorBtn(parent);
    // The new button takes over the control id, so look-ups by that id keep working after the
    // swap.
    m_colorButton->setProperty(orquil::ui::kControlIdProperty, IDC_VIEWER_COLOUR_BUTTON);
    m_colorButton->setMinimumSize(stand->minimumSize());
    m_colorButton->setSizePolicy(stand->sizePolicy());
    m_colorButton->setToolTip(stand->toolTip());
    // Outside a layout nothing would place the new button, so it copies the old geometry. Both
    // steps still use the old control and must come before its deletion.
    if (!orquil::ui::ReplaceInLayout(parent ? parent->layout() : nullptr, stand, m_colorButton))
        m_colorButton->setGeometry(stand->geometry());
    delete stand;
    // A click is passed on as an ordinary command, which makes OnCommand select the colour
    // background.
    connect(m_colorButton, &QPushButton::clicked, this,
            [this] { OnCommand(IDC_VIEWER_COLOUR_BUTTON, orquil::ui::notices::BN_CLICKED); });
}

BOOL COptionsNewViewerWndDlg::OnInitDialog()
{
    PutColorButton();
    return COptionsDlgTemplate::OnInitDialog();
}

void COptionsNewViewerWndDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    // The zoom mode follows the combo's selection changes, so a stored mode no item offers stays.
    if (!dx->m_bSaveAndValidate)
        orquil::ui::DDX_CBIndex(dx, IDC_VIEWER_ZOOM_MODE, m_values.zoomMode);
    // Unlike the zoom mode, these run both ways: UpdateData(TRUE) overwrites the members with what
    // the controls show.
    orquil::ui::DDX_Check(dx, IDC_VIEWER_STICKY_ZOOM, m_values.sticky);
    orquil::ui::DDX_Check(dx, IDC_VIEWER_CLICK_ZOOM, m_values.clickZoom);
    orquil::ui::DDX_Check(dx, IDC_VIEWER_ANIMATE_ZOOM, m_values.animate);
    orquil::ui::DDX_Slider(dx, IDC_VIEWER_PAN_SPEED, m_values.panSpeed);
}

void COptionsNewViewerWndDlg::ShowBackgroundStyle(int style)
{
    SetPageButtonChecked(*this, IDC_VIEWER_BACKGROUND_PLAIN, style == 0);
    SetPageButtonChecked(*this, IDC_VIEWER_BACKGROUND_COLOUR, style == 1);
    SetPageButtonChecked(*this, IDC_VIEWER_BACKGROUND_IMAGE, style == 2);
}

void COptionsNewViewerWndDlg::ShowZoomFit()
{
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_VIEWER_ZOOM_FIT))) {
        // The two flags form one choice: shrink alone is item 0, zoom alone item 1, both together
        // item 2. With neither, nothing is selected, and OnCommand ignores index -1, so that pair
        // is kept.
        const int index = m_values.autoShrink && m_values.autoZoom ? 2
                          : m_values.autoShrink                    ? 0
                          : m_values.autoZoom                      ? 1
                                                                   : -1;
        combo->setCurrentIndex(index);
    }
}

void COptionsNewViewerWndDlg::ApplyZoomModeRule()
{
    // The fit list is usable for modes 1 to 3 only. At mode 0, or from 4 up, it is disabled, but
    // the fit flags keep their values.
    const bool fits = m_values.zoomMode >= 1 && m_values.zoomMode <= 3;
    EnablePageControl(*this, IDC_VIEWER_ZOOM_FIT_LABEL, fits);
    EnablePageControl(*this, IDC_VIEWER_ZOOM_FIT, fits);
}

void COptionsNewViewerWndDlg::LayoutControls()
{
    // Reads the controls back into m_values, so callers must call UpdateData(FALSE) first.
    // Otherwise old control states would replace the values just loaded or reset.
    UpdateData(TRUE);
    if (QWidget* image = GetDlgItem(IDC_VIEWER_BACKGROUND_IMAGE))
        image->setVisible(true);
    if (QWidget* choose = GetDlgItem(IDC_VIEWER_CHOOSE_IMAGE))
        choose->setVisible(true);
    ApplyZoomModeRule();
}

void COptionsNewViewerWndDlg::LoadPage()
{
    if (m_options) {
        WithOptionGroup(m_options->GetViewerOptions(), [this](CViewerOptions& viewer) {
            m_loaded.zoomMode = int(viewer.ViewerZoomMode);
            m_loaded.autoShrink = int(viewer.ViewerAutoShrink);
            m_loaded.autoZoom = int(viewer.ViewerAutoZoom);
            m_loaded.sticky = int(viewer.ViewerStickyZoom);
            m_loaded.clickZoom = int(viewer.ViewerEnableClickZoom);
            m_loaded.animate = int(viewer.ViewerAnimateZooming);
            m_loaded.panSpeed = int(viewer.ViewerPanSpeed);
            m_loaded.backgroundStyle = int(viewer.ViewerBackgroundStyle);
            m_loaded.colour = viewer.ViewerBackgroundColour;
            m_loadedImage = viewer.GetBackgroundImage();
        });
    }
    // Without options the snapshot is never filled, so the page shows the struct's defaults, such
    // as zoom mode 3 and pan speed 1.
    m_values = m_loaded;
    m_image = m_loadedImage;
    if (m_colorButton) {
        m_colorButton->color = m_values.colour;
        m_colorButton->update();
    }
    ShowBackgroundStyle(m_values.backgroundStyle);
    ShowZoomFit();
    // The range must be set before UpdateData(FALSE) moves the slider, because a QSlider keeps its
    // value inside its current range.
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_VIEWER_PAN_SPEED))) {
        slider->setRange(1, 5);
        slider->setSingleStep(1);
        slider->setPageStep(1);
    }
    EnablePageControl(*this, IDC_VIEWER_ANIMATE_ZOOM, m_values.clickZoom != 0);
    // Although hidden, the box still takes part in the data exchange, so its value goes through
    // m_values to ApplyPage.
    if (QWidget* animate = GetDlgItem(IDC_VIEWER_ANIMATE_ZOOM))
        animate->setVisible(false);
    UpdateData(FALSE);
    LayoutControls();
}

void COptionsNewViewerWndDlg::ApplyPage()
{
    if (!m_options)
        return;
    // If no button is checked, the style counts as plain, 0.
    m_values.backgroundStyle = PageButtonChecked(*this, IDC_VIEWER_BACKGROUND_PLAIN)    ? 0
                               : PageButtonChecked(*this, IDC_VIEWER_BACKGROUND_COLOUR) ? 1
                               : PageButtonChecked(*this, IDC_VIEWER_BACKGROUND_IMAGE)  ? 2
                                                                                        : 0;
    if (m_colorButton)
        m_values.colour = m_colorButton->color;
    WithOptionGroup(m_options->GetViewerOptions(), [this](CViewerOptions& viewer) {
        // Compares with the snapshot, not the live option. A pan speed loaded as 2 and now 4 is
        // written and sets m_changed; one still at 2 is not written, even if the option has
        // changed elsewhere since the load.
        const auto write = [this](DWORD& value, DWORD now, DWORD loaded) {
            if (now != loaded) {
                value = now;
                m_changed = 1;
            }
        };
        write(viewer.ViewerBackgroundStyle, DWORD(m_values.backgroundStyle), DWORD(m_loaded.backgroundStyle));
        write(viewer.ViewerBackgroundColour, m_values.colour, m_loaded.colour);
        write(viewer.ViewerZoomMode, DWORD(m_values.zoomMode), DWORD(m_loaded.zoomMode));
        write(viewer.ViewerAutoShrink, DWORD(m_values.autoShrink), DWORD(m_loaded.autoShrink));
        write(viewer.ViewerStickyZoom, DWORD(m_values.sticky), DWORD(m_loaded.sticky));
        write(viewer.ViewerAnimateZooming, DWORD(m_values.animate), DWORD(m_loaded.animate));
        write(viewer.ViewerEnableClickZoom, DWORD(m_values.clickZoom), DWORD(m_loaded.clickZoom));
        write(viewer.ViewerPanSpeed, DWORD(m_values.panSpeed), DWORD(m_loaded.panSpeed));
        write(viewer.ViewerAutoZoom, DWORD(m_values.autoZoom), DWORD(m_loaded.autoZoom));
        if (m_image != m_loadedImage) {
            viewer.SetBackgroundImage(m_image);
            m_changed = 1;
        }
    });
}

// Nothing is stored yet: m_loaded stays as it was, so ApplyPage finds and writes the defaults that
// differ from it.
void COptionsNewViewerWndDlg::ResetPage()
{
    const std::u16string image = m_image; // a chosen image stays
    m_values = ViewerWindowValues{};
    m_image = image;
    if (m_colorButton) {
        m_colorButton->color = m_values.colour;
        m_colorButton->update();
    }
    ShowBackgroundStyle(0);
    ShowZoomFit();
    // The box follows click zoom, which is on by default.
    EnablePageControl(*this, IDC_VIEWER_ANIMATE_ZOOM, true);
    UpdateData(FALSE);
    LayoutControls();
}

void COptionsNewViewerWndDlg::ChooseBackgroundImage()
{
    // The image style is selected before the dialog opens and stays so after a cancel, while
    // m_image then keeps its earlier path.
    ShowBackgroundStyle(2);
    ImageOpenDialog dialog;
    dialog.owner = this;
    dialog.title = orquil::lang::LoadString(IDS_CHOOSE_BACKGROUND_IMAGE);
    dialog.startPath = m_image;
    if (m_options) {
        // The preview uses the display gamma only while that setting is on, and 1.0 otherwise.
        WithOptionGroup(m_options->GetDisplayOptions(), [&dialog](CDisplayOptions& display) {
            dialog.previewGamma = display.UseGamma ? display.GammaVal : 1.0;
        });
    }
    if (dialog.Run() && !dialog.paths.empty())
        m_image = dialog.paths.front();
}

bool COptionsNewViewerWndDlg::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_VIEWER_ZOOM_MODE:
        // Index -1 means no selection; skipping it keeps a stored mode that the list does not
        // offer.
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)); combo && combo->currentIndex() >= 0)
            m_values.zoomMode = combo->currentIndex();
        ApplyZoomModeRule();
        return true;
    case IDC_VIEWER_ZOOM_FIT:
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)); combo && combo->currentIndex() >= 0) {
            // The reverse of ShowZoomFit: item 0 sets only shrink, item 1 only zoom, item 2 both.
            m_values.autoShrink = combo->currentIndex() != 1;
            m_values.autoZoom = combo->currentIndex() != 0;
        }
        return true;
    case IDC_VIEWER_CLICK_ZOOM:
        m_values.clickZoom = PageButtonChecked(*this, id);
        EnablePageControl(*this, IDC_VIEWER_ANIMATE_ZOOM, m_values.clickZoom != 0);
        return true;
    case IDC_VIEWER_PAN_SPEED:
        if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(id)))
            m_values.panSpeed = slider->value();
        return true;
    case IDC_VIEWER_COLOUR_BUTTON:
        // The colour background, even when the colour itself did not change.
        ShowBackgroundStyle(1);
        return true;
    case IDC_VIEWER_CHOOSE_IMAGE: ChooseBackgroundImage(); return true;
    // Needs no work here, as DoDataExchange picks the box up at the next UpdateData(TRUE).
    case IDC_VIEWER_STICKY_ZOOM: return true;
    default: return COptionsDlgTemplate::OnCommand(id, code);
    }
}

} // namespace orquil::options
