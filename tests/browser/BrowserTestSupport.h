#pragma once
// One offscreen application for the file-list tests, the thread library opened, and a host
// frame that answers the frame services the list parts ask for.

#include "core/ThreadLib.h"
#include "options/COptions.h"
#include "platform/registry/Registry.h"
#include "tests/support/FakeBrowserFrame.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace orquil::test {

inline QApplication& BrowserApp()
{
    static int argc = 1;
    static char name[] = "test_browser";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ThreadLib::Initialize(31, 0);
        // Another fixture of the same program may have made the application already: a second one
        // would orphan the first one's state.
        auto* created = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!created)
            created = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // The program builds its colour schemes at start-up; without them every entry reads 0.
        EnsureSchemeTables();
        return created;
    }();
    return *app;
}

/// Stores a pane's number under the test's own settings key; no value deletes it.
inline void PutPaneSetting(const char16_t* keyPath, const char16_t* name, std::optional<DWORD> value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof *value);
    else
        RegDeleteValueW(key, name);
    RegCloseKey(key);
}

/// A pane's number under the test's settings key, none when it is not stored.
inline std::optional<DWORD> GetPaneSetting(const char16_t* keyPath, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
}

class BrowserUiTest : public testing::Test {
protected:
    BrowserUiTest() { BrowserApp(); }
};

} // namespace orquil::test
