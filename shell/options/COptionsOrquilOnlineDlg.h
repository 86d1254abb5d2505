#pragma once
// The online service page: the local transfer folder, pausing and resuming transfers, rating
// conversion, and how many uploads and downloads run at once. New limits reach the running transfer
// manager at once. The stored sign-in data is neither shown nor touched.

#include "shell/options/COptionsDlgTemplate.h"

#include <QIcon>

namespace orquil::options {

inline constexpr int IDD_OPTIONS_ONLINE = 21908;
inline constexpr unsigned IDS_OPTIONS_ONLINE = 21905;
inline constexpr unsigned IDS_ONLINE_CHOOSE_FOLDER = 21906;
inline constexpr int IDI_ONLINE_FOLDER = 306;
inline constexpr int IDC_ONLINE_FOLDER = 4045;
inline constexpr int IDC_ONLINE_CHOOSE_FOLDER = 10403;
inline constexpr int IDC_ONLINE_OPEN_FOLDER = 22068;
inline constexpr int IDC_ONLINE_PAUSE = 21956;
inline constexpr int IDC_ONLINE_RESUME = 21957;
inline constexpr int IDC_ONLINE_RATINGS_KEEP = 21960;
inline constexpr int IDC_ONLINE_RATINGS_CONVERT = 21961;
inline constexpr int IDC_ONLINE_UPLOADS = 10430;
inline constexpr int IDC_ONLINE_DOWNLOADS = 22073;

class COptionsOrquilOnlineDlg : public COptionsDlgTemplate {
public:
    explicit COptionsOrquilOnlineDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    /// Puts the group itself back to its defaults at once (and the transfer manager's limits).
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x8000000; }

    const QString& GetTransferFolder() const { return m_folder; }

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void FillCountList(int id);
    void ShowGroupValues();
    void OnChooseFolder();

    QString m_folder;
    QIcon m_icon;
};

} // namespace orquil::options
