#pragma once
// The file name template editor of the acquire pages: the template with a button for the counter
// ("#") and one for metadata field tokens, and the name it gives a sample file.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orquil::acquire {

class CAcquireEditTemplateDlg final : public QDialog {
public:
    /// The tokens of the fields the user picks ("<group:field>" one after the other); empty when
    /// nothing was picked.
    using FieldPicker = std::function<std::u16string(QWidget* owner)>;
    /// The name a template gives the sample file (counter 1); false without one.
    using SampleExpander = std::function<bool(const std::u16string& templateText, std::u16string& name)>;

    /// Without a picker the fields button is disabled.
    CAcquireEditTemplateDlg(QWidget* parent, FieldPicker picker);

    void SetTemplate(const std::u16string& text);
    std::u16string GetTemplate() const;
    /// Without one the sample stays hidden.
    void SetSample(SampleExpander sample);

    /// Replaces the selection with "#".
    void InsertCounter();
    /// Inserts the picked fields' tokens at the caret.
    void InsertFields();

    QLineEdit* TemplateEdit() const { return m_text; }
    QLabel* SampleText() const { return m_sample; }
    QPushButton* FieldsButton() const { return m_fields; }

private:
    void UpdateSample();

    FieldPicker m_picker;
    SampleExpander m_expand;
    QLineEdit* m_text = nullptr;
    QPushButton* m_fields = nullptr;
    QLabel* m_sampleLabel = nullptr;
    QLabel* m_sample = nullptr;
};

} // namespace orquil::acquire
