/*
 * Copies built test plug-ins into a temporary program folder, starts a manager on that folder, and
 * reads results back from outside the manager. A test fills the sandbox first, then calls
 * StartManager, and scans for itself, since starting only hands over the folder, title and
 * read-only setting. The remaining helpers look at what a run left behind: raw registry values
 * under the current user, and counters inside a library that is still mapped.
 */
#include "tests/plugins/PlugInTestSupport.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <dlfcn.h>
#include <memory>

namespace orquil::test {

std::filesystem::path BuiltPlugIn(const std::string& set, const std::string& fileName)
{
    return std::filesystem::path(QXM_TEST_DIR) / set / fileName;
}

PlugInSandbox::PlugInSandbox(std::initializer_list<const char*> plugIns)
{
    std::filesystem::create_directories(PlugInsFolder());
    std::filesystem::create_directories(DataFolder());
    for (const char* plugIn : plugIns)
        Add("main", plugIn, PlugInsFolder());
}

void PlugInSandbox::Add(const std::string& set, const std::string& fileName, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    // Overwriting lets a test add the same file name again, for instance from another set, without
    // an error for the existing copy.
    std::filesystem::copy_file(BuiltPlugIn(set, fileName), folder / fileName,
                               std::filesystem::copy_options::overwrite_existing);
}

trivial::Page PatternPage(std::uint32_t width, std::uint32_t height, int page)
{
    trivial::Page result{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        // For example, the pixel at (4, 2) of page 1 is 4 + 14 + 1 = 19. The mask wraps larger
        // sums, so 256 becomes 0.
        for (std::uint32_t x = 0; x < width; ++x)
            result.pixels.push_back(static_cast<std::uint8_t>((x + 7 * y + static_cast<std::uint32_t>(page)) & 0xFF));
    }
    return result;
}

std::filesystem::path PlugInSandbox::WriteImage(const std::string& name, const char (&tag)[5], int pages)
{
    std::vector<trivial::Page> content;
    // Each page is one pixel wider than the last: page 0 is 5 by 3, page 1 is 6 by 3.
    for (int page = 0; page < pages; ++page)
        content.push_back(PatternPage(5 + static_cast<std::uint32_t>(page), 3, page));
    const auto path = DataFolder() / name;
    WriteFile(path, trivial::Encode(tag, content));
    return path;
}

void StartManager(PlugInManager& manager, const PlugInSandbox& sandbox, int readOnly)
{
    PlugInManagerStartup startup;
    startup.productTitle = u"Orquil Vantor 7";
    startup.programFolder = U16(sandbox.ProgramFolder());
    startup.readOnly = readOnly;
    manager.Init(startup);
}

int PlugInCounter(const std::filesystem::path& plugIn, const char* name)
{
    // RTLD_NOLOAD yields a handle only for a library already in the process, so asking never maps
    // it. A successful call still adds a reference, which the dlclose below gives back.
    void* module = dlopen(plugIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return -1;
    auto* counter = static_cast<std::atomic<int>*>(dlsym(module, name));
    // The value is copied before dlclose, because the counter lives in the library. A missing
    // export also gives -1.
    const int value = counter != nullptr ? counter->load() : -1;
    dlclose(module);
    return value;
}

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

std::string ReadUserValue(const std::u16string& key, const std::u16string& name)
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, key.c_str());
    DWORD size = 0;
    std::unique_ptr<BYTE[]> value(settings.ReadAlloc(name.c_str(), &size));
    // The explicit size keeps embedded and trailing zeros, which callers compare.
    return value ? std::string(reinterpret_cast<const char*>(value.get()), size) : std::string();
}

void WriteUserBinary(const std::u16string& key, const std::u16string& name, const std::string& bytes)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    settings.WriteBinary(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()));
}

} // namespace orquil::test
