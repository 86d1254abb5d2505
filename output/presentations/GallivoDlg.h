#pragma once
// The screensaver set-up: the list of the screensaver's pictures (reordered by dragging, trimmed
// with Remove), the screensaver's slideshow settings, and whether it is the desktop's screensaver.
// OK writes the picture list for the player's screensaver mode.

#include "output/presentations/PicturePicker.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace orquil::presentations {

/// A caption template expanded for one picture.
using PictureCaptionExpander = std::function<std::u16string(const std::u16string& text, const std::u16string& path)>;

class CGallivoDlg : public QDialog {
public:
    /// start: the frame's pictures; the saved list follows them.
    CGallivoDlg(QWidget* parent, std::vector<std::u16string> start);

    std::vector<std::u16string> Pictures() const;
    /// Adds still pictures; false when some paths were left out.
    bool AddPictures(const std::vector<std::u16string>& paths);
    /// The program's item picker behind Add; without one a file dialog.
    void SetPicturePicker(BoundPicturePicker picker) { m_picturePicker = std::move(picker); }
    /// Expands the screensaver's captions for each picture; without one they are written as typed.
    void SetCaptionExpander(PictureCaptionExpander expander) { m_expandCaption = std::move(expander); }
    /// The Add button: the chosen pictures join the list (string 1468 when some were refused).
    void OnAdd();
    void RemoveSelected();
    /// The OK step: false (and the dialog stays) with fewer than two pictures.
    bool Save();

    QListWidget* List() const { return m_list; }
    QPushButton* RemoveButton() const { return m_remove; }
    QCheckBox* DefaultBox() const { return m_default; }

    static constexpr UINT IDS_TITLE = 1463;
    static constexpr UINT IDS_ADD = 1464;
    static constexpr UINT IDS_REMOVE = 1465;
    static constexpr UINT IDS_SETTINGS = 1466;
    static constexpr UINT IDS_SET_AS_DEFAULT = 1467;
    static constexpr UINT IDS_REFUSED = 1468;
    static constexpr UINT IDS_TOO_FEW = 1477;
    static constexpr int IDC_HELP = 3418;

    void accept() override;

private:
    void AddRow(const std::u16string& path);
    void OnSettings();

    QListWidget* m_list = nullptr;
    QPushButton* m_remove = nullptr;
    QCheckBox* m_default = nullptr;
    BoundPicturePicker m_picturePicker;
    PictureCaptionExpander m_expandCaption;
};

/// Puts the set-up behind the Manage frame's screensaver command.
void InstallPresentationCommands();

} // namespace orquil::presentations
