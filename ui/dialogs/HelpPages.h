#pragma once
// Help: each topic is a page help/<topic>.html beside the programs, opened with the default
// program. When the page is absent a message box names it and nothing is started.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string_view>

namespace orquil::dialogs {

/// The folder of the help pages: help/ beside the running program, unless one was set.
std::filesystem::path HelpFolder();
/// Replaces the folder (tests, portable use); an empty path restores the default.
void SetHelpFolder(const std::filesystem::path& folder);

/// Opens the topic's page; FALSE (after telling the user, for a missing page) when it was not opened.
/// A topic is a plain file name, with or without ".html": one with a folder in it is never looked up.
BOOL ShowHelpTopic(HWND owner, std::u16string_view topic);

} // namespace orquil::dialogs
