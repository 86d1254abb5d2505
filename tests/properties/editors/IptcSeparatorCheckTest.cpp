// The separator check before a multi-value edit, over a real JPEG in a real catalogue: values
// holding "," or ";" are rewritten with the chosen character (in one field or both), the old
// lookup item goes only when no asset uses it, remembered answers act without asking, and the
// dialog refuses bad characters and ignores Escape.
#include "properties/editors/CIptcSeperatorConflictDlg.h"
#include "properties/editors/CPropertyEdit.h"
#include "properties/editors/CPropertyList.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "tests/properties/PropsMergeTestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The catalogue cannot say whether an asset still uses a value; the tests say it.
class ScriptedOwner : public CMultiValueOwner {
public:
    ScriptedOwner(METADATA_TAG tag, bool unused) : CMultiValueOwner(tag), m_unused(unused) {}
    // Ignores the catalogue and the item and gives the scripted answer, so the same data can be
    // run once with the old item removable and once with it still in use.
    bool IsLookupValueUnused(CDataManager*, std::int64_t) override { return m_unused; }

private:
    bool m_unused;
};

// What AnswerDialog enters into the dialog. The defaults replace with "_", in the asked field
// only, and leave the question to be asked again next time.
struct DialogAnswer {
    bool replace = true;
    QString character = QStringLiteral("_");
    bool both = false;
    bool dontAsk = false;
};

// These are globals because the check takes a plain function to run its dialog, which has no way
// to reach the fixture. SetUp resets both for each test.
DialogAnswer g_answer;
int g_dialogsShown = 0;

// Takes the place of the modal run: it builds the dialog, sets every control from g_answer,
// presses OK through OnOK and returns the result, all without an event loop. The count goes up
// first, so a dialog that cannot be created still counts as shown.
INT_PTR AnswerDialog(CIptcSeperatorConflictDlg& dialog)
{
    ++g_dialogsShown;
    if (!dialog.Create(nullptr))
        return -1;
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(g_answer.replace ? IDC_CONFLICT_REPLACE : IDC_CONFLICT_LEAVE))
        ->setChecked(true);
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_CONFLICT_REPLACE_CHAR))->setText(g_answer.character);
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_CONFLICT_APPLY_TO_BOTH))->setChecked(g_answer.both);
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_CONFLICT_DONT_ASK))->setChecked(g_answer.dontAsk);
    dialog.OnOK();
    return dialog.result();
}

class IptcSeparatorCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
#ifndef ZELSTD_PLUGIN_PATH
        GTEST_SKIP() << "no standard decoder in the build";
#else
        m_plugIns = std::make_unique<orquil::test::DecoderPlugIns>();
#endif
        const fs::path sample = orquil::test::FixturesDir() / "camera-metadata" / "Canon.jpg";
        if (orquil::test::FixturesDir().empty() || !fs::exists(sample))
            GTEST_SKIP() << "no JPEG sample";
        // The frame must know the catalogue before the check runs, because the check is given the
        // frame and not the catalogue.
        m_frame.SetDataManager(&m_files.Data());
        std::ifstream in(sample, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each test gets its own copy of the sample inside the catalogue's folder, so rewriting
        // its values or permissions does not touch the shared fixture.
        m_entry = m_files.File("sample.jpg", true, bytes);
        ASSERT_FALSE(m_entry.IsNull());
        g_answer = {};
        g_dialogsShown = 0;
    }

    // Adds the text to the tag's lookup list and returns its id. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    std::int64_t Item(METADATA_TAG tag, const std::u16string& text)
    {
        MetadataLookupItem item;
        EXPECT_TRUE(Handler()->AddLookupListItem(tag, text, &item));
        return item.itemId;
    }
    CMetadataHandler* Handler() { return m_files.Data().GetMetadataHandler(); }

    // Gives every text a lookup item first, since the value stores items and not bare strings,
    // then sets the whole list at once. A failing ASSERT leaves only this helper, not the test
    // that called it.
    void Write(METADATA_TAG tag, const std::vector<std::u16string>& texts)
    {
        MetadataStringList list;
        for (const std::u16string& text : texts) {
            MetadataLookupItem item;
            ASSERT_TRUE(Handler()->AddLookupListItem(tag, text, &item));
            list.push_back(item);
        }
        ASSERT_TRUE(m_entry->GetAsset()->SetMetadataValue(tag, MetadataValue(Handler()->GetField(tag), std::move(list)),
                                                      kUpdateRecordOnly, 0, 0));
    }
    // Returns the field's texts in their stored order. The result is also empty when the value
    // cannot be read, so an expected non-empty list checks the read as well.
    std::vector<std::u16string> Read(METADATA_TAG tag)
    {
        MetadataValue value;
        MetadataStringList list;
        std::vector<std::u16string> texts;
        if (m_entry->GetMetadata(tag, value, 0, true) && value.GetStringList(list))
            for (const MetadataLookupItem& item : list)
                texts.push_back(item.value);
        return texts;
    }
    bool ListHolds(METADATA_TAG tag, const std::u16string& text)
    {
        // Loads a new owner on every call, so the answer reflects the lookup list as it is now and
        // not one cached before the rewrite.
        CMultiValueOwner list(tag);
        list.ReloadLookupList(&m_files.Data());
        for (const MetadataLookupItem& item : list.GetValues())
            if (item.value == text)
                return true;
        return false;
    }
    // The remembered answers, read under the options' lock.
    struct Remembered {
        DWORD keywordsAction, categoriesAction, keywordsDontAsk, categoriesDontAsk, applyToAll;
    };
    Remembered Options()
    {
        LockedSharedRef<CPropertiesOptions> ref = m_frame.GetOptions()->GetPropertiesOptions();
        // The guard holds the lock until the function returns. The values are copied out under it,
        // so the caller keeps no pointer into the options.
        auto guard = ref.GetGuard();
        const CPropertiesOptions* o = guard.Lock();
        return {o->GetConflictAction(kIptcKeywordsTag), o->GetConflictAction(kIptcSupplementalCategoriesTag),
                o->GetDontAskAgain(kIptcKeywordsTag), o->GetDontAskAgain(kIptcSupplementalCategoriesTag),
                o->IptcConflictApplyToAll};
    }

#ifdef ZELSTD_PLUGIN_PATH
    std::unique_ptr<orquil::test::DecoderPlugIns> m_plugIns;
#endif
    // Members end in reverse order: the entry is released before the frame and the catalogue it
    // belongs to.
    orquil::test::CatalogueFiles m_files;
    orquil::test::FakeBrowserFrame m_frame;
    DirEntryRefCountPtr m_entry;
    orquil::window::CScriptedPromptService m_prompts;
    // Declared after the service it points to, so the prompts are handed back before that service
    // goes.
    orquil::window::CScopedPromptService m_scope{&m_prompts};
};

TEST_F(IptcSeparatorCheck, ReplacingJoinsTheWordsAndDropsTheOldItemOnlyWhenUnused)
{
    struct Case {
        const char* name;
        bool unused;
        bool both;
        // The categories field is not the one being edited. It changes only when the answer
        // applies to both fields, and only then does the check ask for a refresh.
        std::vector<std::u16string> categories; // after the answer
        bool refresh;
    };
    const Case cases[] = {
        {"both fields, old item unused", true, true, {u"Sea_Sky"}, true},
        {"one field, old item still used", false, false, {u"Sea;Sky"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case removed the item for "Animals,Sea", so the field is written anew for each
        // case, which also puts the item back into the lookup list.
        Write(kIptcKeywordsTag, {u"Plain", u"Animals,Sea"});
        Write(kIptcSupplementalCategoriesTag, {u"Sea;Sky"});
        g_answer.both = c.both;
        ScriptedOwner owner(kIptcKeywordsTag, c.unused);
        bool refresh = false;
        EXPECT_TRUE(ResolveIptcSeparatorConflict(kIptcKeywordsTag, m_entry, &m_frame, nullptr, refresh, &owner,
                                                 AnswerDialog));
        EXPECT_EQ(g_dialogsShown, 1);
        g_dialogsShown = 0;
        EXPECT_EQ(refresh, c.refresh);
        // Only the separator inside a value is exchanged: "Animals,Sea" stays one value and
        // becomes "Animals_Sea", and "Plain" keeps its place before it.
        EXPECT_EQ(Read(kIptcKeywordsTag), (std::vector<std::u16string>{u"Plain", u"Animals_Sea"}));
        EXPECT_EQ(Read(kIptcSupplementalCategoriesTag), c.categories);
        EXPECT_TRUE(ListHolds(kIptcKeywordsTag, u"Animals_Sea"));
        // The old item goes only when the owner reports it unused. In the second case it stays in
        // the list beside the new one.
        EXPECT_EQ(ListHolds(kIptcKeywordsTag, u"Animals,Sea"), !c.unused);
        EXPECT_TRUE(ListHolds(kIptcKeywordsTag, u"Plain")) << "an untouched value keeps its item";
        // The choice for both fields is stored even though "don't ask" was left off.
        EXPECT_EQ(Options().applyToAll, c.both ? 1u : 0u);
        EXPECT_EQ(Options().keywordsAction, 0u);
    }
}

TEST_F(IptcSeparatorCheck, RememberedAnswersActWithoutAsking)
{
    struct Case {
        const char* name;
        // An answer of 0 replaces and 1 leaves the values alone. With 1 the apply-to-both setting
        // has no effect, as the first case shows.
        DWORD answer;
        DWORD applyToAll;
        // The return value says whether the edit may go on. It is false when the values were left
        // as they are, since they still hold a separator.
        bool goesOn;
        std::vector<std::u16string> keywords;
        std::vector<std::u16string> categories;
        bool refresh;
    };
    const Case cases[] = {
        {"leave unchanged", 1, 1, false, {u"A,B"}, {u"C;D"}, false},
        {"replace in this field", 0, 0, true, {u"A+B"}, {u"C;D"}, false},
        {"replace in both", 0, 1, true, {u"A+B"}, {u"C+D"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(kIptcKeywordsTag, {u"A,B"});
        Write(kIptcSupplementalCategoriesTag, {u"C;D"});
        {
            // The inner block ends the lock before the check runs, because the check needs the
            // same options.
            LockedSharedRef<CPropertiesOptions> ref = m_frame.GetOptions()->GetPropertiesOptions();
            auto guard = ref.GetGuard();
            CPropertiesOptions* options = guard.Lock();
            options->SetDontAskAgain(kIptcKeywordsTag, 1);
            options->SetConflictAction(kIptcKeywordsTag, c.answer);
            options->SetReplaceChar(kIptcKeywordsTag, u'+');
            options->IptcConflictApplyToAll = c.applyToAll;
        }
        bool refresh = false;
        EXPECT_EQ(ResolveIptcSeparatorConflict(kIptcKeywordsTag, m_entry, &m_frame, nullptr, refresh, nullptr,
                                               AnswerDialog),
                  c.goesOn);
        EXPECT_EQ(g_dialogsShown, 0);
        EXPECT_TRUE(m_prompts.Questions().empty());
        EXPECT_EQ(refresh, c.refresh);
        EXPECT_EQ(Read(kIptcKeywordsTag), c.keywords);
        EXPECT_EQ(Read(kIptcSupplementalCategoriesTag), c.categories);
    }
}

TEST_F(IptcSeparatorCheck, NoSeparatorAsksNothingAndLeavingStopsTheEdit)
{
    Write(kIptcKeywordsTag, {u"Sea", u"Sky"});
    // Starts as true so that the false expected below proves the check clears it even when there
    // is nothing to do.
    bool refresh = true;
    EXPECT_TRUE(ResolveIptcSeparatorConflict(kIptcKeywordsTag, m_entry, &m_frame, nullptr, refresh, nullptr,
                                             AnswerDialog));
    EXPECT_FALSE(refresh);
    EXPECT_EQ(g_dialogsShown, 0);

    Write(kIptcKeywordsTag, {u"A,B"});
    g_answer.replace = false;
    g_answer.dontAsk = true;
    EXPECT_FALSE(ResolveIptcSeparatorConflict(kIptcKeywordsTag, m_entry, &m_frame, nullptr, refresh, nullptr,
                                              AnswerDialog));
    EXPECT_EQ(Read(kIptcKeywordsTag), std::vector<std::u16string>{u"A,B"});
    EXPECT_EQ(Options().keywordsAction, 1u);
    EXPECT_EQ(Options().keywordsDontAsk, 1u);
    // "Don't ask" was ticked without apply-to-both, so it is stored for keywords alone and the
    // categories field will still ask.
    EXPECT_EQ(Options().categoriesDontAsk, 0u) << "apply-to-both was off";
    EXPECT_EQ(Options().categoriesAction, 0u);
}

TEST_F(IptcSeparatorCheck, TheDialogRefusesBadCharactersAndIgnoresEscape)
{
    Write(kIptcKeywordsTag, {u"A,B"});
    MetadataStringList values;
    std::vector<int> flags;
    ASSERT_TRUE(FindSeparatorConflicts(m_entry, kIptcKeywordsTag, values, flags));
    // One flag is reported for the one value, and it is set because "A,B" holds a separator. The
    // dialogs below take both lists.
    EXPECT_EQ(flags, std::vector<int>{1});
    struct Case {
        const char* typed;
        UINT message;
    };
    // Three different refusals: nothing typed gives message 72, more than one character 71, and a
    // character that is itself a separator 73.
    const Case cases[] = {{"", 72}, {"ab", 71}, {",", 73}, {";", 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CIptcSeperatorConflictDlg dialog(kIptcKeywordsTag, m_entry, values, flags, &m_frame);
        ASSERT_TRUE(dialog.Create(nullptr));
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_CONFLICT_REPLACE_CHAR))->text(), QStringLiteral("_"));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_CONFLICT_REPLACE_CHAR))->setText(QString::fromUtf8(c.typed));
        // The service keeps every question it was asked, so each case compares with the count just
        // before its own OnOK.
        const std::size_t asked = m_prompts.Questions().size();
        dialog.OnOK();
        ASSERT_EQ(m_prompts.Questions().size(), asked + 1);
        EXPECT_EQ(m_prompts.Questions().back().text, orquil::lang::LoadString(c.message));
        EXPECT_EQ(m_prompts.Questions().back().type & MB_TYPEMASK, MB_OK);
        // A refused character must not end the dialog; the user gets the message and can type
        // another.
        EXPECT_NE(dialog.result(), IDOK);
        EXPECT_TRUE(dialog.GetResult());
    }
    EXPECT_EQ(Read(kIptcKeywordsTag), std::vector<std::u16string>{u"A,B"}) << "nothing written";

    CIptcSeperatorConflictDlg dialog(kIptcKeywordsTag, m_entry, values, flags, &m_frame);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.show();
    // Escape closes a plain QDialog, so staying visible shows that the dialog handles the key
    // itself.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // Leave unchanged disables the character box.
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_CONFLICT_LEAVE))->click();
    EXPECT_FALSE(dialog.GetDlgItem(IDC_CONFLICT_REPLACE_CHAR)->isEnabled());
    dialog.resize(460, 300);
    if (const char* shots = std::getenv("ORQUIL_EDITORS_SCREENSHOT_DIR"))
        dialog.grab().save(QString::fromUtf8(shots) + QStringLiteral("/iptc-separator-conflict.png"));
}

// Renaming and deleting a value of a lookup list is refused while a catalogued file holds it: only
// a value no file holds is unused.
TEST_F(IptcSeparatorCheck, OnlyAValueNoCataloguedFileHoldsIsUnused)
{
    // Written as the pane writes it: into the file, then the record finished from the file.
    const std::int64_t held = Item(kIptcKeywordsTag, u"Held");
    MetadataLookupItem item;
    item.itemId = held;
    item.value = u"Held";
    ASSERT_TRUE(m_entry->SetMetadata(kIptcKeywordsTag, MetadataValue(Handler()->GetField(kIptcKeywordsTag),
                                                                     MetadataStringList{item}),
                                     0, false));
    MetadataValue scratch;
    m_entry->GetMetadata(10, scratch, 5, true);
    m_entry->FlagRecordChanged();
    ASSERT_TRUE(m_entry->SaveRecord(false, false));
    // This value is in the lookup list but was written to no file, which makes it the counterpart
    // to the held one.
    const std::int64_t free = Item(kIptcKeywordsTag, u"Free");
    CMultiValueOwner list(kIptcKeywordsTag);
    EXPECT_FALSE(list.IsLookupValueUnused(&m_files.Data(), held)) << "a catalogued file holds it";
    EXPECT_TRUE(list.IsLookupValueUnused(&m_files.Data(), free));
    // Id 0 counts as unused with or without a catalogue. A real id without a catalogue counts as
    // used, so a value is not dropped on a guess.
    EXPECT_TRUE(list.IsLookupValueUnused(&m_files.Data(), 0));
    EXPECT_TRUE(list.IsLookupValueUnused(nullptr, 0));
    EXPECT_FALSE(list.IsLookupValueUnused(nullptr, free)) << "without a catalogue nothing is known unused";
}

TEST_F(IptcSeparatorCheck, AFailedWriteIsReportedAndTheFieldIsNotEdited)
{
    Write(kIptcKeywordsTag, {u"A,B"});
    {
        LockedSharedRef<CPropertiesOptions> ref = m_frame.GetOptions()->GetPropertiesOptions();
        auto guard = ref.GetGuard();
        // Only the question is switched off and the stored action is left untouched, so the check
        // goes straight to replacing and meets the failing write.
        guard.Lock()->SetDontAskAgain(kIptcKeywordsTag, 1);
    }
    const fs::path file = m_files.Pictures() / "sample.jpg";
    // Without write permission the new values cannot be stored in the picture. The check must then
    // return false, ask for no refresh, name the field in one message and leave the old values in
    // place.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    bool refresh = true;
    EXPECT_FALSE(ResolveIptcSeparatorConflict(kIptcKeywordsTag, m_entry, &m_frame, nullptr, refresh, nullptr,
                                              AnswerDialog));
    EXPECT_FALSE(refresh);
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_NE(m_prompts.Questions()[0].text.find(u"Keywords"), std::u16string::npos)
        << orquil::text::Utf16ToUtf8(m_prompts.Questions()[0].text);
    EXPECT_EQ(Read(kIptcKeywordsTag), std::vector<std::u16string>{u"A,B"});
    // Gives the owner write access again, so the read-only state does not outlast the test.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// The grid runs the check before it opens the multi-value editor, and starts from the file's
// values once they were rewritten (the row's own text still holds the old ones).
TEST_F(IptcSeparatorCheck, TheGridAsksBeforeItsMultiValueEditor)
{
    struct Case {
        const char* name;
        DWORD answer;
        bool opens;
        const char16_t* editorText;
    };
    const Case cases[] = {
        {"remembered leave: nothing opens", 1, false, u""},
        {"remembered replace: the editor shows the new values", 0, true, u"Plain, A+B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(kIptcKeywordsTag, {u"Plain", u"A,B"});
        {
            LockedSharedRef<CPropertiesOptions> ref = m_frame.GetOptions()->GetPropertiesOptions();
            auto guard = ref.GetGuard();
            CPropertiesOptions* options = guard.Lock();
            options->SetDontAskAgain(kIptcKeywordsTag, 1);
            options->SetConflictAction(kIptcKeywordsTag, c.answer);
            options->SetReplaceChar(kIptcKeywordsTag, u'+');
            options->IptcConflictApplyToAll = 0;
        }
        // The host is declared before the list it contains, so the list is destroyed first.
        QWidget host;
        host.resize(360, 300);
        orquil::CPropertyList list(false, &m_frame, false, 24, nullptr, true);
        ASSERT_TRUE(list.Create(RECT{0, 0, 360, 300}, &host, 1));
        auto* header = new CPropertyListItemHeader(u"Keywords", 25);
        list.AddRow(header);
        // The row's text joins its values with commas, so "Plain, A,B" could as well be three
        // values. That is why the editor has to start from the file's values and not from this
        // text.
        list.AddRow(new CPropertyListItemMultiline(header, 25, kIptcKeywordsTag, u"Keywords", u"Plain, A,B", true, true, 0));
        list.Refresh();
        list.SetEntry(m_entry);
        host.show();
        // Row 0 is the header, so row 1 is the keywords row.
        list.SelectRow(1);
        list.BeginEdit();
        // The editor object exists in both cases, even when the check stops the edit. Whether an
        // edit began is told by its visibility alone.
        ASSERT_NE(list.GetMultiValueEditor(), nullptr);
        EXPECT_EQ(list.GetMultiValueEditor()->isVisible(), c.opens);
        if (c.opens) {
            EXPECT_EQ(list.GetMultiValueEditor()->GetValueText(), c.editorText);
        }
        EXPECT_EQ(g_dialogsShown, 0);
        EXPECT_TRUE(m_prompts.Questions().empty());
    }
}

} // namespace
