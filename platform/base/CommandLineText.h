#pragma once
// Command lines as one text: the form in which a start's arguments are handed to a running
// instance, forwarded between the programs and kept. Blanks separate arguments; an argument that
// holds a blank, a tab, a line break or a double quote (or is empty) is written in double quotes,
// a quote inside as \" and the backslashes before a quote doubled, so that any file name comes
// back as the one argument it was.

#include <string>
#include <string_view>
#include <vector>

namespace orquil {

/// The argument as it is written in a command line; in quotes when it needs them, or always.
std::u16string QuoteCommandLineArgument(std::u16string_view argument, bool alwaysQuoted = false);
/// The arguments written as one command line, each by QuoteCommandLineArgument.
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

/// The next token of the line at the cursor, which moves past it; false at the end of the line.
/// A token that begins with a double quote runs to the next quote that is not escaped (or the
/// end), quotes left out: there 2n backslashes before a quote are n backslashes and end the
/// token, 2n+1 are n backslashes and a quote; other backslashes stand as they are. Any other
/// token runs to the next blank, tab or double quote. Tokens have no length limit.
bool NextCommandLineToken(std::u16string_view& cursor, std::u16string& token);
/// All tokens of a line, in order: JoinCommandLine's arguments back.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

} // namespace orquil
