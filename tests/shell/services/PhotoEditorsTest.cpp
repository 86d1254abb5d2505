// The editor list read back as the editor list saves it: paths under "Editors" named by display
// name, DWORD positions in "Order", "MultipleSupport" by presence, the default as the unnamed value.

#include "shell/services/PhotoEditors.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::u16string U16(const std::filesystem::path& path) { return orquil::text::Utf8ToUtf16(path.string()); }

constexpr char16_t kEditorsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Editors";

// Gives every test an empty editor key and a temporary folder for programs, with helpers that
// write the values the loader reads back.
class SavedEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears any loader set earlier in the process, so that the lists in these tests come from
        // the registry.
        SetPhotoEditorLoader({});
        // Removes the subkeys "Order" and "MultipleSupport" along with the key. The result is
        // ignored because the key may not exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, kEditorsKey);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kEditorsKey); }

    // Creates a real file, since the loader leaves out editors whose program does not exist.
    std::u16string Program(const std::string& name)
    {
        orquil::test::WriteFile(m_dir.path() / name, "#!/bin/sh\n");
        return U16(m_dir.path() / name);
    }

    // Creates the key if needed and writes one text value; an empty name writes the key's unnamed
    // value, which holds the default editor. The ASSERT leaves this helper alone, not the calling
    // test.
    static void SetString(const std::u16string& key, const std::u16string& name, const std::u16string& text)
    {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the closing null: "Paint" takes (5 + 1) * 2 = 12.
        RegSetValueExW(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
        RegCloseKey(handle);
    }
    // Stores the position under the editor's display name, the same name its path has in the
    // parent key.
    static void SetPosition(const std::u16string& name, DWORD position)
    {
        HKEY handle = nullptr;
        const std::u16string key = std::u16string(kEditorsKey) + u"\\Order";
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&position),
                       sizeof(position));
        RegCloseKey(handle);
    }

    static CPhotoEditorList Load()
    {
        CPhotoEditorList list;
        list.keyPath = kEditorsKey;
        LoadPhotoEditors(list);
        return list;
    }

    orquil::test::ScopedTempDir m_dir;
};

// The values are written in an order other than the stored positions 0, 1 and 2, so the expected
// list can come only from "Order".
TEST_F(SavedEditors, ReadInStoredOrderWithTheNamedDefault)
{
    const std::u16string paint = Program("paint");
    const std::u16string retouch = Program("retouch");
    const std::u16string viewer = Program("viewer");
    SetString(kEditorsKey, u"Paint", paint);
    SetString(kEditorsKey, u"Retouch 2", retouch);
    SetString(kEditorsKey, u"Viewer", viewer);
    // This file is never created. Its position 3 lies behind the others, so leaving it out makes
    // no gap.
    SetString(kEditorsKey, u"Gone", U16(m_dir.path() / "missing"));
    // Differs in case from the saved "Retouch 2" and must still select it.
    SetString(kEditorsKey, u"", u"retouch 2");
    SetString(std::u16string(kEditorsKey) + u"\\MultipleSupport", u"Viewer", viewer);
    SetPosition(u"Paint", 2);
    SetPosition(u"Retouch 2", 0);
    SetPosition(u"Viewer", 1);
    SetPosition(u"Gone", 3);

    const CPhotoEditorList list = Load();
    // Stops on a wrong count, because the loop indexes a table of three expected rows.
    ASSERT_EQ(list.editors.size(), 3u) << "a program that does not exist is left out";
    const struct {
        const char16_t* name;
        std::u16string path;
        bool multiple;
    } expected[] = {{u"Retouch 2", retouch, false}, {u"Viewer", viewer, true}, {u"Paint", paint, false}};
    for (std::size_t i = 0; i < list.editors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.editors[i].name, expected[i].name);
        EXPECT_EQ(list.editors[i].programPath, expected[i].path);
        EXPECT_EQ(list.editors[i].multipleFiles, expected[i].multiple);
        EXPECT_EQ(list.editors[i].order, i);
    }
    EXPECT_EQ(list.defaultIndex, 0) << "the unnamed value names the default, without case";
}

// An editor with no stored position is still listed. The second pass overwrites the unnamed value
// of the first, and both an empty and an unknown name must give -1.
TEST_F(SavedEditors, NoDefaultWhenTheNameIsUnknownOrEmpty)
{
    SetString(kEditorsKey, u"Paint", Program("paint"));
    for (const char16_t* stored : {u"", u"Nobody"}) {
        SetString(kEditorsKey, u"", stored);
        const CPhotoEditorList list = Load();
        ASSERT_EQ(list.editors.size(), 1u);
        EXPECT_EQ(list.editors[0].name, u"Paint");
        EXPECT_EQ(list.defaultIndex, -1);
    }
}

// Of five registered programs two make it into the list. Canvique3 is passed over because
// Canvique2 is there, CanviqueLite2 leads to a path already listed, and Canvique points to a
// missing file. The user's own Paint follows them.
TEST_F(SavedEditors, TheMakersRegisteredEditorsComeFirstEachOnce)
{
    const std::u16string appPaths = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    // Writes the program's path as the unnamed value of its App Paths key, which is where Windows
    // keeps it.
    const auto registerProgram = [&](const std::u16string& executable, const std::u16string& path) {
        HKEY handle = nullptr;
        const std::u16string key = appPaths + executable;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
        RegCloseKey(handle);
    };
    const std::u16string editor3 = Program("ZELPhotoEditor3.exe");
    const std::u16string canvique = Program("Canvique2.exe");
    registerProgram(u"ZELPhotoEditor3.exe", editor3);
    registerProgram(u"Canvique3.exe", Program("Canvique3.exe"));
    registerProgram(u"Canvique2.exe", canvique);
    registerProgram(u"CanviqueLite2.exe", canvique);
    registerProgram(u"Canvique.exe", U16(m_dir.path() / "absent.exe"));
    SetString(kEditorsKey, u"Paint", Program("paint"));

    const CPhotoEditorList list = Load();
    ASSERT_EQ(list.editors.size(), 3u);
    EXPECT_EQ(list.editors[0].name, u"ZELPhotoEditor3");
    EXPECT_TRUE(list.editors[0].builtIn);
    EXPECT_EQ(list.editors[1].programPath, canvique) << "the third product is looked for only without the second";
    EXPECT_EQ(list.editors[2].name, u"Paint");
    EXPECT_FALSE(list.editors[2].builtIn);
    EXPECT_EQ(list.defaultIndex, 0) << "without a named default the maker's first editor is it";
    // TearDown clears just the current user's editor key, so these machine-wide keys have to be
    // removed here or later tests would find the programs.
    for (const char16_t* executable : {u"ZELPhotoEditor3.exe", u"Canvique3.exe", u"Canvique2.exe",
                                       u"CanviqueLite2.exe", u"Canvique.exe"})
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (appPaths + executable).c_str());
}

// SetUp has deleted the key and nothing is written, so the load has to cope with a key that cannot
// be opened.
TEST_F(SavedEditors, AMissingKeyIsAnEmptyList)
{
    const CPhotoEditorList list = Load();
    EXPECT_TRUE(list.editors.empty());
    EXPECT_EQ(list.defaultIndex, -1);
}

} // namespace
