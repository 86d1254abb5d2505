#include "platform/base/CommandLineText.h"

namespace orquil {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::u16string QuoteCommandLineArgument(std::u16string_view argument, bool alwaysQuoted)
{
    if (!alwaysQuoted && !argument.empty() && argument.find_first_of(u" \t\n\r\v\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string quoted(1, u'"');
    std::size_t backslashes = 0;
    for (const char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes stand as they are unless a quote follows them.
        quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows them too.
    quoted.append(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments)
{
    std::u16string line;
    for (const std::u16string& argument : arguments) {
        if (!line.empty())
            line += u' ';
        line += QuoteCommandLineArgument(argument);
    }
    return line;
}

bool NextCommandLineToken(std::u16string_view& cursor, std::u16string& token)
{
    token.clear();
    while (!cursor.empty() && IsBlank(cursor.front()))
        cursor.remove_prefix(1);
    if (cursor.empty())
        return false;
    if (cursor.front() != u'"') {
        std::size_t end = 0;
        while (end < cursor.size() && !IsBlank(cursor[end]) && cursor[end] != u'"')
            ++end;
        token.assign(cursor.substr(0, end));
        cursor.remove_prefix(end);
        // An unquoted token ends at a quote, which is stepped over.
        if (!cursor.empty() && cursor.front() == u'"')
            cursor.remove_prefix(1);
        return true;
    }
    cursor.remove_prefix(1);
    std::size_t i = 0;
    while (i < cursor.size()) {
        const char16_t c = cursor[i];
        if (c == u'\\') {
            std::size_t run = 0;
            while (i + run < cursor.size() && cursor[i + run] == u'\\')
                ++run;
            if (i + run < cursor.size() && cursor[i + run] == u'"') {
                token.append(run / 2, u'\\');
                i += run;
                if (run % 2 == 1) {
                    token += u'"';
                    ++i;
                    continue;
                }
                break; // the closing quote
            }
            token.append(run, u'\\');
            i += run;
            continue;
        }
        if (c == u'"')
            break;
        token += c;
        ++i;
    }
    cursor.remove_prefix(i);
    if (!cursor.empty() && cursor.front() == u'"')
        cursor.remove_prefix(1);
    return true;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> tokens;
    std::u16string token;
    while (NextCommandLineToken(line, token))
        tokens.push_back(token);
    return tokens;
}

} // namespace orquil
