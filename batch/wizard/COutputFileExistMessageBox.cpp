/*
 * Asks one question with three push buttons and turns the button clicked into the number the
 * caller acts on. The buttons end the dialog through done() with their own code, and the check box
 * is mirrored into a plain flag that can be read after the dialog has closed. DoModal then narrows
 * whatever exec() returned to one of the three answers.
 */
#include "batch/wizard/COutputFileExistMessageBox.h"

#include "batch/wizard/BatchWizardText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace bw = batchwizard;

COutputFileExistMessageBox::COutputFileExistMessageBox(QWidget* parent, const QString& text) : QDialog(parent)
{
    setObjectName(QStringLiteral("outputFileExistBox"));
    setWindowTitle(bw::Text(IDS_BW_EXISTS_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* message = new QLabel(bw::Text(IDS_BW_EXISTS_QUESTION) + QLatin1Char('\n') + text.trimmed());
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    row->addWidget(message, 1);
    layout->addLayout(row);
    m_forAll = new QCheckBox(bw::Text(IDS_BW_EXISTS_FOR_ALL));
    m_forAll->setObjectName(QStringLiteral("applyToAll"));
    connect(m_forAll, &QCheckBox::toggled, this, [this](bool on) { m_applyToAll = on; });
    layout->addWidget(m_forAll);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Replace is 0, the same number as QDialog::Rejected, so a plain QDialog::reject() would read
    // as replace. That is why the class overrides reject() to end with 2.
    const struct {
        unsigned text;
        const char* name;
        int result;
    } answers[] = {{IDS_BW_EXISTS_REPLACE, "replace", 0},
                   {IDS_BW_EXISTS_RENAME, "newName", IDOK},
                   {IDS_BW_EXISTS_SKIP, "skip", IDCANCEL}};
    for (const auto& answer : answers) {
        auto* button = new QPushButton(bw::Text(answer.text));
        button->setObjectName(QString::fromLatin1(answer.name));
        // The result is copied into the lambda because the answers array is gone once the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [this, result = answer.result] { done(result); });
        buttons->addWidget(button);
        // Enter skips the file unless another button has the focus.
        if (answer.result == IDCANCEL)
            button->setDefault(true);
    }
    layout->addLayout(buttons);
}

int COutputFileExistMessageBox::DoModal()
{
    // The header spells the cancel code as its own constant; the build stops if the two values
    // ever differ.
    static_assert(IDCANCEL_RESULT == IDCANCEL);
    const int result = exec();
    return result == 0 || result == IDOK ? result : IDCANCEL;
}
