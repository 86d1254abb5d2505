/*
 * Cuts a request text into verb and argument, then reads meaning from each: the verb gives the
 * kind of request and the open options, the argument gives the quoted paths. No state is kept
 * between calls, and the results own copies of their text.
 */
#include "app/ForwardedRequest.h"

#include "platform/base/Text.h"

bool ParseForwardedRequest(std::u16string_view text, ForwardedRequestParts& parts)
{
    if (text.size() > kMaxForwardedRequest)
        return false;
    const auto open = text.find(u'[');
    const auto paren = text.find(u'(');
    if (open == std::u16string_view::npos || paren == std::u16string_view::npos || paren < open)
        return false;
    // Searching from the end keeps parentheses inside the argument: [open("a(1).jpg")] yields
    // "a(1).jpg" with its quotes.
    const auto close = text.rfind(u')');
    if (close == std::u16string_view::npos || close < paren)
        return false;
    const std::u16string_view verb = text.substr(open + 1, paren - open - 1);
    if (verb.size() > kMaxForwardedVerb)
        return false;
    // Written only after every check has passed, so a refused text leaves the caller's parts as
    // they were.
    parts.verb.assign(verb);
    parts.argument.assign(text.substr(paren + 1, close - paren - 1));
    return true;
}

std::u16string MakeCommandLineRequest(std::u16string_view commandLine)
{
    std::u16string request = u"[cmd-line(";
    request += commandLine;
    request += u")]";
    return request;
}

ForwardedVerb ClassifyForwardedVerb(std::u16string_view verb)
{
    if (orquil::text::EqualsNoCase(verb, u"cmd-line"))
        return ForwardedVerb::CommandLine;
    if (orquil::text::EqualsNoCase(verb, u"edit"))
        return ForwardedVerb::Edit;
    // A prefix test, because options follow in the same verb: "open-add" matches, "Open" does not.
    // A verb shorter than four characters simply compares unequal.
    if (verb.substr(0, 4) == u"open")
        return ForwardedVerb::Open;
    return ForwardedVerb::Unknown;
}

std::vector<std::u16string> ParseOpenRequestPaths(std::u16string_view argument)
{
    std::vector<std::u16string> paths;
    auto quote = argument.find(u'"');
    while (quote != std::u16string_view::npos) {
        const auto end = argument.find(u'"', quote + 1);
        if (end == std::u16string_view::npos)
            break;
        // An empty pair of quotes adds an empty path.
        paths.emplace_back(argument.substr(quote + 1, end - quote - 1));
        auto next = end + 1;
        while (next < argument.size() && argument[next] == u' ')
            ++next;
        if (next >= argument.size() || argument[next] != u'"')
            break;
        quote = next;
    }
    return paths;
}

OpenRequestOptions ParseOpenRequestOptions(std::u16string_view verb, unsigned startupMode, unsigned viewAll)
{
    OpenRequestOptions options;
    options.append = startupMode == 2;
    options.viewAll = viewAll != 0;
    const auto has = [&](std::u16string_view option) { return verb.find(option) != std::u16string_view::npos; };
    if (has(u"-add"))
        options.append = true;
    // "-noadd" does not contain "-add", so the two searches stay independent and this later one
    // decides when both are present.
    if (has(u"-noadd"))
        options.append = false;
    if (has(u"-viewall"))
        options.viewAll = true;
    if (has(u"-noviewall"))
        options.viewAll = false;
    return options;
}
