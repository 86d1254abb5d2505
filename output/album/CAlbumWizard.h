#pragma once
// The five-page web album wizard over a controller: style, customisation, image settings,
// progress and finish, with the Preview, Generate now and Save settings buttons.

#include "output/album/CAlbumGeneratorController.h"

#include "ui/CPropertySheet.h"

#include <QDialog>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;

/// Asks for the name of settings to save; none when the user cancels. Tests give their own.
using AlbumSettingsNamePrompt = std::function<std::optional<std::u16string>(QWidget* owner)>;
void SetAlbumSettingsNamePrompt(AlbumSettingsNamePrompt prompt);
/// Chooses the metadata fields shown with the pictures (tags edited in place); false when the
/// user cancels. The program's is the generic field picker; tests give their own.
using AlbumFieldPicker = std::function<bool(QWidget* owner, std::vector<std::int32_t>& tags)>;
void SetAlbumFieldPicker(AlbumFieldPicker picker);
/// Chooses a header or footer logo, opening in the folder given; none when the user cancels.
/// The program's is the file dialog; tests give their own.
using AlbumImageChooser = std::function<std::optional<std::u16string>(QWidget* owner, const std::u16string& folder)>;
void SetAlbumImageChooser(AlbumImageChooser chooser);
/// Chooses the output folder, opening at the folder given; none when the user cancels. The
/// program's is the folder dialog; tests give their own.
using AlbumFolderChooser = std::function<std::optional<std::u16string>(QWidget* owner, const std::u16string& start)>;
void SetAlbumFolderChooser(AlbumFolderChooser chooser);

struct CHeaderFooterSetting;

/// The text, author, e-mail address and date of the header (mode 1) or the footer (mode 0).
/// OK stores them into the block and works its Include flags out again; Cancel changes nothing.
class CHeaderFooterDialog : public QDialog {
public:
    CHeaderFooterDialog(int mode, CHeaderFooterSetting& block, QWidget* parent);
    void accept() override;

private:
    CHeaderFooterSetting& m_block;
    QLineEdit* m_text;
    QLineEdit* m_author;
    QLineEdit* m_email;
    QCheckBox* m_hasDate;
    QDateEdit* m_date;
    /// The time of day of the date shown, kept when only the day is changed.
    QTime m_timeOfDay;
};

class CAlbumGeneratorPropertySheet : public orquil::ui::CPropertySheet {
public:
    CAlbumGeneratorPropertySheet(CAlbumGeneratorController& controller, QWidget* owner);

    CAlbumGeneratorController& Controller() { return m_controller; }
    /// The active page's values into the settings, checked first when validate is set.
    bool ApplyActivePage(bool validate);
    void OnPreview();
    void OnGenerateNow();
    void OnSaveSettings();
    /// What every page does first when shown: the wizard buttons of the page, Cancel, and the
    /// sheet's Preview, Generate now and Save settings (none while the album is written, only
    /// Save settings once it is).
    void UpdateButtons();
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* GenerateButton() const { return m_generate; }
    QPushButton* SaveSettingsButton() const { return m_save; }

    /// Page indexes.
    static constexpr int kStylePage = 0;
    static constexpr int kCustomizationPage = 1;
    static constexpr int kImagePage = 2;
    static constexpr int kProgressPage = 3;
    static constexpr int kFinishPage = 4;

private:
    CAlbumGeneratorController& m_controller;
    QPushButton* m_preview = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_save = nullptr;
};

/// Builds the sheet with its pages (not shown).
std::unique_ptr<CAlbumGeneratorPropertySheet> MakeAlbumWizard(CAlbumGeneratorController& controller, QWidget* owner);
/// Makes the controller run this wizard.
void InstallAlbumWizard();
