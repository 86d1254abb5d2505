// Opens the package module (OnlinePackages.h) at the first package.

#include "online/model/OnlinePackages.h"

#include "platform/base/ProgramModule.h"
#include "platform/base/Text.h"

#include <utility>

namespace {

// Built on first use and shared by the functions below, so the path set through SetPackageModule
// and the text from PackageModuleError concern the same module object the package calls open.
orquil::ProgramModule<IPackageArchives>& Module()
{
    static orquil::ProgramModule<IPackageArchives> module(kPackageModuleName, kPackageEntryName);
    return module;
}

IPackageArchives* Archives()
{
    std::u16string reason;
    return Module().Open(reason);
}

} // namespace

bool CreatePackage(const std::u16string& sourceFolder, const std::u16string& archivePath, const std::u16string&)
{
    IPackageArchives* archives = Archives();
    // False stands for a module that did not open as well as for a failed Create. The converted
    // strings are temporaries that last until the call returns, so their pointers are valid only
    // that long.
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
    return Module().LastError();
}

void SetPackageModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}
