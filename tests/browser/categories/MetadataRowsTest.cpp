// The metadata rows over a real catalogue: the two field sets and the stored commonly used set,
// catalogue values fetched by the loader and merged on the tree's thread, browsing by a value,
// the commonly used set's commands and a loader stopped with work queued.

#include "CategoryTestSupport.h"
#include "browser/categories/CAutoCategoryManager.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "browser/categories/CategoryDialogs.h"
#include "browser/categories/CategoryTreeState.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/assign/MetadataValueBlobs.h"
#include "catalog/interface/CDBFieldValue.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/tables/CDBAssetTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "options/TreeOptions.h"
#include "platform/window/PromptService.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace orquil::test {
namespace {

// Tag 55 is not among the ten default commonly used fields, so a test can add it to that set; tag
// 17 is one of them.
constexpr std::int32_t kTagMake = 55;
constexpr std::int32_t kTagAuthor = 17;

// The loader works on its own thread but its answers are handled on this one, so a test has to run
// the event loop while it waits; sleeping would hold up the very rows it waits for. The condition
// is tested once more at the end, so the result tells whether it was met.
bool PumpRows(const std::function<bool()>& done)
{
    // Only a hang ends this wait.
    for (int i = 0; i < 5000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return done();
}

// The map is walked in its own order, ascending by tag, which is why the expected lists below are
// sorted.
std::vector<std::int32_t> TagsOf(const CAutoCategoryManager::FieldMap& map)
{
    std::vector<std::int32_t> tags;
    for (const auto& [tag, node] : map)
        tags.push_back(tag);
    return tags;
}

// Puts a real tree over a catalogue made for the test. The frame supplies the options and records
// the scope, the model holds the fields and fetches their values, and the tree shows them as rows.
// A test catalogues its files first, then calls Make, then pumps events until the rows it needs
// are there.
class MetadataRowsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_frame = std::make_unique<CategoryFrame>(m_data);
        // Default options carry no stored commonly used set, so the model starts from the ten
        // default fields.
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        if (CCategoryTreeOptions* options = guard.Lock())
            options->SetDefaults();
        // A menu or dialog would wait for a user who is not there. These answers choose no command
        // and reject the dialog at once.
        CCategoryTreeCtrl::SetMenuRunner([](QMenu&, POINT) { return 0u; });
        SetCategoryDialogRunner([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    }
    void TearDown() override
    {
        CCategoryTreeCtrl::SetMenuRunner({});
        SetCategoryDialogRunner({});
        // The tree uses the model and the frame, and the model uses the frame's options, so they
        // go in that order. The shared keyword cache is shut down before the base class takes the
        // catalogue apart.
        m_tree.reset();
        m_model.reset();
        m_frame.reset();
        GetKeywordTreeCacheHolder().Shutdown();
        CatalogueFixture::TearDown();
    }
    // Made on first use and then kept, so trees built one after the other in a test share the same
    // fields and the values already fetched for them.
    CAutoCategoryManager& Model()
    {
        if (!m_model) {
            m_model = std::make_unique<CAutoCategoryManager>(m_data, m_frame->GetOptions());
            m_model->LoadFieldSets();
        }
        return *m_model;
    }
    CCategoryTreeCtrl& Make()
    {
        // The old tree goes first, which ends the life of any reference or row handle a test still
        // holds from an earlier Make.
        m_tree.reset();
        // Both trees are released from their smart pointers and handed to the control, so nothing
        // in this fixture frees them.
        auto* categories = CCategoryTree::Build(m_data->GetCategoryManager()).release();
        auto* keywords = CKeywordTree::Build(m_data->GetKeywordManager()).release();
        m_tree = std::make_unique<CCategoryTreeCtrl>(m_frame.get(), categories, keywords, nullptr, 0, 0x1FFF);
        // Set before Populate, since the field rows are built from the model.
        m_tree->SetMetadataFieldModel(&Model());
        m_tree->CreateCategoryTree(RECT{0, 0, 320, 900}, nullptr, 1);
        m_tree->resize(320, 900);
        EXPECT_TRUE(m_tree->Populate());
        m_tree->show();
        return *m_tree;
    }
    // The key under which the catalogue knows the field, as opposed to its tag. It stays 0 if the
    // handler gives none.
    std::int64_t FieldKey(std::int32_t tag)
    {
        std::int64_t key = 0;
        m_data->GetMetadataHandler()->GetSlotKey(tag, key);
        return key;
    }
    /// A catalogued file whose field of tag holds text.
    std::int64_t FileWith(const std::string& name, std::int32_t tag, const std::u16string& text)
    {
        // A fatal assertion needs a function that returns nothing, so a failure is noted here and
        // the id 0 goes on to SetText, whose own assertions report it.
        DirEntryRefCountPtr entry = File(name);
        EXPECT_FALSE(entry.IsNull());
        std::int64_t id = entry.IsNull() ? 0 : entry->GetAssetID(1);
        SetText(id, tag, text);
        return id;
    }
    void SetText(std::int64_t assetId, std::int32_t tag, const std::u16string& text)
    {
        // The record is read first for its TS, which the edit has to carry; reading it on every
        // call lets a test change the same file more than once.
        CDBAssetRec record;
        ASSERT_EQ(m_gateway->GetAssetRecord(assetId, record), kRequestSucceeded);
        CDBFieldSetFieldRec field;
        ASSERT_EQ(CDatabaseRequestManager::Global().GetFieldSetFieldInfo(&m_gateway->GetHandle(), FieldKey(tag), &field),
                  kRequestSucceeded);
        // The edit holds the id, the TS and the one field, and no other value from the record.
        CDBAssetRec edit;
        edit.ASSET_ID = assetId;
        edit.TS = record.TS;
        // The field's data type decides which class is created, and the casts below have to agree
        // with it. Whatever is not a memo is treated as a string, so this helper is for text
        // fields.
        CDBFieldValueBase* value = CreateFieldValue(field.DATA_TYPE, field.FLD_SET_ID, edit.FieldValues(), true);
        ASSERT_NE(value, nullptr);
        if (field.DATA_TYPE == kFieldMemo)
            static_cast<CDBFieldValueMemo*>(value)->SetValue(text);
        else
            static_cast<CDBFieldValueString*>(value)->SetValue(text);
        ASSERT_EQ(m_gateway->EditAsset(edit), kRequestSucceeded);
    }
    // Gives the direct children in the order the tree shows them, so comparing with a list checks
    // the sorting too.
    std::vector<std::u16string> Texts(HTREEITEM parent)
    {
        std::vector<std::u16string> texts;
        for (HTREEITEM row = m_tree->GetChildItem(parent); row; row = m_tree->GetNextSiblingItem(row))
            texts.push_back(m_tree->GetItemText(row));
        return texts;
    }
    // The set flag 0 means all fields and 1 the commonly used ones. A field in both sets has a
    // node and a row in each.
    HTREEITEM AllFieldsRow(std::int32_t tag)
    {
        return m_tree->GetItemRow(Model().FindField(tag, 0));
    }

    std::unique_ptr<CategoryFrame> m_frame;
    std::unique_ptr<CAutoCategoryManager> m_model;
    std::unique_ptr<CCategoryTreeCtrl> m_tree;
};

TEST_F(MetadataRowsTest, WithoutAStoredSetTheTenDefaultFieldsAreCommonlyUsedAndTheSetRoundTrips)
{
    CAutoCategoryManager& model = Model();
    EXPECT_EQ(TagsOf(model.GetCommonFields()), (std::vector<std::int32_t>{8, 17, 44, 70, 71, 74, 96, 138, 480, 494}));
    EXPECT_EQ(model.GetAllFields().size(), 29u);
    for (const auto& [tag, node] : model.GetCommonFields())
        EXPECT_EQ(node->GetSetFlag(), 1) << tag;
    EXPECT_EQ(model.FindField(44, 1)->GetText(), orquil::lang::LoadString(179));
    EXPECT_EQ(model.FindField(kTagMake, 0)->GetValueSource(), kValuesFromCatalogue);

    // The set goes to the options as records in tag order, and comes back from them.
    model.RemoveCommonField(model.FindField(494, 1));
    model.SaveCommonFields();
    std::vector<BYTE> stored;
    {
        // The bytes are copied inside this block so that the guard is gone before anything else
        // asks for the options.
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        stored = guard.Lock()->CommonlyUsedSizeBytes;
    }
    std::vector<CommonFieldRecord> records = ReadCommonFieldsBlob(stored.data(), stored.size());
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0], (CommonFieldRecord{8, 1, 0, orquil::lang::LoadString(12097)}));
    // Writing the records that were read has to give the same bytes, so reading loses nothing of
    // what was stored.
    EXPECT_EQ(WriteCommonFieldsBlob(records), std::vector<std::uint8_t>(stored.begin(), stored.end()));
    // A second manager over the same options has to find the nine stored fields and not fall back
    // to the ten defaults.
    CAutoCategoryManager again(m_data, m_frame->GetOptions());
    again.LoadFieldSets();
    EXPECT_EQ(TagsOf(again.GetCommonFields()), (std::vector<std::int32_t>{8, 17, 44, 70, 71, 74, 96, 138, 480}));

    // A damaged value (the last record cut short) gives the whole records before it.
    {
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        // Two bytes less leave the ninth record, tag 480, incomplete. Reading stops after tag 138,
        // so eight fields remain; the damage does not bring the defaults back.
        guard.Lock()->SetCommonlyUsed(stored.data(), static_cast<DWORD>(stored.size() - 2));
    }
    CAutoCategoryManager damaged(m_data, m_frame->GetOptions());
    damaged.LoadFieldSets();
    EXPECT_EQ(TagsOf(damaged.GetCommonFields()), (std::vector<std::int32_t>{8, 17, 44, 70, 71, 74, 96, 138}));
}

TEST_F(MetadataRowsTest, CatalogueValuesArriveOnExpansionAndASecondFetchAppendsAndKeepsVanishedValues)
{
    const std::int64_t nikon = FileWith("a.jpg", kTagMake, u"Nikon");
    FileWith("b.jpg", kTagMake, u"Canon");
    // Differs from the value of b.jpg in case alone, so the three files give two rows.
    FileWith("c.jpg", kTagMake, u"canon");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM make = AllFieldsRow(kTagMake);
    ASSERT_NE(make, nullptr);
    // The row offers its button before any value is known; whether there are values turns out on
    // the first expansion.
    EXPECT_TRUE(tree.ItemHasChildren(make));

    // The first expansion waits for the loader; the rows come with its answer.
    tree.Expand(make, TVE_EXPAND);
    // Expand just asks for the values. The answer needs the event loop, which has not run yet, so
    // there can be no row here.
    EXPECT_EQ(tree.GetChildItem(make), nullptr);
    ASSERT_TRUE(PumpRows([&] { return tree.GetChildItem(make) != nullptr; }));
    EXPECT_EQ(Texts(make), (std::vector<std::u16string>{u"Canon", u"Nikon"}));
    // The row opens by itself once its values are there; nobody calls Expand a second time.
    EXPECT_TRUE(PumpRows([&] { return (tree.GetItemState(make, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }));

    // New files: a second fetch appends their values; a value no file holds any more stays.
    SetText(nikon, kTagMake, u"Sony");
    FileWith("d.jpg", kTagMake, u"Leica");
    CMetadataFieldNode* field = Model().FindField(kTagMake, 0);
    // Asks in the same way for a field whose values are already held. The answer goes to the
    // tree's window and is merged with them: two old values and two new ones make four rows.
    Model().RequestValues(tree.GetSafeHwnd(), CAutoCategoryManager::kMsgValuesFetched, {}, field);
    ASSERT_TRUE(PumpRows([&] { return Texts(make).size() == 4; }));
    std::vector<std::u16string> table;
    for (const auto& value : *Model().GetValueNodes(field))
        table.push_back(value->GetText());
    // The value table keeps the order of arrival, so nodes already in it do not move, while the
    // rows are sorted by text.
    EXPECT_EQ(table, (std::vector<std::u16string>{u"Canon", u"Nikon", u"Leica", u"Sony"}));
    EXPECT_EQ(Texts(make), (std::vector<std::u16string>{u"Canon", u"Leica", u"Nikon", u"Sony"}));
}

TEST_F(MetadataRowsTest, AFieldWithoutCatalogueValuesLosesItsButtonAfterTheFirstExpansion)
{
    File("a.jpg");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM author = AllFieldsRow(kTagAuthor);
    ASSERT_NE(author, nullptr);
    CMetadataFieldNode* field = Model().FindField(kTagAuthor, 0);
    tree.Expand(author, TVE_EXPAND);
    // Waits on the field and not on the rows, because an empty answer adds no row that could be
    // seen.
    ASSERT_TRUE(PumpRows([&] { return field->GetHasChildren() == 0; }));
    EXPECT_FALSE(tree.ItemHasChildren(author));
    // A fetch that finds nothing leaves no table at all, so a caller has to expect a null pointer
    // and not an empty list.
    EXPECT_EQ(Model().GetValueNodes(field), nullptr);
}

TEST_F(MetadataRowsTest, ChoosingAValueRowBrowsesThePicturesThatHoldIt)
{
    FileWith("a.jpg", kTagMake, u"Nikon");
    const std::int64_t canon = FileWith("b.jpg", kTagMake, u"Canon");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM make = AllFieldsRow(kTagMake);
    tree.Expand(make, TVE_EXPAND);
    ASSERT_TRUE(PumpRows([&] { return tree.GetChildItem(make) != nullptr; }));
    HTREEITEM row = tree.FindChildByText(make, u"Canon");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(tree.CanAddToSelection(row));
    tree.AddToSelection(row);
    tree.ApplySelectionAsScope(FALSE);

    const CViewFilter& scope = m_frame->scope;
    ASSERT_EQ(scope.GetMetadataValues().size(), 1u);
    // Masked, because the selection may carry other flags as well.
    EXPECT_EQ(scope.GetSelection().organizeFlags & orquil::scope::kOrganizeMetadata, orquil::scope::kOrganizeMetadata);
    const orquil::scope::CatalogueRequest request =
        orquil::scope::BuildCatalogueRequest(scope.GetSelection(), scope.ReadRequestOptions(), scope.MakeRequestServices());
    ASSERT_EQ(request.param.phrases.size(), 1u);
    const CDBQueryPhraseRec& phrase = request.param.phrases.front();
    // The phrase names the field by its catalogue key written as text, not by the tag 55.
    EXPECT_EQ(phrase.FieldName, std::to_string(FieldKey(kTagMake)));
    EXPECT_EQ(phrase.Operator, 1);
    EXPECT_EQ(phrase.Values, u"Canon");

    // The catalogue answers the phrase with the one picture that holds the value.
    CDBAssetListQuery query;
    // Running the phrase shows that the catalogue understands it and does not just check its
    // parts. The file a.jpg holds another value in the same field and must stay out.
    query.Phrases = request.param.phrases;
    CDBIDVector found;
    ASSERT_EQ(CDatabaseRequestManager::Global().GetAssetList(&m_gateway->GetHandle(), &query, &found),
              kRequestSucceeded);
    EXPECT_EQ(found.Ids(), std::vector<std::int64_t>{canon});
}

TEST_F(MetadataRowsTest, TheCommonlyUsedSetGainsAndLosesFieldsThroughTheRowCommands)
{
    FileWith("a.jpg", kTagMake, u"Canon");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM common = tree.GetMetadataGroupRow(1);
    ASSERT_NE(common, nullptr);
    const std::u16string makeName = orquil::lang::LoadString(178);
    // The field is not among the defaults, so finding it later proves that the command added it.
    EXPECT_EQ(tree.FindChildByText(common, makeName), nullptr);

    // The commands act on the drop target row. Under all fields it cannot be deleted; the same
    // field under the commonly used set can, as shown further down.
    tree.SelectDropTarget(AllFieldsRow(kTagMake));
    EXPECT_FALSE(tree.CanDelete());
    tree.OnCommand(CCategoryTreeCtrl::kCmdAddFieldToCommonlyUsed);
    HTREEITEM added = tree.FindChildByText(common, makeName);
    ASSERT_NE(added, nullptr);
    // The node asked about belongs to the other set, so the answer goes by the field and not by
    // the node.
    EXPECT_TRUE(Model().IsCommonField(Model().FindField(kTagMake, 0)));

    // Asking again only says so.
    orquil::window::CScriptedPromptService answers;
    {
        // The drop target is still the row under all fields. The prompts are scripted for this one
        // command, which would otherwise wait for an answer.
        orquil::window::CScopedPromptService prompts(&answers);
        tree.OnCommand(CCategoryTreeCtrl::kCmdAddFieldToCommonlyUsed);
    }
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(answers.Questions().front().text, orquil::lang::LoadString(196));

    // A value browsed under the field leaves the scope with the field.
    tree.Expand(added, TVE_EXPAND);
    // The newly added row needs its own expansion, and its value rows come through the event loop
    // like the others.
    ASSERT_TRUE(PumpRows([&] { return tree.FindChildByText(added, u"Canon") != nullptr; }));
    tree.AddToSelection(tree.FindChildByText(added, u"Canon"));
    tree.ApplySelectionAsScope(FALSE);
    ASSERT_EQ(m_frame->scope.GetMetadataValues().size(), 1u);

    tree.SelectDropTarget(added);
    EXPECT_TRUE(tree.CanDelete());
    // Removing the field also has to clear the scope, or it would go on filtering by a value whose
    // row is gone. The frame records what it was told to remove, with flag 1 for the commonly used
    // set.
    tree.OnCommand(CCategoryTreeCtrl::kCmdDelete);
    EXPECT_EQ(tree.FindChildByText(common, makeName), nullptr);
    EXPECT_EQ(Model().FindField(kTagMake, 1), nullptr);
    ASSERT_EQ(m_frame->removedValues.size(), 1u);
    EXPECT_EQ(m_frame->removedValues[0].text, u"Canon");
    EXPECT_EQ(m_frame->removedValues[0].setFlag, 1);
    EXPECT_TRUE(m_frame->scope.GetMetadataValues().empty());
}

TEST_F(MetadataRowsTest, ARestoredScopeIsSelectedAgainWithValuesThatArriveLater)
{
    FileWith("a.jpg", kTagMake, u"Canon");
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(m_gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    CCategoryTreeCtrl& tree = Make();
    CHistoryItem item;
    // The flags name ratings and metadata and leave categories out, yet the category given by its
    // id is selected as well.
    item.organizeFlags = orquil::scope::kOrganizeRatings | orquil::scope::kOrganizeMetadata;
    item.categoryIds = {trips};
    item.ratings = {3};
    item.metadataValues = {{kTagMake, orquil::lang::LoadString(178), u"Canon"}};
    tree.MirrorScope(item);
    auto selectedTexts = [&] {
        std::vector<std::u16string> texts;
        for (const auto& [row, data] : tree.GetSelectedItems())
            texts.push_back(tree.GetItemText(row));
        // The order of the selected items is not part of the test. Sorting goes by character code,
        // so the expected lists need the rating's text to come before the others.
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    // The value's row comes with the loader's answer and is selected then, the scope untouched.
    HTREEITEM make = AllFieldsRow(kTagMake);
    // Nobody expands the row here: mirroring the scope is enough to have the values fetched.
    ASSERT_TRUE(PumpRows([&] { return tree.FindChildByText(make, u"Canon") != nullptr; }));
    EXPECT_EQ(selectedTexts(), (std::vector<std::u16string>{orquil::lang::LoadString(1394), u"Canon", u"Trips"}));
    EXPECT_TRUE(m_frame->scope.GetMetadataValues().empty());

    // The scope lets go of the category: its row stays and leaves the selection.
    CategoriesUpdatedUT removed(UpdateCode::SelectiveBrowsingCriteriaSet, 1);
    CategoryRecord record;
    ASSERT_TRUE(m_gateway->GetCategoryInfo(trips, record));
    // Set before the category is added, so that the list frees the object created on the next
    // line.
    removed.GetCategories().SetOwnsItems(true);
    removed.GetCategories().Add(new CCategory(record));
    // Hands the notice to the tree directly, with the frame's own observable as the sender.
    tree.Update(m_frame->GetObservable(), &removed);
    EXPECT_NE(tree.FindChildByText(tree.GetHeadRow(kCatStyleCategories), u"Trips"), nullptr);
    EXPECT_EQ(selectedTexts(), (std::vector<std::u16string>{orquil::lang::LoadString(1394), u"Canon"}));
}

TEST_F(MetadataRowsTest, AKeptSnapshotSelectsAFetchedValueAgainOnceItsRowArrives)
{
    FileWith("a.jpg", kTagMake, u"Canon");
    FileWith("b.jpg", kTagMake, u"Nikon");
    CCategoryTreeCtrl& tree = Make();
    HTREEITEM make = AllFieldsRow(kTagMake);
    tree.Expand(make, TVE_EXPAND);
    ASSERT_TRUE(PumpRows([&] { return tree.FindChildByText(make, u"Canon") != nullptr; }));
    HTREEITEM canon = tree.FindChildByText(make, u"Canon");
    // The selection list, the caret and the selected state are three separate things, so each is
    // set here and each is looked for after the restore.
    tree.AddToSelection(canon);
    tree.Select(canon, TVGN_CARET);
    tree.SetItemState(canon, TVIS_SELECTED, TVIS_SELECTED);
    category_tree_state state;
    state.Capture(tree);

    // The tree built again has no value rows until the loader answers: the value's caret,
    // selection and selected state wait for them.
    CCategoryTreeCtrl& next = Make();
    HTREEITEM nextMake = AllFieldsRow(kTagMake);
    // Without this check the rows might already be there, and the restore would have nothing to
    // wait for.
    ASSERT_EQ(next.GetChildItem(nextMake), nullptr);
    state.Restore(next);
    // All conditions have to hold in the same pass, since the row may arrive before its selection
    // does. The row is tested first because it is null until then.
    ASSERT_TRUE(PumpRows([&] {
        HTREEITEM row = next.FindChildByText(nextMake, u"Canon");
        return row && next.GetSelectedItem() == row && next.IsItemSelected(row) &&
               (next.GetItemState(row, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    }));
    HTREEITEM nikon = next.FindChildByText(nextMake, u"Nikon");
    ASSERT_NE(nikon, nullptr);
    // The other value arrives in the same answer, so this shows that the selection goes by the
    // value and does not take whatever comes.
    EXPECT_FALSE(next.IsItemSelected(nikon));
}

TEST_F(MetadataRowsTest, AClosedLoaderAnswersNothingAndFreesWhatIsQueued)
{
    // Set on the loader's thread and read on this one, hence atomic. Both are declared before the
    // model, so they outlive the fetcher that refers to them.
    std::atomic<bool> entered{false};
    std::atomic<int> fetches{0};
    // A manager of its own, apart from the one the tree uses, so that it can be destroyed while
    // the tree is still there to receive messages.
    auto model = std::make_unique<CAutoCategoryManager>(m_data, m_frame->GetOptions());
    model->LoadFieldSets();
    // A slow catalogue: the fetch lasts until the manager closes.
    model->SetValueFetcher([&](std::int64_t, std::vector<std::u16string>& values, const std::atomic<bool>& stop) {
        ++fetches;
        entered = true;
        entered.notify_all();
        for (int i = 0; i < 10000 && !stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A value and success are returned even after the stop, so it is up to the manager to drop
        // them.
        values = {u"late"};
        return true;
    });
    CCategoryTreeCtrl& tree = Make();
    CMetadataFieldNode* make = model->FindField(kTagMake, 0);
    CMetadataFieldNode* author = model->FindField(kTagAuthor, 0);
    model->RequestValues(tree.GetSafeHwnd(), CAutoCategoryManager::kMsgValuesFetched, {}, make);
    // The first request keeps the loader busy, so this one waits in the queue until the manager
    // closes.
    model->RequestValues(tree.GetSafeHwnd(), CAutoCategoryManager::kMsgSelectValue, u"x", author);
    // Without this wait the manager could close before the first fetch began, and the count below
    // might be 0.
    entered.wait(false);
    // The closing waits for the fetch under way; neither it nor the queued request is answered.
    model.reset();
    // A count of 2 would mean that the queued request had still been fetched after the stop.
    EXPECT_EQ(fetches.load(), 1);
    // Gives any answer posted before the closing a chance to arrive, so that the missing rows mean
    // something.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(tree.GetChildItem(AllFieldsRow(kTagMake)), nullptr);
    EXPECT_EQ(Model().GetValueNodes(Model().FindField(kTagMake, 0)), nullptr);
}

} // namespace
} // namespace orquil::test
