/*
 * Edits fifteen list settings held in arrays indexed by FileListPageValue, with one table tying
 * each index to its control and reset value. LoadPage gathers them from four option groups into
 * m_loaded and m_edited, the control exchange updates m_edited, and ApplyPage stores the entries
 * that differ. Twelve sit in the file-list group and are reached through a member pointer; the
 * other three are handled by name. The filter and tip-field buttons run their own dialogs and
 * report to the owning options dialog. AddUpdateFlags depends on what the last ApplyPage recorded.
 */
#include "shell/options/COptionsNewFilelistDlg.h"

#include "shell/options/CFiltersDlg.h"
#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/OptionsPageServices.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/GeneralOptions.h"
#include "options/ThumbnailOptions.h"

#include <QAbstractButton>

namespace orquil::options {

namespace {

// Indexes into m_loaded and m_edited, so they run from 0 without gaps and must number kValueCount.
// A new entry also needs a row in the box table, a place in the apply order and either a member
// below or its own branch in LoadPage and ApplyPage.
enum FileListPageValue {
    kFlGroupArchives,
    kFlHighlight,
    kFlSelectNew,
    kFlFolderThumbs,
    kFlEmbedded,
    kFlHighQuality,
    kFlShellMenu,
    kFlInfoTips,
    kFlPopupsShift,
    kFlRememberSort,
    kFlHotTracking,
    kFlAnimations,
    kFlAutoHideTips,
    kFlTextTips,
    kFlTipThumbs,
};

struct FileListPageBox {
    int value;
    int id; // 0 for the highlight radio group
    // Also what LoadPage uses when there are no options.
    int reset;
};
constexpr FileListPageBox kFileListPageBoxes[] = {
    {kFlGroupArchives, IDC_FILE_LIST_GROUP_ARCHIVES, 0},
    {kFlHighlight, 0, 2},
    {kFlSelectNew, IDC_FILE_LIST_SELECT_NEW, 1},
    {kFlFolderThumbs, IDC_FILE_LIST_FOLDER_THUMBS, 1},
    {kFlEmbedded, IDC_FILE_LIST_EMBEDDED, 1},
    {kFlHighQuality, IDC_FILE_LIST_HIGH_QUALITY, 1},
    {kFlShellMenu, IDC_FILE_LIST_SHELL_MENU, 0},
    {kFlInfoTips, IDC_FILE_LIST_INFO_TIPS, 1},
    {kFlPopupsShift, IDC_FILE_LIST_POPUPS_SHIFT, 0},
    {kFlRememberSort, IDC_FILE_LIST_REMEMBER_SORT, 1},
    {kFlHotTracking, IDC_FILE_LIST_HOT_TRACKING, 1},
    {kFlAnimations, IDC_FILE_LIST_ANIMATIONS, 1},
    {kFlAutoHideTips, IDC_FILE_LIST_AUTO_HIDE_TIPS, 0},
    {kFlTextTips, IDC_FILE_LIST_TEXT_TIPS, 0},
    {kFlTipThumbs, IDC_FILE_LIST_TIP_THUMBS, 1},
};
// Compares counts alone; a value listed twice and another left out would still pass.
static_assert(std::size(kFileListPageBoxes) == COptionsNewFilelistDlg::kValueCount);

// The values kept in the file-list group, by member.
DWORD CFileListOptions::*FileListPageMember(int value)
{
    // Null marks the three values kept in other groups: folder thumbnails, the shell menu and hot
    // tracking. LoadPage and ApplyPage name those directly; a further null would be skipped on
    // loading and must not reach the member access in ApplyPage.
    switch (value) {
    case kFlGroupArchives: return &CFileListOptions::GroupArchives;
    case kFlHighlight: return &CFileListOptions::HighlightStyle;
    case kFlSelectNew: return &CFileListOptions::AutoSelectNewFiles;
    case kFlEmbedded: return &CFileListOptions::UseEmbeddedThumbnails;
    case kFlHighQuality: return &CFileListOptions::GenerateHighQualityThumb;
    case kFlInfoTips: return &CFileListOptions::ShowInfoTips;
    case kFlPopupsShift: return &CFileListOptions::ShowPopupsWithShift;
    case kFlRememberSort: return &CFileListOptions::RememberFolderSort;
    case kFlAnimations: return &CFileListOptions::UseAnimations;
    case kFlAutoHideTips: return &CFileListOptions::AutoHideInfoTips;
    case kFlTextTips: return &CFileListOptions::ShowTextInfoTips;
    case kFlTipThumbs: return &CFileListOptions::ShowTipThumbs;
    default: return nullptr;
    }
}

// The order ApplyPage writes in.
constexpr int kFileListApplyOrder[] = {kFlGroupArchives, kFlHighlight,   kFlSelectNew,   kFlFolderThumbs,
                                       kFlRememberSort,  kFlEmbedded,    kFlHighQuality, kFlShellMenu,
                                       kFlInfoTips,      kFlPopupsShift, kFlHotTracking, kFlAnimations,
                                       kFlAutoHideTips,  kFlTextTips,    kFlTipThumbs};

} // namespace

COptionsNewFilelistDlg::COptionsNewFilelistDlg(COptions* options, IOptionsDataManager* dataManager, void* host)
    : COptionsDlgTemplate(IDD_OPTIONS_FILE_LIST, nullptr, options, IDS_OPTIONS_FILE_LIST), m_dataManager(dataManager),
      m_host(host)
{
}

void COptionsNewFilelistDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    for (const FileListPageBox& box : kFileListPageBoxes) {
        if (box.id)
            orquil::ui::DDX_Check(dx, box.id, m_edited[box.value]);
        else
            orquil::ui::DDX_Radio(dx, IDC_FILE_LIST_HIGHLIGHT_FIRST, m_edited[box.value]);
    }
}

void COptionsNewFilelistDlg::LoadPage()
{
    if (m_options) {
        {
            auto list = m_options->GetFileListOptions().GetGuard().Lock();
            for (int value = 0; value < kValueCount; ++value) {
                if (auto member = FileListPageMember(value))
                    m_loaded[value] = static_cast<int>((*list).*member);
            }
        }
        // Reduces flags to 0 or 1 so that they compare equal to an untouched check box: a stored 4
        // loads as 1 and is left alone unless the box changes.
        for (int value = 0; value < kValueCount; ++value) {
            if (value != kFlHighlight && FileListPageMember(value)) // the style is an index, kept as stored
                m_loaded[value] = m_loaded[value] != 0;
        }
        m_loaded[kFlFolderThumbs] = m_options->GetThumbnailOptions().GetGuard().Lock()->ShowThumbOnFolder != 0;
        m_loaded[kFlShellMenu] = m_options->GetGenericOptions().GetGuard().Lock()->ShowShellContextAsDefault != 0;
        m_loaded[kFlHotTracking] = m_options->GetBrowserOptions().GetGuard().Lock()->HotTracking != 0;
    } else {
        for (const FileListPageBox& box : kFileListPageBoxes)
            m_loaded[box.value] = box.reset;
    }
    m_edited = m_loaded;
    // Follows m_edited, not the control, so it must come after the copy above.
    UpdateHighQualityEnabling();
}

BOOL COptionsNewFilelistDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    UpdateTipFieldsEnabling();
    return TRUE;
}

void COptionsNewFilelistDlg::UpdateHighQualityEnabling()
{
    if (QWidget* box = GetDlgItem(IDC_FILE_LIST_HIGH_QUALITY))
        box->setEnabled(m_edited[kFlEmbedded] != 0);
}

void COptionsNewFilelistDlg::UpdateTipFieldsEnabling()
{
    // Reads the button itself because a click on it does not refresh m_edited. With no such button
    // the field picker is disabled.
    const auto* text = qobject_cast<const QAbstractButton*>(GetDlgItem(IDC_FILE_LIST_TEXT_TIPS));
    EnableTipFields(text && text->isChecked());
}

void COptionsNewFilelistDlg::EnableTipFields(bool textTips)
{
    // Without a field picker in the program the button stays off.
    if (QWidget* button = GetDlgItem(IDC_FILE_LIST_TIP_FIELDS))
        button->setEnabled(textTips && GetOptionsFieldPickers().tiles);
}

COptionsDlg* COptionsNewFilelistDlg::OwnerDialog() const
{
    // Null when the page's top-level window is not the options dialog; callers test for it.
    return dynamic_cast<COptionsDlg*>(window());
}

bool COptionsNewFilelistDlg::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_FILE_LIST_EMBEDDED:
        // Brings the click into m_edited first, since the enabling below reads it there.
        UpdateData(TRUE);
        UpdateHighQualityEnabling();
        return true;
    case IDC_FILE_LIST_TEXT_TIPS: UpdateTipFieldsEnabling(); return true;
    case IDC_FILE_LIST_FILTERS: OnFilters(); return true;
    case IDC_FILE_LIST_TIP_FIELDS: OnTipFields(); return true;
    default: break;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsNewFilelistDlg::OnFilters()
{
    CFiltersDlg filters(this, m_options);
    if (filters.DoModal() == IDOK) {
        if (COptionsDlg* owner = OwnerDialog())
            owner->SetFiltersChanged();
    }
}

void COptionsNewFilelistDlg::OnTipFields()
{
    const OptionsFieldPickers& pickers = GetOptionsFieldPickers();
    if (!pickers.tiles || !m_options)
        return;
    // An OK here has already stored the fields, so the owner is told at once instead of through
    // m_changed.
    if (pickers.tiles(kTilesPickerInfoTipMode, m_host, m_options->GetFileListOptions(), nullptr) == IDOK) {
        if (COptionsDlg* owner = OwnerDialog())
            owner->SetSubDialogChanged();
    }
}

void COptionsNewFilelistDlg::ApplyPage()
{
    // Cleared even when there is nothing to apply, so AddUpdateFlags does not report a change from
    // an earlier call.
    m_embeddedChanged = false;
    if (!m_options)
        return;
    for (const int value : kFileListApplyOrder) {
        if (m_edited[value] == m_loaded[value])
            continue;
        // A highlight of -1 wraps to a huge DWORD here, but its branch below moves on to the next
        // value before it could be stored.
        const auto stored = static_cast<DWORD>(m_edited[value]);
        if (value == kFlFolderThumbs)
            m_options->GetThumbnailOptions().GetGuard().Lock()->ShowThumbOnFolder = stored;
        else if (value == kFlShellMenu)
            m_options->GetGenericOptions().GetGuard().Lock()->ShowShellContextAsDefault = stored;
        else if (value == kFlHotTracking)
            m_options->GetBrowserOptions().GetGuard().Lock()->HotTracking = stored;
        else if (value == kFlHighlight && m_edited[value] < 0)
            continue; // no button checked: the stored style stays
        else
            m_options->GetFileListOptions().GetGuard().Lock()->*FileListPageMember(value) = stored;
        m_changed = 1;
        if (value == kFlEmbedded)
            m_embeddedChanged = true;
        // The data manager gets the new setting directly, and only when it differs from the loaded
        // one.
        if (value == kFlHighQuality && m_dataManager)
            m_dataManager->SetGenerateHighQualityThumbs(m_edited[value]);
    }
}

void COptionsNewFilelistDlg::AddUpdateFlags(uint32_t* flags)
{
    *flags |= 0x1000;
    // Meaningful after ApplyPage: set if that call stored a new embedded-thumbnail choice.
    if (m_embeddedChanged)
        *flags |= 0x80000;
}

void COptionsNewFilelistDlg::ResetPage()
{
    // Reaches m_edited alone, so the store changes on the next ApplyPage. The highlight returns to
    // index 2 and embedded thumbnails to 1, which enables the high-quality box below.
    for (const FileListPageBox& box : kFileListPageBoxes)
        m_edited[box.value] = box.reset;
    UpdateHighQualityEnabling();
    // The box is set from the members afterwards, without a click: the button follows here.
    EnableTipFields(m_edited[kFlTextTips] != 0);
}

} // namespace orquil::options
