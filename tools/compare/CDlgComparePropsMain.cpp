/*
 * Lets the user choose what the comparison writes about a picture in three places, one tab page
 * for each. SetPlace fills a page's controls and keeps the same values in m_places; accept reads
 * the controls back into m_places, and GetPlace hands them out. Cancel skips that reading, so
 * GetPlace then still returns what SetPlace gave. The checkboxes, the text ids and the switches
 * are matched by position, so their order has to agree in the constructor, SetValues and
 * ReadControls.
 */
#include "tools/compare/CDlgComparePropsMain.h"

#include "filemodel/MetadataTemplate.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString SetupText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// One picker for the whole process, empty until SetFieldPicker sets it. As a function-local static
// it is built on first use, whatever the order of static initialisation.
std::function<std::u16string()>& FieldPicker()
{
    static std::function<std::u16string()> picker;
    return picker;
}

} // namespace

CDlgComparePropSetup::CDlgComparePropSetup(CMetadataHandler* handler, bool fieldNamesFixed, QWidget* parent)
    : QWidget(parent), m_handler(handler), m_fieldNamesFixed(fieldNamesFixed)
{
    auto* layout = new QVBoxLayout(this);
    const UINT texts[5] = {12079, 12080, 12081, 12082, 12083};
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        // The colon goes because these texts are labels in front of a value elsewhere, as in the
        // rows of the properties panel.
        m_checks[i] = new QCheckBox(SetupText(texts[i]).remove(QLatin1Char(':')), this);
        layout->addWidget(m_checks[i]);
    }
    layout->addWidget(new QLabel(SetupText(23065), this));
    auto* row = new QHBoxLayout();
    m_template = new QLineEdit(this);
    row->addWidget(m_template, 1);
    auto* insert = new QPushButton(SetupText(23068), this);
    m_clear = new QPushButton(SetupText(23069), this);
    row->addWidget(insert);
    row->addWidget(m_clear);
    layout->addLayout(row);
    m_fieldNames = new QCheckBox(SetupText(23070), this);
    layout->addWidget(m_fieldNames);
    layout->addStretch(1);
    // The properties panel always names its fields.
    if (m_fieldNamesFixed) {
        m_fieldNames->setChecked(true);
        m_fieldNames->hide();
    }
    QObject::connect(m_template, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    QObject::connect(insert, &QPushButton::clicked, this, [this] { PickFields(); });
    QObject::connect(m_clear, &QPushButton::clicked, this, [this] {
        m_template->clear();
        UpdateButtons();
    });
    UpdateButtons();
}

void CDlgComparePropSetup::SetFieldPicker(std::function<std::u16string()> picker)
{
    FieldPicker() = std::move(picker);
}

void CDlgComparePropSetup::SetValues(const ComparePlaceSettings& values)
{
    // The order is that of the checkboxes made in the constructor: name, size, dimensions, type,
    // date.
    const bool switches[5] = {values.show.fileName, values.show.fileSize, values.show.dimensions, values.show.type,
                              values.show.date};
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        m_checks[i]->setChecked(switches[i]);
    m_template->setText(QString::fromStdU16String(values.templateText));
    m_fieldNames->setChecked(m_fieldNamesFixed || values.show.fieldNames);
    // No control shows this switch; it is kept here so that ReadControls can return it as it came.
    m_metadata = values.show.metadata;
    UpdateButtons();
}

ComparePlaceSettings CDlgComparePropSetup::ReadControls() const
{
    ComparePlaceSettings values;
    values.show.fileName = m_checks[0]->isChecked();
    values.show.fileSize = m_checks[1]->isChecked();
    values.show.dimensions = m_checks[2]->isChecked();
    values.show.type = m_checks[3]->isChecked();
    values.show.date = m_checks[4]->isChecked();
    values.show.fieldNames = m_fieldNamesFixed || m_fieldNames->isChecked();
    values.show.metadata = m_metadata;
    values.templateText = m_template->text().toStdU16String();
    return values;
}

void CDlgComparePropSetup::InsertFields(const std::u16string& tokens)
{
    if (tokens.empty())
        return;
    // The text goes in at the caret and replaces a selection. The focus then returns to the field
    // so that typing can go on.
    m_template->insert(QString::fromStdU16String(tokens));
    m_template->setFocus();
    UpdateButtons();
}

void CDlgComparePropSetup::PickFields()
{
    // A picker set from outside takes the dialog's place and needs no metadata handler; an empty
    // result inserts nothing.
    if (FieldPicker()) {
        InsertFields(FieldPicker()());
        return;
    }
    if (!m_handler)
        return;
    CMultiplePropertyPickerDialog picker(m_handler, this, 0, 0, false);
    if (picker.DoModal() != IDOK)
        return;
    InsertFields(JoinMetadataDisplayPairs(*m_handler, picker.GetGroups(), picker.GetTags()));
}

void CDlgComparePropSetup::UpdateButtons()
{
    // Without a template there are no field names to show and nothing to clear, so both controls
    // follow the text.
    const bool any = !m_template->text().isEmpty();
    m_clear->setEnabled(any);
    m_fieldNames->setEnabled(any);
}

CDlgComparePropsMain::CDlgComparePropsMain(CMetadataHandler* handler, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(SetupText(23071));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    const UINT titles[3] = {23072, 23073, 23074};
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        // The page at index 2 has its field-names switch fixed on.
        m_pages[i] = new CDlgComparePropSetup(handler, i == 2, m_tabs);
        m_tabs->addTab(m_pages[i], SetupText(titles[i]));
    }
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CDlgComparePropsMain::SetPlace(int page, const ComparePlaceSettings& values)
{
    if (page < 0 || page > 2)
        return;
    m_places[static_cast<std::size_t>(page)] = values;
    m_pages[static_cast<std::size_t>(page)]->SetValues(values);
}

void CDlgComparePropsMain::accept()
{
    // The pages are read before the dialog closes, so a caller finds the new values as soon as
    // exec returns.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_places[i] = m_pages[i]->ReadControls();
    QDialog::accept();
}
