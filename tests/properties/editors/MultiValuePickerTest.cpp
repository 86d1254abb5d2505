// The value pickers over a real catalogue's lookup list: counting what the files hold, what each
// file gets at OK (a partial value stays where it was, a value the list lacks survives), and the
// list editor's refusals with the catalogue changed only at OK.
#include "properties/editors/CMultiValuePickerDialog.h"

#include "filemodel/CAsset.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/properties/PropsMergeTestSupport.h"

#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr METADATA_TAG kPickerCategoriesTag = 486;

TEST(MultiValuePickerCounting, ValuesHeldBySomeFilesArePartial)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::int64_t>> held;
        std::vector<AssignedValueCount> expected;
    };
    const Case cases[] = {
        {"one file", {{5, 6}}, {{5, 1, 0}, {6, 1, 0}}},
        {"two of three", {{5, 6}, {5}, {6, 5}}, {{5, 3, 0}, {6, 2, 1}}},
        {"a value twice in a file counts once", {{5, 5}, {7}}, {{5, 1, 1}, {7, 1, 1}}},
        {"no file", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountAssignedValues(c.held), c.expected);
    }
}

TEST(MultiValuePickerCounting, EachFileGetsAssignedValuesAndKeepsHiddenOnes)
{
    const auto known = [](std::int64_t id) { return id < 100; };
    struct Case {
        const char* name;
        std::vector<std::int64_t> held;
        AssignedMultiValues assigned;
        bool perFile;
        std::vector<std::int64_t> expected;
    };
    const Case cases[] = {
        {"partial stays where it was", {1, 2}, {{1, 0}, {2, 1}}, true, {1, 2}},
        {"partial does not spread", {1}, {{1, 0}, {2, 1}}, true, {1}},
        {"held by all reaches every file", {}, {{1, 0}, {2, 0}}, true, {1, 2}},
        {"one file takes the whole list", {}, {{2, 1}}, false, {2}},
        {"a value the list lacks survives", {1, 500}, {}, true, {500}},
        {"and is not written twice", {500}, {{500, 0}}, false, {500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComposeFileValues(c.held, c.assigned, c.perFile, known), c.expected);
    }
}

// The files' values kept in memory: the picker's reading and writing of a field are its seam.
class MemoryPicker : public CMultiValuePickerDialog {
public:
    using CMultiValuePickerDialog::CMultiValuePickerDialog;
    std::map<std::u16string, MetadataStringList> store;
    std::vector<std::u16string> failWrites;
    int masterAnswer = IDCANCEL;

protected:
    bool ReadFileValues(const DirEntryRefCountPtr& entry, MetadataStringList& values) override
    {
        values = store[entry->GetPath()];
        return true;
    }
    bool WriteFileValues(const DirEntryRefCountPtr& entry, const MetadataStringList& values) override
    {
        if (std::find(failWrites.begin(), failWrites.end(), entry->GetPath()) != failWrites.end())
            return false;
        store[entry->GetPath()] = values;
        return true;
    }
    INT_PTR RunMasterDialog() override { return masterAnswer; }
};

std::vector<std::u16string> Texts(const QTreeWidget* list)
{
    std::vector<std::u16string> texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts.push_back(list->topLevelItem(row)->text(0).toStdU16String());
    return texts;
}

std::vector<std::u16string> Texts(const MetadataStringList& values)
{
    std::vector<std::u16string> texts;
    for (const MetadataLookupItem& value : values)
        texts.push_back(value.value);
    return texts;
}

void Select(QTreeWidget* list, const std::u16string& text)
{
    list->clearSelection();
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(0).toStdU16String() == text)
            list->topLevelItem(row)->setSelected(true);
}

class MultiValuePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        std::int64_t listId = 0;
        m_files.Data().GetMetadataHandler()->GetFieldDBID(kPickerCategoriesTag, listId);
        if (listId == 0)
            GTEST_SKIP() << "the catalogue keeps no list for the field";
        for (const char16_t* text : {u"Animals", u"Sea", u"Town"})
            m_ids.push_back(m_source.AddLookupValue(text, &m_files.Data()));
        for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
            m_entries.Add(m_files.File(name, false));
    }

    MetadataLookupItem Record(int index) const
    {
        return m_source.GetValues()[static_cast<std::size_t>(index)];
    }
    std::u16string Path(int index) const { return m_entries.GetAt(index)->GetPath(); }

    orquil::test::CatalogueFiles m_files;
    CMultiValueOwner m_source{kPickerCategoriesTag};
    std::vector<std::int64_t> m_ids;
    CDirRefTable m_entries;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_scope{&m_prompts};
};

TEST_F(MultiValuePickerTest, PartialValueStaysOnItsFilesUntilGivenToAll)
{
    const MetadataLookupItem animals = Record(0), sea = Record(1);
    const MetadataLookupItem hidden{987654, 0, {}, u"Gone"}; // an id the lookup list lacks
    MemoryPicker picker(nullptr, m_entries, 24, kPickerCategoriesTag, nullptr, &m_source, u"IPTC Categories",
                        &m_files.Data());
    picker.store[Path(0)] = {animals, sea, hidden};
    picker.store[Path(1)] = {animals, sea};
    picker.store[Path(2)] = {animals};
    ASSERT_TRUE(picker.Create(nullptr));
    EXPECT_TRUE(picker.windowTitle().contains(QStringLiteral("IPTC Categories")));

    QTreeWidget* assigned = picker.GetAssignedList();
    EXPECT_EQ(Texts(assigned), (std::vector<std::u16string>{u"Animals", u"Sea"})) << "the unknown value is not shown";
    EXPECT_EQ(Texts(picker.GetAvailableList()), (std::vector<std::u16string>{u"Town"}));
    EXPECT_FALSE(CMultiValuePickerDialog::IsPartialItem(assigned->topLevelItem(0)));
    EXPECT_TRUE(CMultiValuePickerDialog::IsPartialItem(assigned->topLevelItem(1)));

    picker.accept();
    EXPECT_EQ(picker.result(), IDOK);
    EXPECT_EQ(picker.GetResultText(), u"Animals, Sea");
    EXPECT_EQ(Texts(picker.store[Path(0)]), (std::vector<std::u16string>{u"Animals", u"Sea", u"Gone"}));
    EXPECT_EQ(Texts(picker.store[Path(1)]), (std::vector<std::u16string>{u"Animals", u"Sea"}));
    EXPECT_EQ(Texts(picker.store[Path(2)]), (std::vector<std::u16string>{u"Animals"}));

    // Moved out and back, the value is held by all; so is one given to all with the button.
    struct Case {
        const char* name;
        bool moveOutAndBack;
    };
    for (const Case c : {Case{"moved out and back", true}, Case{"button", false}}) {
        SCOPED_TRACE(c.name);
        MemoryPicker again(nullptr, m_entries, 24, kPickerCategoriesTag, nullptr, &m_source, u"", &m_files.Data());
        again.store = picker.store;
        again.store[Path(2)] = {animals};
        ASSERT_TRUE(again.Create(nullptr));
        Select(again.GetAssignedList(), u"Sea");
        if (c.moveOutAndBack) {
            again.OnUnassign();
            Select(again.GetAvailableList(), u"Sea");
            again.OnAssign();
        } else {
            again.OnHeldByAll();
        }
        again.accept();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Texts(again.store[Path(i)]).at(1), u"Sea") << "file " << i;
        EXPECT_EQ(Texts(again.store[Path(0)]).back(), u"Gone");
    }
}

TEST_F(MultiValuePickerTest, ButtonsFollowTheSelectionAndCancelWritesNothing)
{
    MemoryPicker picker(nullptr, m_entries, 24, kPickerCategoriesTag, nullptr, &m_source, u"", &m_files.Data());
    for (int i = 0; i < 3; ++i)
        picker.store[Path(i)] = {Record(0)};
    ASSERT_TRUE(picker.Create(nullptr));
    const auto enabled = [&](int id) { return picker.GetDlgItem(id)->isEnabled(); };
    EXPECT_FALSE(enabled(IDC_MV_ASSIGN));
    EXPECT_FALSE(enabled(IDC_MV_UNASSIGN));
    EXPECT_TRUE(enabled(IDC_MV_HELD_BY_ALL)) << "an empty selection leaves it enabled";
    Select(picker.GetAssignedList(), u"Animals");
    EXPECT_TRUE(enabled(IDC_MV_UNASSIGN));
    EXPECT_FALSE(enabled(IDC_MV_HELD_BY_ALL)) << "the value is already held by all";
    Select(picker.GetAvailableList(), u"Town");
    EXPECT_TRUE(enabled(IDC_MV_ASSIGN));
    picker.OnAssign();
    EXPECT_EQ(Texts(picker.GetAvailableList()), (std::vector<std::u16string>{u"Sea"}));
    EXPECT_TRUE(picker.GetAvailableList()->topLevelItem(0)->isSelected()) << "the next value is selected";
    picker.reject();
    EXPECT_EQ(Texts(picker.store[Path(0)]), (std::vector<std::u16string>{u"Animals"}));
}

TEST_F(MultiValuePickerTest, ImportTableIsReadAndWrittenInsteadOfFiles)
{
    AssignedMultiValues table{{m_ids[1], 1}, {m_ids[2], 0}};
    MemoryPicker picker(nullptr, {}, 24, kPickerCategoriesTag, nullptr, &m_source, u"", &m_files.Data(), &table);
    ASSERT_TRUE(picker.Create(nullptr));
    EXPECT_EQ(Texts(picker.GetAssignedList()), (std::vector<std::u16string>{u"Sea", u"Town"}));
    Select(picker.GetAssignedList(), u"Town");
    picker.OnUnassign();
    picker.accept();
    EXPECT_EQ(table, (AssignedMultiValues{{m_ids[1], 1}}));
    EXPECT_TRUE(picker.store.empty());
}

TEST_F(MultiValuePickerTest, FailedWriteOfOneFileIsReported)
{
    CDirRefTable one;
    one.Add(m_entries.GetAt(0));
    MemoryPicker single(nullptr, one, 24, kPickerCategoriesTag, nullptr, &m_source, u"", &m_files.Data());
    single.failWrites = {Path(0)};
    ASSERT_TRUE(single.Create(nullptr));
    Select(single.GetAvailableList(), u"Sea");
    single.OnAssign();
    single.accept();
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_NE(m_prompts.Questions()[0].text.find(u"could not be written"), std::u16string::npos);
}

std::vector<std::u16string> CatalogueTexts(CDataManager& data)
{
    std::int64_t listId = 0;
    data.GetMetadataHandler()->GetFieldDBID(kPickerCategoriesTag, listId);
    MetadataStringList items;
    data.GetCatalogGateway()->GetLookupListItemList(listId, items);
    std::vector<std::u16string> texts = Texts(items);
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_F(MultiValuePickerTest, ListEditorRefusesBadValuesAndChangesTheCatalogueAtOK)
{
    // A catalogued file holds "Animals": it can be neither renamed nor deleted.
    DirEntryRefCountPtr holder = m_files.File("held.jpg");
    ASSERT_FALSE(holder.IsNull());
    CMetadataHandler* handler = m_files.Data().GetMetadataHandler();
    ASSERT_TRUE(holder->GetAsset()->SetMetadataValue(
        kPickerCategoriesTag, MetadataValue(handler->GetField(kPickerCategoriesTag), MetadataStringList{Record(0)}),
        kUpdateRecordOnly, 0, 0));
    holder->GetAsset()->SaveRecord(false, false);
    CMasterMultiValuePickerDialog master(&m_files.Data(), nullptr, 24, kPickerCategoriesTag, 1, &m_source,
                                         u"Categories");
    ASSERT_TRUE(master.Create(nullptr));
    auto* edit = qobject_cast<QTextEdit*>(master.GetDlgItem(IDC_MV_NEW_VALUE));
    ASSERT_NE(edit, nullptr);
    const auto add = [&](const char16_t* text) {
        edit->setPlainText(QString::fromStdU16String(text));
        master.OnAdd();
    };
    add(u"  Fresh  ");
    const int fresh = master.GetValueList()->topLevelItemCount() - 1;
    EXPECT_EQ(master.GetValueList()->topLevelItem(fresh)->text(0), QStringLiteral("Fresh"));
    EXPECT_EQ(CatalogueTexts(m_files.Data()), (std::vector<std::u16string>{u"Animals", u"Sea", u"Town"}))
        << "nothing reaches the catalogue before OK";

    struct Case {
        const char* name;
        std::function<bool()> act; // answers whether the change was taken
        const char16_t* message;   // empty: refused (or taken) silently
    };
    const Case cases[] = {
        {"duplicate add", [&] { add(u"Sea"); return false; }, u"already holds this value"},
        {"separator in an add", [&] { add(u"A,B"); return false; }, u"comma"},
        {"separator in a rename", [&] { return master.RenameItem(fresh, u"A;B"); }, u"comma"},
        {"empty rename", [&] { return master.RenameItem(fresh, u"   "); }, u"cannot be empty"},
        {"rename to another's name", [&] { return master.RenameItem(fresh, u"Town"); }, u"already holds a value"},
        {"rename to its own text", [&] { return master.RenameItem(fresh, u"Fresh"); }, u""},
        {"rename of a catalogued value", [&] { return master.CanRename(0); }, u"cannot be renamed"},
        {"delete of a catalogued value", [&] { master.GetValueList()->topLevelItem(0)->setSelected(true);
                                               master.OnDelete(); master.GetValueList()->clearSelection();
                                               return false; }, u"cannot be deleted"},
        {"a rename in other case is a change", [&] { return master.RenameItem(fresh, u"fresh"); }, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_prompts.Questions().size();
        const bool taken = c.act();
        const auto questions = m_prompts.Questions();
        if (*c.message) {
            EXPECT_FALSE(taken);
            ASSERT_EQ(questions.size(), before + 1);
            EXPECT_NE(questions.back().text.find(c.message), std::u16string::npos);
        } else {
            EXPECT_EQ(questions.size(), before);
        }
    }
    EXPECT_EQ(master.GetValueList()->topLevelItemCount(), 4) << "refusals leave the list as it was";
    ASSERT_EQ(master.GetOperations().size(), 2u);
    const std::size_t asked = m_prompts.Questions().size();
    master.accept();
    EXPECT_EQ(CatalogueTexts(m_files.Data()), (std::vector<std::u16string>{u"Animals", u"Sea", u"Town", u"fresh"}));
    EXPECT_EQ(m_prompts.Questions().size(), asked) << "every change was applied";
}

TEST_F(MultiValuePickerTest, ACatalogueFailingDuringOkReportsWhatWasAppliedAndReloadsTheList)
{
    CMasterMultiValuePickerDialog master(&m_files.Data(), nullptr, 24, kPickerCategoriesTag, 1, &m_source, u"");
    ASSERT_TRUE(master.Create(nullptr));
    auto* edit = qobject_cast<QTextEdit*>(master.GetDlgItem(IDC_MV_NEW_VALUE));
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(QStringLiteral("One"));
    master.OnAdd();
    QTreeWidget* list = master.GetValueList();
    int town = -1;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(0) == QStringLiteral("Town"))
            town = row;
    ASSERT_GE(town, 0);
    ASSERT_TRUE(master.RenameItem(town, u"City"));
    Select(list, u"Sea");
    master.OnDelete();
    ASSERT_EQ(master.GetOperations().size(), 3u);
    // Another window removes "Town" while the editor is open: its rename cannot be made.
    CMultiValueOwner other(kPickerCategoriesTag);
    ASSERT_TRUE(other.DeleteLookupValue(m_ids[2], &m_files.Data()));
    const std::size_t asked = m_prompts.Questions().size();
    master.accept();
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), asked + 1);
    EXPECT_NE(questions.back().text.find(u"1 of 3"), std::u16string::npos) << "the add was made, no more";
    EXPECT_EQ(CatalogueTexts(m_files.Data()), (std::vector<std::u16string>{u"Animals", u"One", u"Sea"}))
        << "the changes after the failed one are not made";
    std::vector<std::u16string> shown = Texts(m_source.GetValues());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, CatalogueTexts(m_files.Data())) << "the list is read again";
}

TEST_F(MultiValuePickerTest, ListEditorCancelLeavesTheCatalogue)
{
    CMasterMultiValuePickerDialog master(&m_files.Data(), nullptr, 24, kPickerCategoriesTag, 1, &m_source, u"");
    ASSERT_TRUE(master.Create(nullptr));
    auto* edit = qobject_cast<QTextEdit*>(master.GetDlgItem(IDC_MV_NEW_VALUE));
    edit->setPlainText(QStringLiteral("Never"));
    master.OnAdd();
    master.reject();
    EXPECT_EQ(CatalogueTexts(m_files.Data()), (std::vector<std::u16string>{u"Animals", u"Sea", u"Town"}));
}

} // namespace
