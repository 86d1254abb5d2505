#pragma once
// How the camera set its white balance, sorted into the develop presets' classes, and the
// warning about a file name that could not be handled because of its characters.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <string>

class QLabel;
struct CameraWhiteBalanceRecord;

namespace orquil::viewer {

/// One metadata field of the entry as text; true only when it exists and the text is not empty.
bool ReadWhiteBalanceText(const DirEntryRefCountPtr& entry, int field, std::u16string& text);
/// The class 0-24 of the entry's white balance: 0 when none is recorded (the maker-note fields
/// 336, 241, 225, 265, 210, then the EXIF white balance 123, the first with a text).
int ClassifyCameraWhiteBalance(const DirEntryRefCountPtr& entry);
/// The develop white-balance preset a class stands for: 1-7, 9 for any other class.
int WhiteBalancePresetOfClass(int whiteBalanceClass);
/// The white-balance temperature that the "Generic" develop defaults give a picture that is not RAW.
double GetGenericDevelopDefault();
/// The record the edit session asks the frame for: the generic default and the entry's preset
/// (9 without an entry). FALSE only without a record.
BOOL FillCameraWhiteBalance(const DirEntryRefCountPtr& entry, CameraWhiteBalanceRecord* record);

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
    /// Opens the dialog's help topic.
    void OnHelp();
    QLabel* TextLabel() const { return m_text; }
    QLabel* NameLabel() const { return m_name; }
    QLabel* IconLabel() const { return m_icon; }

private:
    std::u16string m_fileName;
    QLabel* m_text = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_icon = nullptr;
};

/// The warning about a file whose name holds characters that could not be handled, naming it as
/// the user reads it (nothing named for an empty path).
void ShowUnusableNameWarning(QWidget* parent, const std::u16string& path);
