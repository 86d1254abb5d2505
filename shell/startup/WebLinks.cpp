/*
 * Resolves a Help command to an address through a table of getters, then chooses how to open it by
 * the form of the address. RunHelpWebLinkCommand gets the string from GetHelpCommandLink and
 * passes it to the shell, to the help pages or to an error message. The getters share
 * LoadWebLinkAddress and hold no state, so a change of bundle needs no refresh here.
 */
#include "shell/startup/WebLinks.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/html/CWebApp.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The addresses are chosen per deployment: the English bundle leaves them out until then.
constexpr unsigned kTechSupportLinkString = 22584;
constexpr unsigned kHelpWebLink1String = 22588;
constexpr unsigned kHelpWebLink2String = 22589;
constexpr unsigned kHelpWebLink3String = 22590;
constexpr unsigned kHelpWebLink4String = 22591;
// The numbers do not run on from link 4: 22592 and 22593 between them belong to the map page
// links.
constexpr unsigned kHelpWebLink5String = 22594;
constexpr unsigned kHelpWebLink6String = 22595;
constexpr unsigned kPlugInListLinkString = 22583;
constexpr unsigned kMapPageLinkString = 22592;
constexpr unsigned kMapPageLink2String = 22593;
constexpr UINT kOpenLinkFailedString = 21077;
constexpr UINT kWebLinkProductTitleString = 1034;

// Holds the getter and not its text, so the string is loaded when the command runs and not when
// the table is built.
struct HelpCommandLink {
    unsigned command;
    std::u16string (*getter)();
};

// Two commands, 2023 and 2294, share one getter. The array size is fixed at 8, so a new row needs
// the count raised with it.
constexpr std::array<HelpCommandLink, 8> kHelpCommandLinks{{
    {2023, GetTechSupportLink},
    {2294, GetTechSupportLink},
    {21683, GetHelpWebLink1},
    {21684, GetHelpWebLink2},
    {21685, GetHelpWebLink3},
    {22147, GetHelpWebLink4},
    {22560, GetHelpWebLink5},
    {22561, GetHelpWebLink6},
}};

// A help topic: a plain name of letters, digits, '-' and '_'.
bool IsHelpTopicName(std::u16string_view text)
{
    // Dots, slashes, colons and spaces all fail the test, so a file path or an address with a
    // scheme cannot pass as a topic.
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_';
    });
}

void ShowOpenLinkFailed(HWND owner)
{
    // The loaded strings are temporaries that live until the call returns, which keeps both c_str
    // pointers valid while the box is open.
    MessageBoxW(owner, orquil::lang::LoadString(kOpenLinkFailedString).c_str(),
                orquil::lang::LoadString(kWebLinkProductTitleString).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace

std::u16string LoadWebLinkAddress(UINT resourceId)
{
    return orquil::lang::LoadString(resourceId);
}

std::u16string GetTechSupportLink()
{
    return LoadWebLinkAddress(kTechSupportLinkString);
}
std::u16string GetHelpWebLink1()
{
    return LoadWebLinkAddress(kHelpWebLink1String);
}
std::u16string GetHelpWebLink2()
{
    return LoadWebLinkAddress(kHelpWebLink2String);
}
std::u16string GetHelpWebLink3()
{
    return LoadWebLinkAddress(kHelpWebLink3String);
}
std::u16string GetHelpWebLink4()
{
    return LoadWebLinkAddress(kHelpWebLink4String);
}
std::u16string GetHelpWebLink5()
{
    return LoadWebLinkAddress(kHelpWebLink5String);
}
std::u16string GetHelpWebLink6()
{
    return LoadWebLinkAddress(kHelpWebLink6String);
}
std::u16string GetPlugInListLink()
{
    return LoadWebLinkAddress(kPlugInListLinkString);
}
std::u16string GetMapPageLink()
{
    return LoadWebLinkAddress(kMapPageLinkString);
}
std::u16string GetMapPageLink2()
{
    return LoadWebLinkAddress(kMapPageLink2String);
}

// On FALSE the caller's address is left untouched; on TRUE it may still be empty, when the bundle
// has no such string.
BOOL GetHelpCommandLink(UINT command, std::u16string& address)
{
    for (const HelpCommandLink& link : kHelpCommandLinks) {
        if (link.command == command) {
            address = link.getter();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL RunHelpWebLinkCommand(HWND owner, UINT command)
{
    std::u16string address;
    if (!GetHelpCommandLink(command, address))
        return FALSE;
    // The command is still reported as handled, so the caller does not go on looking for another
    // handler.
    if (address.empty())
        return TRUE;
    // The order matters: the web form is tested first, then the plain topic name, and what is left
    // over is refused.
    if (IsOutsideWebAddress(address)) {
        if (!orquil::dialogs::OpenWithShell(owner, address))
            ShowOpenLinkFailed(owner);
    } else if (IsHelpTopicName(address)) {
        orquil::dialogs::ShowHelpTopic(owner, address);
    } else {
        // Local files and programs are never started from a bundle's address.
        ShowOpenLinkFailed(owner);
    }
    // TRUE says that the command was recognised, not that something opened; the failures have
    // already been shown to the user.
    return TRUE;
}
