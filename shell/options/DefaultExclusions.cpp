#include "shell/options/DefaultExclusions.h"

#include "options/OptionValueTable.h"
#include "platform/base/Text.h"

#include <QCoreApplication>

#include <filesystem>

bool IsInstalledProgramFolder(const std::filesystem::path& folder)
{
    // A program run from its build tree shares that tree with the pictures it is tried on: only an
    // installed program's folder is left out of the catalogue.
    std::error_code error;
    for (std::filesystem::path step = folder; !step.empty(); step = step.parent_path()) {
        if (std::filesystem::exists(step / "CMakeCache.txt", error))
            return false;
        if (step == step.parent_path())
            break;
    }
    return !folder.empty();
}

std::vector<std::u16string> GetDefaultExcludedFolderPaths()
{
    std::vector<std::u16string> candidates = {u"/proc", u"/sys", u"/dev", u"/run", u"/boot", u"/usr", u"/etc", u"/var"};
    // The program's folders: its installation and its per-user data.
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        if (IsInstalledProgramFolder(std::filesystem::path(programFolder.toStdString())))
            candidates.push_back(programFolder.toStdU16String());
    }
    if (std::u16string data = orquil::options::DataFolderPath(u"ZEL Systems"); !data.empty())
        candidates.push_back(std::move(data));
    std::vector<std::u16string> paths;
    for (std::u16string& path : candidates) {
        std::error_code error;
        if (path.empty() || !std::filesystem::is_directory(orquil::text::Utf16ToUtf8(path), error))
            continue;
        bool listed = false;
        for (const std::u16string& seen : paths)
            listed = listed || seen == path;
        if (!listed)
            paths.push_back(std::move(path));
    }
    return paths;
}

bool JoinBelowCatalogRoot(const std::u16string& root, const std::u16string& relative, std::u16string& joined)
{
    joined.clear();
    if (root.empty() || (!relative.empty() && relative.front() == u'/'))
        return false;
    std::u16string below = relative;
    while (!below.empty() && below.back() == u'/')
        below.pop_back();
    // Each component must be a plain name: "..", "." and empty components could leave the root.
    std::size_t start = 0;
    while (start < below.size()) {
        const std::size_t end = below.find(u'/', start);
        const std::u16string_view part(below.data() + start,
                                       (end == std::u16string::npos ? below.size() : end) - start);
        if (part.empty() || part == u"." || part == u"..")
            return false;
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    joined = root;
    if (!below.empty()) {
        if (joined.back() != u'/')
            joined += u'/';
        joined += below;
    }
    return true;
}
