#pragma once
// The zip packages each upload is packed into and each download is unpacked from: flat, the
// "*.bin" members stored, the others deflated. A package is outside input: members that would land
// outside the destination, absolute or empty names, and members or totals past the size caps make
// the whole package refused before anything is written. The archives are written and read by the
// package module (`OrquilPackages.so` beside the programs), opened at the first package: the zip
// library and the compression and crypto libraries it links would otherwise be mapped at every
// start. This header is all the module shares with the programs.

#include <cstdint>
#include <string>

inline constexpr std::uint64_t kMaxPackageMemberSize = 1ull << 30;
inline constexpr std::uint64_t kMaxPackageTotalSize = 4ull << 30;

/// The regular files directly in the source folder (not its sub-folders) into a new archive.
bool CreatePackage(const std::u16string& sourceFolder, const std::u16string& archivePath, const std::u16string& tempFolder);
/// Every member into the destination folder (made when missing); false when the archive cannot be
/// read, a member is refused or a file cannot be written.
bool ExtractPackage(const std::u16string& archivePath, const std::u16string& tempFolder,
                    const std::u16string& destinationFolder);
/// Whether a member name stays inside the destination: relative, no "..", no backslash, no NUL.
bool IsSafePackageMemberName(const std::string& name);

inline constexpr char kPackageModuleName[] = "OrquilPackages.so";
inline constexpr char kPackageEntryName[] = "OrquilPackageArchives";

/// What the package module does, on file-system paths.
class IPackageArchives {
public:
    virtual bool Create(const char* sourceFolder, const char* archivePath) = 0;
    virtual bool Extract(const char* archivePath, const char* destinationFolder) = 0;

protected:
    ~IPackageArchives() = default;
};

/// Why the package module could not be opened, naming its file; empty once it opened.
std::u16string PackageModuleError();
/// Where the package module is opened from instead (tests, a build tree); empty: beside the program.
void SetPackageModule(std::u16string path);
