#pragma once
// The dialogs that choose develop settings groups (to copy, or to save as a named preset) and the
// two boxes that ask what to do with pending changes.

#include "imaging/CDevelopParams.h"
#include "ui/CDialog.h"

#include <QString>

// In a namespace: the file list's copy command still has a reduced dialog of the same name.
namespace develop_ui {

/// One check box per settings group (red-eye has none); OK needs at least one ticked.
class CDevelopSettingsDlgBase : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 27238;
    static constexpr int kNameCombo = 27346;
    static constexpr int kNameLabel = 27323;
    static constexpr int kIntroLabel = 27443;
    static constexpr int kSelectAll = 27348;
    static constexpr int kSelectNone = 27347;

    explicit CDevelopSettingsDlgBase(QWidget* parent);
    /// Takes the caller's groups; red-eye is never offered.
    void SetGroupMask(const DevelopGroupMask& mask);
    const DevelopGroupMask& GetGroupMask() const { return m_mask; }

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    virtual void UpdateOkButton();
    /// The boxes into the mask; how many are ticked.
    int ReadCheckBoxes();
    void WriteCheckBoxes();
    void EnableOk(bool enable);

    DevelopGroupMask m_mask;
};

class CDevelopCopySettingsDlg : public CDevelopSettingsDlgBase {
public:
    using CDevelopSettingsDlgBase::CDevelopSettingsDlgBase;

protected:
    BOOL OnInitDialog() override;
};

/// Names the preset too; the names of the stored global presets are offered, an existing one is
/// replaced only after a question.
class CDevelopSaveSettingsDlg : public CDevelopSettingsDlgBase {
public:
    static constexpr int kMaxNameLength = 100;

    using CDevelopSettingsDlgBase::CDevelopSettingsDlgBase;
    void SetGroupMaskAndName(const DevelopGroupMask& mask, const std::u16string& name);
    void GetGroupMaskAndName(DevelopGroupMask& mask, std::u16string& name) const;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void UpdateOkButton() override;
    void OnOK() override;

private:
    QString EnteredName() const;
    std::u16string m_name;
};

/// Leaving a mode with pending changes: 1 save, 0 discard, 2 save as, 3 cancel (also Escape).
class CPendingProcessModeChangesMessageBox : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 27518;
    static constexpr int kCheckBox = 25728;

    CPendingProcessModeChangesMessageBox(QWidget* parent, bool showCheckBox);
    int GetCheckBoxState() const { return m_checkState; }

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnCancel() override { EndDialog(3); }

private:
    int m_checkState = 0;
    bool m_showCheckBox;
};

/// Edits the file's format cannot hold: 1 another format, 2 discard, 3 cancel (also Escape).
class CPendingNonEncodableEditsMessageBox : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 27519;

    explicit CPendingNonEncodableEditsMessageBox(QWidget* parent) : CDialog(kTemplate, parent) {}

protected:
    bool OnCommand(int id, int code) override;
    void OnCancel() override { EndDialog(3); }
};

} // namespace develop_ui
