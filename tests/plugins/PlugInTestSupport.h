#pragma once
// Helpers of the plug-in host tests: a program folder with a PlugIns folder holding copies of
// chosen test plug-ins, trivial image files, and access to a plug-in's own counters.

#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/MD_MetadataList.h"
#include "tests/plugins/qxm/TrivialFormat.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <initializer_list>
#include <string>

namespace orquil::test {

/// Where the build put a test plug-in of a set ("main", "first", "second").
std::filesystem::path BuiltPlugIn(const std::string& set, const std::string& fileName);

/// A program folder whose PlugIns folder holds copies of the named plug-ins of the main set.
class PlugInSandbox {
public:
    explicit PlugInSandbox(std::initializer_list<const char*> plugIns = {});
    const std::filesystem::path& ProgramFolder() const { return m_folder.path(); }
    std::filesystem::path PlugInsFolder() const { return m_folder.path() / "PlugIns"; }
    std::filesystem::path PlugInPath(const std::string& fileName) const { return PlugInsFolder() / fileName; }
    void Add(const std::string& set, const std::string& fileName, const std::filesystem::path& folder);
    /// A file in the sandbox's data folder.
    std::filesystem::path WriteImage(const std::string& name, const char (&tag)[5], int pages = 1);
    std::filesystem::path DataFolder() const { return m_folder.path() / "data"; }

private:
    ScopedTempDir m_folder;
};

/// Init with the sandbox as the program folder.
void StartManager(PlugInManager& manager, const PlugInSandbox& sandbox, int readOnly = 0);

/// A page whose pixel at (x, y) is (x + 7 * y + page) & 0xFF.
trivial::Page PatternPage(std::uint32_t width, std::uint32_t height, int page);

/// A counter exported by a loaded test plug-in (Test_OpenCalls, Test_InitCalls); -1 when that
/// library is not loaded.
int PlugInCounter(const std::filesystem::path& plugIn, const char* name);

std::u16string U16(const std::filesystem::path& path);

/// The raw bytes of a registry value under the current user; empty when missing.
std::string ReadUserValue(const std::u16string& key, const std::u16string& name);
void WriteUserBinary(const std::u16string& key, const std::u16string& name, const std::string& bytes);

inline const std::u16string kInfoCacheKey = u"Software\\ZEL Systems\\PlugIns\\V2\\InfoCache\\";

} // namespace orquil::test
