#include "core/FileAssociationCheck.h"

#include <QMimeDatabase>
#include <QMimeType>

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace {

std::string FirstLine(const std::string& text)
{
    const auto end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string DesktopEntryText(const AssociationCheckSetup& setup, const std::string& exec)
{
    std::string types;
    for (const std::string& type : setup.mimeTypes)
        types += type + ';';
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + setup.displayName + "\n";
    text += "Exec=" + exec + " %F\n";
    text += "MimeType=" + types + "\n";
    text += "Terminal=false\nNoDisplay=true\n";
    return text;
}

bool IsMimeTypeWord(const std::string& type)
{
    // Passed to xdg-mime as arguments: nothing that would read as an option or leave one line.
    if (type.empty() || type.front() == '-' || type.find('/') == std::string::npos)
        return false;
    for (char c : type) {
        if (static_cast<unsigned char>(c) <= ' ' || c == ';')
            return false;
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> UserApplicationsFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "applications";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "share" / "applications";
    return std::nullopt;
}

bool WriteViewerDesktopEntry(const std::filesystem::path& folder, const AssociationCheckSetup& setup)
{
    const std::optional<std::string> exec = DesktopExecArgument(setup.viewerProgram.string());
    if (!exec || setup.desktopFile.empty() || setup.desktopFile.find('/') != std::string::npos)
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    const std::filesystem::path target = folder / setup.desktopFile;
    const std::filesystem::path temporary =
        folder / ("." + setup.desktopFile + "." + std::to_string(::getpid()) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << DesktopEntryText(setup, *exec);
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> FindForeignAssociations(const AssociationCheckSetup& setup)
{
    std::vector<std::string> foreign;
    orquil::CommandRunner& runner = orquil::GetCommandRunner();
    for (const std::string& type : setup.mimeTypes) {
        if (setup.stopped && setup.stopped())
            return std::nullopt;
        if (!IsMimeTypeWord(type))
            continue;
        const orquil::CommandResult result = runner.Run("xdg-mime", {"query", "default", type}, {});
        if (!result.started)
            return std::nullopt;
        // No default at all is not the viewer either.
        if (result.exitStatus != 0 || FirstLine(result.output) != setup.desktopFile)
            foreign.push_back(type);
    }
    return foreign;
}

int VerifyFileAssociations(const AssociationCheckSetup& setup, std::int32_t& verify, const AssociationQuestion& ask)
{
    const std::optional<std::vector<std::string>> foreign = FindForeignAssociations(setup);
    if (!foreign)
        return 1;
    if (foreign->empty())
        return 0;
    const int answer = ask ? ask() : 0;
    if (answer == IDNO) {
        // Asked once: neither program asks again, whichever of them ends first.
        verify = 0;
        StoreAssociationCheck(0);
        return 0;
    }
    if (answer != IDYES)
        return 1;
    return MakeViewerTheDefault(setup) ? 0 : 1;
}

bool MakeViewerTheDefault(const AssociationCheckSetup& setup)
{
    const std::optional<std::filesystem::path> folder = UserApplicationsFolder();
    if (!folder || !WriteViewerDesktopEntry(*folder, setup))
        return false;
    std::vector<std::string> arguments{"default", setup.desktopFile};
    for (const std::string& type : setup.mimeTypes) {
        if (IsMimeTypeWord(type))
            arguments.push_back(type);
    }
    const orquil::CommandResult result = orquil::GetCommandRunner().Run("xdg-mime", arguments, {});
    return result.started && result.exitStatus == 0;
}

std::vector<std::string> DecoderImageMimeTypes(const std::function<bool(const std::u16string&)>& isDecoderExtension)
{
    std::vector<std::string> types;
    if (!isDecoderExtension)
        return types;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (!type.name().startsWith(QLatin1String("image/")))
            continue;
        for (const QString& suffix : type.suffixes()) {
            if (isDecoderExtension(suffix.toStdU16String())) {
                types.push_back(type.name().toStdString());
                break;
            }
        }
    }
    return types;
}

namespace {
constexpr char16_t kVerifyValue[] = u"VerifyFileAssocs";
}

std::int32_t StoredAssociationCheck()
{
    CRegistrySettings settings;
    if (settings.SetReadKey(HKEY_CURRENT_USER, kProgramRegistryKey) != 0)
        return 1;
    return settings.ReadInt(kVerifyValue, 1);
}

bool StoreAssociationCheck(std::int32_t verify)
{
    CRegistrySettings settings;
    return settings.SetWriteKey(HKEY_CURRENT_USER, kProgramRegistryKey) == 0 &&
           settings.WriteInt(kVerifyValue, verify) == 0;
}
