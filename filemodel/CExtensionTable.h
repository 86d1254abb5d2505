#pragma once
// Whether a displayed file name drops its extension: only when the program is set not to show
// extensions, and only for registered types (those the shared MIME database knows by a file
// name pattern). Answers are cached per extension for the life of the process.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class CExtensionTable {
public:
    /// showExtensions is the program's setting (on by default: nothing is hidden).
    explicit CExtensionTable(bool showExtensions = true);

    bool IsExtensionHidden(std::u16string_view path);

    void SetShowExtensions(bool show) { m_showExtensions = show; }
    bool GetShowExtensions() const { return m_showExtensions; }
    /// Replaces the registration test (the MIME database); for tests.
    void SetRegistrationTest(std::function<bool(std::u16string_view extension)> test);

private:
    bool m_showExtensions;
    std::mutex m_lock;
    std::unordered_map<std::u16string, bool> m_cache;
    std::function<bool(std::u16string_view)> m_isRegistered;
};

/// The program's one table.
CExtensionTable& TheExtensionTable();
