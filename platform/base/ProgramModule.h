#pragma once
// A module of the program's own, beside its executable, opened at its first use and kept open, so
// that the heavy libraries it links stay out of every start. The module's one entry point gives
// its interface. Thread-safe.

#include "platform/base/Text.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace orquil {

template <class Interface>
class ProgramModule {
public:
    using EntryFunction = Interface* (*)();

    /// fileName: the module's file beside the program; entryName: the function that gives its interface.
    ProgramModule(const char* fileName, const char* entryName) : m_fileName(fileName), m_entryName(entryName) {}

    /// The module's interface, the module opened at the first call; null with the reason in error
    /// (the loader's, naming the file, or the missing entry point).
    Interface* Open(std::u16string& error)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        const std::u16string path = m_override.empty() ? BesideProgram() : m_override;
        if (m_interface && m_openedFrom == path)
            return m_interface;
        // Kept open once opened: the libraries such a module links are not made to be unloaded.
        void* module = ::dlopen(text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* reason = ::dlerror();
            error = reason ? text::Utf8ToUtf16(reason) : path;
            return nullptr;
        }
        auto* entry = reinterpret_cast<EntryFunction>(::dlsym(module, m_entryName));
        Interface* opened = entry ? entry() : nullptr;
        if (!opened) {
            error = path + u": no " + text::Utf8ToUtf16(m_entryName);
            return nullptr;
        }
        m_interface = opened;
        m_openedFrom = path;
        return opened;
    }

    /// Where the module is opened from instead (tests, a build tree); empty: beside the program.
    void SetPath(std::u16string path)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_override = std::move(path);
    }

private:
    /// By its full name beside the running program: never searched for along the library path.
    std::u16string BesideProgram() const
    {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::filesystem::path folder = error ? std::filesystem::path(".") : self.parent_path();
        return (folder / m_fileName).u16string();
    }

    const char* m_fileName;
    const char* m_entryName;
    std::mutex m_lock;
    std::u16string m_override;
    std::u16string m_openedFrom;
    Interface* m_interface = nullptr;
};

} // namespace orquil
