// A damaged settings file is told to the user once, naming the file kept, once the event loop runs.

#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/HiveNotice.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The notice is checked through a scripted prompt service, which records the message box instead
// of showing it, so the test can read its text and type.
TEST(HiveNotice, ADamagedSettingsFileIsToldOnceNamingTheFileKept)
{
    orquil::test::EnsureApplication();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_WIDGETS_LANGUAGE_BUNDLE));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    orquil::widgets::InstallHiveNotice();
    QWidget window; // the warning waits for a window of the program to stand over
    window.show();
    // Copied into a string before the variable changes, because setenv may invalidate what getenv
    // pointed to. An unset variable is kept as an empty string.
    const std::string previousHome = std::getenv("ORQUIL_HOME") ? std::getenv("ORQUIL_HOME") : "";
    orquil::test::ScopedTempDir home;
    ::setenv("ORQUIL_HOME", home.path().c_str(), 1);
    // Asked for only after ORQUIL_HOME names the temporary folder, so the damaged file is planted
    // there.
    const std::filesystem::path config = orquil::store::ConfigFolder();
    ASSERT_TRUE(orquil::store::EnsureFolder(config));
    orquil::test::WriteFile(config / "registry.db", "not a database, only words\n");

    // Opening a key makes the registry read its file, and processEvents then lets the waiting
    // notice run. Without that call no question would be recorded yet.
    auto touch = [] {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Noticed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        QCoreApplication::processEvents();
    };
    touch();
    std::string kept;
    // The kept copy is found by its prefix. The -wal and -shm companions of a database are passed
    // over, since the notice is to name the main file.
    for (const auto& entry : std::filesystem::directory_iterator(config))
        if (const std::string name = entry.path().filename().string();
            name.starts_with("registry.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            kept = entry.path().string();
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    const auto told = prompts.Questions().front();
    EXPECT_NE(told.text.find(orquil::text::Utf8ToUtf16(kept)), std::u16string::npos);
    EXPECT_NE(told.text.find(u"default"), std::u16string::npos);
    // The mask leaves only the icon bits, so the buttons of the box do not matter here.
    EXPECT_EQ(told.type & MB_ICONMASK, MB_ICONWARNING);
    touch();
    EXPECT_EQ(prompts.Questions().size(), 1u) << "told once";

    // The handler is shared by the whole process, so it is taken out before later tests touch the
    // registry.
    orquil::registry::SetHiveMovedAsideHandler(nullptr);
    ::setenv("ORQUIL_HOME", previousHome.c_str(), 1);
}

} // namespace
