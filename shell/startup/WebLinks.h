#pragma once
// The web addresses the program opens: one string of the language bundle each, read afresh on
// every call, and the frames' Help commands that open them.

#include "platform/base/WinTypes.h"

#include <string>

/// The string with the number from the current bundle; empty when it has none.
std::u16string LoadWebLinkAddress(UINT resourceId);

std::u16string GetTechSupportLink();
std::u16string GetHelpWebLink1();
std::u16string GetHelpWebLink2();
std::u16string GetHelpWebLink3();
std::u16string GetHelpWebLink4();
std::u16string GetHelpWebLink5();
std::u16string GetHelpWebLink6();
std::u16string GetPlugInListLink();
std::u16string GetMapPageLink();
std::u16string GetMapPageLink2();

/// The address a Help command of either frame opens: the getter's string for commands 2023,
/// 2294, 21683, 21684, 21685, 22147, 22560 and 22561. FALSE for any other command.
BOOL GetHelpCommandLink(UINT command, std::u16string& address);

/// Runs a Help command: an empty address opens nothing; a web address opens with the default
/// program (message 21077 when that fails); a plain topic name opens its help page (with the help
/// pages' message when it is absent); any other address is refused with message 21077.
/// TRUE when the command was one of the Help commands.
BOOL RunHelpWebLinkCommand(HWND owner, UINT command);
