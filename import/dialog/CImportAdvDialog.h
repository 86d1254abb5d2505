#pragma once
// The advanced import options: which date the catalogue gives each file (the date taken, the
// file's date, or a date chosen here) and where the partners of RAW+JPEG pairs go. The radio
// buttons change the session at once; OK takes the subfolder name and the date, Cancel puts the
// modes and the name back. The values are kept in the settings key between imports.

#include "import/CImportSession.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <string>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace orquil::importdialog {

class CImportAdvDialog final : public QDialog {
public:
    CImportAdvDialog(CImportSession& session, QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

    QRadioButton* DateButton(int mode) const { return m_date[mode]; }
    QRadioButton* PairButton(int mode) const { return m_pair[mode]; }
    QDateTimeEdit* DatePicker() const { return m_picker; }
    QLineEdit* SubfolderEdit() const { return m_subfolder; }

private:
    void OnDateMode(int mode);
    void OnPairMode(int mode);

    CImportSession& m_session;
    std::u16string m_savedSubfolder;
    std::int32_t m_savedDateMode = 0;
    std::uint32_t m_savedPairMode = 0;
    QRadioButton* m_date[3] = {};
    QRadioButton* m_pair[3] = {};
    QDateTimeEdit* m_picker = nullptr;
    QLabel* m_subfolderLabel = nullptr;
    QLineEdit* m_subfolder = nullptr;
};

/// "ImportAdvExifDate", "ImportAdvSysTime" (only with date mode 2), "ImportAdvRawJpg" and
/// "ImportAdvSubFolder" into the session; absent or damaged values leave the session's own.
void ReadAdvancedImportOptions(HKEY root, const std::u16string& keyPath, CImportSession& session);
/// The same values from the session ("ImportAdvSysTime" only with date mode 2).
void WriteAdvancedImportOptions(HKEY root, const std::u16string& keyPath, const CImportSession& session);

} // namespace orquil::importdialog
