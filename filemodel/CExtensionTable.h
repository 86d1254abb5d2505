#pragma once
// Whether a displayed file name drops its extension: only when the desktop is set not to show
// extensions of known types, and only for registered types (those the shared MIME database knows
// by a file name pattern). Answers are cached per extension for the life of the process.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class CExtensionTable {
public:
    /// Takes the desktop's setting as it stands now; a later change is seen at the next start.
    CExtensionTable();
    explicit CExtensionTable(bool showExtensions);

    /// The desktop's setting: extensions of known types are shown unless it says to hide them.
    static bool DesktopShowsExtensions();

    bool IsExtensionHidden(std::u16string_view path);
    /// A file's name as shown: without its extension when that is hidden (a name that is all
    /// extension, like ".hidden", keeps it).
    std::u16string ShownFileName(const std::u16string& name);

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
