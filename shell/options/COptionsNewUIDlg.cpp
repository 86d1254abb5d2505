/*
 * Edits how the preview behaves: mode, delay, media playing, placeholder and which of three kinds
 * of information it shows. Values come from the browser options, except media auto-play, which
 * lives in a registry key. LoadPage keeps the loaded values beside the edited ones for ApplyPage
 * to compare. The information choice is held three ways, as bits, box states and a count, which
 * OnInfoBox must keep in step. The photo-field picker stores its result without waiting for
 * ApplyPage.
 */
#include "shell/options/COptionsNewUIDlg.h"

#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/OptionsPageHelpers.h"
#include "core/RegistrySettings.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"

#include <QSlider>

#include <bit>

namespace orquil::options {

COptionsNewUIDlg::COptionsNewUIDlg(COptions* options, void* host)
    : COptionsDlgTemplate(IDD_OPTIONS_UI, nullptr, options, IDS_OPTIONS_UI), m_host(host)
{
}

BOOL COptionsNewUIDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_UI_PREVIEW_DELAY))) {
        // One position is ten units of stored delay, so 0 to 99 covers 0 to 990.
        slider->setRange(0, 99);
        slider->setTickInterval(10);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setValue(m_delayPosition);
    }
    // The last box checked cannot be unchecked: the preview always shows some information.
    if (m_infoCount == 1) {
        for (std::size_t i = 0; i < kInfoBoxes.size(); ++i) {
            if (m_infoBoxes[i])
                EnablePageControl(*this, kInfoBoxes[i], false);
        }
    }
    EnablePageControl(*this, IDC_UI_PHOTO_INFO_FIELDS, static_cast<bool>(GetOptionsFieldPickers().generic));
    return TRUE;
}

void COptionsNewUIDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    // A stored mode no item offers selects nothing and stays as it is.
    int mode = m_mode;
    orquil::ui::DDX_CBIndex(dx, IDC_UI_PREVIEW_MODE, mode);
    if (mode >= 0)
        m_mode = mode;
    orquil::ui::DDX_Slider(dx, IDC_UI_PREVIEW_DELAY, m_delayPosition);
    orquil::ui::DDX_Check(dx, IDC_UI_PLAY_MEDIA, m_playMedia);
    orquil::ui::DDX_Check(dx, IDC_UI_PLACEHOLDER, m_placeholder);
    orquil::ui::DDX_Check(dx, IDC_UI_MEDIA_AUTO_PLAY, m_autoPlay);
    for (std::size_t i = 0; i < kInfoBoxes.size(); ++i)
        orquil::ui::DDX_Check(dx, kInfoBoxes[i], m_infoBoxes[i]);
}

void COptionsNewUIDlg::LoadPage()
{
    if (m_options) {
        WithOptionGroup(m_options->GetBrowserOptions(), [this](CBrowserOptions& browser) {
            m_loadedMode = int(browser.PreviewMode);
            m_loadedDelay = int(browser.PreviewDelay);
            m_loadedPlayMedia = int(browser.PreviewMCI);
            m_loadedPlaceholder = int(browser.ShowPreviewPlaceHolder);
            m_loadedInfoBits = int(browser.PreviewShowInfoImage);
        });
    }
    m_mode = m_loadedMode;
    // ApplyPage multiplies by 10 again: a stored 250 sits at position 25.
    m_delayPosition = m_loadedDelay / 10;
    m_playMedia = m_loadedPlayMedia != 0;
    m_placeholder = m_loadedPlaceholder != 0;
    m_infoBits = m_loadedInfoBits;
    // Bit i belongs to box i: 0x6 gives boxes 0, 1, 1 and a count of 2. Bits above the third stay
    // in m_infoBits but are left out of the count.
    for (std::size_t i = 0; i < kInfoBoxes.size(); ++i)
        m_infoBoxes[i] = (m_infoBits >> i) & 1;
    m_infoCount = std::popcount(unsigned(m_infoBits & 0x7));

    // A missing key or value reads as 1, so auto-play counts as on until something is stored.
    CRegistrySettings media;
    // Read only: looking at the value must not create the plug-in's key.
    m_loadedAutoPlay =
        media.SetReadKey(HKEY_CURRENT_USER, kMediaPlugInKey) == ERROR_SUCCESS ? media.ReadInt(u"MDEAutoPlay", 1) : 1;
    m_autoPlay = m_loadedAutoPlay != 0;
}

void COptionsNewUIDlg::ApplyPage()
{
    if (!m_options)
        return;
    WithOptionGroup(m_options->GetBrowserOptions(), [this](CBrowserOptions& browser) {
        const auto write = [this](DWORD& value, int now, int loaded) {
            if (now != loaded) {
                value = DWORD(now);
                m_changed = 1;
            }
        };
        write(browser.PreviewMCI, m_playMedia, m_loadedPlayMedia);
        write(browser.PreviewDelay, m_delayPosition * 10, m_loadedDelay);
        write(browser.PreviewMode, m_mode, m_loadedMode);
        write(browser.ShowPreviewPlaceHolder, m_placeholder, m_loadedPlaceholder);
    });
    // The key is opened for writing only when the setting differs, and m_changed is raised only if
    // the write succeeds.
    if (m_autoPlay != m_loadedAutoPlay) {
        CRegistrySettings media;
        media.Open(HKEY_CURRENT_USER, kMediaPlugInKey);
        if (media.WriteInt(u"MDEAutoPlay", m_autoPlay) == ERROR_SUCCESS)
            m_changed = 1;
    }
    WithOptionGroup(m_options->GetBrowserOptions(), [this](CBrowserOptions& browser) {
        // The bits are stored, not m_infoBoxes; OnInfoBox has kept them current on each click.
        if (m_infoBits != m_loadedInfoBits) {
            browser.PreviewShowInfoImage = DWORD(m_infoBits);
            m_changed = 1;
        }
    });
}

void COptionsNewUIDlg::ResetPage()
{
    m_mode = 4;
    m_delayPosition = 1;
    m_placeholder = 1;
    m_playMedia = 0;
    m_autoPlay = 0;
    // The next three must agree: bits 1 and 2 set, two boxes counted, boxes 1 and 2 checked. With
    // two checked, neither needs locking, hence the enabling of all boxes below.
    m_infoBits = 0x6;
    m_infoCount = 2;
    m_infoBoxes = {0, 1, 1};
    for (int id : kInfoBoxes)
        EnablePageControl(*this, id, true);
}

// Runs after the button has taken its new state, and updates bit, box value and count together.
// Starting from 0x6 with a count of 2, clearing box 1 leaves 0x4 and 1, and box 2 is then
// disabled; checking box 0 next gives 0x5 and 2, and box 2 is enabled again.
void COptionsNewUIDlg::OnInfoBox(std::size_t index)
{
    const int bit = 1 << index;
    if (PageButtonChecked(*this, kInfoBoxes[index])) {
        UpdateData(TRUE);
        m_infoBits |= bit;
        // Going from one to two frees the box that was locked as the last one.
        if (++m_infoCount == 2) {
            for (std::size_t other = 0; other < kInfoBoxes.size(); ++other) {
                if (other != index)
                    EnablePageControl(*this, kInfoBoxes[other], true);
            }
        }
        return;
    }
    m_infoBoxes[index] = 0;
    m_infoBits &= ~bit;
    if (--m_infoCount == 1) {
        for (std::size_t other = 0; other < kInfoBoxes.size(); ++other) {
            if (other != index && PageButtonChecked(*this, kInfoBoxes[other])) {
                EnablePageControl(*this, kInfoBoxes[other], false);
                break;
            }
        }
    }
}

void COptionsNewUIDlg::RunPhotoInfoPicker()
{
    const OptionsFieldPickers& pickers = GetOptionsFieldPickers();
    if (!pickers.generic || !m_options)
        return;
    // A working copy: the picker edits it outside the option group, and a cancel drops it with the
    // store untouched.
    std::vector<METADATA_TAG> tags;
    WithOptionGroup(m_options->GetBrowserOptions(),
                    [&tags](CBrowserOptions& browser) { browser.GetPreviewPhotoInfo(tags); });
    const std::vector<METADATA_TAG> defaults{CBrowserOptions::kDefaultPhotoInfoTag};
    if (pickers.generic(m_host, tags, this, defaults, 1) != IDOK)
        return;
    // Stored at once: cancelling the dialog afterwards keeps the new fields.
    WithOptionGroup(m_options->GetBrowserOptions(),
                    [&tags](CBrowserOptions& browser) { browser.SetPreviewPhotoInfo(tags); });
    // Raised on OK without comparing old and new fields.
    m_changed = 1;
}

bool COptionsNewUIDlg::OnCommand(int id, int code)
{
    for (std::size_t i = 0; i < kInfoBoxes.size(); ++i) {
        if (id == kInfoBoxes[i]) {
            OnInfoBox(i);
            return true;
        }
    }
    if (id == IDC_UI_PHOTO_INFO_FIELDS) {
        RunPhotoInfoPicker();
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

} // namespace orquil::options
