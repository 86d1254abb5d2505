// The task-pane states file: what its reader accepts and rejects (message and position), the bytes
// its writer puts down, and the task pane that loads it, shows its states and writes back what the
// user collapsed.
#include "manage/CTaskPaneBar.h"
#include "manage/TaskPaneData.h"

#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "ui/frame/CTasksPane.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Puts the low byte of each unit first, so the text becomes little-endian UTF-16: the signature
// U+FEFF turns into the bytes FF FE, and "G" into 47 00. A character outside the basic plane goes
// through as its two surrogates, four bytes in all.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Reads in binary mode because the states file holds bare carriage returns and zero bytes, and the
// comparison is byte for byte. A file that can't be opened yields an empty string, which then
// fails that comparison.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes reader messages and names printable in a failed expectation. Each unit from 128 up becomes
// a question mark, so two texts that differ only there come out equal; file content is compared
// through Utf16Bytes instead.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text)
        out.push_back(unit < 128 ? static_cast<char>(unit) : '?');
    return out;
}

// Default content for Group, defined ahead of it because its default argument refers to this
// constant.
const std::u16string kCommand = u"<XMLTaskCommand>EDIT_COPY</XMLTaskCommand>";

// Innermost of three builders that nest as Pane(State(Group())). Arguments are pasted in
// unescaped, so a test can pass entities, CDATA or malformed markup straight through to the
// reader.
std::u16string Group(const std::u16string& name = u"G", const std::u16string& collapsed = u"FALSE",
                     const std::u16string& commands = kCommand)
{
    // The carriage returns stand where the writer puts them too, and there is none after the
    // group's end tag, so neighbouring groups touch. Positions computed by hand, such as the cut
    // at 65 further down, depend on this layout.
    return u"<XMLTaskGroup>\r<XMLTaskGroupName>" + name + u"</XMLTaskGroupName>\r<Collapsed>" + collapsed +
           u"</Collapsed>\r<XMLTaskCommands>\r" + commands + u"</XMLTaskCommands>\r</XMLTaskGroup>";
}

// The groups are one ready-made string: several are joined with plus, and an empty string gives a
// state without a group.
std::u16string State(const std::u16string& name = u"SearchPane", const std::u16string& groups = Group())
{
    return u"<XMLTaskPaneState>\r<XMLStateName>" + name + u"</XMLStateName>\r" + groups + u"</XMLTaskPaneState>";
}

// The attribute text goes directly behind the element name and therefore has to bring its own
// leading blank. An empty string gives a root without a version.
std::u16string Pane(const std::u16string& states = State(), const std::u16string& attributes = u" Version=\"1.0\"")
{
    return u"<XMLTaskPane" + attributes + u">\r" + states + u"</XMLTaskPane>";
}

// Each test gets a fresh fixture object and with it a fresh directory, so no states file carries
// over from one test to the next. Tests that need a restart model it inside one body, by building
// a second table or bar on the same path.
class TaskPaneStatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Widgets need an application object, and the tests compare task labels such as "Copy" and
        // "5 stars" that come from the language bundle. Both are therefore set up once, before the
        // first test of the suite.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }

    std::u16string WriteFile(const std::string& bytes, const std::string& name = "states.xml")
    {
        const std::filesystem::path path = m_dir.path() / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Truncation lets one test write the
        // same name repeatedly, as the loop over shortened documents does.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.u16string();
    }

    // Result of one parse. A null root means rejected; message and position then tell why and
    // where. The position counts UTF-16 units from the start of the file, the signature included,
    // and stays at -1 on success.
    struct Read {
        std::unique_ptr<XMLTaskPane> root;
        std::u16string message;
        int position = -1;
    };
    Read ReadText(const std::u16string& text) { return ReadBytesOf(Utf16Bytes(text)); }
    // Takes raw bytes so that a test can also pass odd lengths, which no UTF-16 string could
    // produce. It writes to its own file name and leaves the file behind Path() alone.
    Read ReadBytesOf(const std::string& bytes)
    {
        xmlBFileContext<std::u16string> context;
        Read result;
        // If the file can't even be opened as a context, the result keeps its defaults: no root,
        // no message, position -1. Tests that check only the root treat this as a rejection like
        // any other.
        if (!context.Open(WriteFile(bytes, "read.xml")))
            return result;
        result.root = TaskPaneDataAcceptor_::Get().Accept(context);
        // The context is local to this method, so its message and position have to be moved into
        // the result before it goes out of scope.
        result.message = context.GetErrorMessage();
        result.position = context.GetErrorPosition();
        return result;
    }

    // The name must match the literal that tests hand to WriteFile; otherwise a table would find
    // no file here and load the default states instead.
    std::u16string Path() const { return (m_dir.path() / "VantorTaskPaneStates.xml").u16string(); }

    orquil::test::ScopedTempDir m_dir;
};

// Stands in for the feature query of the table and the bar: whatever feature number is asked for,
// the answer is on. NoFeatures is its opposite.
bool AllFeatures(int)
{
    return true;
}

bool NoFeatures(int)
{
    return false;
}

} // namespace

// Each row is parsed on its own and compared in message and position. The position pins down how
// far the reader got before it gave up, which the message alone would not show.
TEST_F(TaskPaneStatesTest, TheReaderChecksTheSchemaWithItsMessagesAndPositions)
{
    // The expected position is searched for in the row's own text instead of being written as a
    // number, so a change to the builders moves it along. Rows that end early have no character to
    // search for and give a plain offset.
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string message; // empty: accepted
        std::u16string at;      // the error stands at the first occurrence of this (after `after`)
        std::u16string after = u"";
        int offset = 0;
    };
    // Everything the reader has to skip before the root: signature, XML declaration, comment, and
    // a document type whose nested declarations contain closing brackets of their own.
    const std::u16string prolog = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!-- states -->\r\n"
                                  u"<!DOCTYPE XMLTaskPane [ <!ELEMENT XMLTaskPane (XMLTaskPaneState+)> "
                                  u"<!ATTLIST XMLTaskPane Version CDATA #REQUIRED> ]>\r\n";
    // Two rows show the search at work. For the second version, the search resumes behind the
    // first quote-blank-Version-equals, at unit 35, and finds the opening quote of the second
    // value there. The cut at 65 leaves 28 units of root, 19 of state tag, 14 of name tag and then
    // "Sear", so the text ends inside the name.
    const Case cases[] = {
        {"the bare root", Pane(), u"", u""},
        {"signature, declaration, comment and document type", prolog + Pane(), u"", u""},
        {"a root with a longer name", u"<XMLTaskPaneX Version='1'>", u"White space expected after TAG", u"X V"},
        {"version between apostrophes", Pane(State(), u" Version='1.0'"), u"", u""},
        {"quotes that do not pair", Pane(State(), u" Version='1.0\""), u"Char expected: '\n", u"\"", u"Version"},
        {"blanks around the equals sign", Pane(State(), u" Version = \"1.0\""),
         u"Mandatory attribute missing: Version in XMLTaskPane", u"Version"},
        {"a second version", Pane(State(), u" Version=\"1.0\" Version=\"1.0\""), u"Duplicate attribute: Version",
         u"\"1.0\">", u"\" Version=", 0},
        {"an unknown attribute", Pane(State(), u" Version=\"1.0\" Other=\"x\""), u"Char expected: >\n", u"Other"},
        {"no version", Pane(State(), u""), u"Mandatory attribute missing: Version in XMLTaskPane", u">"},
        {"a value that is not quoted", Pane(State(), u" Version=1.0"), u"Quote expected", u"1.0"},
        {"no state", Pane(u""), u"At least one element expected in repetition", u"</XMLTaskPane>"},
        {"a longer state name ends the states", Pane(State() + u"<XMLTaskPaneStates>"),
         u"String expected: </XMLTaskPane>\n", u"<XMLTaskPaneStates>"},
        {"a longer name where the state name must be", Pane(u"<XMLTaskPaneState><XMLStateNames>x</XMLStateNames>"),
         u"White space expected after TAG", u"s>x"},
        {"blanks inside a single child's tag", Pane(u"<XMLTaskPaneState><XMLStateName >x</XMLStateName>"),
         u"Char expected: >\n", u" >x"},
        {"blanks before a repeated element's >",
         Pane(State(u"SearchPane", Group(u"G", u"FALSE", u"<XMLTaskCommand  >EDIT_COPY</XMLTaskCommand>"))), u"", u""},
        {"a group longer name ends the groups", Pane(State(u"SearchPane", Group() + u"<XMLTaskGroupX>")),
         u"String expected: </XMLTaskPaneState>\n", u"<XMLTaskGroupX>"},
        {"no group", Pane(State(u"SearchPane", u"")), u"At least one element expected in repetition",
         u"</XMLTaskPaneState>"},
        {"no command", Pane(State(u"SearchPane", Group(u"G", u"FALSE", u""))),
         u"At least one element expected in repetition", u"</XMLTaskCommands>"},
        {"a Boolean that is none", Pane(State(u"SearchPane", Group(u"G", u"maybe"))), u"Other character expected (137)",
         u"maybe"},
        {"a Boolean left unfinished", Pane(State(u"SearchPane", Group(u"G", u"YEX"))),
         u"String expected: </Collapsed>\n", u"X</Collapsed>"},
        {"a numeric character reference", Pane(State(u"SearchPane", Group(u"A &#38; B"))),
         u"Other character expected (146)", u"#38;"},
        {"an unknown entity", Pane(State(u"SearchPane", Group(u"A &bull; B"))), u"Other character expected (146)",
         u"bull;"},
        {"an end tag missing", u"<XMLTaskPane Version='1'>" + State() + u"</XMLTaskPane/>",
         u"String expected: </XMLTaskPane>\n", u"</XMLTaskPane/>"},
        {"the end inside a tag", u"<XMLTaskPane Version=\"1.0\" ", u"Unexpected end of file", u"", u"", 27},
        {"the end inside a text", Pane().substr(0, 65), u"Unexpected end of file", u"", u"", 65},
        {"the end inside an end tag", Pane().substr(0, Pane().size() - 3), u"Unexpected end of file", u"</XMLTaskPa",
         u"</XMLTaskPaneState>"},
        {"the end inside a quoted value", u"<XMLTaskPane Version=\"1.0", u"Unexpected end of file", u"", u"", 25},
        {"the end inside a comment", u"<!-- never closed", u"Unexpected end of file", u"", u"", 17},
        {"the end inside a declaration", u"<!DOCTYPE XMLTaskPane [ <!ELEMENT", u"Unexpected end of file", u"", u"", 33},
        {"nothing after the blanks", u"\uFEFF\r\n  ", u"Unexpected end of file", u"", u"", 5},
    };
    // One loop serves accepted and rejected rows; an empty message marks a row as accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadText(c.text);
        EXPECT_EQ(Narrow(read.message), Narrow(c.message));
        if (c.message.empty()) {
            // A failed assertion ends the whole test, so the rows behind it are not run; the
            // expectations below let the loop go on.
            ASSERT_TRUE(read.root);
            EXPECT_EQ(read.position, -1);
            continue;
        }
        EXPECT_FALSE(read.root);
        // With nothing to search for, the offset itself is the position. In the row that ends
        // inside a tag it is 27, exactly the length of the text.
        int expected = c.offset;
        if (!c.at.empty()) {
            // Starting behind the marker skips earlier lookalikes. For the cut end tag of the
            // root, the end tag of the state begins with the same letters, so a search from 0
            // would stop too early.
            const std::size_t from = c.after.empty() ? 0 : c.text.find(c.after) + c.after.size();
            expected = static_cast<int>(c.text.find(c.at, from)) + c.offset;
        }
        EXPECT_EQ(read.position, expected);
    }
}

// Feeds the reader the less usual spellings it accepts and checks what becomes of them in the
// tree, along with the parent links and element order.
TEST_F(TaskPaneStatesTest, TheReaderBuildsTheTreeWithItsTexts)
{
    // The spellings under test: "YE" is enough for true and "0" gives false, entities are decoded
    // while CDATA is taken literally, blanks around a state name are kept, and the version may use
    // a decimal comma.
    const std::u16string text =
        Pane(State(u"SearchPane", Group(u"A &amp; B&nbsp;C", u"YE",
                                        u"<XMLTaskCommand>EDIT_COPY</XMLTaskCommand><XMLTaskCommand><![CDATA[<odd> & "
                                        u"name]]></XMLTaskCommand>") +
                                      Group(u"", u"0")) +
                 State(u" SearchPane ", Group(u"Second", u"TRUE")),
             u" Version='2,5'");
    const Read read = ReadText(text);
    // The references below all point into the tree owned by this result, so it has to outlive
    // them.
    ASSERT_TRUE(read.root) << Narrow(read.message) << " at " << read.position;
    const XMLTaskPane& root = *read.root;
    // The kind identifies the level of an element: 7801 for the root, 7802 for a state, 7803 for a
    // group and 7804 for a command.
    EXPECT_EQ(root.GetKind(), 7801);
    EXPECT_DOUBLE_EQ(root.GetVersion(), 2.5);
    ASSERT_EQ(root.GetStateCount(), 2);
    const XMLTaskPaneState& state = *root.GetState(0);
    EXPECT_EQ(state.GetKind(), 7802);
    EXPECT_EQ(state.GetParent(), &root);
    EXPECT_EQ(state.GetStateName(), u"SearchPane");
    EXPECT_EQ(root.GetState(1)->GetStateName(), u" SearchPane ");
    ASSERT_EQ(state.GetGroupCount(), 2);
    const XMLTaskGroup& group = *state.GetGroup(0);
    EXPECT_EQ(group.GetKind(), 7803);
    EXPECT_EQ(group.GetGroupName(), u"A & B C");
    EXPECT_TRUE(group.GetCollapsed());
    ASSERT_EQ(group.GetCommandCount(), 2);
    EXPECT_EQ(group.GetCommand(0)->GetKind(), 7804);
    EXPECT_EQ(group.GetCommand(0)->GetParent(), &group);
    EXPECT_EQ(group.GetCommand(1)->GetCommandName(), u"<odd> & name");
    // An empty name element is told apart from a name: the reader reports no value, not an empty
    // string.
    EXPECT_FALSE(state.GetGroup(1)->GetGroupName().has_value());
    EXPECT_FALSE(state.GetGroup(1)->GetCollapsed());
}

// A rejected document must leave no partial tree, however little of it is wrong. The test covers
// cuts at every length, a stray byte, oversized values and heavy nesting.
TEST_F(TaskPaneStatesTest, BrokenFilesAreRejectedWholeAndNeverCrash)
{
    // Every truncation of a valid document, at every byte.
    const std::string whole = Utf16Bytes(u"\uFEFF" + Pane(State(u"SearchPane", Group() + Group(u"H", u"TRUE"))));
    // Without this check the loop would prove nothing, since a document that is invalid as a whole
    // fails at each shorter length as well.
    ASSERT_TRUE(ReadBytesOf(whole).root);
    for (std::size_t length = 0; length < whole.size(); ++length)
        ASSERT_FALSE(ReadBytesOf(whole.substr(0, length)).root) << length << " bytes";
    // One byte too many: no UTF-16 file.
    EXPECT_FALSE(ReadBytesOf(whole + "x").root);

    struct Case {
        const char* name;
        std::u16string text;
        std::u16string message;
    };
    // The first state tag must be followed by a state name, so the reader is expected to stop at
    // the second tag and not descend 20000 levels.
    std::u16string nestedStates;
    for (int i = 0; i < 20000; ++i)
        nestedStates += u"<XMLTaskPaneState>";
    // The declaration row is different: its 100000 opening brackets are all consumed, and the
    // error comes only when the text runs out.
    const Case cases[] = {
        {"a huge state name", Pane(State(std::u16string(70000, u'n'))), u"Value too long"},
        {"a huge command in CDATA",
         Pane(State(
             u"SearchPane",
             Group(u"G", u"0", u"<XMLTaskCommand><![CDATA[" + std::u16string(70000, u'c') + u"]]></XMLTaskCommand>"))),
         u"Value too long"},
        {"a huge attribute", Pane(State(), u" Version='" + std::u16string(70000, u'1') + u"'"), u"Value too long"},
        {"deeply nested states", Pane(nestedStates), u"String expected: <XMLStateName\n"},
        {"deeply nested declarations", u"<!" + std::u16string(100000, u'<'), u"Unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadText(c.text);
        EXPECT_FALSE(read.root);
        EXPECT_EQ(Narrow(read.message), Narrow(c.message));
    }
}

// Fixes the exact layout of the written file: signature first, no XML declaration, bare carriage
// returns, and none between commands, groups or states.
TEST_F(TaskPaneStatesTest, TheStatesFileIsWrittenByteForByte)
{
    {
        // The table lives only in this block, so the file is compared and loaded again with
        // nothing left of it but what was saved.
        CTaskPaneStateTable table(&AllFeatures);
        CTaskPaneState& state = table.MakeState(38, u"SearchPane");
        // The group is filled before it is moved into the state, because the local pointer is null
        // afterwards.
        auto group = std::make_unique<CTaskPaneStateGroup>();
        group->name = u"Find & Go";
        group->collapsed = true;
        group->AddCommand(2035, u"EDIT_SEARCH");
        group->AddCommand(2104, u"EDIT_COPY");
        state.groups.push_back(std::move(group));
        auto open = std::make_unique<CTaskPaneStateGroup>();
        open->name = u"Open";
        open->AddCommand(2139, u"BROWSEFOLDER");
        state.groups.push_back(std::move(open));
        // State 3 is made after state 38 yet expected before it in the file, so the order follows
        // the slot index and not the order of creation. This group keeps its defaults, which are
        // written as an empty name and FALSE.
        table.MakeState(3, u"FolderPane_NoSelection").groups.push_back(std::make_unique<CTaskPaneStateGroup>());
        table.GetState(3)->groups.back()->AddCommand(2025, u"FILE_NEW_FOLDER");
        ASSERT_TRUE(table.Save(Path()));
    }
    const std::u16string expected =
        u"\uFEFF<XMLTaskPane Version=\"1.0\">\r"
        u"<XMLTaskPaneState>\r<XMLStateName>FolderPane_NoSelection</XMLStateName>\r"
        u"<XMLTaskGroup>\r<XMLTaskGroupName></XMLTaskGroupName>\r<Collapsed>FALSE</Collapsed>\r<XMLTaskCommands>\r"
        u"<XMLTaskCommand>FILE_NEW_FOLDER</XMLTaskCommand></XMLTaskCommands>\r</XMLTaskGroup></XMLTaskPaneState>"
        u"<XMLTaskPaneState>\r<XMLStateName>SearchPane</XMLStateName>\r"
        u"<XMLTaskGroup>\r<XMLTaskGroupName>Find &amp; Go</XMLTaskGroupName>\r<Collapsed>TRUE</Collapsed>\r"
        u"<XMLTaskCommands>\r<XMLTaskCommand>EDIT_SEARCH</XMLTaskCommand><XMLTaskCommand>EDIT_COPY</XMLTaskCommand>"
        u"</XMLTaskCommands>\r</XMLTaskGroup>"
        u"<XMLTaskGroup>\r<XMLTaskGroupName>Open</XMLTaskGroupName>\r<Collapsed>FALSE</Collapsed>\r<XMLTaskCommands>\r"
        u"<XMLTaskCommand>BROWSEFOLDER</XMLTaskCommand></XMLTaskCommands>\r</XMLTaskGroup></XMLTaskPaneState>"
        u"</XMLTaskPane>";
    // The command numbers do not appear in the expected text; the file carries names only, and
    // loading has to map them back to numbers.
    EXPECT_EQ(ReadBytes(Path()), Utf16Bytes(expected));

    // And it reads back as it was written.
    CTaskPaneStateTable again(&AllFeatures);
    // The state is found under 38 again although the file says only "SearchPane": the name decides
    // the slot.
    ASSERT_TRUE(again.Load(Path()));
    ASSERT_NE(again.GetState(38), nullptr);
    EXPECT_EQ(again.GetState(38)->groups[0]->name, u"Find & Go");
    EXPECT_TRUE(again.GetState(38)->groups[0]->collapsed);
}

// Separates what a table shows from what it saves. Commands that are switched off or unknown are
// absent from the shown tasks, but their names must survive a load and save.
TEST_F(TaskPaneStatesTest, LoadingSkipsWhatItDoesNotKnowAndKeepsItForTheFile)
{
    // The file names the search state twice, and contains one unknown state and one known name
    // with a trailing blank. The last search state mixes private, unknown and ordinary commands.
    const std::u16string text = Pane(
        State(u"SearchPane", Group(u"Old")) + State(u"NoSuchState") + State(u"FolderPane_NoSelection ") +
        State(u"SearchPane", Group(u"Private", u"FALSE",
                                   u"<XMLTaskCommand>FILE_ADDTOPRIVATE</XMLTaskCommand><XMLTaskCommand>NOT_A_COMMAND"
                                   u"</XMLTaskCommand>") +
                                 Group(u"Tasks", u"FALSE",
                                       u"<XMLTaskCommand>EDIT_COPY</XMLTaskCommand><XMLTaskCommand>VIEW_PRIVATEFOLDER"
                                       u"</XMLTaskCommand><XMLTaskCommand>EDIT_SEARCH</XMLTaskCommand>")));
    WriteFile(Utf16Bytes(text), "VantorTaskPaneStates.xml");
    {
        // Private folders off (feature 33): their commands are not shown, but stay in the file.
        CTaskPaneStateTable table(&NoFeatures);
        ASSERT_TRUE(table.Load(Path()));
        EXPECT_EQ(table.GetState(3), nullptr) << "a name with a blank is another name";
        const CTaskPaneState* state = table.GetState(38);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->name, u"SearchPane");
        ASSERT_EQ(state->groups.size(), 2u) << "the last element of a name wins";
        EXPECT_EQ(state->groups[0]->name, u"Private");
        EXPECT_TRUE(state->groups[0]->commands.empty()) << "the group stays, without tasks";
        // Three names are in the file, but the private one in the middle is left out, so the
        // ordinary commands close up to indexes 0 and 1.
        ASSERT_EQ(state->groups[1]->commands.size(), 2u);
        EXPECT_EQ(state->groups[1]->commands[0].commandId, 2104u);
        EXPECT_EQ(state->groups[1]->commands[1].commandId, 2035u);
        EXPECT_EQ(state->groups[1]->commands[1].label, u"Search") << "the tool-tip part of the command string";
        // Saving while the feature is off is the critical step: if the writer used the shown
        // commands instead of the kept names, the private ones would be gone from the file for
        // good.
        ASSERT_TRUE(table.Save(Path()));
    }
    // Saved and read again with the feature on: nothing was lost, and the file is still readable.
    CTaskPaneStateTable table(&AllFeatures);
    ASSERT_TRUE(table.Load(Path()));
    const CTaskPaneState* state = table.GetState(38);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->groups.size(), 2u);
    ASSERT_EQ(state->groups[0]->commands.size(), 1u);
    EXPECT_EQ(state->groups[0]->commands[0].commandId, 21261u);
    // Two names but one command: the unknown name has no number, so it is only carried along.
    EXPECT_EQ(state->groups[0]->names, (std::vector<std::u16string>{u"FILE_ADDTOPRIVATE", u"NOT_A_COMMAND"}));
    ASSERT_EQ(state->groups[1]->commands.size(), 3u);
    // The private command is back between its neighbours, so the order of the file was kept as
    // well.
    EXPECT_EQ(state->groups[1]->commands[1].commandId, 1576u);
}

// Adds commands directly to a group to cover the forms a command string can take, without any file
// involved.
TEST_F(TaskPaneStatesTest, TaskLabelsAreTheToolTipPartOfTheCommandString)
{
    CTaskPaneStateGroup group;
    group.AddCommand(2119, u"RATING_5");   // a string without a line feed
    group.AddCommand(2104, u"EDIT_COPY");  // prompt, line feed, tool tip
    group.AddCommand(0, u"NOTHING");       // no identifier: an empty label
    group.AddCommand(65000, u"NO_STRING"); // no string: no task
    // Four additions give three tasks, so the indexes of commands and names do not correspond;
    // code must not use one to look up the other.
    ASSERT_EQ(group.commands.size(), 3u);
    EXPECT_EQ(group.commands[0].label, u"5 stars");
    EXPECT_EQ(group.commands[1].label, u"Copy");
    EXPECT_EQ(group.commands[2].label, u"");
    EXPECT_EQ(group.names.size(), 4u) << "every name is written back";
}

// Contrasts the two ways of having no usable file. A missing one counts as a successful load with
// default states, whereas a broken one fails, fills no slot and stays on disk unchanged.
TEST_F(TaskPaneStatesTest, AMissingFileIsMadeFromTheDefaultStatesAndABrokenOneIsLeftAlone)
{
    {
        CTaskPaneStateTable table(&AllFeatures);
        ASSERT_TRUE(table.Load(Path()));
        // Every named state has its groups, every group its tasks; no slot without a name is used.
        int states = 0;
        for (int index = 0; index < CTaskPaneStateTable::kSlots; ++index) {
            const CTaskPaneState* state = table.GetState(index);
            // These three slots have no state name, so they stay null even with the defaults
            // loaded.
            if (index == 30 || index == 36 || index == 37) {
                EXPECT_EQ(state, nullptr) << index;
                continue;
            }
            // This has to be an assertion, because the lines below dereference the state.
            ASSERT_NE(state, nullptr) << index;
            ++states;
            EXPECT_EQ(state->index, index);
            ASSERT_FALSE(state->groups.empty()) << index;
            for (const auto& group : state->groups) {
                EXPECT_FALSE(group->name.empty()) << index;
                // With all features on, equal sizes mean that each name in the default states was
                // resolved to a task.
                EXPECT_EQ(group->commands.size(), group->names.size()) << index << " " << Narrow(group->name);
                for (const CTaskPaneStateCommand& command : group->commands)
                    EXPECT_FALSE(command.label.empty()) << command.commandId;
            }
        }
        // The 58 named states and the three empty slots make up the 61 slots of the table.
        EXPECT_EQ(states, 58);
    }
    // Well formed as far as it goes, but the root holds no state and is not closed.
    const std::string broken = Utf16Bytes(u"\uFEFF<XMLTaskPane Version=\"1.0\">");
    WriteFile(broken, "VantorTaskPaneStates.xml");
    CTaskPaneStateTable table(&AllFeatures);
    EXPECT_FALSE(table.Load(Path()));
    EXPECT_EQ(table.GetState(38), nullptr);
    EXPECT_EQ(ReadBytes(Path()), broken);
}

// Follows one bar through a session: show a state, run a task, collapse a group, switch states,
// hide, close and reopen. No file is written first, so the bar starts from the default states.
TEST_F(TaskPaneStatesTest, TheTaskPaneShowsStatesAndKeepsCollapsedGroupsAcrossARestart)
{
    auto bar = std::make_unique<CTaskPaneBar>(Path(), &AllFeatures);
    // The clicks below aim at rectangles taken from the pane's layout, so the bar is given a size
    // and shown beforehand.
    bar->resize(260, 600);
    bar->show();
    CTasksPane& tasks = *bar->GetTasksPane();
    // -1 means that no state has been shown yet.
    EXPECT_EQ(bar->GetCurrentState(), -1);

    bar->ShowState(40);
    ASSERT_EQ(bar->GetCurrentState(), 40);
    const CTaskPaneState& state = *bar->GetStateTable().GetState(40);
    ASSERT_EQ(tasks.GetGroupCount(), static_cast<int>(state.groups.size()));
    EXPECT_EQ(tasks.GetGroupCaption(0), QString::fromStdU16String(state.groups[0]->name));
    EXPECT_EQ(tasks.GetTaskCount(0), static_cast<int>(state.groups[0]->commands.size()));
    EXPECT_EQ(tasks.GetTaskCommand(0, 0), state.groups[0]->commands[0].commandId);

    // A click on a task runs its command.
    std::vector<UINT> run;
    // The handler records into a local list by reference; comparing the whole list also shows that
    // the click ran one command and not several.
    bar->onCommand = [&](UINT command) { run.push_back(command); };
    QTest::mouseClick(tasks.widget(), Qt::LeftButton, {}, tasks.GetTaskRect(0, 1).center());
    EXPECT_EQ(run, (std::vector<UINT>{state.groups[0]->commands[1].commandId}));

    // The user collapses the first group; another state and back shows it collapsed still.
    ASSERT_FALSE(tasks.IsGroupCollapsed(0));
    // The click goes to the caption, so the collapse takes the user's way in and not the setter.
    QTest::mouseClick(tasks.widget(), Qt::LeftButton, {}, tasks.GetGroupCaptionRect(0).center());
    ASSERT_TRUE(tasks.IsGroupCollapsed(0));
    bar->ShowState(39);
    // Collapsing belongs to a state and its group: the first group of state 39 is still open after
    // that of state 40 was closed.
    EXPECT_FALSE(tasks.IsGroupCollapsed(0));
    bar->ShowState(40);
    EXPECT_TRUE(tasks.IsGroupCollapsed(0));

    // Hidden, the pane does not follow; states without a slot leave it empty.
    bar->hide();
    // The request is dropped, not postponed: the current state is still 40, and the test asks for
    // each later state explicitly after showing the bar again.
    bar->ShowState(22);
    EXPECT_EQ(bar->GetCurrentState(), 40);
    bar->show();
    // 30, 36 and 37 are slots without a name, 61 is the first index past the end, and -5 lies
    // below the range. Each must clear the pane, including what the previous state showed.
    for (int empty : {30, 36, 37, 61, -5}) {
        bar->ShowState(empty);
        EXPECT_EQ(tasks.GetGroupCount(), 0) << empty;
    }
    bar->ShowState(40);
    EXPECT_TRUE(tasks.IsGroupCollapsed(0));

    // Closed and built again, as when the browser is reopened.
    bar.reset();
    CTaskPaneBar again(Path(), &AllFeatures);
    again.show();
    again.ShowState(40);
    EXPECT_TRUE(again.GetTasksPane()->IsGroupCollapsed(0));
    // Only the group the user closed comes back collapsed.
    EXPECT_FALSE(again.GetTasksPane()->IsGroupCollapsed(1));
    EXPECT_EQ(again.minimumSizeHint(), QSize(130, 130));
}

// Removing a task is a matter of the pane alone. The test takes the private commands out of
// several states and then checks that the state table still has them.
TEST_F(TaskPaneStatesTest, PrivateFolderTasksLeaveThePaneWhenNotAllowed)
{
    CTaskPaneBar bar(Path(), &AllFeatures);
    bar.show();
    const UINT privateCommands[] = {1576, 21261, 21260};
    for (int state : {40, 45, 47, 51, 56, 59}) {
        SCOPED_TRACE(state);
        // Each new context fills the pane anew from the table, so the removal has to be repeated
        // after every one.
        bar.SetContext(state);
        bool any = false;
        for (UINT command : privateCommands) {
            int group = -1;
            int task = -1;
            // One of the three commands is enough here, since a state need not offer them all;
            // once one is found, the lookup is skipped for the rest.
            any = any || bar.GetTasksPane()->FindTaskByCommand(command, group, task);
        }
        ASSERT_TRUE(any) << "the default states offer them";
        // What the frame does after every state when private folders are not allowed.
        for (UINT command : privateCommands)
            bar.RemoveTask(command);
        for (UINT command : privateCommands) {
            int group = -1;
            int task = -1;
            EXPECT_FALSE(bar.GetTasksPane()->FindTaskByCommand(command, group, task)) << command;
        }
    }
    // The states keep them.
    int kept = 0;
    // Looks in the table for state 40, whose tasks were removed from the pane in the first round.
    // Each match adds one.
    for (const auto& group : bar.GetStateTable().GetState(40)->groups)
        for (const CTaskPaneStateCommand& command : group->commands)
            kept += command.commandId == 21261 || command.commandId == 1576;
    EXPECT_GT(kept, 0);
}

// Two changes are made to the shown state before the palette changes, and they must fare
// differently: the collapse is kept, the removed task returns.
TEST_F(TaskPaneStatesTest, ANewColourSchemeRebuildsTheGroupsAsTheyWere)
{
    CTaskPaneBar bar(Path(), &AllFeatures);
    bar.show();
    bar.ShowState(52);
    CTasksPane& tasks = *bar.GetTasksPane();
    const int groups = tasks.GetGroupCount();
    // Group 0 is modified next, so there has to be one.
    ASSERT_GT(groups, 0);
    tasks.SetGroupExpanded(0, false);
    // Shortens the pane's list only; the table keeps the command, and the final count is taken
    // from there.
    tasks.RemoveTask(0, 0);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, Qt::darkBlue);
    // Qt delivers the palette change to the widget during this call, so the rebuilt groups can be
    // checked right away without running the event loop.
    bar.setPalette(palette);
    EXPECT_EQ(bar.GetCurrentState(), 52);
    EXPECT_EQ(tasks.GetGroupCount(), groups);
    EXPECT_TRUE(tasks.IsGroupCollapsed(0)) << "the collapsed group was kept";
    EXPECT_EQ(tasks.GetTaskCount(0), static_cast<int>(bar.GetStateTable().GetState(52)->groups[0]->commands.size()))
        << "built again from the states";
}
