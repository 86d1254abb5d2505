// The basket file: a golden round trip, every kind of name written as the XML tree of the basket has it,
// the bad-file table and the stored item-ID lists.

#include "output/burn/BurnBasketFile.h"
#include "BurnTestSupport.h"
#include "core/CXMLParser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace orquil::test;

namespace {

} // namespace

// googletest builds a new fixture for each test, so the directory, the disk data and the engine
// start fresh. The helpers give one basket in two forms, a model from Sample() and its expected
// text from Golden(), plus small hand-made files from Text().
class BurnBasketFile : public ::testing::Test {
protected:
    std::u16string P(const std::string& name) { return Utf8ToUtf16((dir.path() / name).string()); }
    std::string PathText(const std::string& name) { return (dir.path() / name).string(); }
    // The disk name and the basket name are separate, so a file can sit in the basket under
    // another name than it has on disk. An existing disk file is left as it is, which lets one
    // file be added repeatedly.
    void AddFile(CBurnFolder* folder, const std::string& disk, const char16_t* name)
    {
        if (!std::filesystem::exists(dir.path() / disk))
            WriteFile(dir.path() / disk, "data of " + disk);
        folder->AddFile(std::make_unique<CBurnFile>(data.Entry(dir.path() / disk), name));
    }
    // b.jpg goes in before a.jpg, so a writer that sorted by name would miss the golden text. The
    // renamed file and the label need escaping, and "Empty" covers a folder with neither files nor
    // subfolders. The two ones passed to the model come out as HasCustomSort and IncludeCatalog.
    std::unique_ptr<CBurnModel> Sample()
    {
        auto model = std::make_unique<CBurnModel>(MakeBurnTree(u"Holiday & Co", nullptr), 1, 1);
        CBurnFolder* root = model->GetRoot();
        auto* trip = new CBurnFolder(u"Trip", nullptr);
        model->GetTree()->AppendChild(root, trip);
        auto* day = new CBurnFolder(u"Day 1", nullptr);
        model->GetTree()->AppendChild(trip, day);
        model->GetTree()->AppendChild(root, new CBurnFolder(u"Empty", nullptr));
        AddFile(day, "b.jpg", u"b.jpg");
        AddFile(day, "a.jpg", u"Renamed <a>.jpg");
        AddFile(root, "c.jpg", u"c.jpg");
        return model;
    }
    // In each folder the name comes first, then the subfolders, then the files. The paths are put
    // in unescaped, so the text holds only while the temporary path has no character that XML
    // escapes.
    std::string Golden()
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><BurnBasket><Version>1.0</Version>"
               "<HasCustomSort>1</HasCustomSort><IncludeCatalog>1</IncludeCatalog><Tree><Folder>"
               "<Name>Holiday &amp; Co</Name><Folder><Name>Trip</Name><Folder><Name>Day 1</Name>"
               "<File><Name>b.jpg</Name><Path>" +
               PathText("b.jpg") + "</Path><Pidl>00000000</Pidl></File><File><Name>Renamed &lt;a&gt;.jpg</Name><Path>" +
               PathText("a.jpg") + "</Path><Pidl>00000000</Pidl></File></Folder></Folder><Folder><Name>Empty</Name>"
               "</Folder><File><Name>c.jpg</Name><Path>" +
               PathText("c.jpg") + "</Path><Pidl>00000000</Pidl></File></Folder></Tree></BurnBasket>";
    }
    // The pidl argument is a whole element, so an empty string leaves the element out altogether.
    // IncludeCatalog is 7, a number a loader could not arrive at by treating the value as a yes or
    // no.
    std::string Text(const std::string& version, const std::string& sort, const std::string& pidl)
    {
        // The file has to exist, or loading the text would turn into the missing-file case.
        WriteFile(dir.path() / "x.jpg", "x");
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><BurnBasket><Version>" + version +
               "</Version><HasCustomSort>" + sort +
               "</HasCustomSort><IncludeCatalog>7</IncludeCatalog><Tree><Folder><Name>Disc</Name><File><Name>x.jpg</Name><Path>" +
               PathText("x.jpg") + "</Path>" + pidl + "</File></Folder></Tree></BurnBasket>";
    }

    // Declared first and so destroyed last: the directory outlives the other members.
    ScopedTempDir dir;
    FakeDiskData data;
    CBurnPersistenceEngine engine{nullptr};
    ScriptedLoadProgress progress;
};

namespace {

// Flattens a tree into lines, indented two blanks per level by the recursion: "D Holiday & Co", "
// D Trip", "    D Day 1", "      F b.jpg <- path". Comparing two walks checks nesting, order,
// names and paths, but neither item lists nor the basket's flags.
std::vector<std::u16string> Walk(const CBurnFolder& folder)
{
    std::vector<std::u16string> out{u"D " + folder.GetName()};
    for (const CBurnFolder* child = folder.GetFirstSubfolder(); child; child = child->GetNextFolder())
        for (auto& line : Walk(*child))
            out.push_back(u"  " + line);
    for (const auto& file : folder.GetFiles())
        out.push_back(u"  F " + file->GetName() + u" <- " + file->GetPath());
    return out;
}

/// The file's text as the shared XML writer gives the basket's element tree: the form baskets
/// have always been stored in.
std::string TextThroughXmlTree(const CBurnModel& model)
{
    // C++ has no local functions, so a local struct holds them; Folder can then call itself by
    // name.
    struct Build {
        // A null text adds an element without setting text, as for Folder, File and Tree. An empty
        // name is not null: it still goes through SetText.
        static XMLNode* Add(XMLNode& parent, std::u16string_view name, const std::u16string* text = nullptr)
        {
            XMLNode* node = parent.AddChild(std::make_unique<XMLNode>(name));
            if (text)
                node->SetText(*text);
            return node;
        }
        // Follows the order Serialize uses, name, subfolders, files, because the two texts are
        // compared whole.
        static void Folder(XMLNode& parent, const CBurnFolder& folder)
        {
            XMLNode* node = Add(parent, u"Folder");
            Add(*node, u"Name", &folder.GetName());
            for (const CBurnFolder* child = folder.GetFirstSubfolder(); child; child = child->GetNextFolder())
                Folder(*node, *child);
            for (const auto& file : folder.GetFiles()) {
                XMLNode* item = Add(*node, u"File");
                Add(*item, u"Name", &file->GetName());
                // Add takes a pointer to the text, so the path needs a named variable that lives
                // through the call.
                const std::u16string path = file->GetPath();
                Add(*item, u"Path", &path);
                // Uses the same encoder as the basket, so this comparison is about the XML around
                // the list; the encoding itself is checked in the stored-list test.
                const std::u16string pidl = EncodeBasketPidl(file->GetEntry()->GetPIDL().Get());
                Add(*item, u"Pidl", &pidl);
            }
        }
    };
    zel::CXMLParser document;
    XMLNode* basket = Build::Add(*document.CreateDeclaration(true), u"BurnBasket");
    // Fixed here, so a caller has to pass the same "1.0" to Serialize for the texts to match.
    const std::u16string version = u"1.0";
    const std::u16string sort = Utf8ToUtf16(std::to_string(model.GetHasCustomSort()));
    const std::u16string catalog = Utf8ToUtf16(std::to_string(model.GetIncludeCatalog()));
    Build::Add(*basket, u"Version", &version);
    Build::Add(*basket, u"HasCustomSort", &sort);
    Build::Add(*basket, u"IncludeCatalog", &catalog);
    Build::Folder(*Build::Add(*basket, u"Tree"), *model.GetRoot());
    std::u16string text;
    document.Write(text);
    return Utf16ToUtf8(text);
}

} // namespace

// Checks Serialize against the general XML writer, so the table needs no expected strings. Each
// name is used as the disc label, as the start of a subfolder's name and as a file's name.
TEST_F(BurnBasketFile, WritesEveryNameAsTheXmlTreeOfTheBasketIs)
{
    struct Case {
        const char* what;
        std::u16string name;
    } cases[] = {
        {"plain", u"Holiday"},
        {"empty", u""},
        {"every escaped character", u"a&b<c>d&&<<>>"},
        {"quotes and apostrophes stay", u"\"quoted\" 'and' &quot;"},
        {"accents and ideographs", u"\u00DCber \u65E5\u672C"},
        {"a pair of surrogates", u"smile \U0001F600"},
        {"a lone surrogate", u"half \xD83D"},
        {"a lone low surrogate first", u"\xDE00 low"},
        {"bytes of a name that is not UTF-8", u"raw \xDC80\xDCFF"},
        {"blanks around", u"  spaced  "},
    };
    // The golden test switches this off and gets eight zeros for each file's list.
    data.withLists = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = std::make_unique<CBurnModel>(MakeBurnTree(c.name, nullptr), 0, 3);
        auto* sub = new CBurnFolder(c.name + u"/sub", nullptr);
        model->GetTree()->AppendChild(model->GetRoot(), sub);
        model->GetTree()->AppendChild(model->GetRoot(), new CBurnFolder(u"", nullptr));
        // The disk name has an accent, an ampersand and angle brackets, so the Path element needs
        // escaping as well, even in the "plain" case.
        AddFile(sub, "n\xC3\xA4me & <more>.jpg", c.name.c_str());
        AddFile(model->GetRoot(), "plain.jpg", u"plain.jpg");
        EXPECT_EQ(CBurnPersistenceEngine::Serialize(u"1.0", *model), TextThroughXmlTree(*model));
    }
}

// Goes round in four steps: model to text, text to file, file to model, and that model to text
// again. The last step would show anything the load changed or lost that the file can hold.
TEST_F(BurnBasketFile, RoundTripsByteForByteThroughAGoldenText)
{
    // The golden text has 00000000 for each list, which is the encoding of no list.
    data.withLists = false;
    auto model = Sample();
    EXPECT_EQ(CBurnPersistenceEngine::Serialize(u"1.0", *model), Golden());

    ASSERT_TRUE(engine.Save(u"1.0", *model, P("basket.xml")));
    const std::string bytes = ReadFile(dir.path() / "basket.xml");
    EXPECT_EQ(bytes, Golden());
    // EF BB BF is the UTF-8 byte order mark; the file starts directly with the XML declaration.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");

    std::unique_ptr<CBurnModel> loaded;
    ASSERT_EQ(engine.Load(u"1.0", loaded, P("basket.xml"), data, progress), CBurnPersistenceEngine::kLoadDone);
    EXPECT_EQ(Walk(*loaded->GetRoot()), Walk(*model->GetRoot()));
    EXPECT_EQ(loaded->GetHasCustomSort(), 1);
    EXPECT_EQ(loaded->GetIncludeCatalog(), 1);
    // The file has no element for the media kind, so a loaded basket has 0.
    EXPECT_EQ(loaded->GetOutputMediaKind(), 0);
    EXPECT_EQ(CBurnPersistenceEngine::Serialize(u"1.0", *loaded), Golden());
}

// Code 5 comes with a model, codes 1 and 2 without one.
TEST_F(BurnBasketFile, BadFilesGiveTheirCodeAndNoModel)
{
    const std::string goodPidl = "<Pidl>00000000</Pidl>";
    // The version must match exactly, and it is judged before the tree is needed: the case without
    // a version has no tree either and still gives 2. A missing Pidl element fails the load, while
    // a damaged one only counts as no list, since the path is still there. Cutting at 120
    // characters ends the text right after the opening IncludeCatalog tag.
    struct Case {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"good", Text("1.0", "0", goodPidl), 5},
        {"trailing blank in version", Text("1.0 ", "0", goodPidl), 2},
        {"longer version", Text("1.00", "0", goodPidl), 2},
        {"no version", "<BurnBasket><HasCustomSort>0</HasCustomSort></BurnBasket>", 2},
        {"custom sort 2", Text("1.0", "2", goodPidl), 1},
        {"custom sort negative", Text("1.0", "-1", goodPidl), 1},
        {"file without pidl", Text("1.0", "0", ""), 1},
        {"truncated pidl decodes as none", Text("1.0", "0", "<Pidl>1000000001</Pidl>"), 5},
        {"bad hex decodes as none", Text("1.0", "0", "<Pidl>0600000004zz0000</Pidl>"), 5},
        {"hostile size decodes as none", Text("1.0", "0", "<Pidl>FFFFFFFF0000</Pidl>"), 5},
        {"truncated xml", Text("1.0", "0", goodPidl).substr(0, 120), 1},
        {"wrong root", "<?xml version=\"1.0\"?><Basket><Version>1.0</Version></Basket>", 1},
        {"not xml", "\x01\x02 garbage", 1},
        {"no tree", "<BurnBasket><Version>1.0</Version><HasCustomSort>0</HasCustomSort><IncludeCatalog>0</IncludeCatalog></BurnBasket>", 1},
        {"folder without name",
         "<BurnBasket><Version>1.0</Version><HasCustomSort>0</HasCustomSort><IncludeCatalog>0</IncludeCatalog>"
         "<Tree><Folder><Name>D</Name><Folder></Folder></Folder></Tree></BurnBasket>",
         1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CBurnModel> loaded;
        EXPECT_EQ(engine.LoadText(u"1.0", loaded, c.text, data, progress), c.code) << c.what;
        EXPECT_EQ(loaded != nullptr, c.code == 5) << c.what;
        if (loaded) {
            // The stored 7 comes through unchanged, whereas a custom sort other than 0 or 1 is
            // refused.
            EXPECT_EQ(loaded->GetIncludeCatalog(), 7) << c.what;
        }
    }
    std::unique_ptr<CBurnModel> none;
    EXPECT_EQ(engine.Load(u"1.0", none, P("absent.xml"), data, progress), CBurnPersistenceEngine::kLoadUnreadable);
}

// Yes goes on to the next missing file, so a.jpg and b.jpg make two questions; the first no ends
// the load with code 3 after one question.
TEST_F(BurnBasketFile, MissingFilesAskOnceAndVanishedDrivesAskNever)
{
    auto model = Sample();
    ASSERT_TRUE(engine.Save(u"1.0", *model, P("basket.xml")));
    std::filesystem::remove(dir.path() / "a.jpg");
    std::filesystem::remove(dir.path() / "b.jpg");

    struct Case {
        bool answer;
        int code;
        std::size_t dayFiles;
    } cases[] = {{true, 5, 0}, {false, 3, 0}};
    for (const Case& c : cases) {
        ScriptedLoadProgress asked;
        asked.continueWithoutMissing = c.answer;
        std::unique_ptr<CBurnModel> loaded;
        bool dropped = false;
        EXPECT_EQ(engine.Load(u"1.0", loaded, P("basket.xml"), data, asked, &dropped), c.code);
        EXPECT_EQ(asked.asked, c.answer ? 2 : 1);
        if (loaded) {
            EXPECT_TRUE(dropped);
            // Day 1 stays in the tree although both its files are gone; c.jpg in the root is
            // untouched.
            EXPECT_EQ(loaded->GetRoot()->GetFirstSubfolder()->GetFirstSubfolder()->GetFiles().size(), c.dayFiles);
            EXPECT_EQ(loaded->GetRoot()->GetFiles().size(), 1u);
        }
    }

    // A path that leads to no entry at all (its drive is gone) is left out without a question.
    data.gone[P("c.jpg")] = 1;
    // With these two back on disk, c.jpg is the only file left that cannot be loaded, so a
    // question could come from nothing else.
    WriteFile(dir.path() / "a.jpg", "back");
    WriteFile(dir.path() / "b.jpg", "back");
    ScriptedLoadProgress quiet;
    std::unique_ptr<CBurnModel> loaded;
    EXPECT_EQ(engine.Load(u"1.0", loaded, P("basket.xml"), data, quiet), 5);
    EXPECT_EQ(quiet.asked, 0);
    EXPECT_TRUE(loaded->GetRoot()->GetFiles().empty());
}

// The caller's pointer stays null, so a half-built tree never reaches it.
TEST_F(BurnBasketFile, CancelDuringTheReadDropsEverythingBuiltSoFar)
{
    auto model = Sample();
    ASSERT_TRUE(engine.Save(u"1.0", *model, P("basket.xml")));
    progress.cancelAfter = 1;
    std::unique_ptr<CBurnModel> loaded;
    EXPECT_EQ(engine.Load(u"1.0", loaded, P("basket.xml"), data, progress), CBurnPersistenceEngine::kLoadCancelled);
    EXPECT_EQ(loaded, nullptr);
}

// The text is a four-byte head and the list's bytes, two hex digits per byte: a list of 20 bytes
// gives 2 * (20 + 4) = 48 digits. No list is the head alone, eight zeros.
TEST_F(BurnBasketFile, StoredListsRoundTripAndRejectBadFraming)
{
    WriteFile(dir.path() / "p.jpg", "p");
    UniquePidl list = PathToPidl(P("p.jpg"), nullptr);
    ASSERT_TRUE(list);
    const std::u16string text = EncodeBasketPidl(list.get());
    const auto size = GetPidlSize(list.get());
    EXPECT_EQ(text.size(), 2 * (size + 4u));
    const std::vector<std::byte> bytes = DecodeBasketPidl(text);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_TRUE(IsSamePidl(PidlFromBytes(bytes).get(), list.get()));
    EXPECT_EQ(EncodeBasketPidl(nullptr), u"00000000");

    // Lower-case digits are refused, so the text has one spelling only. Adding 32 turns an ASCII
    // capital into its small letter.
    std::u16string lower = text;
    for (auto& ch : lower)
        if (ch >= u'A' && ch <= u'F')
            ch = static_cast<char16_t>(ch + 32);
    // Covers no text, an odd digit, less than a whole head, one byte too few, one byte too many, a
    // cut inside a byte, lower case, and a huge size with nothing behind it.
    const std::u16string bad[] = {
        u"", u"0", u"000000", text.substr(0, text.size() - 2), text + u"00", text.substr(0, text.size() - 1), lower,
        u"FFFFFFFF",
    };
    // If the list's text had no digit from A to F, the lower-case copy would be the valid text
    // itself and the loop below would fail for the wrong reason.
    ASSERT_NE(lower, text);
    for (const std::u16string& t : bad)
        EXPECT_TRUE(DecodeBasketPidl(t).empty()) << Utf16ToUtf8(t);
}
