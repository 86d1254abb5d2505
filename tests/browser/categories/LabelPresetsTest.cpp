// The colour-label presets: the mapper read from the registry, the store's layout, and the editor's
// checks, saves and deletes with its prompts scripted.
#include "browser/categories/assign/CColorLabelsEditPresetDlg.h"
#include "browser/categories/assign/LabelPresets.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/browser/BrowserTestSupport.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

namespace orquil::test {
namespace {

/// Writes a raw value below the presets key (the preset's key made when missing).
void PutRaw(const std::u16string& preset, const char16_t* name, const QByteArray& bytes, DWORD type = REG_SZ)
{
    // An empty preset name addresses the presets key itself, whose unnamed value holds the name of
    // the current preset; "Travel" addresses the subkey of that name.
    std::u16string path = kLabelPresetsKey;
    if (!preset.empty())
        path += u"\\" + preset;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The bytes go in exactly as given, with no terminator added and no check of their length,
    // which is what lets a test store damaged text.
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// The length takes in the terminator that c_str() guarantees: "Vanished" gives (8 + 1) * 2 = 18
// bytes and an empty text gives 2. The QByteArray copies the bytes, so it may outlive the text.
QByteArray Utf16Z(const std::u16string& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.c_str()), static_cast<qsizetype>((text.size() + 1) * 2));
}

// Runs the presets code with its prompts answered from members: m_answers serves the message
// boxes, unsaved and nextName serve the editor's own two prompts, and offers records what the
// first of those was asked. A test fills them before the call that prompts.
class LabelPresetsTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_ASSIGN_LANGUAGE_BUNDLE));
        m_prompts = std::make_unique<orquil::window::CScopedPromptService>(&m_answers);
        // The editor's prompts are set for the class and not for one dialog, so they are in place
        // before a test makes its dialog.
        CColorLabelsEditPresetDlg::SetPrompts(
            [this](QWidget*, bool offerDiscard) {
                offers.push_back(offerDiscard);
                // An unplanned prompt gets Cancel instead of a read from an empty queue; its entry
                // in offers still shows that it came.
                if (unsaved.empty())
                    return UnsavedPresetChoice::Cancel;
                const UnsavedPresetChoice choice = unsaved.front();
                unsaved.pop_front();
                return choice;
            },
            [this](QWidget*) { return nextName; });
    }
    void TearDown() override
    {
        // Both prompts capture this fixture, so they have to be taken out before it is destroyed.
        CColorLabelsEditPresetDlg::SetPrompts({}, {});
        m_prompts.reset();
    }
    // Edits count from 0 and the mapper's labels from 1, so edit 0 shows label 1 and edit 4 shows
    // label 5.
    static void SetEdits(CColorLabelsEditPresetDlg& dialog, const LabelNames& names)
    {
        for (int i = 0; i < 5; ++i)
            dialog.LabelEdit(i)->setText(QString::fromStdU16String(names[static_cast<std::size_t>(i)]));
    }
    static std::vector<QString> ComboItems(const CColorLabelsEditPresetDlg& dialog)
    {
        std::vector<QString> items;
        for (int i = 0; i < dialog.PresetCombo()->count(); ++i)
            items.push_back(dialog.PresetCombo()->itemText(i));
        return items;
    }

    // Declared before m_prompts, which holds its address, and therefore destroyed after it.
    orquil::window::CScriptedPromptService m_answers;
    std::unique_ptr<orquil::window::CScopedPromptService> m_prompts;
    std::deque<UnsavedPresetChoice> unsaved;
    std::vector<bool> offers;
    std::u16string nextName;
};

TEST_F(LabelPresetsTest, WithoutPresetsTheDefaultNamesServeAndNothingIsWritten)
{
    CColorLabelMapper mapper;
    // The default names are consecutive strings from 22347 for label 1 to 22351 for label 5, so
    // label 3 is 22347 + 2 = 22349.
    ASSERT_EQ(mapper.GetLabelName(3), orquil::lang::LoadString(22349));
    const std::u16string third = mapper.GetLabelName(3);
    ASSERT_FALSE(third.empty());
    const QString text = QString::fromStdU16String(third);
    for (const QString& spelling : {text, text.toUpper(), text.toLower()})
        EXPECT_EQ(mapper.GetLabelIndex(spelling.toStdU16String()), 3) << spelling.toStdString();
    // An unknown name gives -1, while the empty name gives 0, the index for no label. Indexes on
    // either side of 1 to 5 give an empty name.
    EXPECT_EQ(mapper.GetLabelIndex(u"Orange"), -1);
    EXPECT_EQ(mapper.GetLabelIndex(u""), 0);
    EXPECT_EQ(mapper.GetLabelName(0), u"");
    EXPECT_EQ(mapper.GetLabelName(6), u"");
    EXPECT_EQ(mapper.GetPresetName(), orquil::lang::LoadString(2386));
    EXPECT_TRUE(ReadCurrentLabelPreset().empty()) << "loading writes no value";
    EXPECT_TRUE(EnumLabelPresetNames().empty()) << "and makes no preset";
}

TEST_F(LabelPresetsTest, TheCurrentPresetsNamesAreReadAndDamagedValuesReadAsFarAsTheyGo)
{
    // Saving also makes the preset current, which is why the mapper below finds "Travel" with
    // nothing else done.
    ASSERT_TRUE(SaveLabelPreset(u"Travel", {u"Sea", u"Sand", u"Sun", u"Sky", u"Stone"}));
    // Label2 without its terminator, Label4 with an odd byte at its end, Label5 missing.
    PutRaw(u"Travel", u"Label2", QByteArray("D\0u\0n\0e\0", 8));
    // The lengths are spelled out because the literals contain zeros. Here 7 bytes are three whole
    // characters and a half, and the half is dropped, leaving "Air".
    PutRaw(u"Travel", u"Label4", QByteArray("A\0i\0r\0!", 7));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (std::u16string(kLabelPresetsKey) + u"\\Travel").c_str(), 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegDeleteValueW(key, u"Label5");
    RegCloseKey(key);

    CColorLabelMapper mapper;
    // Names unlike both the preset's and the defaults, so that a label left alone by Load can be
    // told from one that was reset.
    mapper.LoadNames({u"One", u"Two", u"Three", u"Four", u"Five"});
    mapper.Load();
    EXPECT_EQ(mapper.GetPresetName(), u"Travel");
    EXPECT_EQ(mapper.GetLabelName(1), u"Sea");
    EXPECT_EQ(mapper.GetLabelName(2), u"Dune");
    EXPECT_EQ(mapper.GetLabelName(4), u"Air");
    EXPECT_EQ(mapper.GetLabelName(5), u"Five") << "a missing value keeps the name held before";
    // Reading the preset directly has no earlier names to keep: it reports failure but still hands
    // over what it found. The array counts from 0, so names[3] is label 4.
    LabelNames names;
    EXPECT_FALSE(ReadLabelPreset(u"Travel", names)) << "incomplete";
    EXPECT_EQ(names[3], u"Air");
    EXPECT_EQ(names[4], u"");
}

TEST_F(LabelPresetsTest, DeletingTheCurrentPresetInAnyCaseMakesTheDefaultCurrentAndKeepsTheNames)
{
    ASSERT_TRUE(SaveLabelPreset(u"Travel", {u"Sea", u"Sand", u"Sun", u"Sky", u"Stone"}));
    // The current name spelled otherwise than its key, as the store finds keys without case.
    PutRaw({}, u"", Utf16Z(u"TRAVEL"));
    // If the current name were compared exactly, "TRAVEL" would not match and would go on naming a
    // preset that no longer exists.
    DeleteLabelPreset(u"Travel");
    EXPECT_EQ(ReadCurrentLabelPreset(), orquil::lang::LoadString(2386));
    CColorLabelMapper mapper;
    // The default is current by name but has no key of its own here, so its label names come from
    // the language bundle.
    mapper.Load();
    EXPECT_EQ(mapper.GetLabelName(1), orquil::lang::LoadString(22347));
    EXPECT_TRUE(EnumLabelPresetNames().empty()) << "loading never brings the deleted preset back";

    // A current preset whose key is gone reads the default names.
    PutRaw({}, u"", Utf16Z(u"Vanished"));
    mapper.Load();
    EXPECT_EQ(mapper.GetLabelName(5), orquil::lang::LoadString(22351));
    EXPECT_FALSE(LabelPresetExists(u"Vanished"));
}

TEST_F(LabelPresetsTest, TheEditorMakesTheDefaultFirstAndRefusesBadNames)
{
    ASSERT_TRUE(SaveLabelPreset(u"Zoo", {u"Lion", u"Zebra", u"Seal", u"Owl", u"Ant"}));
    // Saving "Zoo" made it current; blanking the name again gives the editor no current preset to
    // open with.
    PutRaw({}, u"", Utf16Z(u""));
    CColorLabelsEditPresetDlg dialog(nullptr);
    const QString defaultName = QString::fromStdU16String(orquil::lang::LoadString(2386));
    // The default leads the list although "Zoo" was stored first.
    EXPECT_EQ(ComboItems(dialog), (std::vector<QString>{defaultName, QStringLiteral("Zoo")}));
    EXPECT_EQ(dialog.PresetCombo()->currentIndex(), 0);
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    // Opening the editor does write to the registry, unlike loading the mapper.
    EXPECT_EQ(ReadCurrentLabelPreset(), orquil::lang::LoadString(2386)) << "the first opening saves the default";
    EXPECT_EQ(dialog.LabelEdit(0)->text(), QString::fromStdU16String(orquil::lang::LoadString(22347)));

    struct Case {
        const char* name;
        LabelNames labels;
        // Labels are judged after trimming and without regard to case, so " A " passes, two blanks
        // count as empty and "Red" clashes with "rED".
        bool valid;
    } cases[] = {
        {"five names", {u"A", u"B", u"C", u"D", u"E"}, true},
        {"trimmed blanks", {u" A ", u"B", u"C", u"D", u"E"}, true},
        {"an empty one", {u"A", u"  ", u"C", u"D", u"E"}, false},
        {"case-only duplicates", {u"Red", u"B", u"C", u"D", u"rED"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEdits(dialog, c.labels);
        EXPECT_EQ(dialog.ValidateLabels(), c.valid);
    }
    // OK with duplicates: 389, the dialog stays open and nothing is written.
    SetEdits(dialog, {u"Red", u"B", u"C", u"D", u"red"});
    dialog.accept();
    ASSERT_EQ(m_answers.Questions().size(), 1u);
    EXPECT_EQ(m_answers.Questions()[0].text, orquil::lang::LoadString(389));
    // An accepted dialog would have the result 1; 0 is what QDialog holds before it is finished.
    EXPECT_EQ(dialog.result(), 0);
    LabelNames stored;
    // Opening the dialog stored the default names, so label 5 must still be the default and not
    // the "red" typed above.
    ReadLabelPreset(orquil::lang::LoadString(2386), stored);
    EXPECT_EQ(stored[4], orquil::lang::LoadString(22351));
}

TEST_F(LabelPresetsTest, SaveAsAnExistingNameAsksAndSwitchingWithChangesOffersToKeepThem)
{
    CColorLabelsEditPresetDlg dialog(nullptr);
    SetEdits(dialog, {u"Sea", u"Sand", u"Sun", u"Sky", u"Stone"});
    unsaved = {UnsavedPresetChoice::SaveAs};
    // The blanks around the name are trimmed before it is stored and shown.
    nextName = u"  Travel ";
    dialog.OnSavePreset();
    EXPECT_EQ(offers, std::vector<bool>{false}) << "saving offers no discard";
    EXPECT_EQ(ReadCurrentLabelPreset(), u"Travel");
    EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("Travel"));
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());

    // The same name in another case asks 12278; No keeps the stored names.
    SetEdits(dialog, {u"A", u"B", u"C", u"D", u"E"});
    unsaved = {UnsavedPresetChoice::SaveAs};
    // Keys are found without regard to case, so this name means the stored "Travel" and saving
    // would overwrite it.
    nextName = u"travel";
    m_answers.QueueAnswer(IDNO);
    dialog.OnSavePreset();
    ASSERT_EQ(m_answers.Questions().size(), 1u);
    EXPECT_EQ(m_answers.Questions()[0].text, orquil::lang::LoadString(12278));
    LabelNames names;
    ASSERT_TRUE(ReadLabelPreset(u"Travel", names));
    EXPECT_EQ(names[0], u"Sea");

    // Switching to the default with unsaved edits: Cancel stays, Discard switches without writing.
    unsaved = {UnsavedPresetChoice::Cancel};
    dialog.PresetCombo()->setCurrentIndex(0);
    EXPECT_EQ(dialog.ShownPreset(), u"Travel");
    EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("Travel"));
    unsaved = {UnsavedPresetChoice::Discard};
    // The cancelled switch put the combo back on "Travel", so choosing row 0 is a real change
    // again; QComboBox signals nothing when the index stays the same.
    dialog.PresetCombo()->setCurrentIndex(0);
    EXPECT_EQ(dialog.ShownPreset(), orquil::lang::LoadString(2386));
    ASSERT_TRUE(ReadLabelPreset(u"Travel", names));
    EXPECT_EQ(names[0], u"Sea");

    // Deleting the current preset from the editor makes the default current.
    dialog.PresetCombo()->setCurrentIndex(dialog.PresetCombo()->findText(QStringLiteral("Travel")));
    // Makes "Travel" the current preset in the registry whatever the switch in the combo did. The
    // names were read from it just above, so its labels stay the same.
    SaveLabelPreset(u"Travel", names);
    // The deletion asks first, so the answer has to be queued before the call.
    m_answers.QueueAnswer(IDYES);
    dialog.OnDeletePreset();
    EXPECT_FALSE(LabelPresetExists(u"Travel"));
    EXPECT_EQ(ReadCurrentLabelPreset(), orquil::lang::LoadString(2386));
    EXPECT_EQ(dialog.PresetCombo()->findText(QStringLiteral("Travel")), -1);
}

} // namespace
} // namespace orquil::test
