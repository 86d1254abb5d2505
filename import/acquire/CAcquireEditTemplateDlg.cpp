/*
 * Lets the user edit a name template while a sample line shows what it produces. Every change of
 * the text box, whether typed, set or inserted by a button, runs UpdateSample() through
 * textChanged, which asks the caller's expander for the name. The picker and the expander are both
 * optional callbacks, and the dialog hides or disables what depends on a missing one.
 */
#include "import/acquire/CAcquireEditTemplateDlg.h"

#include "platform/lang/LanguageBundle.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orquil::acquire {

namespace {

constexpr UINT kEditTemplateTitle = 3405;
constexpr UINT kEditTemplateFields = 3406;
constexpr UINT kEditTemplateCounter = 3407;
constexpr UINT kEditTemplateLabel = 3409;
constexpr UINT kEditTemplateSample = 3401;
constexpr UINT kEditTemplateNoSample = 692;

QString EditTemplateText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

CAcquireEditTemplateDlg::CAcquireEditTemplateDlg(QWidget* parent, FieldPicker picker)
    : QDialog(parent), m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("AcquireEditTemplateDlg"));
    setWindowTitle(EditTemplateText(kEditTemplateTitle));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(EditTemplateText(kEditTemplateLabel), this), 0, 0);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("c3409"));
    m_text->setMinimumWidth(320);
    layout->addWidget(m_text, 0, 1);
    auto* buttons = new QHBoxLayout;
    auto* counter = new QPushButton(EditTemplateText(kEditTemplateCounter), this);
    counter->setObjectName(QStringLiteral("c3407"));
    m_fields = new QPushButton(EditTemplateText(kEditTemplateFields), this);
    m_fields->setObjectName(QStringLiteral("c3136"));
    m_fields->setEnabled(static_cast<bool>(m_picker));
    buttons->addWidget(counter);
    buttons->addWidget(m_fields);
    buttons->addStretch(1);
    layout->addLayout(buttons, 1, 1);
    m_sampleLabel = new QLabel(EditTemplateText(kEditTemplateSample), this);
    m_sample = new QLabel(this);
    m_sample->setObjectName(QStringLiteral("c3408"));
    layout->addWidget(m_sampleLabel, 2, 0);
    layout->addWidget(m_sample, 2, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box, 3, 0, 1, 2);
    // The insert methods and SetTemplate() rely on this connection and do not refresh the sample
    // themselves.
    connect(m_text, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(counter, &QPushButton::clicked, this, [this] { InsertCounter(); });
    connect(m_fields, &QPushButton::clicked, this, [this] { InsertFields(); });
    // No expander is set yet, so this first call hides the sample row; both labels must exist by
    // now.
    UpdateSample();
}

void CAcquireEditTemplateDlg::SetTemplate(const std::u16string& text)
{
    m_text->setText(QString::fromStdU16String(text));
}

std::u16string CAcquireEditTemplateDlg::GetTemplate() const
{
    return m_text->text().toStdU16String();
}

void CAcquireEditTemplateDlg::SetSample(SampleExpander sample)
{
    m_expand = std::move(sample);
    // A new expander does not change the text, so no textChanged comes and the refresh is made
    // here. SetTemplate() and SetSample() can therefore be called in either order.
    UpdateSample();
}

void CAcquireEditTemplateDlg::InsertCounter()
{
    // With "IMG_" in the box and the caret at its end, this gives "IMG_#".
    m_text->insert(QStringLiteral("#"));
    m_text->setFocus();
}

void CAcquireEditTemplateDlg::InsertFields()
{
    // The button is disabled without a picker, but this method is public, and calling an empty
    // std::function would throw.
    if (!m_picker)
        return;
    const std::u16string tokens = m_picker(this);
    // Inserting even an empty string would delete the selected text, so nothing is inserted when
    // no field was picked.
    if (!tokens.empty())
        m_text->insert(QString::fromStdU16String(tokens));
    m_text->setFocus();
}

void CAcquireEditTemplateDlg::UpdateSample()
{
    m_sampleLabel->setVisible(static_cast<bool>(m_expand));
    m_sample->setVisible(static_cast<bool>(m_expand));
    if (!m_expand) {
        m_sample->clear();
        return;
    }
    std::u16string name;
    // The expander runs before name is read. When it returns false, name is ignored and text 692
    // is shown instead.
    m_sample->setText(m_expand(GetTemplate(), name) ? QString::fromStdU16String(name)
                                                    : EditTemplateText(kEditTemplateNoSample));
}

} // namespace orquil::acquire
