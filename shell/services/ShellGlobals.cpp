#include "shell/services/ShellGlobals.h"

#include "platform/base/Text.h"

ProductNameStrings& GetProductNameStrings()
{
    static ProductNameStrings strings;
    return strings;
}

std::u16string& WorkspaceRootWord()
{
    static std::u16string word = u"Vantor";
    return word;
}

void SetWorkspaceRootWord(std::u16string word)
{
    constexpr std::size_t kLongest = 7;
    if (word.size() > kLongest)
        word.resize(kLongest);
    WorkspaceRootWord() = std::move(word);
}

std::u16string& ShellIntegrationProfilePath()
{
    static std::u16string path = u"OrquilVantor.sip";
    return path;
}

bool ResolveShellIntegrationProfilePath(const std::filesystem::path& programFolder)
{
    const std::filesystem::path candidate = programFolder / "OrquilVantor.sip";
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error))
        return false;
    ShellIntegrationProfilePath() = orquil::text::Utf8ToUtf16(candidate.string());
    return true;
}
