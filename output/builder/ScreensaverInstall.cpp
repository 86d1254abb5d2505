#include "output/builder/ScreensaverInstall.h"

#include "output/builder/BuilderTexts.h"
#include "output/builder/SlidoraServices.h"

#include "core/ElevatedFileCopy.h"
#include "core/RegistrySettings.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace orquil::builder {

namespace fs = std::filesystem;

namespace {

ScreensaverCopier& Copier()
{
    static ScreensaverCopier copier;
    return copier;
}

bool CopyInto(QWidget* owner, const std::u16string& source, const std::u16string& target)
{
    const fs::path from(orquil::text::Utf16ToUtf8(source));
    const fs::path to(orquil::text::Utf16ToUtf8(target));
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (::access(to.parent_path().c_str(), W_OK) == 0) {
        // Beside the target first, so a failed copy leaves an installed screensaver whole.
        const fs::path temporary = to.parent_path() / (".install-" + to.filename().string());
        error.clear();
        if (fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error) && !error) {
            fs::permissions(temporary,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            error);
            fs::rename(temporary, to, error);
            if (!error)
                return true;
        }
        fs::remove(temporary, error);
        return false;
    }
    return orquil::CopyFileAsAdministrator(orquil::widgets::HandleFromWidget(owner), source, target);
}

int SaverSay(QWidget* owner, const std::u16string& text, UINT type)
{
    return MessageBoxW(orquil::widgets::HandleFromWidget(owner), text.c_str(), nullptr, type);
}

/// The path as one word of the shell that runs XScreenSaver's programs: in single quotes, so no
/// character of a file name is taken as the shell's.
std::string Quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + '\'';
}

} // namespace

std::u16string MachineScreensaverFolder()
{
    return orquil::text::Utf8ToUtf16Lossless((orquil::store::MachineFolder() / "Screensavers").string());
}

void SetScreensaverCopierForTest(ScreensaverCopier copier)
{
    Copier() = std::move(copier);
}

void InstallScreensaver(QWidget* owner, const std::u16string& source, const std::u16string& folder, bool makeCurrent)
{
    std::u16string base = folder;
    if (!base.empty() && base.back() != u'/')
        base += u'/';
    const std::u16string target = base + FileNameOfPath(source);
    bool copy = true;
    if (FileExists(target))
        copy = SaverSay(owner, orquil::lang::LoadString(IDS_BUILDER_SAVER_EXISTS), MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (copy) {
        const bool copied = Copier() ? Copier()(owner, source, target) : CopyInto(owner, source, target);
        SaverSay(owner, orquil::lang::LoadString(copied ? IDS_BUILDER_INSTALLED : IDS_BUILDER_NOT_INSTALLED),
                 MB_OK | (copied ? MB_ICONINFORMATION : MB_ICONERROR));
    }
    // Naming a file that is not there would leave the user without a screensaver.
    if (makeCurrent)
        MakeCurrentScreensaver(target);
}

bool MakeCurrentScreensaver(const std::u16string& target)
{
    if (!FileExists(target))
        return false;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Control Panel\\Desktop");
    const bool written = settings.WriteString(u"SCRNSAVE.EXE", target.c_str()) == ERROR_SUCCESS;
    settings.Close();
    const fs::path file = XScreenSaverFile();
    std::error_code error;
    if (fs::exists(file, error))
        SelectInXScreenSaver(file, target);
    return written;
}

fs::path XScreenSaverFile()
{
    return orquil::store::HomeFolder() / ".xscreensaver";
}

bool SelectInXScreenSaver(const fs::path& file, const std::u16string& target)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (in.bad())
        return false;
    in.close();

    // The settings file reads backslashes and line ends as its own: such a path is not listed.
    const std::string path = orquil::text::Utf16ToUtf8(target);
    if (path.empty() ||
        std::any_of(path.begin(), path.end(), [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::string command = Quoted(path) + " -s";
    const std::string entry = "\t\t\"Orquil\" " + command + " \\n\\";
    // The programs list runs from "programs:" over every line that ends in a backslash.
    std::size_t first = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("programs:", 0) == 0) {
            first = i;
            break;
        }
    int index = -1;
    if (first == lines.size()) {
        lines.push_back("programs:\t\\");
        lines.push_back(entry);
        lines.push_back("");
        index = 0;
    } else {
        std::size_t last = first;
        while (last + 1 < lines.size() && !lines[last].empty() && lines[last].back() == '\\')
            ++last;
        int count = 0;
        for (std::size_t i = first; i <= last; ++i) {
            const std::string& line = lines[i];
            const std::string body = i == first ? line.substr(std::string("programs:").size()) : line;
            if (body.find_first_not_of(" \t\\") == std::string::npos)
                continue;
            if (body.find(command) != std::string::npos && index < 0)
                index = count;
            ++count;
        }
        if (index < 0) {
            // Ours goes first, right after "programs:"; a program written on that line itself
            // moves to a line of its own below ours.
            std::string body = lines[first].substr(std::string("programs:").size());
            const bool continued = !body.empty() && body.back() == '\\';
            if (continued)
                body.pop_back();
            const bool hasProgram = body.find_first_not_of(" \t") != std::string::npos;
            lines[first] = "programs:\t\\";
            std::vector<std::string> added{entry};
            if (hasProgram)
                added.push_back("\t\t" + body + (continued ? "\\" : ""));
            else if (!continued)
                added.push_back("");
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1, added.begin(), added.end());
            index = 0;
        }
    }
    bool haveMode = false;
    bool haveSelected = false;
    for (std::string& line : lines) {
        if (line.rfind("mode:", 0) == 0) {
            line = "mode:\t\tone";
            haveMode = true;
        } else if (line.rfind("selected:", 0) == 0) {
            line = "selected:\t" + std::to_string(index);
            haveSelected = true;
        }
    }
    // At the top: the first line never continues a list.
    if (!haveSelected)
        lines.insert(lines.begin(), "selected:\t" + std::to_string(index));
    if (!haveMode)
        lines.insert(lines.begin(), "mode:\t\tone");

    std::ostringstream out;
    for (const std::string& line : lines)
        out << line << '\n';
    const std::string text = out.str();
    const fs::path temporary = file.parent_path() / (file.filename().string() + ".orquil-new");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code error;
    if (!written) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace orquil::builder
