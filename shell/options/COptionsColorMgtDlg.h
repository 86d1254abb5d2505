#pragma once
// The colour-management page: colour management on or off, the input profile, soft proofing with
// its profile and intent, colour-managed previews and the engine. Also runs as a dialog of its own
// from the frames' colour-management command (then OK stores at once).

#include "shell/options/COptionsDlgTemplate.h"
#include "core/ColorProfileDetails.h"
#include "core/ColorProfiles.h"
#include "platform/base/CString.h"

#include <QString>

namespace orquil::options {

inline constexpr int IDD_OPTIONS_COLORMGT = 172;
inline constexpr unsigned IDS_OPTIONS_COLORMGT = 1032;
inline constexpr int IDC_COLORMGT_ENABLED = 3901;
inline constexpr int IDC_COLORMGT_INPUT = 3890;
inline constexpr int IDC_COLORMGT_INPUT_LABEL = 3889;
inline constexpr int IDC_COLORMGT_PROOF = 22607;
inline constexpr int IDC_COLORMGT_PROOF_PROFILE = 3895;
inline constexpr int IDC_COLORMGT_PROOF_LABEL = 3896;
inline constexpr int IDC_COLORMGT_INTENT = 3892;
inline constexpr int IDC_COLORMGT_INTENT_LABEL = 3893;
inline constexpr int IDC_COLORMGT_PREVIEW = 3489;
inline constexpr int IDC_COLORMGT_ENGINE = 3894;
inline constexpr int IDC_COLORMGT_ENGINE_LABEL = 3897;
inline constexpr int IDC_COLORMGT_PROFILE_LIST = 3906;
inline constexpr int IDC_COLORMGT_HELP = 4034;
inline constexpr int IDD_COLOR_PROFILE_LIST = 154;
inline constexpr int IDC_COLOR_PROFILE_LIST_TEXT = 3907;
inline constexpr int kColorMgtHelpTopic = 111000;

/// The label texts of the details (strings 892 to 908) from the language bundle.
ColorProfileDetailLabels LoadColorProfileDetailLabels();

class COptionsColorMgtDlg : public COptionsDlgTemplate {
public:
    /// standAlone: run as a dialog of its own (parent: the window that asked for it).
    COptionsColorMgtDlg(QWidget* parent, COptions* options, int standAlone);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override;

    /// The details text of one listed description (empty when it is not listed or unreadable).
    QString GetProfileDetails(const CString& description) const;
    /// Every listed profile's details, each followed by two line ends.
    QString BuildProfileListText() const;
    const ColorProfileDescriptions& GetProfileDescriptions() const { return m_profiles; }
    const ColorProfileMap& GetProfileMap() const { return m_profileMap; }
    bool IsColorChanged() const { return m_colorChanged != 0; }
    bool IsStandAlone() const { return m_standAlone != 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    bool OnHelpInfo(int controlId) override;

    /// Shows the list of every profile's details (a modal dialog; tests replace it).
    virtual void ShowProfileList(const QString& text);

private:
    struct Values {
        CString inputProfile;
        CString proofProfile;
        int enabled = 1;
        int proof = 0;
        int proofIntent = 1;
        int preview = 1;
        int engine = 0;
    };

    bool FillLists();
    void SetChecks();
    void ApplyEnableRules();
    void UpdateTooltip(int comboId);
    void SelectDescription(int comboId, const CString& path);
    CString SelectedPath(int comboId, const CString& unchanged) const;

    Values m_loaded;
    Values m_edited;
    ColorProfileDescriptions m_profiles;
    ColorProfileMap m_profileMap;
    ColorProfileDetailLabels m_labels;
    int m_standAlone = 0;
    int m_colorChanged = 0;
};

/// The details of every installed profile, read-only.
class CColorProfileListDlg : public orquil::ui::CDialog {
public:
    CColorProfileListDlg(QWidget* parent, QString text);
    const QString& GetText() const { return m_text; }

protected:
    BOOL OnInitDialog() override;

private:
    QString m_text;
};

} // namespace orquil::options
