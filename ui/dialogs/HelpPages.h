#pragma once
// Help: the pages in help/ beside the programs, opened with the default program. A topic opens
// its own page <topic>.html when there is one, else the page the folder's topic map gives it (by
// name, number or range of numbers), else the contents page. When none of them is there a
// message box names the topic's page and nothing is started.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string_view>

namespace orquil::dialogs {

/// The folder of the help pages: help/ beside the running program, unless one was set.
std::filesystem::path HelpFolder();
/// Replaces the folder (tests, portable use); an empty path restores the default.
void SetHelpFolder(const std::filesystem::path& folder);

/// The contents page of the help folder.
inline constexpr char kHelpContentsPage[] = "index.html";
/// The map of topics to pages in the help folder: lines "topic page" or "first-last page",
/// "#" starting a comment.
inline constexpr char kHelpTopicMap[] = "topics.map";

/// The page a plain topic opens, by the rules above; empty when none of them is in the folder
/// or the topic is no plain file name.
std::filesystem::path HelpPageOf(std::u16string_view topic);

/// Opens the topic's page; FALSE (after telling the user, for a missing page) when it was not opened.
/// A topic is a plain file name, with or without ".html": one with a folder in it is never looked up.
BOOL ShowHelpTopic(HWND owner, std::u16string_view topic);

} // namespace orquil::dialogs
