/*
 * Shows three dithering lists whose entries depend on the screen's colour depth, and maps list
 * positions to stored option values and back. The lists themselves hold the edits, so LoadPage
 * sets their selections and ApplyPage reads them again. The depth seen at load time is kept,
 * because loaded values can be compared only with selections made for the same depth.
 */
#include "shell/options/COptionsDisplayDitherDlg.h"

#include "core/ui/BitmapFunctions.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QComboBox>

namespace orquil::options {

namespace {

// The position in this array is the list number used throughout: 0 view, 1 preview, 2 thumbnails.
// The value arrays below must keep the same order.
constexpr int kDitherLists[] = {IDC_DITHER_VIEW, IDC_DITHER_PREVIEW, IDC_DITHER_THUMBNAILS};

DWORD* Dither8Value(CDisplayOptions& group, int list)
{
    DWORD* values[] = {&group.Dither8, &group.Dither8PV, &group.Dither8TN};
    return values[list];
}

DWORD* Dither16Value(CDisplayOptions& group, int list)
{
    DWORD* values[] = {&group.Dither16, &group.Dither16PV, &group.Dither16TN};
    return values[list];
}

// At 8 bits the items stand for the values 1, 2, 3 (the thumbnail list offers only 1 and 2).
int Dither8Item(DWORD value, int list, int itemBefore)
{
    // A value that is not offered takes the previous list's item. With thumbnails at 3 and the
    // preview on item 1, the thumbnail list also gets item 1.
    const DWORD offered = list == 2 ? 2 : 3;
    if (value >= 1 && value <= offered)
        return static_cast<int>(value) - 1;
    return itemBefore;
}

} // namespace

COptionsDisplayDitherDlg::COptionsDisplayDitherDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_DITHER, nullptr, options, IDS_OPTIONS_DITHER)
{
}

BOOL COptionsDisplayDitherDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    FillLists(GetScreenColorDepth());
    // Again, now that the lists have items to select.
    LoadPage();
    return TRUE;
}

void COptionsDisplayDitherDlg::FillLists(int depth)
{
    const auto text = [](unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); };
    for (int list = 0; list < 3; ++list) {
        auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kDitherLists[list]));
        if (!combo)
            continue;
        combo->clear();
        if (depth == 8) {
            static constexpr unsigned kEightBitItems[] = {1018, 1020, 1019};
            for (int item = 0; item < (list == 2 ? 2 : 3); ++item)
                combo->addItem(text(kEightBitItems[item]));
        } else if (depth == 16) {
            combo->addItem(text(1017));
            combo->addItem(text(1018));
        } else {
            // At other depths the single disabled entry is for display, as ApplyPage writes values
            // at 8 and 16 bits alone.
            combo->addItem(text(1017));
            combo->setCurrentIndex(0);
            combo->setEnabled(false);
        }
    }
}

void COptionsDisplayDitherDlg::SelectItem(int list, int item)
{
    // An item beyond the end clears the selection, which GetSelection reports as -1 and ApplyPage
    // skips.
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kDitherLists[list])))
        combo->setCurrentIndex(item < combo->count() ? item : -1);
}

int COptionsDisplayDitherDlg::GetSelection(int list) const
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kDitherLists[list]));
    return combo ? combo->currentIndex() : -1;
}

void COptionsDisplayDitherDlg::LoadPage()
{
    // Recorded before the early return, so that ApplyPage can notice a switch from a depth that
    // loads no values.
    m_loadedDepth = GetScreenColorDepth();
    if (!m_options || (m_loadedDepth != 8 && m_loadedDepth != 16))
        return;
    auto group = m_options->GetDisplayOptions();
    auto guard = group.GetGuard();
    CDisplayOptions* display = guard.Lock();
    int itemBefore = 0;
    for (int list = 0; list < 3; ++list) {
        if (m_loadedDepth == 8) {
            m_loaded8[list] = *Dither8Value(*display, list);
            itemBefore = Dither8Item(m_loaded8[list], list, itemBefore);
            SelectItem(list, itemBefore);
        } else {
            m_loaded16[list] = *Dither16Value(*display, list);
            SelectItem(list, m_loaded16[list] == 1 ? 1 : 0);
        }
    }
}

void COptionsDisplayDitherDlg::ApplyPage()
{
    const int depth = GetScreenColorDepth();
    if (!m_options)
        return;
    const bool sameDepth = depth == m_loadedDepth;
    auto group = m_options->GetDisplayOptions();
    for (int list = 0; list < 3; ++list) {
        const int selection = GetSelection(list);
        if (selection < 0)
            continue; // a list without a selection writes nothing
        if (depth == 8) {
            // The reverse of Dither8Item: item 0 is stored as 1, item 2 as 3.
            const DWORD value = static_cast<DWORD>(selection) + 1;
            if (sameDepth && value == m_loaded8[list])
                continue;
            *Dither8Value(*group.GetGuard().Lock(), list) = value;
            m_changed = 1;
        } else if (depth == 16) {
            const DWORD value = selection != 0 ? 1 : 0;
            if (sameDepth && value == m_loaded16[list])
                continue;
            *Dither16Value(*group.GetGuard().Lock(), list) = value;
            m_changed = 1;
        }
    }
    // A display switched while the dialog was open counts as a change at any depth.
    if (!sameDepth)
        m_changed = 1;
}

void COptionsDisplayDitherDlg::ResetPage()
{
    const int depth = GetScreenColorDepth();
    if (depth != 8 && depth != 16)
        return;
    // Both cases stand for the stored value 1, which is item 0 at 8 bits and item 1 at 16 bits.
    for (int list = 0; list < 3; ++list)
        SelectItem(list, depth == 8 ? 0 : 1);
}

} // namespace orquil::options
