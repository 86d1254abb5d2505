/*
 * Lets the user choose between numbers and letters for a sequence and set its start, held in the
 * public numbers and start. The radio buttons and arrows go through WriteField, which turns a
 * value into text; typing arrives by OnTextChanged. Both paths end in ReadField, which turns the
 * text back into start. m_settingText marks the dialog's own writes so that they aren't filtered
 * as typing.
 */
#include "batch/wizard/CBatchProcessSequenceNumberOptions.h"

#include "batch/tools/BatchOutputNames.h"
#include "batch/wizard/BatchWizardText.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bw = batchwizard;

namespace {

// Nine digits, the same as the field's length limit for numbers, and small enough for an int.
constexpr int kLargest = 999999999;

/// Writes the text, then limits what the user types: a longer start the dialog writes itself is
/// never cut, which would change it.
void WriteLimited(QLineEdit* field, const QString& text, int limit)
{
    // The limit is lifted first, because QLineEdit cuts text longer than its maximum. With a limit
    // of 5 and a text of 7 letters, the maximum ends at 7 and the text stays whole.
    field->setMaxLength(32767);
    field->setText(text);
    field->setMaxLength(std::max(limit, static_cast<int>(text.size())));
}

} // namespace

CBatchProcessSequenceNumberOptions::CBatchProcessSequenceNumberOptions(QWidget* parent, int startValue, int numbersOn)
    : QDialog(parent), numbers(numbersOn ? 1 : 0), start(std::clamp(startValue, 0, kLargest))
{
    setWindowTitle(bw::Text(IDS_BW_SEQUENCE_TITLE));
    auto* layout = new QVBoxLayout(this);
    m_numbersRadio = new QRadioButton(bw::Text(IDS_BW_SEQUENCE_NUMBERS));
    m_lettersRadio = new QRadioButton(bw::Text(IDS_BW_SEQUENCE_LETTERS));
    layout->addWidget(m_numbersRadio);
    layout->addWidget(m_lettersRadio);
    auto* row = new QHBoxLayout;
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("startField"));
    auto* up = new QToolButton;
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton;
    down->setArrowType(Qt::DownArrow);
    row->addWidget(m_field, 1);
    row->addWidget(up);
    row->addWidget(down);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBatchProcessSequenceNumberOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    // clicked comes from the user and not from setChecked, so the choose methods can set their
    // radio button without being called again.
    connect(m_numbersRadio, &QRadioButton::clicked, this, [this] { ChooseNumbers(); });
    connect(m_lettersRadio, &QRadioButton::clicked, this, [this] { ChooseLetters(); });
    connect(m_field, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });

    m_numbersRadio->setChecked(numbers == 1);
    m_lettersRadio->setChecked(numbers == 0);
    m_field->setMaxLength(numbers ? 9 : 5);
    if (numbers)
        m_field->setValidator(new QIntValidator(0, kLargest, m_field));
    WriteField(start);
}

void CBatchProcessSequenceNumberOptions::WriteField(int value)
{
    const QString text =
        numbers ? QString::number(value) : QString::fromStdU16String(FormatLetterNumber(1, std::max(value, 0)));
    m_settingText = true;
    WriteLimited(m_field, text, numbers ? 9 : 5);
    m_settingText = false;
    // textChanged stays silent when the new text equals the old one, so start is read back here in
    // any case.
    ReadField();
}

void CBatchProcessSequenceNumberOptions::ReadField()
{
    const QString text = m_field->text();
    if (numbers) {
        bool ok = false;
        const long long value = text.toLongLong(&ok);
        // An empty field fails to parse and counts as 0. The clamp comes before the cast, while
        // the value is still wide.
        start = ok ? static_cast<int>(std::clamp<long long>(value, 0, kLargest)) : 0;
    } else {
        const std::int64_t value = text.isEmpty() ? 0 : ParseLetterNumber(text.toStdU16String());
        start = static_cast<int>(std::clamp<std::int64_t>(value, 0, kLargest));
    }
}

void CBatchProcessSequenceNumberOptions::OnTextChanged()
{
    if (!numbers && !m_settingText) {
        // Letters only, in capitals: a small letter is raised, anything else goes.
        const QString text = m_field->text();
        int caret = m_field->cursorPosition();
        const QString fixed = QString::fromStdU16String(UpperLettersOnly(text.toStdU16String(), &caret));
        if (fixed != text) {
            // setText runs this method again; the flag makes that inner call skip the filter and
            // only read the field. The caret is set afterwards, since setText moves it to the end.
            m_settingText = true;
            m_field->setText(fixed);
            m_field->setCursorPosition(caret);
            m_settingText = false;
        }
    }
    ReadField();
}

void CBatchProcessSequenceNumberOptions::ChooseNumbers()
{
    numbers = 1;
    m_numbersRadio->setChecked(true);
    m_field->setValidator(new QIntValidator(0, kLargest, m_field));
    WriteField(start);
}

void CBatchProcessSequenceNumberOptions::ChooseLetters()
{
    numbers = 0;
    m_lettersRadio->setChecked(true);
    // An integer validator would refuse typed letters; in this mode OnTextChanged does the
    // filtering.
    m_field->setValidator(nullptr);
    // The letters show one less (A is the first), and the number keeps its value.
    WriteField(std::max(start - 1, 0));
    start += 1;
}

void CBatchProcessSequenceNumberOptions::Step(int delta)
{
    // The step counts from what the field shows. One that leaves the range, such as -1 from 0,
    // changes nothing.
    ReadField();
    const long long next = static_cast<long long>(start) + delta;
    if (next < 0 || next > kLargest)
        return;
    WriteField(static_cast<int>(next));
}

// Cancel puts nothing back: numbers and start follow the edits while the dialog is open, so they
// count only after OK.
void CBatchProcessSequenceNumberOptions::accept()
{
    ReadField();
    QDialog::accept();
}
