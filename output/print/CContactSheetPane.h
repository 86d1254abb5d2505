#pragma once
// The contact-sheet format pane of the print dialog: the named presets (choose, save as,
// delete), the gaps between cells and the cell decorations (frame, bevel, edge fade, matte,
// drop shadow). Every change lays the pages out again.

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orquil::print {

class CPrintDlg;

class CContactSheetPane : public QWidget {
public:
    CContactSheetPane(CPrintDlg& dialog, QWidget* parent = nullptr);

    void LoadControls();
    /// The stored presets of the dialog's family, "Default" left out.
    std::vector<std::u16string> PresetNames() const;
    /// Saves the current settings under a new name; false for a name that clashes with a key.
    bool SavePresetAs(const std::u16string& name);
    /// Loads a stored preset ("Default" for the default one) into the settings.
    void SelectPreset(const std::u16string& name);
    bool DeletePreset(const std::u16string& name);
    /// The Save As button with a name typed: a name that cannot be used is refused with a warning,
    /// an existing preset is replaced only when the user says yes. True when saved.
    bool SavePresetCommand(const std::u16string& name);
    /// The Delete button: the chosen preset goes when the user says yes. True when deleted.
    bool DeletePresetCommand();
    QComboBox* PresetList() const { return m_presets; }

    QCheckBox* FrameBox() const { return m_frame; }
    QCheckBox* ShadowBox() const { return m_shadow; }
    QCheckBox* BackgroundPictureBox() const { return m_backgroundPicture; }
    /// The frame thickness across (0) and down (1); usable while the frame is on.
    QLineEdit* FrameThicknessEdit(int axis) const { return axis == 0 ? m_thicknessX : m_thicknessY; }
    QLineEdit* SpacingEdit(int axis) const { return axis == 0 ? m_spacingX : m_spacingY; }
    /// The colour buttons of the frame, matte, edge, shadow and page, in that order: each shows
    /// its colour while its option is on, else the button face, and is greyed with its option.
    QPushButton* ColourButton(int which) const { return which >= 0 && which < 5 ? m_colours[which] : nullptr; }
    /// The Choose buttons of the frame (false) and background (true) pictures.
    QPushButton* ChooseButton(bool background) const { return background ? m_chooseBackground : m_chooseFrame; }
    /// Takes the file chosen for the frame or background picture (empty: the choice was
    /// cancelled). Without a file the decoders accept, the option goes back to its colour, with a
    /// warning when a file was chosen. True when the picture is used.
    bool UsePicture(bool background, const std::u16string& chosen);

private:
    void FillPresets(const std::u16string& selected);
    void Changed();
    void ChoosePicture(bool background);
    void EnableFrameControls();
    /// Greys the colour and picture buttons with their options and paints the swatches.
    void ShowColourButtons();
    /// A gap or thickness moved by its arrows: a tenth of the shown unit, or a whole pixel in a
    /// sheet file; never below 0.
    void StepLength(QLineEdit* edit, int step);
    bool InPixels() const;

    CPrintDlg& m_dialog;
    bool m_loading = false;
    QComboBox* m_presets = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_delete = nullptr;
    QLineEdit* m_spacingX = nullptr;
    QLineEdit* m_spacingY = nullptr;
    QLineEdit* m_thicknessX = nullptr;
    QLineEdit* m_thicknessY = nullptr;
    QCheckBox* m_frame = nullptr;
    QCheckBox* m_bevel = nullptr;
    QCheckBox* m_edgeFade = nullptr;
    QCheckBox* m_matte = nullptr;
    QCheckBox* m_shadow = nullptr;
    QCheckBox* m_framePicture = nullptr;
    QCheckBox* m_backgroundPicture = nullptr;
    QPushButton* m_colours[5] = {};
    QPushButton* m_chooseFrame = nullptr;
    QPushButton* m_chooseBackground = nullptr;
};

} // namespace orquil::print
