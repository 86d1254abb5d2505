#pragma once
// Which kinds of items the file list shows: all files or a chosen set of kinds, and separately
// hidden files, thumbnail files and XMP sidecars. It writes the frame's file-list group on OK and
// ends with IDOK only when a switch changed.

#include "ui/CDialog.h"

#include <array>

class COptions;

namespace orquil::options {

inline constexpr int IDD_FILTERS = 123;
inline constexpr int IDC_FILTERS_ALL = 3120;
inline constexpr int IDC_FILTERS_SELECTED = 3121;
inline constexpr int IDC_FILTERS_IMAGES = 3095;
inline constexpr int IDC_FILTERS_MEDIA = 3122;
inline constexpr int IDC_FILTERS_ARCHIVES = 3124;
inline constexpr int IDC_FILTERS_FOLDERS = 3123;
inline constexpr int IDC_FILTERS_HIDDEN = 3125;
inline constexpr int IDC_FILTERS_THM = 10540;
inline constexpr int IDC_FILTERS_XMP = 10541;

class CFiltersDlg : public orquil::ui::CDialog {
public:
    CFiltersDlg(QWidget* parent, COptions* options);

    void UpdateEnabling();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    COptions* m_options;
    std::array<int, 8> m_opened{}; // images, media, archives, folders, hidden, thm, xmp, all files
};

} // namespace orquil::options
