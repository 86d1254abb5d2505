/*
 * Builds two modal-style forms for editing captions and keywords and turns their widgets into
 * plain answers. Each constructor fills the widgets from its arguments, and the caller reads the
 * answer back once the dialog has closed. The caption dialog also keeps its screen position
 * through CBrowser, so the next one opens there.
 */
#include "manage/MetadataEditDialogs.h"

#include "manage/CBrowser.h"
#include "platform/lang/LanguageBundle.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orquil::browser {

namespace {

QString DialogText(unsigned id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

constexpr unsigned kCaptionTitle = 3441;
constexpr unsigned kApplyToAll = 3440;
constexpr unsigned kKeywordsTitle = 22850;
constexpr unsigned kKeywordsHint = 22851;

// The box has no parent yet; the caller's layout has to take it, as both dialogs do. Its signals
// end the dialog through accept and reject, which set the result that Answer reads.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

CSetCaptionDlg::CSetCaptionDlg(QWidget* owner, const CaptionRequest& request) : QDialog(owner)
{
    setWindowTitle(DialogText(kCaptionTitle));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QString::fromStdU16String(request.name));
    name->setObjectName(QStringLiteral("Name"));
    // Keeps a file name that contains markup characters from being shown as rich text.
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    m_caption = new QPlainTextEdit(QString::fromStdU16String(request.caption));
    m_caption->setObjectName(QStringLiteral("Caption"));
    m_caption->selectAll();
    m_caption->ensureCursorVisible();
    layout->addWidget(m_caption);
    m_applyToAll = new QCheckBox(DialogText(kApplyToAll));
    m_applyToAll->setObjectName(QStringLiteral("ApplyToAll"));
    m_applyToAll->setVisible(request.offerApplyToAll);
    layout->addWidget(m_applyToAll);
    layout->addWidget(OkCancel(this));
    m_caption->setFocus();
    int left = -1;
    int top = -1;
    CBrowser::ReadCaptionDialogPosition(left, top);
    // Both values staying at -1 means no stored position, and Qt places the dialog itself. One
    // differing value is enough, so a left of -1 with a top of 40 is used.
    if (left != -1 || top != -1)
        move(left, top);
}

void CSetCaptionDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moves made before the dialog is on screen, such as the constructor's own, are not stored.
    if (isVisible())
        CBrowser::WriteCaptionDialogPosition(event->pos().x(), event->pos().y());
}

CaptionAnswer CSetCaptionDlg::Answer() const
{
    CaptionAnswer answer;
    answer.ok = result() == QDialog::Accepted;
    answer.text = m_caption->toPlainText().toStdU16String();
    // isHidden tells whether the box itself was hidden. isVisible would be false for every child
    // once the dialog has closed, which would lose the tick.
    answer.applyToAll = !m_applyToAll->isHidden() && m_applyToAll->isChecked();
    return answer;
}

CKeywordLineDialog::CKeywordLineDialog(QWidget* owner, const std::u16string& keywords, int itemCount)
    : QDialog(owner)
{
    setWindowTitle(DialogText(kKeywordsTitle));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(DialogText(kKeywordsHint).arg(itemCount));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_keywords = new QLineEdit(QString::fromStdU16String(keywords));
    m_keywords->setObjectName(QStringLiteral("Keywords"));
    m_keywords->setMinimumWidth(360);
    layout->addWidget(m_keywords);
    layout->addWidget(OkCancel(this));
    m_keywords->setFocus();
}

// Gives the text whether the dialog was accepted or cancelled, so the caller has to check the
// result first.
std::u16string CKeywordLineDialog::Text() const
{
    return m_keywords->text().toStdU16String();
}

} // namespace orquil::browser
