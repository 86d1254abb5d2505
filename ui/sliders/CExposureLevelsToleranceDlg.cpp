#include "ui/sliders/CExposureLevelsToleranceDlg.h"

#include "platform/lang/LanguageBundle.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString BundleText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

/// Takes any number while it is typed and brings it within range when the edit is left, as the
/// arrows and OK do.
class ToleranceBox : public QDoubleSpinBox {
public:
    QValidator::State validate(QString& text, int&) const override
    {
        for (const QChar c : text)
            if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(',') && c != QLatin1Char('-') && !c.isSpace())
                return QValidator::Invalid;
        QString number = text.trimmed();
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = number.toDouble(&ok);
        const int point = number.indexOf(QLatin1Char('.'));
        if (!ok || value < minimum() || value > maximum() || (point >= 0 && number.size() - point - 1 > decimals()))
            return QValidator::Intermediate;
        return QValidator::Acceptable;
    }
    void fixup(QString& text) const override
    {
        text = textFromValue(valueFromText(text));
    }
    double valueFromText(const QString& text) const override
    {
        return CExposureLevelsToleranceDlg::CorrectedValue(text, static_cast<int>(maximum()));
    }
};

} // namespace

CExposureLevelsToleranceDlg::CExposureLevelsToleranceDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(BundleText(kToleranceDialogCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_value = new ToleranceBox;
    m_value->setDecimals(2);
    m_value->setSingleStep(0.01); // an arrow step is a hundredth
    m_value->setRange(0.0, m_maximum);
    // Leaving the edit with a value out of range brings it to the nearest end, not back.
    m_value->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_value->setValue(0.5);
    form->addRow(BundleText(kToleranceDialogPrompt), m_value);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

double CExposureLevelsToleranceDlg::CorrectedValue(const QString& text, int maximum)
{
    // A decimal comma reads as the point, whatever the locale.
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0.0;
    value = std::clamp(value, 0.0, static_cast<double>(std::max(maximum, 0)));
    return QString::asprintf("%5.2f", value).trimmed().toDouble();
}

void CExposureLevelsToleranceDlg::SetValue(double value)
{
    m_value->setValue(std::isfinite(value) ? value : 0.0);
}

void CExposureLevelsToleranceDlg::SetMaximum(int maximum)
{
    m_maximum = std::max(maximum, 0);
    m_value->setMaximum(m_maximum);
}

double CExposureLevelsToleranceDlg::GetValue() const
{
    return CorrectedValue(m_value->cleanText(), m_maximum);
}

void CExposureLevelsToleranceDlg::accept()
{
    // OK straight after typing: the text is taken as leaving the edit would correct it.
    m_value->setValue(GetValue());
    QDialog::accept();
}
