#include "import/dialog/CPropertyKeywordEditCtrl.h"

#include "viewer/editors/CKeywordRichEditCtrl.h"
#include "viewer/editors/ValueCompletion.h"

#include <QKeyEvent>

namespace orquil::importdialog {

CPropertyKeywordEditCtrl::CPropertyKeywordEditCtrl(QWidget* parent, int id) : CPropertyMultiValueEditCtrl(parent, id)
{
    // Keywords complete from the catalogue's names, not from the row's lookup values.
    disconnect(this, &QLineEdit::textEdited, nullptr, nullptr);
    connect(this, &QLineEdit::textEdited, this, [this] { OnKeywordEdited(); });
}

void CPropertyKeywordEditCtrl::keyPressEvent(QKeyEvent* event)
{
    // Typing over a proposal goes on matching with the letter typed; deleting proposes nothing.
    SetCompletionAllowed(event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace);
    CPropertyEdit::keyPressEvent(event);
}

void CPropertyKeywordEditCtrl::OnKeywordEdited()
{
    if (m_skipNextChange) {
        m_skipNextChange = false;
        return;
    }
    m_completionShown = false;
    // Deleting never proposes again what the user just took away.
    if (!m_allowCompletion || m_keywords == nullptr)
        return;
    const std::u16string text = GetValueText();
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    if (start == 0)
        return;
    const orquil::editors::KeywordCompletion result =
        orquil::editors::CompleteKeyword(text, start, end, true, m_keywords->GetKeywordDisplayNames());
    if (!result.proposed)
        return;
    ShowFormatted(result.text, result.selStart, result.selEnd);
    m_completionShown = true;
}

} // namespace orquil::importdialog
