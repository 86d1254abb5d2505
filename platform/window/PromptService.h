#pragma once
// Message boxes go through a prompt service, so the data side runs headless: the program
// installs the Qt one (platform/widgets), tests install CScriptedPromptService.
// Without a service, MessageBoxW shows nothing and answers 0 (failure): no question is ever
// taken as answered yes.

#include "platform/base/WinTypes.h"

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Buttons (the low four bits of the type).
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFBUTTON4 = 0x00000300;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement (a box is always modal to its owner here).
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_HELP = 0x00004000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

/// Shows a message box through the current prompt service; the pressed button's ID, or 0 when
/// there is no service. Null texts are empty.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return MessageBoxW(owner, text, caption, type);
}

namespace orquil::window {

/// The buttons of a box type, left to right (MB_OK for an unknown button set).
std::vector<int> PromptButtons(UINT type);
/// The button that is the default of the type (MB_DEFBUTTONn, the first when out of range).
int PromptDefaultAnswer(UINT type);
/// What closing the box without a button answers: IDCANCEL when the box has Cancel, IDOK for a
/// lone OK, 0 when the box cannot be closed that way (Yes/No, Abort/Retry/Ignore).
int PromptEscapeAnswer(UINT type);

class IPromptService {
public:
    virtual ~IPromptService() = default;
    /// Asks the user; answers the ID of the button pressed. Called from any thread.
    virtual int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) = 0;
};

/// The process-wide service (null for none). The caller keeps the service alive while it is
/// installed; installing answers the previous one.
IPromptService* SetPromptService(IPromptService* service);
IPromptService* GetPromptService();

/// Installs a service for a scope and puts the previous one back.
class CScopedPromptService {
public:
    explicit CScopedPromptService(IPromptService* service) : m_previous(SetPromptService(service)) {}
    ~CScopedPromptService() { SetPromptService(m_previous); }
    CScopedPromptService(const CScopedPromptService&) = delete;
    CScopedPromptService& operator=(const CScopedPromptService&) = delete;

private:
    IPromptService* m_previous;
};

/// For tests: answers from a queue and records every question. With the queue empty it answers
/// the box's default button.
class CScriptedPromptService : public IPromptService {
public:
    struct Question {
        HWND owner = nullptr;
        std::u16string text;
        std::u16string caption;
        UINT type = 0;
    };

    void QueueAnswer(int answer);
    std::vector<Question> Questions() const;
    std::size_t PendingAnswers() const;

    int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) override;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Question> m_questions;
};

} // namespace orquil::window
