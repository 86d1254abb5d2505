#include "ui/dialogs/HelpPages.h"

#include "ui/dialogs/DialogServices.h"

#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <mutex>

namespace orquil::dialogs {

namespace {

constexpr UINT kHelpPageMissingString = 46140;

std::mutex g_helpLock;
std::filesystem::path g_helpFolder;

bool IsPlainTopic(std::u16string_view topic)
{
    return !topic.empty() && topic.find(u'/') == std::u16string_view::npos && topic.front() != u'.' &&
           topic.find(u'\0') == std::u16string_view::npos;
}

} // namespace

std::filesystem::path HelpFolder()
{
    {
        std::lock_guard lock(g_helpLock);
        if (!g_helpFolder.empty())
            return g_helpFolder;
    }
    return orquil::SpecialFolderPath(orquil::SpecialFolder::ProgramFilesCommon) / "help";
}

void SetHelpFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(g_helpLock);
    g_helpFolder = folder;
}

BOOL ShowHelpTopic(HWND owner, std::u16string_view topic)
{
    // Callers name a topic with or without its page's extension ("4500" or "4500.html").
    std::u16string name(topic);
    if (!name.ends_with(u".html"))
        name += u".html";
    const std::filesystem::path page = HelpFolder() / orquil::text::Utf16ToUtf8(name);
    std::error_code error;
    if (IsPlainTopic(topic) && std::filesystem::is_regular_file(page, error))
        return OpenWithShell(owner, orquil::text::Utf8ToUtf16(page.string()));
    std::u16string message = orquil::lang::LoadString(kHelpPageMissingString);
    const std::u16string shownName = orquil::text::Utf8ToUtf16(page.string());
    if (const std::size_t at = message.find(u"%s"); at != std::u16string::npos)
        message.replace(at, 2, shownName);
    else
        message += u"\n" + shownName;
    MessageBoxW(owner, message.c_str(), orquil::lang::LoadString(1034).c_str(), MB_OK | MB_ICONWARNING);
    return FALSE;
}

} // namespace orquil::dialogs
