/*
 * Maps message box types to their buttons and passes MessageBoxW calls to a replaceable prompt
 * service. The service is one process-wide pointer, read afresh for each call. The scripted
 * service records each question and answers from a queue, under one mutex.
 */
#include "platform/window/PromptService.h"

#include "platform/base/Text.h"

#include <atomic>

namespace orquil::window {
namespace {

std::atomic<IPromptService*> g_service{nullptr};

} // namespace

std::vector<int> PromptButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    // Covers the plain OK box and unknown types, so the list is never empty; PromptDefaultAnswer
    // relies on that when it takes the front.
    default: return {IDOK};
    }
}

int PromptDefaultAnswer(UINT type)
{
    const std::vector<int> buttons = PromptButtons(type);
    // The default button is stored as an index in bits 8 to 11: MB_YESNO with MB_DEFBUTTON2 gives
    // 1, so IDNO. An index past the last button falls back to the first.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int PromptEscapeAnswer(UINT type)
{
    const std::vector<int> buttons = PromptButtons(type);
    for (int button : buttons) {
        if (button == IDCANCEL)
            return IDCANCEL;
    }
    // A lone OK button also answers Escape; boxes such as MB_YESNO, with several buttons but no
    // Cancel, give 0.
    return buttons.size() == 1 ? IDOK : 0;
}

IPromptService* SetPromptService(IPromptService* service)
{
    // Answers the previous service, so a caller can put it back later.
    return g_service.exchange(service);
}

IPromptService* GetPromptService()
{
    return g_service.load();
}

void CScriptedPromptService::QueueAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<CScriptedPromptService::Question> CScriptedPromptService::Questions() const
{
    std::lock_guard lock(m_mutex);
    return m_questions;
}

std::size_t CScriptedPromptService::PendingAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

int CScriptedPromptService::MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type)
{
    std::lock_guard lock(m_mutex);
    m_questions.push_back(Question{owner, std::u16string(text), std::u16string(caption), type});
    // The question is recorded even when no answer is queued; the box's default button then
    // answers.
    if (m_answers.empty())
        return PromptDefaultAnswer(type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace orquil::window

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    orquil::window::IPromptService* service = orquil::window::GetPromptService();
    if (!service)
        return 0;
    // Null strings become empty views, because a view must not be built from a null pointer.
    return service->MessageBox(owner, text ? std::u16string_view(text) : std::u16string_view(),
                               caption ? std::u16string_view(caption) : std::u16string_view(), type);
}
