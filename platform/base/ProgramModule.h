#pragma once
// A module of the program's own, beside its executable, opened at its first use and kept open, so
// that the heavy libraries it links stay out of every start. Thread-safe.

#include "platform/base/Text.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace orquil {

/// One function the module exports, found at the first call.
template <class Function>
class ProgramModuleFunction {
public:
    /// fileName: the module's file beside the program; functionName: the function it exports.
    ProgramModuleFunction(const char* fileName, const char* functionName)
        : m_fileName(fileName), m_functionName(functionName)
    {
    }

    /// The function, the module opened at the first call; null with the reason in error (the
    /// loader's, naming the file, or the missing function). A failed call is tried again next time.
    Function Find(std::u16string& error)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_override.empty() && m_beside.empty())
            m_beside = BesideProgram();
        const std::u16string& path = m_override.empty() ? m_beside : m_override;
        if (m_function && m_openedFrom == path)
            return m_function;
        // Kept open once opened: the libraries such a module links are not made to be unloaded.
        void* module = ::dlopen(text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* reason = ::dlerror();
            error = reason ? text::Utf8ToUtf16(reason) : path;
            return nullptr;
        }
        auto found = reinterpret_cast<Function>(::dlsym(module, m_functionName));
        if (!found) {
            error = path + u": no " + text::Utf8ToUtf16(m_functionName);
            return nullptr;
        }
        m_function = found;
        m_openedFrom = path;
        return found;
    }

    /// Where the module is opened from instead (tests, a build tree); empty: beside the program.
    void SetPath(std::u16string path)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_override = std::move(path);
    }

    const char* FunctionName() const { return m_functionName; }

    /// The file the function was last found in.
    std::u16string OpenedFrom()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_openedFrom;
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
    const char* m_functionName;
    std::mutex m_lock;
    std::u16string m_override;
    std::u16string m_beside; // found once: the program does not move while it runs
    std::u16string m_openedFrom;
    Function m_function = nullptr;
};

/// A module whose one entry point gives its interface.
template <class Interface>
class ProgramModule {
public:
    using EntryFunction = Interface* (*)();

    /// fileName: the module's file beside the program; entryName: the function that gives its interface.
    ProgramModule(const char* fileName, const char* entryName) : m_entry(fileName, entryName) {}

    /// The module's interface, the module opened at the first call; null with the reason in error.
    Interface* Open(std::u16string& error)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        Interface* opened = OpenLocked(error);
        m_lastError = opened ? std::u16string() : error;
        return opened;
    }

    /// Why the last Open failed, for a caller that learns of the failure later; empty once one
    /// succeeded.
    std::u16string LastError()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_lastError;
    }

    /// Where the module is opened from instead (tests, a build tree); empty: beside the program.
    void SetPath(std::u16string path) { m_entry.SetPath(std::move(path)); }

private:
    Interface* OpenLocked(std::u16string& error)
    {
        const EntryFunction entry = m_entry.Find(error);
        if (!entry)
            return nullptr;
        if (entry != m_openedEntry) {
            Interface* opened = entry();
            if (!opened) {
                error = m_entry.OpenedFrom() + u": no " + text::Utf8ToUtf16(m_entry.FunctionName());
                return nullptr;
            }
            m_interface = opened;
            m_openedEntry = entry;
        }
        return m_interface;
    }

    ProgramModuleFunction<EntryFunction> m_entry;
    std::mutex m_lock;
    EntryFunction m_openedEntry = nullptr;
    Interface* m_interface = nullptr;
    std::u16string m_lastError;
};

} // namespace orquil
