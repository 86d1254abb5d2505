#pragma once
// Requests that another instance forwards: "[verb(argument)]" texts.

#include <string>
#include <string_view>
#include <vector>

/// Longest verb of a request; longer ones are refused.
inline constexpr std::size_t kMaxForwardedVerb = 29;
/// Longest request text taken; a command line is never longer.
inline constexpr std::size_t kMaxForwardedRequest = 32767;

struct ForwardedRequestParts {
    std::u16string verb;     // between the first "[" and the first "("
    std::u16string argument; // after the first "(" up to the last ")"
};

/// Splits a request; false for a text without "[", "(" or a ")" after the "(", a "(" before
/// the "[", an over-long verb or an over-long text.
bool ParseForwardedRequest(std::u16string_view text, ForwardedRequestParts& parts);

/// "[cmd-line(<line>)]", the only request this program writes.
std::u16string MakeCommandLineRequest(std::u16string_view commandLine);

enum class ForwardedVerb { CommandLine, Edit, Open, Unknown };
/// "cmd-line" and "edit" without case; "open" as the verb's first four characters, with case.
ForwardedVerb ClassifyForwardedVerb(std::u16string_view verb);

/// The quoted paths of an open request: each between a pair of double quotes, pairs separated
/// by spaces; the list ends at a quote without a partner or at any other character.
std::vector<std::u16string> ParseOpenRequestPaths(std::u16string_view argument);

struct OpenRequestOptions {
    bool append = false;
    bool viewAll = false;
};
/// Starts from the viewer's "ViewerStartupMode" (2 appends) and "ViewerViewAll"; "-add",
/// "-noadd", "-viewall", "-noviewall" anywhere in the verb change them, the negative ones winning.
OpenRequestOptions ParseOpenRequestOptions(std::u16string_view verb, unsigned startupMode, unsigned viewAll);
