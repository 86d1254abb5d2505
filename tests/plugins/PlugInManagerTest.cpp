// The manager's folders, scans, kinds and states, and the file versions that choose between
// copies of one library.

#include "tests/plugins/PlugInTestSupport.h"

#include "plugins/CFileVersionInfo.h"
#include "plugins/PlugInEnvironment.h"
#include "plugins/PlugInLibrary.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

using namespace orquil::test;

TEST(PlugInManager, SameFileNameInTwoFoldersTakesTheHigherVersion)
{
    PlugInSandbox sandbox;
    for (bool newerFirst : {false, true}) {
        SCOPED_TRACE(newerFirst);
        // Folders are visited in ascending order of their paths.
        const auto low = sandbox.ProgramFolder() / (newerFirst ? "b-old" : "a-old");
        const auto high = sandbox.ProgramFolder() / (newerFirst ? "a-new" : "b-new");
        sandbox.Add("first", "ID_Versioned.qxm", low);
        sandbox.Add("second", "ID_Versioned.qxm", high);
        PlugInFolderSet folders{U16(low), U16(high)};
        PlugInPathMap paths;
        ScanPlugInFolders(folders, paths, u"*.QXM");
        ASSERT_EQ(paths.count(u"id_versioned.qxm"), 1u);
        EXPECT_EQ(paths[u"id_versioned.qxm"], U16(high / "ID_Versioned.qxm"));

        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.AddPlugInFolder(U16(low));
        manager.AddPlugInFolder(U16(high));
        manager.ScanPlugIns(PLUGIN_KIND_DECODER);
        const auto decoders = manager.GetDecoderPlugIns();
        ASSERT_EQ(decoders.size(), 1u);
        EXPECT_EQ(decoders[0]->GetPath(), U16(high / "ID_Versioned.qxm"));
        std::filesystem::remove_all(low);
        std::filesystem::remove_all(high);
    }
    // The registration left the file's version in the plug-in key.
    const std::u16string expected = u"1.0.0.0002";
    EXPECT_EQ(ReadUserValue(u"Software\\ZEL Systems\\PlugIns\\V2\\ID_Versioned", u"version"),
              std::string(reinterpret_cast<const char*>(expected.c_str()), (expected.size() + 1) * 2));
}

TEST(PlugInManager, FileVersionIsReadWithoutLoadingTheLibrary)
{
    const std::uint64_t loads = PlugInLoadCount();
    CFileVersionInfo version(U16(BuiltPlugIn("second", "ID_Versioned.qxm")));
    DWORD major = 9, minor = 9, build = 9, revision = 9;
    EXPECT_EQ(version.GetFileVersion(major, minor, build, revision), 0);
    EXPECT_EQ(std::vector<DWORD>({major, minor, build, revision}), std::vector<DWORD>({1, 0, 0, 2}));
    EXPECT_EQ(PlugInLoadCount(), loads);
    EXPECT_EQ(PlugInCounter(BuiltPlugIn("second", "ID_Versioned.qxm"), "Test_InitCalls"), -1);

    ScopedTempDir folder;
    WriteFile(folder.path() / "plain.txt", "no version here");
    CFileVersionInfo none(U16(folder.path() / "plain.txt"));
    EXPECT_EQ(none.GetStatus(), CFileVersionInfo::kNoVersionResource);
    EXPECT_EQ(none.GetFileVersion(major, minor, build, revision), 1);
    EXPECT_EQ(major, 1u); // untouched
    EXPECT_EQ(CompareFileVersions(U16(BuiltPlugIn("second", "ID_Versioned.qxm")), U16(folder.path() / "plain.txt")), 1);
    EXPECT_EQ(CompareFileVersions(U16(BuiltPlugIn("first", "ID_Versioned.qxm")),
                                  U16(BuiltPlugIn("second", "ID_Versioned.qxm"))),
              -1);
}

TEST(PlugInManager, TranslationChoiceScoresLanguageThenCodePage)
{
    using Translation = CFileVersionInfo::Translation;
    const auto make = [](std::uint16_t language, std::uint16_t codePage) {
        Translation translation;
        translation.language = language;
        translation.codePage = codePage;
        return translation;
    };
    struct Case {
        std::vector<Translation> translations;
        std::size_t expected;
    };
    const Case cases[] = {
        // Neutral in the ANSI code page (3) loses to the user's language elsewhere (6).
        {{make(0x0000, kAnsiCodePage), make(0x0407, 1252)}, 1},
        // The same primary language (4) beats neutral (2 + 1).
        {{make(0x0000, kAnsiCodePage), make(0x0807, 1200)}, 1},
        // Equal scores: the earlier entry.
        {{make(0x0409, 1252), make(0x0809, 1252)}, 0},
        {{make(0x0411, 1252), make(0x0407, kAnsiCodePage)}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileVersionInfo::ChooseTranslation(c.translations, 0x0407, kAnsiCodePage), c.expected);
}

TEST(PlugInManager, LaterScanWithMoreKindsAddsOnlyMissingKinds)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "AM_Fake.qxm", "XX_FakeExtensions.qxm"});
    PlugInManager manager;
    StartManager(manager, sandbox);
    EXPECT_EQ(manager.ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER), 2);
    EXPECT_EQ(manager.GetAllEncoderPlugIns().size(), 1u);
    // Archive, command and pane objects join; no second decoder or encoder object.
    EXPECT_EQ(manager.ScanPlugIns(PLUGIN_KIND_ALL), 3);
    EXPECT_EQ(manager.GetDecoderPlugIns().size(), 1u);
    EXPECT_EQ(manager.GetAllEncoderPlugIns().size(), 1u);
    EXPECT_EQ(manager.GetAllPlugIns().size(), 5u);
    EXPECT_EQ(manager.ScanPlugIns(PLUGIN_KIND_ALL), 0);
    // Command, camera and pane plug-ins all take the middle priority.
    EXPECT_EQ(manager.GetCommandExtensions()[0]->GetPriority(), kDefaultPlugInPriority);
}

TEST(PlugInManager, LoadByNameExcludeAndSupersede)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm"});
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    EXPECT_EQ(manager.LoadPlugInByName(u"nothing.qxm"), -1);
    // One library registered for two kinds: both objects load it.
    EXPECT_EQ(manager.LoadPlugInByName(u"id_trivial.QXM"), 0);
    EXPECT_TRUE(manager.GetDecoderPlugIns()[1]->IsLoaded());
    EXPECT_TRUE(manager.GetAllEncoderPlugIns()[0]->IsLoaded());

    manager.DisableSupersededPlugIns({{u"ID_Second.qxm", u"IDE_ZELStd.qxm"}, {u"", u""}});
    EXPECT_EQ(manager.FindDecoderByExtension(u"tq2"), nullptr);
    manager.DisableSupersededPlugIns({{u"ID_Trivial.qxm", u"ID_Missing.qxm"}});
    EXPECT_NE(manager.FindDecoderByExtension(u"tqx"), nullptr);

    EXPECT_TRUE(manager.ExcludePlugIn(PLUGIN_KIND_ALL, u"ID_TRIVIAL.qxm"));
    EXPECT_EQ(manager.FindDecoderByExtension(u"tqx"), nullptr);
    EXPECT_EQ(manager.GetAllPlugIns().size(), 2u);
    // Records are named by path: a file name alone leaves them.
    EXPECT_FALSE(ReadUserValue(kInfoCacheKey + u"IDP", U16(sandbox.PlugInPath("ID_Trivial.qxm"))).empty());
    EXPECT_FALSE(manager.ExcludePlugIn(PLUGIN_KIND_ALL, u"ID_Unknown.qxm"));
}

TEST(PlugInManager, FileNameFilterAndFoldersThatDoNotExist)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "ID_Second.qxm"});
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.AddPlugInFolder(U16(sandbox.ProgramFolder() / "nowhere"));
    manager.SetFileNameFilter([](const std::u16string& name) { return name != u"ID_Second.qxm"; });
    EXPECT_EQ(manager.ScanPlugIns(PLUGIN_KIND_DECODER), 1);
    EXPECT_FALSE(manager.RegisterPlugInFile(PLUGIN_KIND_DECODER, u"ID_Unknown.qxm"));
    EXPECT_EQ(manager.GetSettingsFolder(), U16(sandbox.ProgramFolder()) + u"/");
}

TEST(PlugInManager, ReloadOptionsReachesEveryLoadedDecoderThatExportsIt)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm", "ID_Second.qxm"});
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_DECODER);
    // Nothing loaded yet: no library is loaded just to be told to re-read.
    const std::uint64_t loads = PlugInLoadCount();
    EXPECT_EQ(manager.ReloadDecoderOptions(), 0);
    EXPECT_EQ(PlugInLoadCount(), loads);
    ASSERT_EQ(manager.LoadPlugInByName(u"ID_Trivial.qxm"), 0);
    EXPECT_EQ(manager.ReloadDecoderOptions(), 1);
    EXPECT_EQ(manager.ReloadDecoderOptions(), 1);
    EXPECT_EQ(PlugInCounter(sandbox.PlugInPath("ID_Trivial.qxm"), "Test_ReloadOptionsCalls"), 2);
    // Mapped from the scan or not at all, the unloaded one was never called.
    EXPECT_LT(PlugInCounter(sandbox.PlugInPath("ID_Second.qxm"), "Test_ReloadOptionsCalls"), 1);
}

TEST(PlugInManager, ALibraryAskedOnlyWhatItServesLeavesTheMemoryAndOneUsedStays)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm"});
    const auto library = sandbox.PlugInPath("ID_Trivial.qxm");
    PlugInManager manager;
    StartManager(manager, sandbox);
    // Decoder and encoder: both kinds ask the one library.
    ASSERT_EQ(manager.ScanPlugIns(PLUGIN_KIND_ALL), 2);
    EXPECT_EQ(PlugInCounter(library, "Test_InitCalls"), -1);
    // What it serves is answered from what the scan learned, with nothing loaded.
    const std::uint64_t loads = PlugInLoadCount();
    ID_PlugIn* decoder = manager.FindDecoderByExtension(u"tqz");
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetFileName(), u"ID_Trivial.qxm");
    EXPECT_FALSE(decoder->IsLoaded());
    EXPECT_EQ(PlugInLoadCount(), loads);

    // Once used, the library stays mapped after its unload: what it made may outlive it.
    ASSERT_EQ(decoder->Load(), PLUGIN_LOAD_OK);
    EXPECT_GE(PlugInCounter(library, "Test_InitCalls"), 1);
    decoder->Unload();
    EXPECT_FALSE(decoder->IsLoaded());
    EXPECT_GE(PlugInCounter(library, "Test_InitCalls"), 1);
    EXPECT_EQ(manager.FindDecoderByExtension(u"tqz"), decoder);
}

TEST(PlugInManager, AFirstScanMapsALibraryOnceForAllItsKindsAndLetsItGoAfter)
{
    PlugInSandbox sandbox({"ID_Trivial.qxm"});
    const auto library = sandbox.PlugInPath("ID_Trivial.qxm");
    PlugInManager manager;
    StartManager(manager, sandbox);
    // The loading window is shown before each kind's probe: whether the library is mapped then.
    std::vector<bool> mappedBeforeProbe;
    manager.SetLoadingWindowHooks({[&](HWND, const PlugIn&) {
                                       mappedBeforeProbe.push_back(PlugInCounter(library, "Test_InitCalls") != -1);
                                   },
                                   [] {}});
    ASSERT_EQ(manager.ScanPlugIns(PLUGIN_KIND_ALL), 2);
    // Every kind is asked; the first probe maps it, and the kinds it does not serve (archive
    // first of all) must not unmap it for the next one to map again.
    ASSERT_EQ(mappedBeforeProbe.size(), 6u);
    EXPECT_FALSE(mappedBeforeProbe.front());
    EXPECT_EQ(std::count(mappedBeforeProbe.begin() + 1, mappedBeforeProbe.end(), true), 5);
    // Once registered, nothing keeps it.
    EXPECT_EQ(PlugInCounter(library, "Test_InitCalls"), -1);
}

namespace {

void SetMachineValue(const char16_t* key, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(opened);
}

void MakeMachineKey(const char16_t* key)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(opened);
}

} // namespace

// The media and PostScript decoders' records are distrusted once when the software they depend on
// changed between two registrations; any other library's never are.
TEST(PlugInEnvironment, RecordsAreDistrustedOnceAfterTheSoftwareChanged)
{
    PlugInSandbox sandbox;
    CRegistrySettings plugInKey;
    plugInKey.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\V2");
    const std::u16string media = u"/plugins/ID_MEDIA.QXM";
    const std::u16string postScript = u"/plugins/id_ps.qxm";

    EXPECT_TRUE(CheckPlugInCacheStates(plugInKey, media)) << "first start: the states are stored";
    EXPECT_EQ(plugInKey.ReadInt(u"LAST-QT-STATE", -7), 0);
    EXPECT_EQ(plugInKey.ReadInt(u"LAST-DX-STATE", -7), 0);
    EXPECT_FALSE(CheckPlugInCacheStates(plugInKey, media)) << "nothing changed";

    // QuickTime 7 comes: its version's fourth byte is above 5.
    const BYTE version[4] = {0, 0, 0, 7};
    SetMachineValue(u"SOFTWARE\\Apple Computer, Inc.\\QuickTime", u"Version", REG_BINARY, version, sizeof version);
    EXPECT_EQ(IsQuickTimeUsable(), 1);
    EXPECT_TRUE(CheckPlugInCacheStates(plugInKey, media));
    EXPECT_FALSE(CheckPlugInCacheStates(plugInKey, media));

    // Ghostscript counts from its first subkey of version 7 to below 8.99; older ones are passed over.
    EXPECT_FALSE(CheckPlugInCacheStates(plugInKey, postScript)) << "no Ghostscript, as stored by default";
    MakeMachineKey(u"SOFTWARE\\AFPL Ghostscript\\6.50");
    EXPECT_EQ(IsGhostscriptUsable(), 0);
    MakeMachineKey(u"SOFTWARE\\AFPL Ghostscript\\8.14");
    EXPECT_EQ(IsGhostscriptUsable(), 1);
    EXPECT_TRUE(CheckPlugInCacheStates(plugInKey, postScript));
    EXPECT_FALSE(CheckPlugInCacheStates(plugInKey, postScript));

    EXPECT_FALSE(CheckPlugInCacheStates(plugInKey, u"/plugins/ID_Trivial.qxm"));
}

// The command extension "cx_quimbel.qxm" starts out disabled; its other kinds, and other
// libraries, start enabled.
TEST(PlugInManager, TheQuimbelCommandsStartDisabled)
{
    PlugInSandbox sandbox({"XX_FakeExtensions.qxm"});
    std::filesystem::copy_file(sandbox.PlugInPath("XX_FakeExtensions.qxm"), sandbox.PlugInPath("cx_quimbel.qxm"));
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_COMMAND | PLUGIN_KIND_PANE);
    const struct {
        const char* file;
        int kind;
        bool enabled;
    } cases[] = {
        {"cx_quimbel.qxm", PLUGIN_KIND_COMMAND, false},
        {"cx_quimbel.qxm", PLUGIN_KIND_PANE, true},
        {"XX_FakeExtensions.qxm", PLUGIN_KIND_COMMAND, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.kind));
        PlugIn* found = nullptr;
        for (PlugIn* plugIn : manager.GetAllPlugIns())
            if (plugIn->GetFileName() == U16(c.file) && (plugIn->Kind().kindBit == c.kind))
                found = plugIn;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->IsEnabled(), c.enabled);
    }
}
