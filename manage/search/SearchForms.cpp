#include "manage/search/SearchForms.h"

#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

namespace {

constexpr UINT kProgramTitle = 2;

} // namespace

int SearchMessageBox(const QWidget* owner, const std::u16string& text, UINT type)
{
    const std::u16string caption = orquil::lang::LoadString(kProgramTitle);
    const HWND handle = owner ? orquil::widgets::HandleFromWidget(owner) : nullptr;
    return MessageBoxW(handle, text.c_str(), caption.c_str(), type);
}
