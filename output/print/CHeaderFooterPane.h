#pragma once
// One of the print dialog's three text pages (header, footer, caption): whether the text is
// used, the text with its page and field tokens, font and colour, alignment or caption place, and
// a fixed number of lines. Typing lays the pages out once, half a second after the last key.

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

class CMetadataHandler;

namespace orquil::print {

class CPrintDlg;
struct CommonPrintSettings;
struct PrintLogFont;

class CHeaderFooterPane : public QWidget {
public:
    enum Kind { Header = 0, Footer = 1, Caption = 2 };
    CHeaderFooterPane(CPrintDlg& dialog, Kind kind, QWidget* parent = nullptr);

    /// Fills the controls from the record of the dialog's format (formats 1 to 3).
    void UpdateControls();
    /// The pending relayout of typed text, run now (tests fire the timer by hand).
    void FireTextTimer();
    bool IsTextTimerActive() const;
    /// Inserts the page-number (true) or page-count token at the caret.
    void InsertPageToken(bool number);
    /// The caption's Insert: the chosen metadata fields at the cursor.
    void InsertCaptionFields();
    /// Replaces the field picker (tests): the chosen text, empty for a cancel.
    void SetFieldPicker(std::function<std::u16string(CMetadataHandler&, QWidget*)> picker) { m_picker = std::move(picker); }

    QCheckBox* UseBox() const { return m_use; }
    QPlainTextEdit* TextEdit() const { return m_text; }
    QComboBox* AlignBox() const { return m_align; }
    QComboBox* PositionBox() const { return m_position; }
    QSpinBox* LinesSpin() const { return m_lines; }

private:
    std::function<std::u16string(CMetadataHandler&, QWidget*)> m_picker;
    CommonPrintSettings* Record() const;
    void UpdateEnabling();
    void ChooseFont();

    CPrintDlg& m_dialog;
    Kind m_kind;
    bool m_loading = false;
    QCheckBox* m_use = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_font = nullptr;
    QComboBox* m_align = nullptr;
    QComboBox* m_position = nullptr;
    QCheckBox* m_fixedLines = nullptr;
    QSpinBox* m_lines = nullptr;
    QTimer* m_textTimer = nullptr;
};

} // namespace orquil::print
