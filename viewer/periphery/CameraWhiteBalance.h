#pragma once
// How the camera set its white balance, sorted into the develop presets' classes, and the
// warning about a file name that could not be handled because of its characters.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <string>

class QLabel;

namespace orquil::viewer {

/// One metadata field of the entry as text; true only when it exists and the text is not empty.
bool ReadWhiteBalanceText(const DirEntryRefCountPtr& entry, int field, std::u16string& text);
/// The class 0-24 of the entry's white balance: 0 when none is recorded (the maker-note fields
/// 336, 241, 225, 265, 210, then the EXIF white balance 123, the first with a text).
int ClassifyCameraWhiteBalance(const DirEntryRefCountPtr& entry);

} // namespace orquil::viewer

class CUnicodeErrDlg : public QDialog {
public:
    static constexpr int kTemplateId = 21577;
    static constexpr int kTextId = 21677;
    static constexpr int kNameId = 21678;
    static constexpr int kIconId = 21581;
    static constexpr int kHelpId = 21580;
    static constexpr int kHelpTopic = 115000;
    static constexpr UINT kNameErrorText = 21679;

    CUnicodeErrDlg(QWidget* parent, std::u16string fileName);
    /// Fills the texts (only with a name) and the warning icon.
    void OnInitDialog();
    QLabel* TextLabel() const { return m_text; }
    QLabel* NameLabel() const { return m_name; }
    QLabel* IconLabel() const { return m_icon; }

private:
    std::u16string m_fileName;
    QLabel* m_text = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_icon = nullptr;
};
