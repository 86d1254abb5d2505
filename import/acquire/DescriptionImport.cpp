/*
 * Looks up each file of a folder in that folder's description file and hands the text found to
 * setCaption as a caption. The three import functions differ only in the folders they choose: one
 * folder, a tree, or a list of copied folders whose description files lie in the source. All of
 * them end in ApplyDescriptions, which cleans the text through CaptionFromDescription. The
 * services supply the listing, the caption store and the progress report, and the shared cancel
 * flag is read between files and between folders, so captions already set stay set.
 */
#include "import/acquire/DescriptionImport.h"

#include "core/DescriptionFile.h"

#include <QString>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace orquil::acquire {

namespace {

constexpr std::size_t kMaxDescriptionCaption = 2000;
// Deeper trees are not walked: a loop of bind mounts cannot hold the walk.
constexpr std::size_t kMaxFolderDepth = 64;

// Tells UTF-8 from OEM text by its byte pattern. For example, "é" as C3 A9 passes, while the
// single CP850 byte 82 fails because it cannot begin a character.
bool IsDescriptionUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        // The lead byte decides how many bytes must follow. C0 and C1 would only encode ASCII the
        // long way, and leads above F4 lie beyond Unicode, so both are refused.
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // The last following byte must still lie inside the text: a C3 at the very end gives i + 1
        // == size and is refused before the loop below reads past the end.
        if (extra > 0 && i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The fallback listing holds every entry, sub-folders and the description file included;
// ApplyDescriptions passes over the folders. A folder that cannot be read gives an empty list, not
// an exception.
std::vector<std::u16string> ListDescribedFiles(const std::u16string& folder, const DescriptionImportServices& services)
{
    if (services.listFolder)
        return services.listFolder(folder);
    std::vector<std::u16string> files;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path().u16string());
    std::sort(files.begin(), files.end());
    return files;
}

// Adds the folders below this one, children before parents: with a, a/x and b the result is a/x,
// a, b. The starting folder is not added, so the caller appends it.
void CollectDescribedFolders(const fs::path& folder, std::size_t depth, const std::atomic<bool>& cancel,
                    std::vector<fs::path>& out)
{
    if (depth > kMaxFolderDepth)
        return;
    std::vector<fs::path> children;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code keeps one unreadable entry from ending the loop, which stops as
        // soon as ec is set.
        std::error_code entryError;
        // Linked folders are left out: they may lead back up the tree.
        if (it->is_directory(entryError) && !it->is_symlink(entryError))
            children.push_back(it->path());
    }
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        if (cancel.load())
            return;
        CollectDescribedFolders(child, depth + 1, cancel, out);
        out.push_back(child);
    }
}

} // namespace

std::u16string CaptionFromDescription(std::string_view stored)
{
    if (const std::size_t cut = stored.find('\x04'); cut != std::string_view::npos)
        stored = stored.substr(0, cut);
    // Only bytes below 0x20 are dropped, so multi-byte characters stay whole for the check that
    // follows. The cast matters where char is signed: bytes from 0x80 up would otherwise compare
    // as negative and be lost.
    std::string text;
    for (char c : stored)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            text.push_back(c);
    if (!IsDescriptionUtf8(text))
        text = orquil::descript::OemToUtf8(text);
    // Trimming comes before the length limit, so outer blanks do not use it up, and text of blanks
    // alone becomes empty, which ApplyDescriptions skips.
    std::u16string caption = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdU16String();
    if (caption.size() > kMaxDescriptionCaption)
        caption.resize(kMaxDescriptionCaption);
    return caption;
}

std::size_t ApplyDescriptions(const std::vector<std::u16string>& files, const std::u16string& descriptionPath,
                              const DescriptionImportServices& services, const std::atomic<bool>& cancel)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(descriptionPath), ec))
        return 0;
    const DescriptionFile descriptions(descriptionPath, false, false, true);
    // Without a caption service there is nothing to do, and the loop below can call setCaption
    // without testing it again.
    if (!descriptions.IsLoaded() || !services.setCaption)
        return 0;
    std::size_t set = 0;
    for (const std::u16string& file : files) {
        if (cancel.load())
            break;
        if (file.empty())
            continue;
        const fs::path path(file);
        const std::string name = path.filename().string();
        const char* stored = descriptions.GetDescription(name);
        // A file kept in OEM form names its files in CP850.
        if (!stored)
            stored = descriptions.GetDescription(orquil::descript::Utf8ToOem(name));
        if (!stored)
            continue;
        const std::u16string caption = CaptionFromDescription(stored);
        if (caption.empty())
            continue;
        // The description is looked up under the link's own name, but the caption goes to the
        // resolved target. symlink_status does not follow the link, which is what lets a link be
        // recognised here.
        fs::path target = path;
        if (fs::is_symlink(fs::symlink_status(path, ec))) {
            target = fs::canonical(path, ec);
            if (ec || !fs::exists(target, ec))
                continue; // a broken link has no picture to describe
        }
        if (fs::is_directory(target, ec))
            continue;
        // Only captions the service accepted are counted.
        if (services.setCaption(target.u16string(), caption))
            ++set;
    }
    return set;
}

std::size_t ImportDescriptionTree(const std::u16string& chosenPath, const DescriptionImportServices& services,
                                  const std::atomic<bool>& cancel, std::size_t* captions)
{
    const fs::path chosen(chosenPath);
    const fs::path top = chosen.parent_path();
    const fs::path name = chosen.filename();
    std::vector<fs::path> folders;
    CollectDescribedFolders(top, 0, cancel, folders);
    // The top folder goes last, in keeping with the children-first order of the walk.
    folders.push_back(top);
    std::size_t done = 0;
    std::size_t total = 0;
    for (const fs::path& folder : folders) {
        if (cancel.load())
            break;
        // The chosen file's name is looked for in every folder; one without it adds 0 to the
        // total.
        total += ApplyDescriptions(ListDescribedFiles(folder.u16string(), services), (folder / name).u16string(), services,
                                   cancel);
        // Raised before the report, so the first of three folders is reported as 1 of 3.
        ++done;
        if (services.progress)
            services.progress(done, folders.size());
    }
    if (captions)
        *captions = total;
    return folders.size();
}

std::size_t ImportDescriptionFolder(const std::u16string& chosenPath, const DescriptionImportServices& services,
                                    const std::atomic<bool>& cancel)
{
    const fs::path chosen(chosenPath);
    const std::size_t set =
        ApplyDescriptions(ListDescribedFiles(chosen.parent_path().u16string(), services), chosenPath, services, cancel);
    if (services.progress)
        services.progress(1, 1);
    return set;
}

namespace {

/// A folder below a base: "/" (or nothing) is the base itself.
std::u16string BelowBase(const std::u16string& base, const std::u16string& name)
{
    // Leading slashes must go, because joining a path with an absolute one discards the base. With
    // base "/mnt/disc", "/Photos" gives "/mnt/disc/Photos" and "/" gives the base.
    std::u16string below = name;
    while (!below.empty() && below.front() == u'/')
        below.erase(below.begin());
    if (below.empty())
        return base;
    return (fs::path(base) / fs::path(below)).u16string();
}

/// The source folder's description file; empty for none.
fs::path FindDescriptionFile(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> ion;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const QString name = QString::fromStdU16String(it->path().filename().u16string()).toLower();
        // An exact match ends the search at once, wherever it stands in the listing; other .ion
        // files are only gathered as a fallback.
        if (name == QStringLiteral("descript.ion"))
            return it->path();
        if (name.endsWith(QStringLiteral(".ion")))
            ion.push_back(it->path());
    }
    if (ion.empty())
        return {};
    // Directory order is arbitrary, so the smallest path is taken to make the choice repeatable.
    return *std::min_element(ion.begin(), ion.end());
}

} // namespace

std::size_t ImportDescriptionFolderList(const std::vector<std::u16string>& names, const std::u16string& destinationBase,
                                        const std::u16string& sourceBase, const DescriptionImportServices& services,
                                        const std::atomic<bool>& cancel, std::size_t* captions)
{
    std::size_t described = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < names.size() && !cancel.load(); ++i) {
        const fs::path source(BelowBase(sourceBase, names[i]));
        const fs::path description = FindDescriptionFile(source);
        if (!description.empty()) {
            // Counted as soon as a description file is found, even if no caption comes of it.
            ++described;
            // The copied folder holds the files of the source under the same names.
            const fs::path destination(BelowBase(destinationBase, names[i]));
            std::vector<std::u16string> files;
            std::error_code ec;
            // The names are read from the source but joined to the destination, so files found
            // only in the destination are left alone.
            for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
                if (it->path() != description)
                    files.push_back((destination / it->path().filename()).u16string());
            std::sort(files.begin(), files.end());
            total += ApplyDescriptions(files, description.u16string(), services, cancel);
        }
        // Folders without a description file are reported too, so progress reaches the full count.
        if (services.progress)
            services.progress(i + 1, names.size());
    }
    if (captions)
        *captions = total;
    return described;
}

} // namespace orquil::acquire
