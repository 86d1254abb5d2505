// The search window offscreen: the request the forms build, the questions it asks, the search
// histories, the saved-searches strip, and running saved searches with the tree's items.

#include "manage/search/CSavedSearchWnd.h"
#include "manage/search/CSearchMainWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/taskpane/CTaskWnd.h"
#include "manage/search/CSearchPreScanDlg.h"
#include "manage/search/SavedSearchRun.h"
#include "manage/search/SearchHistory.h"
#include "ui/buttons/CChoiceWindowBtn.h"

#include "SearchTestSupport.h"

#include "browser/UpdateTypes.h"
#include "platform/base/TimeConv.h"
#include "metadata/CMetadataHandler.h"
#include "browser/CViewFilter.h"
#include "browser/categories/CCategoryTree.h"
#include "options/TreeOptions.h"
#include "filemodel/CCategoryManager.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "metadata/MetadataField.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/lang/LanguageBundle.h"
#include "core/Volumes.h"
#include "filemodel/data/CDataManager.h"
#include "options/FileListOptions.h"
#include "tests/filemodel/FakeFolderServices.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <tuple>

namespace fs = std::filesystem;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;
using search_test::ReadAll;
using search_test::TempFolder;

namespace search_test {

/// What the search window hands the frame.
struct SentRequest {
    std::vector<std::u16string> words;
    std::uint16_t flags = 0;
    std::vector<std::string> phraseFields;
    std::u16string fileName;
    int folders = 0;
    std::vector<std::u16string> folderPaths;
};

// Takes the frame's place and copies what reaches it into plain strings and numbers, so a test can
// look at a request after the update object and the window that built it are gone. Notices still
// go on to the observers, which lets the window under test react as it would to its frame.
class RecordingFrame : public orquil::test::FakeBrowserFrame {
public:
    void NotifyScopeChanging(UpdateType* update) override
    {
        // ASSERT_EQ returns from this function on a mismatch, so an update of another kind is
        // neither cast to SearchUpdatedUT below nor recorded. A test then sees an empty requests
        // list besides the failure itself.
        ASSERT_EQ(update->GetCode(), 30);
        const auto& request = static_cast<SearchUpdatedUT&>(*update);
        SentRequest sent;
        for (int i = 0; i < request.m_words.GetCount(); ++i)
            sent.words.push_back(request.m_words.GetAt(i)->Str());
        for (int i = 0; i < request.m_phrases.GetCount(); ++i)
            sent.phraseFields.push_back(request.m_phrases.GetAt(i)->FieldName);
        sent.flags = request.m_flags;
        sent.fileName = request.m_fileNamePattern.Str();
        sent.folders = request.m_folders.GetCount();
        for (const DirEntryRefCountPtr& folder : request.m_folders)
            sent.folderPaths.push_back(folder->GetPath(false));
        requests.push_back(sent);
    }
    int EndSearch() override
    {
        // Only counted: no search runs behind this frame. Tests read the count to see that a new
        // search first ends the one before it.
        ++stops;
        return 1;
    }
    void ShowPaneAndNotify(UpdateType* update) override
    {
        // The kind is noted before the observers are told. In these tests 1 comes from saving and
        // 3 from deleting, while the tree's notices use 2 for a rename and 5 for a new search;
        // other update codes pass through unrecorded.
        if (update->GetCode() == UpdateCode::SavedSearch)
            savedSearchKinds.push_back(static_cast<SavedSearchUT*>(update)->GetKind());
        GetObservable()->NotifyObservers(update);
    }
    void SetSearchOptions(DWORD quickFlags, DWORD type)
    {
        // Tests call this before they build a CSearchMainWnd, so the window finds the wanted flags
        // and form type from its start. Type 0 goes with the quick form and type 1 with the full
        // search of the basic form.
        WithSearchOptions(this, [&](CSearchOptions& values) {
            values.SearchQuickFlags = quickFlags;
            values.SearchType = type;
        });
    }

    CViewFilter* GetViewFilter() override { return scope; }

    std::vector<SentRequest> requests;
    std::vector<int> savedSearchKinds;
    // Borrowed, not owned. A test that points it at a local filter has to set it back to null
    // before that filter goes, because the frame belongs to the fixture and lives longer.
    CViewFilter* scope = nullptr;
    int stops = 0;
};

template <class F> bool PumpUntil(F done)
{
    // The bound only ends a hang; posted actions need a pass or two.
    for (int i = 0; i < 10000 && !done(); ++i)
        QCoreApplication::processEvents();
    // The condition is asked once more after the loop, so the result tells the state after the
    // last pass. If it holds from the start, no event is processed and the answer is true at once.
    return done();
}

void Pump()
{
    // For work with no condition to wait on, such as layout and painting after show(). Where
    // something can be tested for, PumpUntil is the better choice, since it stops as soon as the
    // state is reached and reports when it is not.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace search_test

using namespace search_test;

class SearchWindowTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so none of their constructors may count
    // on the application having been made here. Windows are made in the test bodies, after this
    // call.
    void SetUp() override { orquil::test::EnsureApplication(); }
    RecordingFrame frame;
    TempFolder temp;
    CScriptedPromptService prompts;
    // Declared after prompts, hence destroyed before it: the installed service stops pointing at
    // the scripted one while that still exists. Keep the two members in this order.
    CScopedPromptService installed{&prompts};
};

TEST_F(SearchWindowTest, TheTaskPaneTakesTheSchemesColoursAndFollowsASchemeChange)
{
    // The colour scheme is shared by the whole process, so it is put back at the end. The body
    // uses only EXPECT checks, which do not leave the function, so a failed check still reaches
    // the restoring call.
    const int kept = GetColorScheme();
    struct Expected {
        COLORREF top, bottom, header, body, text;
    };
    // Colours are looked up for a named scheme and not for the current one, so the expected values
    // do not shift when SetColorScheme is called. The five ids stand in the order of the struct's
    // members: top, bottom, header, body, text.
    const auto expected = [](int scheme) {
        return Expected{GetSchemeColorOf(scheme, 63), GetSchemeColorOf(scheme, 64), GetSchemeColorOf(scheme, 113),
                        GetSchemeColorOf(scheme, 67), GetSchemeColorOf(scheme, 110)};
    };
    const auto check = [](const CTaskWnd& pane, const Expected& e) {
        const TaskPaneBackground background = pane.GetBackground();
        EXPECT_EQ(background.top, e.top);
        EXPECT_EQ(background.bottom, e.bottom);
        EXPECT_EQ(background.noFrame, 1);
        // Normal and special groups have separate style records, and both have to carry the same
        // three scheme colours. A colour set in only one of them fails here.
        for (const TaskPaneStyle& style : {pane.GetNormalStyle(), pane.GetSpecialStyle()}) {
            EXPECT_EQ(style.headerColorA, e.header);
            EXPECT_EQ(style.bodyColor, e.body);
            EXPECT_EQ(style.itemText, e.text);
        }
    };
    SetColorScheme(SchemeDark);
    {
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        // The height matters for the pixel check further down: the pane has to reach below its
        // last group, so that its bottom edge shows background and not a group.
        window.resize(300, 700);
        window.show();
        Pump();
        check(*window.GetTaskPane(), expected(SchemeDark));
        // Below the groups the pane shows its own background, the scheme's dark search colour.
        const QImage shot = window.GetTaskPane()->grab().toImage();
        const COLORREF below = expected(SchemeDark).bottom;
        // Samples the middle column three pixels above the bottom edge. A COLORREF keeps red in
        // its lowest byte while a QRgb keeps blue there, so the channels are taken apart and put
        // together again instead of comparing the raw numbers.
        EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() - 3),
                  qRgb(GetRValue(below), GetGValue(below), GetBValue(below)));

        // A new scheme reaches the windows as a new palette.
        SetColorScheme(SchemeLight);
        QEvent change(QEvent::PaletteChange);
        // sendEvent delivers the event before it returns, so the pane's new colours can be checked
        // on the next line without pumping.
        QApplication::sendEvent(&window, &change);
        check(*window.GetTaskPane(), expected(SchemeLight));
    }
    SetColorScheme(kept);
}

TEST_F(SearchWindowTest, ReturnInTheQuickFormSendsTheWordsAndFlags)
{
    frame.SetSearchOptions(93, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    // The text has blanks before, between and after the words. Splitting has to give exactly "a"
    // and "b", with no empty word for the doubled blanks.
    QComboBox* text = window.GetQuickForm()->GetTextBox();
    text->setEditText(QStringLiteral("  a   b "));
    QTest::keyClick(text->lineEdit(), Qt::Key_Return);
    // The search started by the key is waited for through the event loop. Tests that call
    // StartSearch directly read the request right after the call and need no pumping.
    ASSERT_TRUE(PumpUntil([&] { return !frame.requests.empty(); }));
    ASSERT_EQ(frame.requests.size(), 1u);
    const SentRequest& sent = frame.requests.front();
    EXPECT_EQ(sent.words, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(sent.flags, 0x0250);
    EXPECT_EQ(sent.phraseFields, (std::vector<std::string>{"AssetTypeID"}));
    EXPECT_EQ(frame.stops, 1) << "a running search is stopped first";
    // Sending a request swaps the two buttons: Search goes off and Stop comes on. They swap back
    // only when the final-results notice arrives through the frame's observers, which the lines
    // below send by hand.
    EXPECT_FALSE(window.GetButtons()->GetSearchButton()->isEnabled());
    EXPECT_TRUE(window.GetButtons()->GetStopButton()->isEnabled());
    UpdateType ended(UpdateCode::SearchResultsFinal);
    frame.GetObservable()->NotifyObservers(&ended);
    EXPECT_TRUE(window.GetButtons()->GetSearchButton()->isEnabled());
    EXPECT_FALSE(window.GetButtons()->GetStopButton()->isEnabled());
}

/// A form's choice button by its control id, as the form's template names them.
CChoiceWindowBtn* ChoiceButtonOf(QWidget* form, int id)
{
    // A widget that has the id but is no choice button is passed over, and null comes back when
    // nothing matches. Callers assert on the result before they use it.
    for (QWidget* child : form->findChildren<QWidget*>())
        if (auto* button = dynamic_cast<CChoiceWindowBtn*>(child); button && child->property("controlId") == id)
            return button;
    return nullptr;
}

// Checks both directions between the form's flag word and its check lists: a tick made in an open
// list has to show in GetOptionFlags, and flags set by SetOptionFlags have to show as choice
// values in the buttons.
TEST_F(SearchWindowTest, TheQuickFormsChoicesAreTickedInTheButtonsCheckLists)
{
    frame.SetSearchOptions(0, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    window.show();
    CSearchQuickDlg* form = window.GetQuickForm();
    CChoiceWindowBtn* options = ChoiceButtonOf(form, CSearchQuickDlg::kOptionsButtonId);
    CChoiceWindowBtn* images = ChoiceButtonOf(form, CSearchQuickDlg::kImageButtonId);
    ASSERT_NE(options, nullptr);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(options->GetChoiceCount(), 8);
    EXPECT_EQ(images->GetChoiceCount(), 1);

    options->OpenChoiceWindow();
    ASSERT_NE(options->GetChoiceWindow(), nullptr);
    QListWidget* list = options->GetChoiceList();
    ASSERT_EQ(list->count(), 8);
    list->item(0)->setCheckState(Qt::Checked);
    // The flags are read only after the choice window has been closed, so the test does not say
    // whether a tick counts while the list is still open.
    options->GetChoiceWindow()->Close();
    EXPECT_EQ(form->GetOptionFlags(), DWORD{kQuickAllWords}) << "the first tick is all words";
    EXPECT_TRUE(form->IsModified());

    form->SetOptionFlags(kQuickImagesOnly | kQuickKeywords);
    // One flag word is spread over two buttons: images only is the single choice of the images
    // button, while the keyword flag is index 3 of the options button. Index 0, all words, has to
    // fall back to 0 because the new flags replace the earlier tick.
    EXPECT_EQ(images->GetChoiceValue(0), 1);
    EXPECT_EQ(options->GetChoiceValue(0), 0);
    EXPECT_EQ(options->GetChoiceValue(3), 1) << "keywords are the fourth choice";
}

TEST_F(SearchWindowTest, TheBasicFormsSubCategoryFolderAndCatalogueChoicesAreTickedInCheckLists)
{
    struct Case {
        int buttonId;
        int choice;
        DWORD bit;
    };
    // The folder button carries two bits, sub-folders at index 0 and catalogue only at index 1,
    // while the category button carries one. The exact comparison in the loop therefore also
    // catches a tick that sets its neighbour's bit.
    const Case cases[] = {
        {CSearchBasicDlg::kCategoryOptionsId, 0, kBasicSubCategories},
        {CSearchBasicDlg::kFolderOptionsId, 0, kBasicSubFolders},
        {CSearchBasicDlg::kFolderOptionsId, 1, kBasicCatalogueOnly},
    };
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    window.show();
    CSearchBasicDlg* form = window.GetBasicForm();
    ASSERT_NE(ChoiceButtonOf(form, CSearchBasicDlg::kCategoryOptionsId), nullptr);
    ASSERT_NE(ChoiceButtonOf(form, CSearchBasicDlg::kFolderOptionsId), nullptr);
    EXPECT_EQ(ChoiceButtonOf(form, CSearchBasicDlg::kCategoryOptionsId)->GetChoiceCount(), 1);
    EXPECT_EQ(ChoiceButtonOf(form, CSearchBasicDlg::kFolderOptionsId)->GetChoiceCount(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        // The window is shared by the three cases, so the bit left by the case before has to be
        // cleared first. Without this the second case would still hold the sub-category bit and
        // the equality below would fail.
        form->SetOptionFlags(0);
        CChoiceWindowBtn* button = ChoiceButtonOf(form, c.buttonId);
        button->OpenChoiceWindow();
        button->GetChoiceList()->item(c.choice)->setCheckState(Qt::Checked);
        button->GetChoiceWindow()->Close();
        EXPECT_EQ(form->GetOptionFlags(), c.bit);
        form->SetOptionFlags(c.bit);
        EXPECT_EQ(button->GetChoiceValue(c.choice), 1);
    }
}

TEST_F(SearchWindowTest, WordFieldsFollowTheOptionsAndOnlyWithWords)
{
    struct Case {
        DWORD flags;
        std::u16string text;
        std::uint16_t sentFlags;
        std::size_t words;
    };
    // 0x0200 is in every row, even for blank text. "sea" with keywords adds 0x0010, while two
    // blanks send no word and lose that bit although two field options are set. Folder names with
    // whole words add 0x0880 on top of 0x0210, which gives 0x0A90. With no field option, "x" is
    // still sent as a word but the flags stay 0x0200.
    const Case cases[] = {
        {kQuickKeywords, u"sea", 0x0210, 1},
        {kQuickKeywords | kQuickCategoryNames, u"  ", 0x0200, 0},
        {kQuickFolderNames | kQuickWholeWords, u"x y", 0x0A90, 2},
        {0, u"x", 0x0200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The frame outlives the window of each case, so its list is emptied here. The size check
        // of 1 then speaks of this case alone.
        frame.requests.clear();
        frame.SetSearchOptions(c.flags, 0);
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        window.GetQuickForm()->GetTextBox()->setEditText(QString::fromStdU16String(c.text));
        window.StartSearch();
        ASSERT_EQ(frame.requests.size(), 1u);
        EXPECT_EQ(frame.requests[0].flags, c.sentFlags);
        EXPECT_EQ(frame.requests[0].words.size(), c.words);
        EXPECT_TRUE(frame.requests[0].phraseFields.empty());
    }
}

// The full search goes by the basic form. That form lists nothing here, so the question comes up
// even though the quick form holds the word "beach". No has to send nothing and leave Search
// enabled; Yes has to search with the quick form's word.
TEST_F(SearchWindowTest, EmptyBasicFormAsksBeforeSearchingEverything)
{
    frame.SetSearchOptions(kQuickAllWords, 1);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("beach"));
    // Answers are queued before the call that asks, because the question is put and answered
    // inside StartSearch. A second answer is queued the same way for the second call.
    prompts.QueueAnswer(IDNO);
    window.StartSearch();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_TRUE(frame.requests.empty());
    EXPECT_TRUE(window.GetButtons()->GetSearchButton()->isEnabled());

    prompts.QueueAnswer(IDYES);
    window.StartSearch();
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].words, (std::vector<std::u16string>{u"beach"})) << "the words once";
    EXPECT_TRUE(frame.requests[0].flags & 0x0200);
    // After Yes the search type is back to 0, though the options started it at 1: a full search
    // without any criteria goes out as a quick one, which is also why the 0x0200 bit is set.
    EXPECT_EQ(window.GetQuickForm()->GetSearchType(), 0);
}

/// The English texts for one test, so that a message is told apart from an empty one.
class ScopedEnglishTexts {
public:
    // The result is kept in a member because a constructor cannot use ASSERT. The test checks
    // loaded itself before it relies on any text.
    ScopedEnglishTexts() { loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE); }
    ~ScopedEnglishTexts() { orquil::lang::UnloadBundle(); }
    ScopedEnglishTexts(const ScopedEnglishTexts&) = delete;
    ScopedEnglishTexts& operator=(const ScopedEnglishTexts&) = delete;
    bool loaded = false;
};

TEST_F(SearchWindowTest, TheFormsMessagesCarryTheProgramTitle)
{
    ScopedEnglishTexts texts;
    ASSERT_TRUE(texts.loaded);
    // The title has to be non-empty first. Otherwise the caption check in the loop would also pass
    // for a message box that has no caption.
    ASSERT_FALSE(orquil::lang::LoadString(2).empty());
    frame.SetSearchOptions(0, 1);
    auto field = std::make_unique<MetadataField>(30, kFieldUseSearch, 0, 0, 0, 0, 0, 0, 0, 30);
    field->SetType(kFieldTypeInteger);
    field->SetExtra(30);
    CCategory places(u"Places", 1, 11, 0);
    struct Case {
        const char* name;
        std::function<void(CSearchMainWnd&)> act;
        UINT text;
    };
    // Each action has to raise exactly one message. In the two "listed twice" cases the first add
    // is silent and the second is refused, and both forms use the same text, 1236. No is the
    // queued answer, so the empty form does not go on to search everything.
    const Case cases[] = {
        {"an advanced field listed twice",
         [&](CSearchMainWnd& window) {
             window.GetAdvancedForm()->AddCriterion(field.get(), true);
             window.GetAdvancedForm()->AddCriterion(field.get(), true);
         },
         1236},
        {"a basic category listed twice",
         [&](CSearchMainWnd& window) {
             window.GetBasicForm()->AddCategory(&places, true);
             window.GetBasicForm()->AddCategory(&places, true);
         },
         1236},
        {"an empty basic form", [](CSearchMainWnd& window) { window.StartSearch(); }, 1339},
        {"a new search", [](CSearchMainWnd& window) { window.NewSearch(); }, 1323},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        // The scripted prompts collect questions for the whole test, so each case notes the count
        // beforehand and expects one more, not a total of one.
        const std::size_t asked = prompts.Questions().size();
        prompts.QueueAnswer(IDNO);
        c.act(window);
        ASSERT_EQ(prompts.Questions().size(), asked + 1);
        EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(c.text));
        EXPECT_EQ(prompts.Questions().back().caption, orquil::lang::LoadString(2));
    }
}

TEST_F(SearchWindowTest, BasicFormRefusesFoldersOnDrivesKeptOutOfTheCatalogue)
{
    orquil::test::ScopedTempDir root;
    for (const char* name : {"disk", "disc", "stick"})
        fs::create_directories(root.path() / name);
    // Makes the description of one pretended volume. An empty name stands for the temporary root
    // itself, a fixed volume. "disk" gets no entry of its own and so falls under that root, while
    // "disc" and "stick" are roots of their own.
    auto volume = [&](const char* name, bool optical, bool removable) {
        VolumeInfo info;
        info.root = orquil::text::Utf8ToUtf16((std::string(name).empty() ? root.path() : root.path() / name).string());
        info.optical = optical;
        info.removable = removable;
        return info;
    };
    // The volume provider is shared by the process. It is replaced before the data manager is made
    // and put back after the inner block has destroyed that manager.
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(
        std::vector<VolumeInfo>{volume("", false, false), volume("disc", true, false), volume("stick", false, true)}));
    struct Case {
        const char* name;
        const char* folder;
        DWORD excludeRemovable;
        DWORD excludeDiscs;
        bool interactive;
        bool added;
        bool told;
    };
    // Each kind of drive follows its own option: the catalogued stick is taken while discs are
    // still excluded, and the catalogued disc while sticks are. The last row is the excluded stick
    // again with interactive off, and it has to be refused without a message.
    const Case cases[] = {
        {"a fixed disk", "disk", 1, 1, true, true, false},
        {"an excluded stick", "stick", 1, 1, true, false, true},
        {"a catalogued stick", "stick", 0, 1, true, true, false},
        {"an excluded disc", "disc", 1, 1, true, false, true},
        {"a catalogued disc", "disc", 1, 0, true, true, false},
        {"an excluded stick from the scope", "stick", 1, 1, false, false, false},
    };
    {
        CDataManager data((root.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        data.SetCatalogCreator([](const std::u16string&) { return 513; });
        data.InitRootsAndOnline();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            {
                // The inner braces end the option guard before the window is built and its form
                // looks at the options.
                auto group = frame.GetOptions()->GetFileListOptions();
                auto guard = group.GetGuard();
                guard.Lock()->AlwaysExcludeRemovableDrives = c.excludeRemovable;
                guard.Lock()->AlwaysExcludeCDDrives = c.excludeDiscs;
            }
            CSearchMainWnd window(&frame, nullptr, temp.Folder());
            const std::size_t asked = prompts.Questions().size();
            const DirEntryRefCountPtr folder = data.GetDirEntryFromPath((root.path() / c.folder).u16string(), {});
            ASSERT_FALSE(folder.IsNull());
            // AddFolder gives the new row's index, 0 for the first, or a negative number when the
            // folder is refused. For that reason the test compares with >= 0 and does not treat
            // the result as a truth value.
            EXPECT_EQ(window.GetBasicForm()->AddFolder(folder, c.interactive) >= 0, c.added);
            EXPECT_EQ(window.GetBasicForm()->GetFolderCount(), c.added ? 1 : 0);
            ASSERT_EQ(prompts.Questions().size(), asked + (c.told ? 1 : 0));
            if (c.told)
                EXPECT_EQ(prompts.Questions().back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
        }
    }
    SetVolumeProvider(previous);
}

TEST_F(SearchWindowTest, TheBasicListsShowTheirIconsAndCategoriesFollowTheTreesOption)
{
    orquil::test::TestCatalogVolume volume(temp.File("catalogue"));
    CDataManager& data = volume.Manager();
    // The frame belongs to the fixture and outlives the local catalogue volume, so its data
    // manager has to be set back to null before the test ends.
    frame.SetDataManager(&data);
    CCategoryManager* categories = data.GetCategoryManager();
    ASSERT_NE(categories, nullptr);
    constexpr std::uint32_t kPlacesIcon = CCategoryTree::kFirstCategoryIcon + 7;
    std::int64_t root = 0;
    ASSERT_TRUE(categories->AddCategoryRoot(u"Places", kPlacesIcon, root, 0));
    GetCategoryTreeHolder().Reset();
    // The holder is emptied first so that no tree from an earlier catalogue is used. The tree
    // asked for with true is owned by this test through own, and the next line checks that the
    // holder can now give out a shared one.
    std::unique_ptr<CCategoryTree> own(GetCategoryTreeHolder().GetTree(&data, true));
    ASSERT_NE(GetCategoryTreeHolder().GetTree(static_cast<CCategoryManager*>(nullptr), false), nullptr);
    // Guards the icon checks below: if the shared tree did not know the root's icon, an empty icon
    // in the list would say nothing about the option.
    ASSERT_EQ(SharedCategoryIconId(root), kPlacesIcon);
    auto setShowIcons = [&](DWORD on) {
        auto group = frame.GetOptions()->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        guard.Lock()->CategoryShowIcons = on;
    };
    setShowIcons(1);
    {
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        CSearchBasicDlg* basic = window.GetBasicForm();
        CategoryRecord record;
        ASSERT_TRUE(categories->GetCategory(root, record));
        const CCategory places(record);
        ASSERT_EQ(basic->AddCategory(&places, false), 0);
        EXPECT_FALSE(basic->GetCategoryList()->item(0)->icon().isNull()) << "the category's root icon";
        const fs::path folder = temp.File("folder");
        fs::create_directories(folder);
        ASSERT_EQ(basic->AddFolder(data.GetDirEntryFromPath(folder.u16string(), {}), false), 0);
        EXPECT_FALSE(basic->GetFolderList()->item(0)->icon().isNull()) << "folders always show theirs";

        struct Case {
            const char* name;
            DWORD showIcons;
            DWORD changed;
            bool shown;
        };
        // The rows build on one another. After the first the icon is hidden. The second turns the
        // option back on but announces 0x80000 and not 4, so the icon has to stay hidden: the list
        // goes by the announced change, not by the option's value alone. The third announces 4 and
        // the icon returns.
        const Case cases[] = {
            {"the tree's icons turned off", 0, 4, false},
            {"another option changed", 1, 0x80000, false},
            {"the tree's icons turned on", 1, 4, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            setShowIcons(c.showIcons);
            OptionsUpdatedUT notice(c.changed, frame.GetOptions());
            frame.GetObservable()->NotifyObservers(&notice);
            EXPECT_EQ(!basic->GetCategoryList()->item(0)->icon().isNull(), c.shown);
            EXPECT_FALSE(basic->GetFolderList()->item(0)->icon().isNull());
        }
    }
    // The test's own tree goes first, then the holder's, and both while the data manager still
    // exists. The volume that owns the manager is destroyed only when the test returns.
    own.reset();
    GetCategoryTreeHolder().Reset();
    frame.SetDataManager(nullptr);
}

TEST_F(SearchWindowTest, BasicFormKeepsTheSearchToItsFolders)
{
    frame.SetSearchOptions(0, 1);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    CCategory places(u"Places", 1, 11, 0);
    // A second object with the same values, so the refusal has to come from comparing the
    // categories and not their addresses. The refused add returns -1 and, being interactive, shows
    // a message.
    CCategory again(u"Places", 1, 11, 0);
    EXPECT_EQ(window.GetBasicForm()->AddCategory(&places, false), 0);
    EXPECT_EQ(window.GetBasicForm()->AddCategory(&again, true), -1);
    EXPECT_EQ(prompts.Questions().size(), 1u) << "a category listed twice is refused with a message";
    window.GetBasicForm()->SetOptionFlags(kBasicSubCategories | kBasicCatalogueOnly);
    // One listed category is enough for the form not to count as empty, so the request goes out
    // without an answer having been queued.
    window.StartSearch();
    ASSERT_EQ(frame.requests.size(), 1u);
    // The mask looks at three bits only: 0x0200, which has to be clear for a full search, and the
    // two lowest, of which just 0x0002 may be set. Other bits are not judged here.
    EXPECT_EQ(frame.requests[0].flags & 0x0203, 0x0002) << "sub-categories only, and no quick-only flag";
}

// "Offline Media" holds no pictures of its own: searching it searches every disc the catalogue
// keeps, with no disc in a drive.
TEST_F(SearchWindowTest, TheBasicFormSearchesOfflineMediaAsTheCataloguedDiscs)
{
    orquil::test::TestCatalogVolume volume(temp.File("catalogue"));
    CDataManager& data = volume.Manager();
    frame.SetDataManager(&data);
    CCatalogAccess* gateway = data.GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    // Two discs are entered in the catalogue alone. No volume is set up for them, so the folders
    // that show up under the offline node can come only from these records.
    for (const auto& [name, id] : {std::pair{u"Holiday", u"00AB-12CD"}, std::pair{u"Work", u"0000-0001"}}) {
        VaultrineRoot disc{0, name, id, name};
        ASSERT_TRUE(gateway->AddVaultrineRoot(disc));
    }
    frame.SetSearchOptions(0, 1);
    {
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        const DirEntryRefCountPtr offline = data.GetOfflineMediaRoot();
        ASSERT_FALSE(offline.IsNull());
        ASSERT_EQ(window.GetBasicForm()->AddFolder(offline, true), 0);
        EXPECT_EQ(window.GetBasicForm()->GetFolderCount(), 1) << "the form lists the node itself";
        window.GetBasicForm()->SetOptionFlags(kBasicSubFolders | kBasicCatalogueOnly);
        window.StartSearch();
        ASSERT_EQ(frame.requests.size(), 1u);
        const std::u16string node = offline->GetPath(false);
        // The form still lists one folder, while the request carries two: the node is replaced by
        // its discs when the request is built. The paths are the node's path with the disc names
        // appended, in the order in which the discs were added.
        EXPECT_EQ(frame.requests[0].folderPaths, (std::vector<std::u16string>{node + u"/Holiday", node + u"/Work"}));
    }
    frame.SetDataManager(nullptr);
}

TEST_F(SearchWindowTest, HistoriesKeepAHundredEntriesNewestFirst)
{
    std::vector<std::u16string> entries;
    // The 101st push goes over the limit of 100 and drops "text 1", leaving 101 down to 2. Pushing
    // "text 50" afterwards moves the existing entry to the front, so the count stays 100 and "text
    // 101" comes second.
    for (int i = 1; i <= 101; ++i)
        PushSearchHistory(entries, u"text " + orquil::text::Utf8ToUtf16(std::to_string(i)));
    PushSearchHistory(entries, u"text 50");
    SaveSearchHistory(kQuickTextHistoryValue, entries);
    // Read back from the store and not from the local vector, so the checks cover saving and
    // loading as well as pushing.
    const std::vector<std::u16string> stored = LoadSearchHistory(kQuickTextHistoryValue);
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored[0], u"text 50");
    EXPECT_EQ(stored[1], u"text 101");
    EXPECT_EQ(std::count(stored.begin(), stored.end(), u"text 50"), 1);
    EXPECT_EQ(std::find(stored.begin(), stored.end(), u"text 1"), stored.end()) << "the oldest is dropped";

    const std::vector<unsigned char> bytes = EncodeSearchHistory({u"ab"});
    // Characters are 16-bit units with the low byte first. The first zero unit ends the entry "ab"
    // and the second ends the list, which makes eight bytes for two characters.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b', 0, 0, 0, 0, 0}));
    const unsigned char damaged[] = {'a', 0, 'b'};
    // Three bytes end in the middle of a unit. Such data gives an empty history, not the part that
    // could still be read.
    EXPECT_EQ(DecodeSearchHistory(damaged, sizeof damaged), std::vector<std::u16string>{});
}

TEST_F(SearchWindowTest, SearchingStoresTheBoxHistories)
{
    frame.SetSearchOptions(0, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("first"));
    window.StartSearch();
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("second"));
    window.StartSearch();
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("first"));
    window.StartSearch();
    // The third search repeats the oldest text. The history goes from first, to second and first,
    // and then to first and second: a repeated text moves to the front and is not listed again.
    EXPECT_EQ(LoadSearchHistory(kQuickTextHistoryValue), (std::vector<std::u16string>{u"first", u"second"}));
}

TEST_F(SearchWindowTest, SaveAsLoadAndDeleteThroughTheStrip)
{
    frame.SetSearchOptions(kQuickCaption, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    CSavedSearchWnd* strip = window.GetSavedSearchWnd();
    EXPECT_FALSE(strip->GetList()->isEnabled()) << "an empty folder leaves the list disabled";
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("sea gull"));
    window.GetQuickForm()->GetFileNameBox()->setEditText(QStringLiteral("IMG_*"));
    // Stands in for showing the dialog, which would otherwise wait for a user. It fills in the
    // name, accepts and returns the result. The runner stays in place for later callers, so the
    // test takes it out again at its end.
    SetSavedSearchNameRunner([](CSavedSearchNameDlg& dialog) {
        dialog.GetEdit()->setText(QStringLiteral("  Birds "));
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(strip->SaveSearchAs());
    // The dialog was given "  Birds ", so the name has lost its outer blanks before it is used for
    // the selection and for the file.
    EXPECT_EQ(strip->GetSelectedName(), u"Birds");
    EXPECT_TRUE(SavedSearchFileExists(temp.Folder(), u"Birds"));
    EXPECT_EQ(frame.savedSearchKinds, std::vector<int>{1});

    // Emptying the form first makes the checks after LoadSearch meaningful: the text and the file
    // name can come only from the saved file.
    window.GetQuickForm()->Reset();
    EXPECT_FALSE(window.GetQuickForm()->IsModified());
    strip->LoadSearch(u"Birds", true);
    EXPECT_EQ(window.GetQuickForm()->GetTextBox()->currentText(), QStringLiteral("sea gull"));
    EXPECT_EQ(window.GetQuickForm()->GetFileNameBox()->currentText(), QStringLiteral("IMG_*"));
    EXPECT_FALSE(window.GetQuickForm()->IsModified()) << "a loaded form is unchanged";
    // Loading leaves the form unmodified, and from that state a single choice set in code has to
    // count as a change, just as a tick by the user does.
    window.GetQuickForm()->GetOptionsButton()->SetChoiceValue(0, 1);
    EXPECT_TRUE(window.GetQuickForm()->IsModified()) << "one option item is a change";

    // Deleting asks first, so Yes is queued. The file then has to be gone, the frame told with
    // kind 3, and the strip left with no name selected.
    prompts.QueueAnswer(IDYES);
    strip->OnDelete();
    EXPECT_FALSE(SavedSearchFileExists(temp.Folder(), u"Birds"));
    EXPECT_EQ(frame.savedSearchKinds, (std::vector<int>{1, 3}));
    EXPECT_TRUE(strip->GetSelectedName().empty()) << "the deleted search leaves no selection";
    SetSavedSearchNameRunner(nullptr);
}

// Calls accept() directly, without running the dialog. A QDialog's result is 0 until it finishes,
// so 0 after accept() means that the dialog refused to close.
TEST_F(SearchWindowTest, NameDialogRefusesBadNamesAndAsksBeforeReplacing)
{
    SavedSearchState state;
    ASSERT_TRUE(
        WriteSavedSearchFile(temp.Folder(), static_cast<const ISavedSearchFieldKeys*>(nullptr), u"Taken", state));
    CSavedSearchNameDlg dialog(temp.Folder(), {});
    dialog.GetEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    dialog.GetEdit()->setText(QStringLiteral("a/b"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    dialog.GetEdit()->setText(QStringLiteral("Taken"));
    prompts.QueueAnswer(IDNO);
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    prompts.QueueAnswer(IDYES);
    dialog.accept();
    EXPECT_EQ(dialog.result(), static_cast<int>(QDialog::Accepted));
    EXPECT_EQ(dialog.GetName(), u"Taken");
    // The three questions are the message about "a/b", the replace question answered No and the
    // one answered Yes. Blank text asks nothing, because it only disables the OK button.
    EXPECT_EQ(prompts.Questions().size(), 3u);
}

namespace {
bool FailSecondWrite(int write)
{
    // Lets every write through except the one numbered 1, so a save gets partly done before it
    // fails.
    return write != 1;
}
} // namespace

TEST_F(SearchWindowTest, SaveThatFailsWarnsAndKeepsTheOldFile)
{
    frame.SetSearchOptions(0, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("old"));
    ASSERT_TRUE(window.GetSavedSearchWnd()->SaveSearch(u"Kept"));
    const std::vector<std::uint8_t> before = ReadAll(temp.File("Kept.search"));
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("new words"));
    orquil::detail::SetSavedSearchWriteHook(&FailSecondWrite);
    // EXPECT and not ASSERT, so that the next line still takes the hook out if this check fails.
    // The hook is shared state and would otherwise disturb later saves.
    EXPECT_FALSE(window.GetSavedSearchWnd()->SaveSearch(u"Kept"));
    orquil::detail::SetSavedSearchWriteHook(nullptr);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    // Compared byte for byte. ReadAll gives an empty vector for a file it cannot open, so this
    // also fails if the failed save removed the old file.
    EXPECT_EQ(ReadAll(temp.File("Kept.search")), before);
}

TEST_F(SearchWindowTest, UnreadableSavedSearchWarnsAndLeavesTheForms)
{
    // Three bytes are too short to be a saved search. Loading has to stop at that with one message
    // and must not clear the forms on the way, so the text typed before stays.
    std::ofstream(temp.File("Broken.search"), std::ios::binary) << "SRC";
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("kept"));
    window.GetSavedSearchWnd()->LoadSearch(u"Broken", true);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(window.GetQuickForm()->GetTextBox()->currentText(), QStringLiteral("kept"));
}

TEST_F(SearchWindowTest, SavedSearchNoticesFromTheTree)
{
    SavedSearchState state;
    state.Words = {u"x"};
    // One name is the beginning of the other. Selecting "ab" and then "abc" shows that the strip
    // looks for the whole name and does not stop at the first entry with the same start.
    for (const char16_t* name : {u"ab", u"abc"})
        ASSERT_TRUE(
            WriteSavedSearchFile(temp.Folder(), static_cast<const ISavedSearchFieldKeys*>(nullptr), name, state));
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    CSavedSearchWnd* strip = window.GetSavedSearchWnd();
    strip->SelectName(u"ab");
    EXPECT_EQ(strip->GetSelectedName(), u"ab");
    strip->SelectName(u"abc");
    EXPECT_EQ(strip->GetSelectedName(), u"abc");

    // Moves the file only; the strip learns of it from the notice sent after it. The file is
    // renamed first, so that the folder already holds the new name when the notice arrives.
    RenameSavedSearchFile(temp.Folder(), u"abc", u"renamed");
    SavedSearchUT renamed(CString(u"abc"), CString(u"renamed"), 2, 1);
    frame.GetObservable()->NotifyObservers(&renamed);
    EXPECT_EQ(strip->GetSelectedName(), u"renamed") << "the selection follows the rename";

    // Kind 5 with two empty names is the tree asking for a new search. It belongs to no saved
    // file, so the selection is dropped and the window remembers that the request came from the
    // tree.
    SavedSearchUT fresh(CString(), CString(), 5, 1);
    frame.GetObservable()->NotifyObservers(&fresh);
    EXPECT_TRUE(window.HasTreeRequest());
    EXPECT_TRUE(strip->GetSelectedName().empty());
}

// ---- Running saved searches ----

namespace {

// Gives the lookups that a saved-search run needs, with answers simple enough to recognise in the
// requests. The tree is borrowed, so the caller keeps it alive for as long as the services are
// used; null stands for no tree.
SavedSearchRunServices FakeServices(CCategoryTree* tree)
{
    SavedSearchRunServices services;
    // The offset makes a phrase's origin readable: a field name such as "1021" in a request is tag
    // 21, and it shows that the key was used and not the bare tag.
    services.fieldKey = [](std::int32_t tag) -> std::int64_t { return 1000 + tag; };
    // Only the rating has a known type. Any other tag gives -1, which the criteria test uses for a
    // field that cannot be searched.
    services.fieldType = [](std::int32_t tag) { return tag == kRatingTag ? kFieldTypeInteger : -1; };
    services.imageAssetType = [] { return std::int64_t{3}; };
    services.folderEntry = [](const std::u16string&) { return DirEntryRefCountPtr(); };
    services.categoryTree = [tree] { return tree; };
    return services;
}

} // namespace

TEST_F(SearchWindowTest, TwoCheckedSavedSearchesWithARatingGiveTwoRequests)
{
    SavedSearchState quick;
    quick.Words = {u"sea"};
    quick.QuickFlags = kQuickCaption | kQuickImagesOnly;
    ASSERT_TRUE(WriteSavedSearchFile(temp.Folder(), static_cast<const ISavedSearchFieldKeys*>(nullptr), u"One", quick));
    SavedSearchState second;
    second.FileName = u"DSC*";
    ASSERT_TRUE(
        WriteSavedSearchFile(temp.Folder(), static_cast<const ISavedSearchFieldKeys*>(nullptr), u"Two", second));

    TreeSelectionTerms tree;
    // The rating checked in the tree has to be added to both requests, not just the first, next to
    // whatever each saved search asks for itself.
    tree.ratings = {3};
    std::vector<CSingleSearchParam> requests;
    ASSERT_TRUE(BuildTreeSearchRequests(temp.Folder(), FakeServices(nullptr), nullptr, {u"One", u"Missing", u"Two"},
                                        tree, 1, requests));
    ASSERT_EQ(requests.size(), 2u) << "a saved search that cannot be read is left out";
    for (const CSingleSearchParam& request : requests) {
        // The phrase is looked up by its name because its position differs: in the first request
        // the images-only phrase comes before it. One checked rating still uses the any-of
        // operator, with "3" as its list.
        const auto rating = std::find_if(request.phrases.begin(), request.phrases.end(),
                                         [](const CDBQueryPhraseRec& p) { return p.FieldName == "1021"; });
        ASSERT_NE(rating, request.phrases.end());
        EXPECT_EQ(rating->Operator, kOpAnyOf);
        EXPECT_EQ(rating->Values, u"3");
        // Follows the 1 handed to BuildTreeSearchRequests, which goes unchanged into both
        // requests.
        EXPECT_EQ(request.intersect, 1);
        EXPECT_TRUE(request.filterWord & kRequestQuickOnly);
    }
    EXPECT_EQ(requests[0].texts, std::vector<std::u16string>{u"sea"});
    // The caption option turns into the key of the caption field, 1000 + 19. The images-only
    // option becomes the AssetTypeID phrase, whose value 3 is the one given by imageAssetType.
    EXPECT_EQ(requests[0].identifiers, std::vector<std::int64_t>{1019});
    EXPECT_EQ(requests[0].filterWord, 0x0210);
    EXPECT_EQ(requests[0].phrases.front().FieldName, "AssetTypeID");
    EXPECT_EQ(requests[0].phrases.front().Values, u"3");
    EXPECT_EQ(requests[1].queryText, u"DSC*");
}

TEST_F(SearchWindowTest, FullSearchWhoseCategoryIsGoneGivesNoRequest)
{
    // A tree without any category, so the saved path "Places\Paris" cannot be found in it.
    CCategoryTree tree(nullptr);
    SavedSearchState gone;
    gone.SearchType = 1;
    gone.CategoryPaths = {u"Places\\Paris"};
    ASSERT_TRUE(WriteSavedSearchFile(temp.Folder(), static_cast<const ISavedSearchFieldKeys*>(nullptr), u"Gone", gone));
    std::vector<CSingleSearchParam> requests;
    ASSERT_TRUE(BuildTreeSearchRequests(temp.Folder(), FakeServices(&tree), nullptr, {u"Gone"}, {}, 0, requests));
    // The call still succeeds, but the search is dropped. Sent without its category it would match
    // far more than the saved search asked for.
    EXPECT_TRUE(requests.empty());
}

TEST_F(SearchWindowTest, CheckedMetadataValuesGoWithTheSavedSearchesByTheCategoryMatchOption)
{
    SavedSearchState quick;
    quick.FileName = u"DSC*";
    ASSERT_TRUE(WriteSavedSearchFile(temp.Folder(), static_cast<const ISavedSearchFieldKeys*>(nullptr), u"One", quick));
    CMetadataValueNode canon;
    canon.fieldKey = 1272;
    canon.valueSource = kValuesFromCatalogue;
    canon.value = u"Canon";
    CMetadataValueNode people;
    people.fieldKey = 1300;
    people.fieldType = 11;
    people.valueSource = kValuesFromLookupList;
    people.value = u"4";
    // Same field as people but another value, so the two have to end up in one phrase, while the
    // value of field 1272 keeps a phrase of its own.
    CMetadataValueNode friends = people;
    friends.value = u"9";
    TreeSelectionTerms tree;
    tree.metadataValues = {canon, people, friends};
    struct Case {
        const char* what;
        bool categoryMatchAll;
        std::int32_t listOperator;
    };
    const Case cases[] = {
        {"any category", false, kOpAnyOf},
        {"all categories", true, kOpAllOf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedSearchRunServices services = FakeServices(nullptr);
        // The option changes only how the two values of the lookup list are joined: any of them or
        // all of them. The single catalogue value is compared with equals in both cases.
        services.categoryMatchAll = c.categoryMatchAll;
        std::vector<CSingleSearchParam> requests;
        ASSERT_TRUE(BuildTreeSearchRequests(temp.Folder(), services, nullptr, {u"One"}, tree, 0, requests));
        ASSERT_EQ(requests.size(), 1u);
        std::vector<std::tuple<std::string, std::int32_t, std::u16string>> phrases;
        for (const CDBQueryPhraseRec& phrase : requests[0].phrases)
            phrases.emplace_back(phrase.FieldName, phrase.Operator, phrase.Values);
        // List values are separated by the character U+0004. The expected text is put together
        // from pieces because a hex escape takes in every hex digit that follows, so the "9"
        // written right after it would become part of the character.
        EXPECT_EQ(phrases, (std::vector<std::tuple<std::string, std::int32_t, std::u16string>>{
                               {"1272", kOpEquals, u"Canon"},
                               {"1300", c.listOperator, std::u16string(u"4") + u'\x0004' + u"9"}}));
    }
}

TEST_F(SearchWindowTest, CriteriaBecomePhrasesByTheirFieldsAndValues)
{
    SavedSearchState record;
    auto rating = MakeSavedSearchCriterion(kSavedValueUInt);
    rating->Tag = kRatingTag;
    rating->Operator = kOpAtMost;
    // The cast rests on the kind passed to MakeSavedSearchCriterion: kSavedValueUInt gives a
    // SavedSearchUInt. The values have to be set before the pointer is moved into the record,
    // since it is null afterwards.
    static_cast<SavedSearchUInt&>(*rating).Values = {3};
    record.Criteria.push_back(std::move(rating));
    auto unknown = MakeSavedSearchCriterion(kSavedValueUInt);
    unknown->Tag = -1;
    record.Criteria.push_back(std::move(unknown));
    auto between = MakeSavedSearchCriterion(kSavedValueUInt);
    between->Tag = kRatingTag;
    between->Operator = kOpBetween;
    static_cast<SavedSearchUInt&>(*between).Values = {2};
    record.Criteria.push_back(std::move(between));
    CSingleSearchParam request;
    ASSERT_TRUE(SavedSearchToRequest(FakeServices(nullptr), record, request));
    ASSERT_EQ(request.phrases.size(), 1u) << "an unknown field and a between without its upper value add nothing";
    // "At most 3" comes out as between 1 and 3, so a rating of 0 does not match. The saved between
    // criterion holds only the value 2 and is left out, so this phrase is the one made from the
    // first criterion.
    EXPECT_EQ(request.phrases[0].Operator, kOpBetween);
    EXPECT_EQ(request.phrases[0].GetValue(1), u"1");
    EXPECT_EQ(request.phrases[0].GetValue(2), u"3");
}

TEST(SavedSearchPaths, CategoryPathsResolveWithoutCaseAndDoubledSeparators)
{
    CCategoryTree tree(nullptr);
    tree.AddRootBranch({{1, 1, 0, u"Places", 0, 0}, {2, 1, 1, u"Paris", 0, 0}}, 17213);
    // Case does not matter, and leading, trailing and doubled separators are skipped.
    // "Places\Rome" gives no category at all, not its parent Places, and neither does an empty
    // path; both show as 0 in the comparison.
    const std::pair<std::u16string, std::int64_t> cases[] = {
        {u"Places\\Paris", 2}, {u"places\\\\PARIS\\", 2}, {u"\\Places", 1}, {u"Places\\Rome", 0}, {u"", 0},
    };
    for (const auto& [path, id] : cases) {
        const CCategory* found = FindCategoryByPath(&tree, path);
        EXPECT_EQ(found ? found->GetID() : 0, id);
    }
    // The other direction uses the names as the tree holds them, with single separators, whatever
    // spelling a path was found by.
    EXPECT_EQ(CategoryPathOf(&tree, 2), u"Places\\Paris");
}

TEST_F(SearchWindowTest, FormSnapshotCarriesOnlyTheChangedParts)
{
    frame.SetSearchOptions(kQuickCaption, 0);
    SearchFormState state;
    {
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        window.SaveFormState(state);
        EXPECT_FALSE(state.quick.present);
        EXPECT_FALSE(state.basic.present);
        EXPECT_FALSE(state.advanced.present);
        window.GetQuickForm()->GetTextBox()->setEditText(QStringLiteral("kept words"));
        window.GetQuickForm()->GetImageButton()->SetChoiceValue(0, 1);
        // Starts again from an empty record, so the present marks checked below can come only from
        // the second snapshot.
        state = SearchFormState();
        window.SaveFormState(state);
    }
    ASSERT_TRUE(state.quick.present);
    EXPECT_FALSE(state.basic.present);
    CSearchMainWnd again(&frame, nullptr, temp.Folder());
    // The first window is destroyed by now, so the record has to hold its own copies of what the
    // form contained.
    again.RestoreFormState(state);
    EXPECT_EQ(again.GetQuickForm()->GetTextBox()->currentText(), QStringLiteral("kept words"));
    EXPECT_TRUE(again.GetQuickForm()->GetOptionFlags() & kQuickImagesOnly);
    // Unlike a loaded saved search, a restored form counts as modified. The next snapshot would
    // otherwise leave it out and its contents would be lost.
    EXPECT_TRUE(again.GetQuickForm()->IsModified());
}

TEST_F(SearchWindowTest, AdvancedRowsKeyedByTheWholeFieldIdAndSearchedLastRowFirst)
{
    frame.SetSearchOptions(0, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    CSearchAdvancedDlg* advanced = window.GetAdvancedForm();
    // Two fields whose client identifiers share their low 16 bits.
    auto makeField = [](METADATA_TAG tag, std::int64_t clientId) {
        auto field = std::make_unique<MetadataField>(tag, kFieldUseSearch, 0, 0, 0, 0, 0, 0, 0, tag);
        field->SetType(kFieldTypeInteger);
        // The client identifier is what a request uses as the field name, written in decimal. A
        // saved search stores the field's tag instead, as the checks on record.Criteria show.
        field->SetExtra(clientId);
        return field;
    };
    // 0x1'0000'0007 is 4294967303 and the other is 8589934599; both end in 7 in their low 16 bits.
    // A row key cut down to those bits would take the second field for a duplicate and refuse it.
    auto first = makeField(30, 0x1'0000'0007);
    auto second = makeField(31, 0x2'0000'0007);
    ASSERT_TRUE(advanced->AddCriterion(first.get(), true));
    ASSERT_TRUE(advanced->AddCriterion(second.get(), true));
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_FALSE(advanced->AddCriterion(first.get(), true));
    EXPECT_EQ(prompts.Questions().size(), 1u) << "a field listed twice is refused with a message";
    EXPECT_EQ(advanced->GetCriterionCount(), 2);

    SearchUpdatedUT request;
    ASSERT_TRUE(advanced->FillRequest(request));
    ASSERT_EQ(request.m_phrases.GetCount(), 2);
    // The request takes the rows from the last to the first, so the second field leads.
    // StoreCriteria keeps the order of the list, with tag 30 before 31.
    EXPECT_EQ(request.m_phrases.GetAt(0)->FieldName, "8589934599");
    EXPECT_EQ(request.m_phrases.GetAt(1)->FieldName, "4294967303");

    SavedSearchState record;
    advanced->StoreCriteria(record);
    ASSERT_EQ(record.Criteria.size(), 2u);
    EXPECT_EQ(record.Criteria[0]->Tag, 30);
    EXPECT_EQ(record.Criteria[1]->Tag, 31);
}

TEST_F(SearchWindowTest, AnEmptyTextRowIsAskedAboutAndARowWithoutItsPhraseIsLeftOut)
{
    frame.SetSearchOptions(0, 0);
    auto makeField = [](METADATA_TAG tag, int type) {
        auto field = std::make_unique<MetadataField>(tag, kFieldUseSearch, 0, 0, 0, 0, 0, 0, 0, tag);
        field->SetType(type);
        field->SetExtra(tag);
        return field;
    };
    // A number, a fraction left without its denominator and a text left empty.
    auto number = makeField(30, kFieldTypeInteger);
    auto fraction = makeField(31, kFieldTypeRational);
    auto caption = makeField(32, kFieldTypeString);
    struct Case {
        const char* name;
        int answer;
        bool filled;
        int phrases;
        int rowsAfter;
    };
    // Yes sends the number and the empty text, two phrases. No removes the text row, which leaves
    // the number's phrase and two rows. Cancel makes FillRequest fail with nothing added. The
    // unfinished fraction adds no phrase in any case, yet its row stays.
    const Case cases[] = {
        {"yes searches with the empty text", IDYES, true, 2, 3},
        {"no leaves the text row out", IDNO, true, 1, 2},
        {"cancel searches nothing", IDCANCEL, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        CSearchAdvancedDlg* advanced = window.GetAdvancedForm();
        for (const auto* field : {number.get(), fraction.get(), caption.get()})
            ASSERT_TRUE(advanced->AddCriterion(field, true));
        const std::size_t asked = prompts.Questions().size();
        prompts.QueueAnswer(c.answer);
        SearchUpdatedUT request;
        EXPECT_EQ(advanced->FillRequest(request), c.filled);
        ASSERT_EQ(prompts.Questions().size(), asked + 1) << "the empty text row is asked about once";
        EXPECT_EQ(prompts.Questions().back().type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(request.m_phrases.GetCount(), c.phrases) << "the fraction without a denominator adds nothing";
        EXPECT_EQ(advanced->GetCriterionCount(), c.rowsAfter);
    }
}

TEST_F(SearchWindowTest, LookupListRowsNameTheirChosenValuesAndSearchTheirIdentifiers)
{
    orquil::test::TestCatalogVolume volume(temp.File("catalogue"));
    frame.SetDataManager(&volume.Manager());
    CCatalogAccess* catalog = volume.Manager().GetCatalogGateway();
    ASSERT_NE(catalog, nullptr);
    // A list the new catalogue holds already.
    std::int64_t list = 0;
    std::vector<MetadataLookupItem> items;
    // Stops at the first list with at least three items. The loop condition is tested before items
    // is cleared again, so after the loop items still holds the contents of the list that was
    // found.
    for (std::int64_t id = 1; id < 20 && list == 0; ++id) {
        items.clear();
        if (catalog->GetLookupListItemList(id, items) && items.size() >= 3)
            list = id;
    }
    ASSERT_NE(list, 0);

    frame.SetSearchOptions(0, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    CSearchAdvancedDlg* advanced = window.GetAdvancedForm();
    auto field = std::make_unique<MetadataField>(40, kFieldUseSearch, 0, 0, 0, 0, 0, 0, 0, 40);
    field->SetType(kFieldTypeMultiLookupList);
    field->SetExtra(77);
    field->SetLookupListID(list);
    ASSERT_TRUE(advanced->AddCriterion(field.get(), true));
    EXPECT_EQ(advanced->GetRowValueText(0), orquil::lang::LoadString(1211)) << "nothing chosen yet";

    // The picker gets the field's list and the chosen values; an identifier no 32-bit item can
    // have is dropped.
    std::int64_t askedFor = 0;
    // The picker is static and keeps references to this test's locals, so it has to be taken out
    // before the test returns.
    CSearchAdvancedDlg::SetLookupPicker([&](std::int64_t key, std::vector<std::int64_t>& chosen) {
        askedFor = key;
        // Picks the third item before the first, to show that the chosen order is kept. The last
        // number, 2 to the power of 40, does not fit 32 bits and has to be missing from the row's
        // text and from the phrase.
        chosen = {items[2].itemId, items[0].itemId, std::int64_t{1} << 40};
        return true;
    });
    advanced->EditRowValue(0);
    EXPECT_EQ(askedFor, list);
    EXPECT_EQ(advanced->GetRowValueText(0), items[2].value + orquil::lang::LoadString(1224) + u" " + items[0].value);
    SearchUpdatedUT request;
    ASSERT_TRUE(advanced->FillRequest(request));
    ASSERT_EQ(request.m_phrases.GetCount(), 1);
    const CDBQueryPhraseRec& phrase = *request.m_phrases.GetAt(0);
    EXPECT_EQ(phrase.FieldName, "77");
    ASSERT_EQ(phrase.GetValueCount(), 2);
    // The row shows the items' names while the phrase carries their identifiers. GetValue counts
    // from 1.
    EXPECT_EQ(phrase.GetValue(1), orquil::text::Utf8ToUtf16(std::to_string(items[2].itemId)));
    EXPECT_EQ(phrase.GetValue(2), orquil::text::Utf8ToUtf16(std::to_string(items[0].itemId)));

    // Cancelling the picker keeps the values.
    CSearchAdvancedDlg::SetLookupPicker([](std::int64_t, std::vector<std::int64_t>& chosen) {
        // Empties the list before reporting a cancel, so the check below would notice if the row
        // took over the picker's vector in spite of the false result.
        chosen.clear();
        return false;
    });
    advanced->EditRowValue(0);
    EXPECT_EQ(advanced->GetRowValueText(0), items[2].value + orquil::lang::LoadString(1224) + u" " + items[0].value);
    CSearchAdvancedDlg::SetLookupPicker({});
    frame.SetDataManager(nullptr);
}

TEST_F(SearchWindowTest, TheCalendarRangeBecomesOneBetweenRowOnTheCalendarsDateField)
{
    orquil::test::TestCatalogVolume volume(temp.File("catalogue"));
    frame.SetDataManager(&volume.Manager());
    frame.SetSearchOptions(0, 0);
    CMetadataHandler* handler = volume.Manager().GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    const MetadataField* captured = handler->GetField(83);
    ASSERT_NE(captured, nullptr);
    ASSERT_EQ(captured->GetType(), kFieldTypeDateTime);

    auto range = [](WORD startDay, WORD endDay) {
        auto at = [](WORD day, WORD hour, WORD minute, WORD second) {
            SYSTEMTIME time{};
            time.wYear = 2024;
            time.wMonth = 7;
            time.wDay = day;
            time.wHour = hour;
            time.wMinute = minute;
            time.wSecond = second;
            // Milliseconds are set on purpose, so the test can see that the row drops them:
            // 23:59:59.999 has to come out with 0 milliseconds.
            time.wMilliseconds = 999;
            FILETIME file{};
            SystemTimeToFileTime(&time, &file);
            return file;
        };
        CCalendarDateRange made;
        made.SetStart(at(startDay, 0, 0, 0));
        made.SetEnd(at(endDay, 23, 59, 59));
        return made;
    };
    auto day = [](const SearchDate& date) {
        // Turns a date into one readable number, such as 2024 * 10000 + 7 * 100 + 3 = 20240703. A
        // date that is not valid gives 0.
        return date.valid ? date.time.wYear * 10000 + date.time.wMonth * 100 + date.time.wDay : 0;
    };
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::vector<CCalendarDateRange> ranges;
        bool force;
        int from;
        int to;
    };
    // Several ranges become one that runs from the earliest start to the latest end: 3 July and 10
    // to 12 July give 3 to 12 July, including the days between. A folder scope is used only when
    // forced, and without ranges even force adds no row. A from of 0 marks the cases that expect
    // none.
    const Case cases[] = {
        {"a calendar scope", kScopeDates, {range(3, 3), range(10, 12)}, false, 20240703, 20240712},
        {"a folder scope", kScopeFolders, {range(3, 3)}, false, 0, 0},
        {"a folder scope, forced", kScopeFolders, {range(3, 3)}, true, 20240703, 20240703},
        {"a calendar scope without ranges", kScopeDates, {}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CViewFilter scope;
        scope.OnDateRanges(c.ranges);
        // Set after the ranges, so the scope has the kind of the case whatever OnDateRanges did to
        // it.
        scope.SetKind(c.kind);
        frame.scope = &scope;
        CSearchMainWnd window(&frame, nullptr, temp.Folder());
        CSearchAdvancedDlg* advanced = window.GetAdvancedForm();
        advanced->TakeCalendarRange(c.force);
        if (c.from == 0) {
            EXPECT_EQ(advanced->GetCriterionCount(), 0);
            EXPECT_FALSE(advanced->IsModified());
            // The scope is local to this pass of the loop, so the frame's pointer is cleared on
            // this early way out as well as at the end of the pass.
            frame.scope = nullptr;
            continue;
        }
        ASSERT_EQ(advanced->GetCriterionCount(), 1);
        EXPECT_TRUE(advanced->IsModified());
        auto* date = dynamic_cast<CDateSearchProperty*>(advanced->GetProperty(0));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->GetFieldTag(), 83);
        EXPECT_EQ(date->GetOperator(), kOpBetween);
        EXPECT_EQ(day(date->From), c.from);
        EXPECT_EQ(day(date->To), c.to);
        EXPECT_EQ(date->To.time.wHour, 23);
        EXPECT_EQ(date->To.time.wMilliseconds, 0) << "whole seconds, as the row shows them";

        // Taken again, the one row follows the new range.
        scope.OnDateRanges({range(20, 21)});
        scope.SetKind(c.kind);
        advanced->TakeCalendarRange(true);
        ASSERT_EQ(advanced->GetCriterionCount(), 1);
        // Reads through the pointer fetched before the second call, so it rests on the row being
        // changed in place and not replaced by a new one.
        EXPECT_EQ(day(date->From), 20240720);
        EXPECT_EQ(day(date->To), 20240721);

        // Taking the browser's scope again drops the calendar row with the calendar gone.
        scope.SetKind(kScopeFolders);
        // Works for both kinds of case: the scope is now one of folders, and since nothing forces
        // the calendar here, the row taken from it has to go.
        window.TakeBrowserScope();
        EXPECT_EQ(advanced->GetCriterionCount(), 0);
        frame.scope = nullptr;
    }
    frame.SetDataManager(nullptr);
}

TEST_F(SearchWindowTest, YesNoRowsChooseTheirValueAndKeepItAcrossStoring)
{
    frame.SetSearchOptions(0, 0);
    CSearchMainWnd window(&frame, nullptr, temp.Folder());
    CSearchAdvancedDlg* advanced = window.GetAdvancedForm();
    auto field = std::make_unique<MetadataField>(41, kFieldUseSearch, 0, 0, 0, 0, 0, 0, 0, 41);
    field->SetType(kFieldTypeBoolean);
    field->SetExtra(78);
    ASSERT_TRUE(advanced->AddCriterion(field.get(), true));
    QComboBox* yesNo = advanced->GetRowYesNo(0);
    ASSERT_NE(yesNo, nullptr);
    ASSERT_EQ(yesNo->count(), 2);
    EXPECT_EQ(yesNo->currentIndex(), 0) << "a new yes/no row asks for yes";

    struct Case {
        int index;
        std::int32_t op;
    };
    // Index 1 comes first because a new row already stands at 0, and a combo box reports no change
    // when its present index is set again.
    for (const Case& c : {Case{1, kOpNotEquals}, Case{0, kOpEquals}}) {
        SCOPED_TRACE(c.index);
        yesNo->setCurrentIndex(c.index);
        EXPECT_TRUE(advanced->IsModified());
        SearchUpdatedUT request;
        ASSERT_TRUE(advanced->FillRequest(request));
        ASSERT_EQ(request.m_phrases.GetCount(), 1);
        EXPECT_EQ(request.m_phrases.GetAt(0)->Operator, c.op);
    }
    // "No" is stored as its operator.
    yesNo->setCurrentIndex(1);
    SavedSearchState record;
    advanced->StoreCriteria(record);
    ASSERT_EQ(record.Criteria.size(), 1u);
    // Yes and no differ by operator, equals or not equals, so storing the operator is what keeps a
    // "no" from coming back as "yes".
    EXPECT_EQ(record.Criteria[0]->Operator, kOpNotEquals);
}

TEST_F(SearchWindowTest, PreScanWindowClosesWhenTheScanEnds)
{
    SearchUpdatedUT request;
    CSearchPreScanDlg scan(&frame, false, request);
    // A refused start does not stop the dialog from being opened below. No scan is running there,
    // so the posted message alone has to close it.
    EXPECT_FALSE(scan.StartScan()) << "nothing to scan without folders or a browse-and-scan manager";
    scan.open();
    // The message owns the table handed over with it and is delivered by the event loop, not
    // inside this call. The dialog's result therefore has to be waited for with PumpUntil.
    ASSERT_TRUE(orquil::window::PostOwnedMessage(scan.GetSafeHwnd(), orquil::browse::WM_BROWSE_SCAN_FINISHED, 0,
                                                 std::make_unique<CDirRefTable>()));
    ASSERT_TRUE(PumpUntil([&] { return scan.result() == QDialog::Accepted; }));
    EXPECT_FALSE(scan.isVisible());
}
