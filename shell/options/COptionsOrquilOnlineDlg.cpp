/*
 * Shows and edits the online transfer settings, comparing with the option group itself instead of
 * a loaded snapshot. The folder is buffered in m_folder, because its label is only a display; the
 * other settings stay in the controls until ApplyPage reads them. LoadPage and ResetPage both end
 * in ShowGroupValues, which refreshes the controls from m_folder and the group, so both must be up
 * to date before it runs.
 */
#include "shell/options/COptionsOrquilOnlineDlg.h"

#include "shell/options/OptionsPageHelpers.h"
#include "shell/options/PidlPathOrName.h"
#include "core/ui/ShellLibraryHelper.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace orquil::options {

namespace {

// A count n selects item n - 1; counts the list does not offer select nothing.
void SelectOnlineCount(QWidget* control, DWORD count)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo)
        return;
    // With ten items, 3 selects index 2, while 0 or 12 clears the selection. Clearing matters
    // because Qt selects the first item when an empty list is filled, and ApplyPage would store
    // that 1.
    combo->setCurrentIndex(count >= 1 && count <= static_cast<DWORD>(combo->count()) ? static_cast<int>(count) - 1
                                                                                     : -1);
}

} // namespace

COptionsOrquilOnlineDlg::COptionsOrquilOnlineDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_ONLINE, nullptr, options, IDS_OPTIONS_ONLINE)
{
}

BOOL COptionsOrquilOnlineDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    m_icon = QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(IDI_ONLINE_FOLDER)));
    // A QIcon made from a missing file need not be null, so its pixmap is tested too.
    if (!m_icon.isNull() && !m_icon.pixmap(16, 16).isNull()) {
        for (int id : {IDC_ONLINE_CHOOSE_FOLDER, IDC_ONLINE_OPEN_FOLDER}) {
            if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
                button->setIcon(m_icon);
                button->setIconSize(QSize(16, 16));
            }
        }
    }
    return TRUE;
}

void COptionsOrquilOnlineDlg::FillCountList(int id)
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
    // ShowGroupValues calls this on each load and reset; a filled list is left alone, so no number
    // appears twice.
    if (!combo || combo->count() != 0)
        return;
    // The number is also kept as item data, which ApplyPage reads.
    for (int count = 1; count <= 10; ++count)
        combo->addItem(QString::number(count), count);
}

void COptionsOrquilOnlineDlg::LoadPage()
{
    if (m_options)
        m_folder = QString::fromStdU16String(m_options->GetOnlineOptions().GetGuard().Lock()->OnlineTempFolder);
    ShowGroupValues();
}

void COptionsOrquilOnlineDlg::ShowGroupValues()
{
    if (auto* folder = qobject_cast<QLabel*>(GetDlgItem(IDC_ONLINE_FOLDER)))
        folder->setText(m_folder);
    // The lists must be filled before SelectOnlineCount, which checks the count against the number
    // of items.
    FillCountList(IDC_ONLINE_UPLOADS);
    FillCountList(IDC_ONLINE_DOWNLOADS);
    if (!m_options)
        return;
    auto group = m_options->GetOnlineOptions();
    auto guard = group.GetGuard();
    const COnlineOptions* online = guard.Lock();
    SetPageButtonChecked(*this, IDC_ONLINE_PAUSE, online->OnlinePauseTransfersOnShutdown != 0);
    SetPageButtonChecked(*this, IDC_ONLINE_RESUME, online->OnlineResumeTransfersOnStartup != 0);
    SelectOnlineCount(GetDlgItem(IDC_ONLINE_DOWNLOADS), online->OnlineDownloadsCnt);
    SelectOnlineCount(GetDlgItem(IDC_ONLINE_UPLOADS), online->OnlineUploadsCnt);
    SetPageButtonChecked(*this, IDC_ONLINE_RATINGS_KEEP, online->OnlineRatingConversion == 0);
    SetPageButtonChecked(*this, IDC_ONLINE_RATINGS_CONVERT, online->OnlineRatingConversion == 1);
}

void COptionsOrquilOnlineDlg::ApplyPage()
{
    if (!m_options)
        return;
    auto group = m_options->GetOnlineOptions();
    // Writes only a value that differs and returns whether it did, which decides below if the
    // transfer manager is told about a new limit.
    const auto store = [this, &group](DWORD COnlineOptions::*field, DWORD value) {
        auto guard = group.GetGuard();
        COnlineOptions* online = guard.Lock();
        if (online->*field == value)
            return false;
        online->*field = value;
        m_changed = 1;
        return true;
    };
    {
        auto guard = group.GetGuard();
        COnlineOptions* online = guard.Lock();
        if (online->OnlineTempFolder != m_folder.toStdU16String()) {
            online->OnlineTempFolder = m_folder.toStdU16String();
            m_changed = 1;
        }
    }
    store(&COnlineOptions::OnlinePauseTransfersOnShutdown, PageButtonChecked(*this, IDC_ONLINE_PAUSE) ? 1 : 0);
    store(&COnlineOptions::OnlineResumeTransfersOnStartup, PageButtonChecked(*this, IDC_ONLINE_RESUME) ? 1 : 0);
    store(&COnlineOptions::OnlineRatingConversion, PageButtonChecked(*this, IDC_ONLINE_RATINGS_KEEP) ? 0 : 1);
    const auto selectedCount = [this](int id) -> int {
        auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
        // 0 stands for no selection. The lists start at 1, so it is never a real count, and the
        // tests below then leave the stored one alone.
        return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
    };
    // Going from 2 to 5 stores 5 and passes it to the manager, if there is one. An unchanged 5
    // stops at store.
    if (const int uploads = selectedCount(IDC_ONLINE_UPLOADS);
        uploads > 0 && store(&COnlineOptions::OnlineUploadsCnt, static_cast<DWORD>(uploads))) {
        if (IOnlineTransferLimits* manager = group.GetGuard().Lock()->GetTransferManager())
            manager->SetMaxUploads(uploads);
    }
    if (const int downloads = selectedCount(IDC_ONLINE_DOWNLOADS);
        downloads > 0 && store(&COnlineOptions::OnlineDownloadsCnt, static_cast<DWORD>(downloads))) {
        if (IOnlineTransferLimits* manager = group.GetGuard().Lock()->GetTransferManager())
            manager->SetMaxDownloads(downloads);
    }
}

void COptionsOrquilOnlineDlg::ResetPage()
{
    if (m_options) {
        auto group = m_options->GetOnlineOptions();
        group.GetGuard().Lock()->SetDefaults();
    }
    // Set separately, because ShowGroupValues takes the folder from m_folder and not from the
    // group.
    m_folder = QString::fromStdU16String(COnlineOptions::DefaultTempFolder());
    ShowGroupValues();
}

bool COptionsOrquilOnlineDlg::OnCommand(int id, int code)
{
    if (id == IDC_ONLINE_CHOOSE_FOLDER && code == orquil::ui::notices::BN_CLICKED) {
        OnChooseFolder();
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsOrquilOnlineDlg::OnChooseFolder()
{
    LPITEMIDLIST start = nullptr;
    // If the folder text cannot be parsed, the dialog gets a null start folder.
    if (!ParseDisplayNameToPidl(m_folder.toStdU16String(), &start))
        start = nullptr;
    const UniquePidl startList(start);
    LPITEMIDLIST chosen = nullptr;
    const CString title(orquil::lang::LoadString(IDS_ONLINE_CHOOSE_FOLDER));
    if (BrowseForFolderPidl(this, title, startList.get(), &chosen, TRUE) && chosen) {
        // The owner frees the list even when no text can be made from it; m_folder then stays as
        // it was. A new folder reaches the options only in ApplyPage.
        const UniquePidl chosenList(chosen);
        std::u16string text;
        if (GetPidlPathOrName(chosenList.get(), text)) {
            m_folder = QString::fromStdU16String(text);
            if (auto* folder = qobject_cast<QLabel*>(GetDlgItem(IDC_ONLINE_FOLDER)))
                folder->setText(m_folder);
        }
    } else if (chosen) {
        // The call failed but still returned a list, which has no owner here and is freed by hand.
        ShellFree(chosen);
    }
}

} // namespace orquil::options
