#pragma once
// The presentation export wizard behind Create > PowerPoint-style presentation: the pictures and
// their order, the presentation and its slide layout, and the slide texts, whose page builds the
// presentation in Impress and closes the wizard.

#include "output/creators/CPowerPoint.h"
#include "output/presentations/CGallivoFileList.h"
#include "output/presentations/PicturePicker.h"

#include "imaging/CDIBPtr.h"
#include "ui/CPropertySheet.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DibView;
class QCheckBox;
class QFont;
class QLabel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orquil::creators {

class CPPTWizard;

class CPPTImageSelectionPage : public orquil::ui::CPropertyPage {
public:
    explicit CPPTImageSelectionPage(CPPTWizard& wizard);
    void OnHelp() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    /// Adds the pictures not listed yet; a file that is not a picture is left out with string 1468.
    void AddFiles(const std::vector<std::u16string>& paths);
    /// The Add button: the wizard's picture picker (a plain file dialog without one), then AddFiles.
    void PickFiles();
    void RemoveSelected();
    void MoveUp();
    void MoveDown();
    void UpdateButtons();
    orquil::presentations::CGallivoFileList* List() const { return m_list; }
    QPushButton* MoveUpButton() const { return m_up; }
    QPushButton* MoveDownButton() const { return m_down; }

private:
    CPPTWizard& m_wizard;
    orquil::presentations::CGallivoFileList* m_list = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    bool m_filled = false;
};

class CPPTPresentationPage : public orquil::ui::CPropertyPage {
public:
    explicit CPPTPresentationPage(CPPTWizard& wizard);
    void OnHelp() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    void UpdateControls();

    QRadioButton* NewPresentation() const { return m_new; }
    QRadioButton* ExistingPresentation() const { return m_existing; }
    QSpinBox* Seconds() const { return m_seconds; }
    QLineEdit* PresentationPath() const { return m_presentation; }
    QComboBox* InsertPosition() const { return m_insert; }
    QComboBox* Layout() const { return m_layout; }
    QCheckBox* LinkPictures() const { return m_link; }
    QCheckBox* UseTemplate() const { return m_useTemplate; }
    QLineEdit* TemplatePath() const { return m_template; }

private:
    CPPTWizard& m_wizard;
    QRadioButton* m_new = nullptr;
    QRadioButton* m_existing = nullptr;
    QSpinBox* m_seconds = nullptr;
    QLineEdit* m_presentation = nullptr;
    QPushButton* m_browsePresentation = nullptr;
    QComboBox* m_insert = nullptr;
    QComboBox* m_layout = nullptr;
    QCheckBox* m_link = nullptr;
    QCheckBox* m_useTemplate = nullptr;
    QLineEdit* m_template = nullptr;
    QPushButton* m_browseTemplate = nullptr;
};

class CPPTTextPage : public orquil::ui::CPropertyPage {
public:
    explicit CPPTTextPage(CPPTWizard& wizard);
    void OnHelp() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    /// Keeps the texts and lets the preview picture go, so the next visit shows the then first one.
    int OnWizardBack() override;
    /// Builds the presentation and closes the wizard; an automation error shows its description.
    int OnWizardNext() override;

    QCheckBox* Enabled(int kind) const { return m_enabled[kind]; }
    QLineEdit* Template(int kind) const { return m_templates[kind]; }
    QComboBox* Alignment(int kind) const { return m_alignments[kind]; }
    QCheckBox* Fill(int kind) const { return m_fill[kind]; }
    QLabel* Preview(int kind) const { return m_previews[kind]; }
    QPushButton* InsertField(int kind) const { return m_insertField[kind]; }
    QPushButton* FontButton(int kind) const { return m_font[kind]; }
    /// The view of the first picture of the list, fitted into the preview; it shows no bitmap when
    /// the picture does not decode.
    DibView* PreviewPicture() const { return m_picture; }
    /// What the font, colour and fill buttons choose (the notes keep black text without fill).
    void SetFont(int kind, const QFont& font);
    void SetTextColor(int kind, std::uint32_t color);
    void SetFillColor(int kind, std::uint32_t color);
    const PPTTextSettings& Texts(int kind) const { return m_texts[kind]; }

private:
    void Store();
    void UpdatePreview(int kind);
    void UpdateControls();
    bool LoadPreviewPicture();
    void ClearPreviewPicture();
    /// Title and notes go on slides of one picture only.
    bool Single() const;
    CPPTWizard& m_wizard;
    PPTTextSettings m_texts[3];
    QCheckBox* m_enabled[3] = {};
    QLineEdit* m_templates[3] = {};
    QComboBox* m_alignments[3] = {};
    QCheckBox* m_fill[3] = {};
    QLabel* m_previews[3] = {};
    QPushButton* m_insertField[3] = {};
    QPushButton* m_font[3] = {};
    QPushButton* m_color[3] = {};
    QPushButton* m_fillColor[3] = {};
    /// The box the preview window centres itself in, sized to the bitmap within it.
    QWidget* m_pictureArea = nullptr;
    DibView* m_picture = nullptr;
    /// The bitmap the preview window shows: it never copies it, so it is kept here.
    CDIBPtr m_pictureDib;
    bool m_pictureLoaded = false;
};

class CPPTWizard : public orquil::ui::CPropertySheet {
public:
    explicit CPPTWizard(QWidget* owner);
    ~CPPTWizard() override;

    void SetInitialFiles(std::vector<std::u16string> paths) { m_initialFiles = std::move(paths); }
    const std::vector<std::u16string>& InitialFiles() const { return m_initialFiles; }
    CPowerPoint& Settings() { return m_settings; }
    /// The last page's Next says what it does, and gets its own text back on leaving.
    void SetFinalButton(bool on);
    /// The metadata field picker behind the text page's Insert Field: the chosen fields as
    /// placeholder tokens, none on Cancel. Without one the buttons stay disabled.
    using FieldPicker = std::function<std::optional<std::u16string>(QWidget* parent)>;
    void SetFieldPicker(FieldPicker picker) { m_fieldPicker = std::move(picker); }
    const FieldPicker& GetFieldPicker() const { return m_fieldPicker; }
    /// The program's item picker behind the pictures page's Add; without one a file dialog.
    void SetPicturePicker(orquil::presentations::BoundPicturePicker picker) { m_picturePicker = std::move(picker); }
    const orquil::presentations::BoundPicturePicker& GetPicturePicker() const { return m_picturePicker; }

    CPPTImageSelectionPage* ImagePage() const { return m_images; }
    CPPTPresentationPage* PresentationPage() const { return m_presentation; }
    CPPTTextPage* TextPage() const { return m_text; }

private:
    CPowerPoint m_settings;
    FieldPicker m_fieldPicker;
    orquil::presentations::BoundPicturePicker m_picturePicker;
    std::vector<std::u16string> m_initialFiles;
    QString m_nextText;
    int m_nextWidth = 0;
    CPPTImageSelectionPage* m_images;
    CPPTPresentationPage* m_presentation;
    CPPTTextPage* m_text;
};

/// A still picture whose header the decoder plug-ins read.
bool IsPresentationPicture(const std::u16string& path);

} // namespace orquil::creators
