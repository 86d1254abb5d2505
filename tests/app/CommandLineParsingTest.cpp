// Tokens of the command line and texts of forwarded requests: whatever another process sends,
// a clear refusal and never a crash.
#include "app/ForwardedRequest.h"
#include "shell/services/CommandLine.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::u16string>;

} // namespace

// Three checks follow one another: a table of exact results, a round trip through the joining
// function, and one very long token. Whitespace between tokens and the quotes around them are
// dropped, but an empty quoted token is kept, so the arguments after it hold their places.
TEST(CommandLineTokens, SplitAsTheProgramReadsThem)
{
    struct Case {
        const char* what;
        std::u16string line;
        Tokens tokens;
    };
    // A backslash is special only where it leads up to a quote. In "a\\" the pair stands for one
    // backslash and the quote then closes the token, while c\d keeps its backslash as written. The
    // row with the escaped quotes shows why this matters: its inner /p remains part of a file name
    // and never becomes a token of its own that could be read as a switch.
    const Case cases[] = {
        {"spaces only", u"   ", {}},
        {"plain tokens", u"/p  a.jpg b.jpg", {u"/p", u"a.jpg", u"b.jpg"}},
        {"a quoted path with spaces is one token", u"\"/home/u/My Pictures/a.jpg\" /ss",
         {u"/home/u/My Pictures/a.jpg", u"/ss"}},
        {"an unquoted token ends at a quote, which is stepped over", u"abc\"def ghi\"", {u"abc", u"def", u"ghi"}},
        {"an unclosed quote runs to the end", u"\"open ended", {u"open ended"}},
        {"an empty quoted token", u"\"\" x", {u"", u"x"}},
        {"an escaped quote stays in its quoted token", u"\"x\\\" /p \\\"y.jpg\" /ss", {u"x\" /p \"y.jpg", u"/ss"}},
        {"doubled backslashes before the closing quote are one each", u"\"a\\\\\" b", {u"a\\", u"b"}},
        {"backslashes elsewhere stand", u"\"a\\b\" c\\d", {u"a\\b", u"c\\d"}},
        {"a tab separates", u"a\tb", {u"a", u"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitCommandLine(c.line), c.tokens);
    }

    // Whatever the arguments, joined they split back into the same ones.
    const Tokens arguments[] = {
        {u"x\" /p \"y.jpg"}, {u"", u"a b", u"\""}, {u"ends\\"}, {u"two\\\\\" /ss \"x"}, {u"new\nline", u"\t"},
        {u"/p", u"-p", u"\\\""}, {u"caf\xDCE9"},
    };
    // The single argument x" /p "y.jpg must come back as one token, not three, so joining has to
    // escape quotes, double the backslashes before them and quote empty or blank text. The last
    // row holds an unpaired surrogate, which has to survive unchanged.
    for (const Tokens& argv : arguments)
        EXPECT_EQ(SplitCommandLine(orquil::JoinCommandLine(argv)), argv) << orquil::text::Utf16ToUtf8(orquil::JoinCommandLine(argv));

    // A token far beyond any buffer is taken whole.
    const std::u16string huge(10000, u'x');
    // The long token stands between two short ones, so a cut would show either in its own text or
    // in the number of tokens.
    const Tokens tokens = SplitCommandLine(u"/p " + huge + u" end");
    // An assertion that stops the test, because the next line indexes the second token.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1], huge);
}

// Letter case does not matter. A switch that ends in a colon matches as a prefix and its value
// follows, so /DETECT:wia:x is Detect and /StiEvent: matches even with no value. The others must
// match to their last character: /seq:randomly is no switch, and neither is a path that merely
// begins with a slash.
TEST(CommandLineTokens, SwitchesAreWholeTokens)
{
    struct Case {
        std::u16string token;
        CommandLineSwitch expected;
    };
    const Case cases[] = {
        {u"/p", CommandLineSwitch::Print},
        {u"/P!", CommandLineSwitch::PrintAlternate},
        {u"/pp", CommandLineSwitch::None},
        {u"/DETECT:wia:x", CommandLineSwitch::Detect},
        {u"/stidevice:cam", CommandLineSwitch::StiDevice},
        {u"/StiEvent:", CommandLineSwitch::StiEvent},
        {u"/createvaultrine:d:", CommandLineSwitch::CreateVaultrine},
        {u"/seq:Random", CommandLineSwitch::SequenceRandom},
        {u"/seq:randomly", CommandLineSwitch::None},
        {u"/dbx", CommandLineSwitch::None},
        {u"/v", CommandLineSwitch::None},
        {u"/home/u/Videos/a.jpg", CommandLineSwitch::None},
    };
    for (const Case& c : cases) {
        // Copying each UTF-16 unit into a char keeps the text readable only because the tokens in
        // the table are plain ASCII.
        SCOPED_TRACE(std::string(c.token.begin(), c.token.end()));
        EXPECT_EQ(ClassifyCommandLineToken(c.token), c.expected);
    }
}

TEST(CommandLineTokens, DeviceSwitchTexts)
{
    struct Case {
        std::u16string detect;
        bool accepted;
        std::int32_t kind;
        std::u16string name;
    };
    // After wia: in either case the rest is the device name, which may be empty. Otherwise the
    // text must be a letter with a colon or an absolute path, and it is passed on unchanged,
    // trailing slash included.
    const Case detects[] = {
        {u"wia:{6BDD1FC6}\\0001", true, DeviceRequest::WiaDevice, u"{6BDD1FC6}\\0001"},
        {u"WIA:", true, DeviceRequest::WiaDevice, u""},
        {u"e:", true, DeviceRequest::Drive, u"e:"},
        {u"/media/card", true, DeviceRequest::Drive, u"/media/card"},
        {u"/run/media/ann/NIKON D90/", true, DeviceRequest::Drive, u"/run/media/ann/NIKON D90/"},
        {u"/", true, DeviceRequest::Drive, u"/"},
        {u"media/card", false, 0, u""},
        {u"1:", false, 0, u""},
        {u"e", false, 0, u""},
        {u"", false, 0, u""},
    };
    for (const Case& c : detects) {
        // A new request for each row keeps the kind and name of an earlier row from satisfying a
        // later one.
        DeviceRequest request;
        EXPECT_EQ(ParseDetectSwitch(c.detect, request), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(request.kind, c.kind);
            EXPECT_EQ(request.name, c.name);
        }
    }
    // The same row type serves here, with its detect field holding the text of the other switch.
    const Case vaultrines[] = {
        {u"d:", true, DeviceRequest::Drive, u"d:"},
        {u"/media/disc", true, DeviceRequest::Drive, u"/media/disc"},
        {u"disc", false, 0, u""},
        {u"d", false, 0, u""},
        {u"7:", false, 0, u""},
        {u"", false, 0, u""},
    };
    for (const Case& c : vaultrines) {
        DeviceRequest request;
        EXPECT_EQ(ParseCreateVaultrineSwitch(c.detect, request), c.accepted) << orquil::text::Utf16ToUtf8(c.detect);
        if (c.accepted) {
            EXPECT_EQ(request.kind, c.kind);
            EXPECT_EQ(request.name, c.name);
        }
    }
}

// Relative paths are resolved against the second argument: ../b/./a.jpg from /home/u steps up to
// /home and gives /home/b/a.jpg. A trailing slash goes, except where it is the whole path, and a
// wildcard is left in place. A path that is too long gives an empty text rather than a shortened
// one, which could name another file.
TEST(CommandLineTokens, PathsAreMadeAbsolute)
{
    EXPECT_EQ(NormaliseCommandLinePath(u"a.jpg", u"/home/u"), u"/home/u/a.jpg");
    EXPECT_EQ(NormaliseCommandLinePath(u"../b/./a.jpg", u"/home/u"), u"/home/b/a.jpg");
    EXPECT_EQ(NormaliseCommandLinePath(u"/srv/photos/", u"/home/u"), u"/srv/photos");
    EXPECT_EQ(NormaliseCommandLinePath(u"/", u"/home/u"), u"/");
    EXPECT_EQ(NormaliseCommandLinePath(u"*.jpg", u"/home/u"), u"/home/u/*.jpg");
    EXPECT_EQ(NormaliseCommandLinePath(std::u16string(5000, u'a'), u"/home/u"), u"");
}

TEST(ForwardedRequests, SplitIntoVerbAndArgument)
{
    struct Case {
        const char* what;
        std::u16string text;
        bool accepted;
        std::u16string verb;
        std::u16string argument;
    };
    // The verb ends at the first opening parenthesis and may have at most 29 characters. In
    // [a)b(c] the last closing parenthesis comes before the opening one, so there is no argument
    // to cut out. The huge text is 12 characters over the limit: the limit's worth of filler plus
    // the wrapping.
    const Case cases[] = {
        {"a command line", u"[cmd-line(/p \"a b.jpg\")]", true, u"cmd-line", u"/p \"a b.jpg\""},
        {"an empty command line", u"[cmd-line()]", true, u"cmd-line", u""},
        {"a one-character argument", u"[cmd-line(x)]", true, u"cmd-line", u"x"},
        {"the argument runs to the last parenthesis", u"[cmd-line(a(b)c)]", true, u"cmd-line", u"a(b)c"},
        {"a verb of 29 characters", u"[" + std::u16string(29, u'v') + u"(x)]", true, std::u16string(29, u'v'), u"x"},
        {"a verb of 30 characters", u"[" + std::u16string(30, u'v') + u"(x)]", false, u"", u""},
        {"no bracket", u"cmd-line(x)]", false, u"", u""},
        {"no parenthesis", u"[cmd-line]", false, u"", u""},
        {"no closing parenthesis", u"[cmd-line(x", false, u"", u""},
        {"a closing parenthesis only before the opening one", u"[a)b(c]", false, u"", u""},
        {"a parenthesis before the bracket", u"(x)[cmd-line", false, u"", u""},
        {"empty", u"", false, u"", u""},
        {"a huge text", u"[cmd-line(" + std::u16string(kMaxForwardedRequest, u'x') + u")]", false, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForwardedRequestParts parts;
        ASSERT_EQ(ParseForwardedRequest(c.text, parts), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(parts.verb, c.verb);
            EXPECT_EQ(parts.argument, c.argument);
        }
    }
    // The builder and the parser must agree on the wrapping, so a request made by one is read back
    // by the other.
    ForwardedRequestParts parts;
    ASSERT_TRUE(ParseForwardedRequest(MakeCommandLineRequest(u"/kill"), parts));
    EXPECT_EQ(parts.argument, u"/kill");
}

TEST(ForwardedRequests, VerbsAndOpenRequests)
{
    // The first two verbs are compared without regard to case, but open is matched exactly and as
    // a prefix, since its options follow in the same text.
    EXPECT_EQ(ClassifyForwardedVerb(u"CMD-LINE"), ForwardedVerb::CommandLine);
    EXPECT_EQ(ClassifyForwardedVerb(u"Edit"), ForwardedVerb::Edit);
    EXPECT_EQ(ClassifyForwardedVerb(u"open -add"), ForwardedVerb::Open);
    EXPECT_EQ(ClassifyForwardedVerb(u"Open"), ForwardedVerb::Unknown);
    EXPECT_EQ(ClassifyForwardedVerb(u"ope"), ForwardedVerb::Unknown);

    struct PathCase {
        std::u16string argument;
        Tokens paths;
    };
    // Reading goes from one quoted path to the next and ends at the first thing that does not fit.
    // Junk between two paths therefore loses the second, and an unclosed last path is dropped
    // while those before it are kept.
    const PathCase pathCases[] = {
        {u"\"/a b/c.jpg\" \"/d.jpg\"", {u"/a b/c.jpg", u"/d.jpg"}},
        {u"\"\" \"/d.jpg\"", {u"", u"/d.jpg"}},
        {u"\"x\"", {u"x"}},
        {u"\"/a.jpg\" junk \"/b.jpg\"", {u"/a.jpg"}},
        {u"\"/a.jpg\" \"/unclosed", {u"/a.jpg"}},
        {u"no quotes", {}},
    };
    for (const PathCase& c : pathCases)
        EXPECT_EQ(ParseOpenRequestPaths(c.argument), c.paths);

    struct OptionCase {
        std::u16string verb;
        unsigned startupMode;
        unsigned viewAll;
        bool append;
        bool expectViewAll;
    };
    // The two numbers give the defaults and the words in the verb override them: startup mode 1
    // means no appending, yet open -add appends. Where a word and its opposite are both given, the
    // refusing one, which stands second here, decides.
    const OptionCase optionCases[] = {
        {u"open", 2, 0, true, false},
        {u"open", 1, 1, false, true},
        {u"open -add", 1, 0, true, false},
        {u"open -add -noadd", 1, 0, false, false},
        {u"open -noadd -viewall", 2, 0, false, true},
        {u"open -viewall -noviewall", 1, 1, false, false},
    };
    for (const OptionCase& c : optionCases) {
        const OpenRequestOptions options = ParseOpenRequestOptions(c.verb, c.startupMode, c.viewAll);
        EXPECT_EQ(options.append, c.append);
        EXPECT_EQ(options.viewAll, c.expectViewAll);
    }
}
