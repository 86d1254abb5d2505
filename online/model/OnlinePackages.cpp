// Opens the package module (OnlinePackages.h) at the first package.

#include "online/model/OnlinePackages.h"

#include "platform/base/ProgramModule.h"
#include "platform/base/Text.h"

#include <mutex>
#include <utility>

namespace {

orquil::ProgramModule<IPackageArchives>& Module()
{
    static orquil::ProgramModule<IPackageArchives> module(kPackageModuleName, kPackageEntryName);
    return module;
}

std::mutex g_errorLock;
std::u16string g_error;

IPackageArchives* Archives()
{
    std::u16string reason;
    IPackageArchives* archives = Module().Open(reason);
    const std::lock_guard<std::mutex> guard(g_errorLock);
    g_error = archives ? std::u16string() : std::move(reason);
    return archives;
}

} // namespace

bool CreatePackage(const std::u16string& sourceFolder, const std::u16string& archivePath, const std::u16string&)
{
    IPackageArchives* archives = Archives();
    return archives
        && archives->Create(orquil::text::Utf16ToUtf8(sourceFolder).c_str(), orquil::text::Utf16ToUtf8(archivePath).c_str());
}

bool ExtractPackage(const std::u16string& archivePath, const std::u16string&, const std::u16string& destinationFolder)
{
    IPackageArchives* archives = Archives();
    return archives
        && archives->Extract(orquil::text::Utf16ToUtf8(archivePath).c_str(), orquil::text::Utf16ToUtf8(destinationFolder).c_str());
}

std::u16string PackageModuleError()
{
    const std::lock_guard<std::mutex> guard(g_errorLock);
    return g_error;
}

void SetPackageModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}
