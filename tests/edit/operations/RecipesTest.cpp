/*
 * Checks how lists of editing steps are saved as UTF-16LE XML recipes, listed, loaded back and run
 * on a picture. One helper builds a two-step list that several tests save; the saving code borrows
 * plain pointers to its steps while the list keeps owning them. Byte-level helpers read and plant
 * files without going through the recipe code, so the stored format is judged independently. State
 * that belongs to the whole process is handled with care: the locale and the ORQUIL_HOME variable
 * are copied before a test changes them, and the file-size limit is set in a child process only.
 */
#include "edit/operations/Recipes.h"

#include "OperationsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <fstream>
#include <sys/resource.h>

using operations_test::Blue;
using operations_test::FakeTables;
using operations_test::MakeImage;
using operations_test::MakeMask;

namespace {

// Puts the low byte of each unit first, whatever the byte order of the machine: '<' (0x003C)
// becomes 3C 00. No byte-order mark is added, so the result can be compared with a whole recipe
// file.
std::string Utf16Bytes(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// A file that cannot be opened gives an empty string, not an error, so a comparison against
// expected content is what reveals a missing file.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement and the bytes are on hand for the next call.
void PutFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The pointers are borrowed: the list must outlive the vector and must not drop a step while it is
// in use. Order is kept, since it is the order of the steps.
std::vector<CEditingOperation*> Raw(const OperationList& list)
{
    std::vector<CEditingOperation*> raw;
    for (const auto& op : list)
        raw.push_back(op.get());
    return raw;
}

// Name and key of the drawing step differ, and the feathering has six decimals, so a round trip
// shows both that the key replaces the name and that the number is rounded.
OperationList DrawingAndSelection()
{
    OperationList list;
    auto drawing = std::make_unique<CDrawingToolOperation>();
    drawing->m_strKey = u"Airbrush";
    drawing->m_strName = u"Airbrush stroke";
    drawing->m_strInstructions = operations_test::StrokeAt(3, 4);
    drawing->m_composite.blendMode = 3;
    drawing->m_composite.opacity = 80;
    drawing->m_dFeathering = 0.123456;
    drawing->m_bUseSelection = 1;
    list.push_back(std::move(drawing));
    auto selection = std::make_unique<CSelectionOperation>();
    selection->m_strKey = u"Selections";
    selection->SetMaskText(MakeMask(10, 10, 255));
    list.push_back(std::move(selection));
    return list;
}

} // namespace

TEST(Recipes, ADrawingAndASelectionStepSaveAndLoadAlike)
{
    // German locales write a decimal comma, which would turn 0.12346 into 0,12346 if the number
    // formatting followed the locale. Several spellings are tried because systems name the locale
    // differently; with none installed the locale stays as it was.
    const char* german[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : german) {
        if (std::setlocale(LC_ALL, name))
            break; // numbers must still be written with a point
    }
    const OperationList saved = DrawingAndSelection();
    ASSERT_EQ(SaveRecipe(Raw(saved), u"mine"), RecipeError::None);
    const std::string bytes = FileBytes(GetRecipeFolder() / "mine.rcp");
    const std::string start = Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><ScriptableOperation id=");
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(bytes.substr(0, start.size()), start) << "UTF-16LE, no byte-order mark, no whitespace";
    EXPECT_EQ(bytes, Utf16Bytes(WriteRecipeText(Raw(saved))));
    // 0.123456 is written with five decimals, rounded up in the last one, and with a point.
    EXPECT_NE(bytes.find(Utf16Bytes(u"<Feathering>0.12346</Feathering>")), std::string::npos);

    OperationList loaded;
    ASSERT_EQ(LoadRecipe(loaded, u"mine"), RecipeError::None);
    // Put back only after the load, so that writing and parsing both run under the changed locale.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(loaded.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded[i]->m_strName, saved[i]->m_strKey) << "a loaded step is named by its key";
        EXPECT_EQ(loaded[i]->m_strKey, saved[i]->m_strKey);
        EXPECT_EQ(loaded[i]->m_strInstructions, saved[i]->m_strInstructions);
        EXPECT_EQ(loaded[i]->m_composite.blendMode, saved[i]->m_composite.blendMode);
        EXPECT_EQ(loaded[i]->m_composite.opacity, saved[i]->m_composite.opacity);
        EXPECT_EQ(loaded[i]->m_bUseSelection, saved[i]->m_bUseSelection);
    }
    // The rounded value comes back, not the 0.123456 that was set: the file is the only source for
    // the loaded step.
    EXPECT_DOUBLE_EQ(loaded[0]->m_dFeathering, 0.12346);
    EXPECT_NE(dynamic_cast<CDrawingToolOperation*>(loaded[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CSelectionOperation*>(loaded[1].get()), nullptr);
}

TEST(Recipes, UnusableStepsAreSkippedAndTheOthersLoad)
{
    // A complete step that is placed after each broken one. A reader that gave up at the first bad
    // step would return an empty list instead of this one.
    const std::u16string good = u"<ScriptableOperation id=\"Selections\"><RenderingParams><BlendMode>0</BlendMode>"
                                u"<Opacity>100</Opacity><Feathering>0</Feathering><UseSelection>0</UseSelection>"
                                u"</RenderingParams><OpInstructions><SelectionDetails>Invert</SelectionDetails>"
                                u"</OpInstructions></ScriptableOperation>";
    // Each row breaks one thing in an otherwise plausible step; "a missing child", for example,
    // lacks only UseSelection.
    struct Case {
        const char* name;
        std::u16string step;
    } cases[] = {
        {"a key without a row", u"<ScriptableOperation id=\"Spray\"><RenderingParams><BlendMode>0</BlendMode>"
                                u"<Opacity>100</Opacity><Feathering>0</Feathering><UseSelection>0</UseSelection>"
                                u"</RenderingParams><OpInstructions><DrawingDetails>1</DrawingDetails>"
                                u"</OpInstructions></ScriptableOperation>"},
        {"no id", u"<ScriptableOperation><RenderingParams/><OpInstructions/></ScriptableOperation>"},
        {"no rendering parameters", u"<ScriptableOperation id=\"Selections\"><OpInstructions><SelectionDetails>"
                                    u"Invert</SelectionDetails></OpInstructions></ScriptableOperation>"},
        {"a missing child", u"<ScriptableOperation id=\"Selections\"><RenderingParams><BlendMode>0</BlendMode>"
                            u"<Opacity>100</Opacity><Feathering>0</Feathering></RenderingParams><OpInstructions>"
                            u"<SelectionDetails>Invert</SelectionDetails></OpInstructions></ScriptableOperation>"},
        {"no instructions element", u"<ScriptableOperation id=\"Airbrush\"><RenderingParams><BlendMode>0</BlendMode>"
                                    u"<Opacity>100</Opacity><Feathering>0</Feathering><UseSelection>0</UseSelection>"
                                    u"</RenderingParams><OpInstructions/></ScriptableOperation>"},
        {"a filter step without its command", u"<ScriptableOperation id=\"ToneCurves\"><RenderingParams><BlendMode>0"
                                              u"</BlendMode><Opacity>100</Opacity><Feathering>0</Feathering>"
                                              u"<UseSelection>0</UseSelection></RenderingParams><OpInstructions>"
                                              u"</OpInstructions></ScriptableOperation>"},
        {"another element", u"<Other id=\"Selections\"/>"},
    };
    for (const Case& c : cases) {
        OperationList list;
        const std::u16string text = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + c.step + good;
        // A skipped step is not a failure of the document, so the answer is still true.
        ASSERT_TRUE(ReadRecipeOperations(text, list)) << c.name;
        // The count is the telling check: some broken steps carry the id Selections too, so the
        // key alone would not show that they were dropped.
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0]->m_strKey, u"Selections") << c.name;
    }
    // Not a document: nothing is added to what the list held.
    for (std::u16string_view bad : {std::u16string_view(u"<?xml version=\"1.0\"?><a><b></a>"),
                                    std::u16string_view(u"plain words"), std::u16string_view(u"")}) {
        OperationList list;
        // One step is already in the list, so an addition and a clearing would both change the
        // count of 1.
        list.push_back(CreateOperationForName(u"Selections"));
        ReadRecipeOperations(bad, list);
        EXPECT_EQ(list.size(), 1u);
    }
}

TEST(Recipes, ListingAndReadingTheFolder)
{
    const std::filesystem::path folder = GetRecipeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.filename(), "Saved Recipes");
    // Holds the XML declaration and no step. It is still a recipe: further down it loads without
    // an error. The inner dot shows that only the last extension is cut, giving "a.b".
    PutFile(folder / "a.b.rcp", Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    PutFile(folder / "notes.txt", "x");
    // The right extension is not enough to be listed, a directory with it is left out.
    std::filesystem::create_directory(folder / "dir.rcp");
    EXPECT_EQ(ListRecipes(), (std::vector<std::u16string>{u"a.b"}));

    // Files that are no recipe: not UTF-16 (odd size), or UTF-8 text, load nothing and keep the list.
    PutFile(folder / "odd.rcp", "abc");
    PutFile(folder / "utf8.rcp", "<?xml version=\"1.0\"?><ScriptableOperation id=\"Selections\"/>");
    for (std::u16string_view name : {u"odd", u"utf8", u"missing"}) {
        OperationList list;
        // Which error is returned is left open here. The plain copy of the name for the message
        // works because the three names are ASCII.
        EXPECT_NE(LoadRecipe(list, name), RecipeError::None) << std::string(name.begin(), name.end());
        EXPECT_TRUE(list.empty());
    }
    const auto before = std::filesystem::last_write_time(folder / "a.b.rcp");
    OperationList list;
    EXPECT_EQ(LoadRecipe(list, u"a.b"), RecipeError::None);
    EXPECT_EQ(std::filesystem::last_write_time(folder / "a.b.rcp"), before) << "loading opens read only";
}

TEST(Recipes, TypedNamesThatCannotNameAFileAreRefused)
{
    const OperationList saved = DrawingAndSelection();
    // Must outlive the array below, which holds only a view of it.
    const std::u16string tooLong(501, u'x');
    const std::u16string_view refused[] = {u"",     u"a/b",       u"a\\b",        u"..",      u"../up",
                                           u"a..b", u"tab\there", u"line\nbreak", u"c:drive", tooLong};
    for (std::u16string_view name : refused) {
        EXPECT_FALSE(IsValidRecipeName(name));
        EXPECT_EQ(SaveRecipe(Raw(saved), name), RecipeError::BadName);
        OperationList list;
        // Loading judges the name by the same rule as saving and reports BadName, not an absent
        // file.
        EXPECT_EQ(LoadRecipe(list, name), RecipeError::BadName);
    }
    // Relies on a folder without recipes at the start of the test.
    EXPECT_TRUE(ListRecipes().empty()) << "nothing was written anywhere";
    std::error_code ec;
    // "../up" with the extension added would land here, one level above the recipe folder. The
    // error code keeps the query from throwing if the path cannot be examined.
    EXPECT_FALSE(std::filesystem::exists(GetRecipeFolder().parent_path() / "up.rcp", ec));
    // The counterpart to the refused names: a space, a single dot, an apostrophe and a letter
    // outside ASCII are all fine, while two dots in a row are not.
    for (std::u16string_view name : {u"Portrait warm", u"a.b", u"Gérard's"})
        EXPECT_TRUE(IsValidRecipeName(name));
}

TEST(Recipes, WithoutADataFolderNothingIsWrittenAnywhere)
{
    // The data folder cannot exist: its place is taken by a file.
    const std::filesystem::path blocker = orquil::test::TestHome() / "blocked";
    PutFile(blocker, "x");
    const char* previous = std::getenv("ORQUIL_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string kept = previous ? previous : "";
    // No directory can be created below a regular file, so the failure also occurs for a user with
    // full rights.
    setenv("ORQUIL_HOME", blocker.c_str(), 1);
    const OperationList saved = DrawingAndSelection();
    EXPECT_EQ(SaveRecipe(Raw(saved), u"nowhere"), RecipeError::NoFolder);
    OperationList list;
    EXPECT_EQ(LoadRecipe(list, u"nowhere"), RecipeError::NoFolder);
    EXPECT_TRUE(ListRecipes().empty());
    setenv("ORQUIL_HOME", kept.c_str(), 1);
}

TEST(Recipes, AFailedWriteKeepsTheOldRecipe)
{
    OperationList first = DrawingAndSelection();
    ASSERT_EQ(SaveRecipe(Raw(first), u"kept"), RecipeError::None);
    const std::filesystem::path file = GetRecipeFolder() / "kept.rcp";
    const std::string old = FileBytes(file);

    // A full disk, as the file-size limit makes it for a child process.
    const int status = orquil::test::RunInChild([] {
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with an error that SaveRecipe can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        OperationList big = DrawingAndSelection();
        // 10000 characters take 20000 bytes in UTF-16, far above the limit of 64.
        big[0]->m_strInstructions = std::u16string(10000, u'7');
        return SaveRecipe(Raw(big), u"kept") == RecipeError::WriteFailed ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "the failure is reported";
    // Byte for byte the first recipe: neither truncated nor partly overwritten by the failed save.
    EXPECT_EQ(FileBytes(file), old);
}

TEST(Recipes, AScriptHandsEachStepWhatTheOneBeforeReturned)
{
    FakeTables fakes;
    const CDIBPtr image = MakeImage(10, 10, 0);
    EXPECT_EQ(RunEditingScript(image, {}), image) << "no steps: the picture itself";

    CDrawingToolOperation stamp;
    stamp.m_strKey = u"Airbrush";
    stamp.m_strInstructions = operations_test::StrokeAt(1, 1);
    CDialogFilterOperation curves;
    curves.m_strKey = u"ToneCurves";
    // The order shows in the result. Stamping first gives 255 at (1, 1), which the inversion turns
    // to 0; the other way round the stamp would leave 255 there.
    const CDIBPtr result = RunEditingScript(image, {&stamp, &curves});
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(Blue(result, 1, 1), 0) << "stamped white, then inverted";
    EXPECT_EQ(Blue(result, 5, 5), 255);

    CDialogFilterOperation unknown;
    unknown.m_strKey = u"Exposure"; // no page made
    // The step that fails comes first, so the stamp is handed its empty result and must not
    // produce a picture from it.
    EXPECT_FALSE(RunEditingScript(image, {&unknown, &stamp}).IsValid()) << "an empty picture goes on";
}
