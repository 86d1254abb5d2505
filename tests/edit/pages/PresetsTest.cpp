// The presets bar over the user hive: what is stored byte for byte, factory presets, saving under a
// name, the last used entry and a failing write.

#include "edit/pages/CPresetControlsDialog.h"
#include "edit/pages/ExposurePages.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include "PagesTestSupport.h"

#include <QComboBox>

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using orquil::pages::LastUsedPresetName;
using orquil::pages::PresetKeyPath;
using orquil::pages::ReadStoredPresets;
using orquil::pages::WriteStoredPresets;

// Reads a value straight from the registry, without going through ReadStoredPresets, so a test can
// check the exact bytes. A key that cannot be opened gives the marker text and leaves typeOut
// untouched.
std::string RawValue(const std::u16string& key, const std::u16string& name, DWORD* typeOut = nullptr)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PresetKeyPath(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<no key>";
    DWORD type = 0, size = 0;
    // The first query has no buffer and only yields type and size; the second fills a string of
    // that size. Building by size keeps nul bytes that a C string would cut off.
    RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(handle);
    if (typeOut)
        *typeOut = type;
    return data;
}

// The helper returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper,
// so the calling test carries on.
void PutRaw(const std::u16string& key, const std::u16string& name, DWORD type, const std::string& data)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, PresetKeyPath(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    // The length is data.size(), which leaves out the terminator of std::string: "<x/>" is stored
    // as exactly four bytes.
    RegSetValueExW(handle, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
    RegCloseKey(handle);
}

// Drives the presets bar of a real brightness page. Names come from the names queue and prompt
// answers from the scripted service, so no test waits for a user.
class PresetsBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Each test starts without the key, whatever an earlier one stored. The result is ignored
        // because the key may not exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, PresetKeyPath(kKey).c_str());
        page.Create(nullptr);
        bar = page.GetPresetsBar();
        // Each request uses up the front name; an empty queue answers nullopt, meaning no name was
        // given.
        bar->SetNameAsker([this]() -> std::optional<std::u16string> {
            if (names.empty())
                return std::nullopt;
            std::u16string name = names.front();
            names.erase(names.begin());
            return name;
        });
    }

    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < bar->GetCount(); ++i)
            out.push_back(bar->GetEntry(i).name);
        return out;
    }

    static constexpr char16_t kKey[] = u"Brightness Contrast Fill Light";
    // Declared before scoped, which takes its address, and before page. Members are destroyed in
    // reverse, so the page goes while the scripted service is still in place.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped{&prompts};
    CExposureBrightnessDlg page;
    CPresetControlsDialog* bar = nullptr;
    std::vector<std::u16string> names;
};

TEST_F(PresetsBar, StoresUtf8TextWithItsNulAndReadsItBack)
{
    ASSERT_TRUE(bar->LoadPresets(kKey) == FALSE);
    page.SetValues(12, -7, 30);
    names = {u"Größer \u2600"};
    bar->OnSave();
    // OnSave changes only the bar's list; SavePresets is what writes it to the registry.
    ASSERT_TRUE(bar->SavePresets());

    DWORD type = 0;
    const std::string raw = RawValue(kKey, u"Größer \u2600", &type);
    EXPECT_EQ(type, REG_BINARY);
    std::u16string text;
    // The page has not changed since OnSave, so its current text is the one the preset was made
    // from.
    page.GetXMLParameterString(text);
    std::string expected = orquil::text::Utf16ToUtf8(text);
    expected.push_back('\0');
    EXPECT_EQ(raw, expected);

    // Zeroing the page first means the 12, -7 and 30 checked below can only come from the reloaded
    // preset.
    page.SetValues(0, 0, 0);
    ASSERT_TRUE(bar->LoadPresets(kKey));
    ASSERT_EQ(Names(), std::vector<std::u16string>{u"Größer \u2600"});
    EXPECT_EQ(bar->GetSelection(), -1);
    bar->SetSelection(0);
    bar->OnSelectionChanged();
    EXPECT_EQ(page.GetBrightness(), 12);
    EXPECT_EQ(page.GetContrast(), -7);
    EXPECT_EQ(page.GetFillLight(), 30);
}

TEST_F(PresetsBar, MissingKeyLeavesTheFactoryPresetsToTheHost)
{
    EXPECT_FALSE(bar->LoadPresets(kKey));
    EXPECT_EQ(bar->GetCount(), 0);
    bar->FillFactoryPresets();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Brighten shadows", u"Strong contrast"}));
    EXPECT_EQ(bar->GetSelection(), 0);
    EXPECT_TRUE(bar->IsListEnabled());
    // Nothing is written until the presets are saved.
    EXPECT_EQ(RawValue(kKey, u"Brighten shadows"), "<no key>");
}

TEST_F(PresetsBar, SavingUnderAnExistingNameAsksOnce)
{
    bar->LoadPresets(kKey);
    page.SetValues(10, 0, 0);
    // One name for each of the three saves; the refused overwrite uses up its name too.
    names = {u"Mine", u"Mine", u"Mine"};
    bar->OnSave();
    EXPECT_TRUE(prompts.Questions().empty());

    page.SetValues(20, 0, 0);
    // Answers are queued before the call that asks. IDNO leaves the entry at brightness 10, and
    // the IDYES further down replaces it with 20.
    prompts.QueueAnswer(IDNO);
    bar->OnSave();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"Mine"});
    EXPECT_NE(bar->GetEntry(0).text.find(u"\"Brightness\">10<"), std::u16string::npos);

    prompts.QueueAnswer(IDYES);
    bar->OnSave();
    EXPECT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"Mine"});
    EXPECT_NE(bar->GetEntry(0).text.find(u"\"Brightness\">20<"), std::u16string::npos);

    // Enter on the focused save button saves as its click does.
    auto* save = bar->findChild<QWidget*>(QStringLiteral("PresetSave"));
    ASSERT_NE(save, nullptr);
    names = {u"Keyed"};
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the new entry can be checked at once.
    QCoreApplication::sendEvent(save, &enter);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Mine", u"Keyed"}));
    bar->SetSelection(1);
    prompts.QueueAnswer(IDYES);
    bar->OnDelete();
    ASSERT_EQ(prompts.Questions().size(), 3u) << "the delete asked";
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"Mine"});

    names = {u""};
    bar->OnSave();
    ASSERT_EQ(prompts.Questions().size(), 4u);
    // The type also carries bits other than the icon, so the mask isolates the icon before
    // comparing.
    EXPECT_EQ(prompts.Questions()[3].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(bar->GetCount(), 1);
}

TEST_F(PresetsBar, StoringTheLastUsedKeepsAUserPresetThatBeginsWithItsName)
{
    const std::u16string last = LastUsedPresetName();
    bar->LoadPresets(kKey);
    // The user's name has the last used name as a prefix, so matching by prefix would overwrite
    // the wrong entry.
    names = {last + u" 2"};
    page.SetValues(5, 5, 5);
    bar->OnSave();
    page.SetValues(9, 0, 0);
    bar->StoreLastUsed();
    // The second store replaces the first: brightness goes from 9 to 11 and the list stays at two
    // entries.
    page.SetValues(11, 0, 0);
    bar->StoreLastUsed();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{last + u" 2", last}));
    EXPECT_EQ(bar->GetSelection(), 1);
    EXPECT_NE(bar->GetEntry(1).text.find(u"\"Brightness\">11<"), std::u16string::npos);

    // Choosing it applies it and leaves nothing to delete.
    page.SetValues(0, 0, 0);
    bar->SelectLastUsed();
    EXPECT_EQ(page.GetBrightness(), 11);
    EXPECT_FALSE(bar->IsDeleteEnabled());
}

TEST_F(PresetsBar, TheAccessCodeShowsTheCreditsAndStillSaves)
{
    int shown = 0;
    bar->SetCreditsShower([&] { ++shown; });
    bar->LoadPresets(kKey);
    names = {u"quillbimfor", u"quillbimfo"};
    bar->OnSave();
    bar->OnSave();
    // Two saves but one showing: a name one letter short does not trigger it, while both names
    // become presets.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"quillbimfor", u"quillbimfo"}));
}

TEST_F(PresetsBar, TheFirstLastUsedOnAnEmptyBarIsSelectedInADisabledList)
{
    bar->LoadPresets(kKey);
    bar->StoreLastUsed();
    EXPECT_EQ(Names(), std::vector<std::u16string>{LastUsedPresetName()});
    EXPECT_EQ(bar->GetSelection(), 0);
    EXPECT_FALSE(bar->IsListEnabled());
}

TEST_F(PresetsBar, AFailedWriteKeepsEveryStoredPreset)
{
    ASSERT_TRUE(WriteStoredPresets(kKey, {{u"<a/>", u"One"}, {u"<b/>", u"Two"}}));
    bar->LoadPresets(kKey);
    names = {u"Three"};
    bar->OnSave();
    orquil::registry::SetWriteFaultForTest(1);
    EXPECT_FALSE(bar->SavePresets());
    // The fault is not tied to the fixture, so it must be lifted here or the later save would fail
    // as well.
    orquil::registry::SetWriteFaultForTest(-1);
    std::vector<PresetEntry> stored;
    ASSERT_TRUE(ReadStoredPresets(kKey, stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, u"One");
    EXPECT_EQ(stored[1].text, u"<b/>");
    // The bar still holds all three presets after the failure, so saving again needs no new
    // OnSave.
    EXPECT_TRUE(bar->SavePresets());
    ASSERT_TRUE(ReadStoredPresets(kKey, stored));
    // The vector still held two entries before this read; a size of three shows that reading
    // replaces its contents.
    EXPECT_EQ(stored.size(), 3u);
}

TEST_F(PresetsBar, DeletingAppliesTheNewFirstPresetOrEmptiesTheList)
{
    ASSERT_TRUE(WriteStoredPresets(kKey, {}));
    bar->LoadPresets(kKey);
    names = {u"A", u"B"};
    page.SetValues(1, 0, 0);
    bar->OnSave();
    page.SetValues(2, 0, 0);
    bar->OnSave();
    bar->SetSelection(1);
    prompts.QueueAnswer(IDYES);
    bar->OnDelete();
    EXPECT_NE(prompts.Questions().back().text.find(u"B"), std::u16string::npos);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"A"});
    // The page stood at 2, so 1 shows that deleting B applied A without a separate selection call.
    EXPECT_EQ(page.GetBrightness(), 1);
    prompts.QueueAnswer(IDYES);
    bar->OnDelete();
    EXPECT_EQ(bar->GetCount(), 0);
    EXPECT_FALSE(bar->IsListEnabled());
}

TEST(PresetStore, OddStoredValuesReadWithoutHarm)
{
    orquil::test::EnsurePagesBundle();
    const std::u16string key = u"Odd values";
    RegDeleteTreeW(HKEY_CURRENT_USER, PresetKeyPath(key).c_str());
    // Explicit lengths keep embedded nuls: four characters, a nul and "tail" make 9 bytes, of
    // which only the first four are expected back. The DWORD row shows that other value types are
    // read as text too.
    struct Case {
        std::u16string name;
        DWORD type;
        std::string data;
        std::u16string text;
    } cases[] = {
        {u"no nul", REG_BINARY, "<x/>", u"<x/>"},
        {u"early nul", REG_BINARY, std::string("<y/>\0tail", 9), u"<y/>"},
        {u"empty", REG_BINARY, "", u""},
        {u"not utf8", REG_BINARY, std::string("<\xff\xfe/>\0", 6), u"<\uFFFD\uFFFD/>"},
        {u"a dword", REG_DWORD, std::string("\x01\x00\x00\x00", 4), u"\x01"},
    };
    for (const Case& c : cases)
        PutRaw(key, c.name, c.type, c.data);
    std::vector<PresetEntry> stored;
    ASSERT_TRUE(ReadStoredPresets(key, stored));
    // Equal counts show that no odd value is skipped, not even the empty one.
    ASSERT_EQ(stored.size(), std::size(cases));
    for (const Case& c : cases) {
        // Looked up by name, so the test does not depend on the order in which values are read.
        const auto it = std::find_if(stored.begin(), stored.end(), [&](const PresetEntry& e) { return e.name == c.name; });
        ASSERT_NE(it, stored.end());
        EXPECT_EQ(it->text, c.text) << std::string(c.name.begin(), c.name.end());
    }
}

} // namespace
