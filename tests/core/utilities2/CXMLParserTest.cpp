/*
 * Checks the XML reader, the writer and the node tree between them. Parse builds a tree that is
 * reached through GetRoot, and Write turns that tree, or a single node, back into text, so many
 * tests compare text with text. A declaration, when present, is itself the root and the elements
 * hang below it; without one the outermost element is the root. A refused Parse leaves the earlier
 * tree in place, which the malformed cases check with a marker element. The rest covers
 * selections, cloning, the text hook, bounded output and the trimming helpers.
 */
#include "core/CXMLParser.h"

#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// With no node given, Write puts out the whole document; otherwise just that node and what is
// below it.
std::u16string Written(const zel::CXMLParser& parser, const XMLNode* node = nullptr)
{
    std::u16string out;
    parser.Write(out, node);
    return out;
}

TEST(CXMLParser, ParsesDeclarationElementsTextAndEntities)
{
    zel::CXMLParser parser;
    ASSERT_TRUE(parser.Parse(u"<?xml version=\"1.0\"?>\r\n<p a=\"1\">\n  <c>x &amp; y</c>\n  <d/>\n</p>\n"));
    XMLNode* root = parser.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"xml");
    EXPECT_EQ(root->GetKind(), XMLNode::kDeclaration);
    ASSERT_NE(root->FindAttribute(u"version"), nullptr);
    EXPECT_EQ(root->FindAttribute(u"version")->GetValue(), u"1.0");

    // The element is looked up below the declaration, since the declaration is the root. White
    // space between elements makes no nodes, which is why p has exactly two children.
    XMLNode* p = root->FindChild(u"p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FindAttribute(u"a")->GetValue(), u"1");
    ASSERT_EQ(p->GetChildren().size(), 2u);
    EXPECT_EQ(*p->FindChild(u"c")->GetText(), u"x & y");
    EXPECT_EQ(p->GetChildren()[1]->GetName(), u"d");
    // GetText returns a pointer: null means the element has no text, so it must be checked before
    // it is dereferenced.
    EXPECT_EQ(p->GetChildren()[1]->GetText(), nullptr);
    EXPECT_EQ(p->FindChild(u"C"), nullptr) << "names compare with case";
}

// The examples of the written form read back into trees that are written again byte for byte.
TEST(CXMLParser, ExamplesRoundTripByteForByte)
{
    // Each example is already in the writer's own form, with a space before "/>" and no white
    // space between elements, since the comparison allows no difference. A declaration with
    // nothing below it ends in "? />".
    const std::u16string examples[] = {
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>x</a>",
        u"<b k=\"v\" />",
        u"<n>a&lt;b</n>",
        u"<?xml version=\"1.0\"? />",
        u"<?xml version=\"1.0\"?><p a=\"1\"><c>x &amp; y</c><d /></p>",
        u"<f name=\"two words\" path=\"a &amp; b &lt;c&gt; &quot;q&quot;\"><v>1.5</v><v>-2</v></f>",
    };
    for (const std::u16string& text : examples) {
        zel::CXMLParser parser;
        ASSERT_TRUE(parser.Parse(text)) << orquil::text::Utf16ToUtf8(text);
        EXPECT_EQ(Written(parser), text);
    }
}

TEST(CXMLParser, WritesTheDocumentedForms)
{
    zel::CXMLParser parser;
    // The flag decides whether the encoding attribute is written. AddChild takes ownership of the
    // node and returns a plain pointer to it, which stays usable while the parser keeps the tree.
    XMLNode* declaration = parser.CreateDeclaration(true);
    XMLNode* a = declaration->AddChild(std::make_unique<XMLNode>(u"a"));
    a->SetText(u"x");
    EXPECT_EQ(Written(parser), u"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>x</a>");

    // This node belongs to no parser; Write needs only the node it is given.
    XMLNode b(u"b");
    b.AddAttribute(std::make_unique<XMLAttribute>(u"k", u"v"));
    EXPECT_EQ(Written(parser, &b), u"<b k=\"v\" />");

    XMLNode n(u"n");
    n.SetText(u"a<b");
    EXPECT_EQ(Written(parser, &n), u"<n>a&lt;b</n>");
    // GetText holds the plain form and GetEscapedText gives the form used in markup, so text must
    // be set unescaped or it would be escaped twice.
    EXPECT_EQ(*n.GetEscapedText(), u"a&lt;b");

    zel::CXMLParser bare;
    bare.CreateDeclaration(false);
    EXPECT_EQ(Written(bare), u"<?xml version=\"1.0\"? />");
}

// Values with spaces, quotes and markup characters are escaped on writing and come back whole.
TEST(CXMLParser, AttributeValuesSurviveWritingAndReading)
{
    // Each value holds something that could mislead the scan for the end of an attribute: spaces,
    // a quote, markup characters, nothing at all, an equals sign, slashes, or padding that must
    // not be trimmed.
    const std::u16string values[] = {u"two words", u"a\"b", u"<&>", u"", u"x=y", u"C:/Photos/My Pictures/a b.jpg",
                                     u"  padded  "};
    for (const std::u16string& value : values) {
        zel::CXMLParser writer;
        XMLNode* root = writer.CreateDeclaration(true)->AddChild(std::make_unique<XMLNode>(u"e"));
        root->AddAttribute(std::make_unique<XMLAttribute>(u"v", value));
        // The second attribute shows that reading stopped at the right place: if the first value
        // ended too early or too late, this one would be lost or the count would not be 2.
        root->AddAttribute(std::make_unique<XMLAttribute>(u"after", u"1"));
        const std::u16string text = Written(writer);

        zel::CXMLParser reader;
        ASSERT_TRUE(reader.Parse(text)) << orquil::text::Utf16ToUtf8(text);
        XMLNode* e = reader.GetRoot()->FindChild(u"e");
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->GetAttributes().size(), 2u) << orquil::text::Utf16ToUtf8(text);
        EXPECT_EQ(e->FindAttribute(u"v")->GetValue(), value);
        EXPECT_EQ(e->FindAttribute(u"after")->GetValue(), u"1");
    }
}

TEST(CXMLParser, ReadsTheFormsOfHandWrittenFiles)
{
    zel::CXMLParser parser;
    // Unquoted values run to the next white space; single quotes work like double quotes.
    ASSERT_TRUE(parser.Parse(u"<e a=1 b='x y' c = \"z\"/>"));
    // There is no declaration in this text, so the root is the element itself.
    XMLNode* e = parser.GetRoot();
    EXPECT_EQ(e->FindAttribute(u"a")->GetValue(), u"1");
    EXPECT_EQ(e->FindAttribute(u"b")->GetValue(), u"x y");
    EXPECT_EQ(e->FindAttribute(u"c")->GetValue(), u"z");

    // The last text segment of an element wins; text is trimmed.
    ASSERT_TRUE(parser.Parse(u"<a> x <b/> y </a>"));
    // A successful Parse replaces the tree, so the root is fetched again and the earlier pointer e
    // is no longer used. Of the segments "x" and "y", split by the child b, the second overwrites
    // the first.
    EXPECT_EQ(*parser.GetRoot()->GetText(), u"y");
    EXPECT_EQ(parser.GetRoot()->GetChildren().size(), 1u);

    // Entities decode in one pass; unknown ones stay.
    ASSERT_TRUE(parser.Parse(u"<a>&amp;lt; &copy;</a>"));
    // "&amp;lt;" becomes "&lt;" and stops there; a second pass would turn it into "<" and change
    // what the text says.
    EXPECT_EQ(*parser.GetRoot()->GetText(), u"&lt; &copy;");

    // Text that ends while elements are open is accepted.
    ASSERT_TRUE(parser.Parse(u"<a><b>t"));
    EXPECT_EQ(*parser.GetRoot()->FindChild(u"b")->GetText(), u"t");
}

TEST(CXMLParser, RefusesMalformedTextAndKeepsTheOldTree)
{
    const std::u16string bad[] = {
        u"text<a/>",     // text outside any element
        u"<a>x</a>tail", // text after the document closed
        u"<a><b",        // "<" without ">"
        u"<a><></a>",    // empty tag
        u"</a>",         // closing tag with nothing open
        u"<a/><b/>",     // two documents
        u"",             // nothing at all
        u"   \r\n",      // white space only
    };
    // A tree with a known name is loaded first, so that a failed read that cleared or half
    // replaced it would show.
    zel::CXMLParser parser;
    ASSERT_TRUE(parser.Parse(u"<keep/>"));
    for (const std::u16string& text : bad) {
        EXPECT_FALSE(parser.Parse(text)) << orquil::text::Utf16ToUtf8(text);
        ASSERT_NE(parser.GetRoot(), nullptr);
        EXPECT_EQ(parser.GetRoot()->GetName(), u"keep");
    }
}

// The tolerant reader takes unclosed and crossed tags; the well-formed one refuses them in the same
// read, keeping the old tree, and still takes a declaration before the one outermost element.
TEST(CXMLParser, WellFormedReadRefusesUnclosedAndCrossedTags)
{
    struct Case {
        const char16_t* text;
        bool wellFormed;
    };
    // In the last case the declaration is the root, so its two elements do not collide as document
    // roots. The strict read has to count the elements below the declaration to refuse it.
    const Case cases[] = {
        {u"<?xml version=\"1.0\"?><a><b x=\"1\"/><c>t</c></a>", true},
        {u"<a >\n<b/>\n</a >", true},
        {u"<a><b></a></b>", false},        // crossed
        {u"<a><b></a>", false},            // an element left open
        {u"<a><b>", false},                // nothing closed
        {u"<a></b>", false},               // closed under another name
        {u"<?xml?><a/><?pi?><b/>", false}, // two outermost elements after a declaration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.text));
        zel::CXMLParser tolerant;
        // The tolerant parser must accept every row, the crossed ones too, so a refusal by the
        // strict one can come only from the extra check.
        EXPECT_TRUE(tolerant.Parse(c.text));
        zel::CXMLParser strict;
        // The second argument asks for the well-formed read. It is a choice per call, not a state
        // of the parser.
        ASSERT_TRUE(strict.Parse(u"<keep/>", true));
        EXPECT_EQ(static_cast<bool>(strict.Parse(c.text, true)), c.wellFormed);
        if (!c.wellFormed)
            EXPECT_EQ(strict.GetRoot()->GetName(), u"keep");
    }
}

TEST(CXMLParser, RefusesNestingBeyondTheLimitWithoutCrashing)
{
    // A hundred thousand open tags are far beyond the limit, and the answer has to be a plain
    // false, not an exhausted stack.
    std::u16string deep;
    for (int i = 0; i < 100000; ++i)
        deep += u"<a>";
    zel::CXMLParser parser;
    EXPECT_FALSE(parser.Parse(deep));

    // The limit is inclusive: exactly kMaxDepth nested elements are accepted. They are left
    // unclosed, which the tolerant read allows.
    std::u16string allowed;
    for (int i = 0; i < zel::CXMLParser::kMaxDepth; ++i)
        allowed += u"<a>";
    EXPECT_TRUE(parser.Parse(allowed));
}

TEST(CXMLParser, SelectionsFindAndClone)
{
    zel::CXMLParser parser;
    ASSERT_TRUE(parser.Parse(u"<r x=\"1\" y=\"2\" x=\"3\"><i>1</i><j/><i>2</i><i></i></r>"));
    XMLNode* r = parser.GetRoot();

    // A selection keeps its own position: Next gives the items in document order, then null.
    auto& items = r->SelectChildren(u"i");
    ASSERT_EQ(items.items.size(), 3u);
    EXPECT_EQ(*items.Next()->GetText(), u"1");
    EXPECT_EQ(*items.Next()->GetText(), u"2");
    // The third item exists but has no text, so the null here comes from GetText; on the following
    // line it is Next itself that returns null.
    EXPECT_EQ(items.Next()->GetText(), nullptr);
    EXPECT_EQ(items.Next(), nullptr);
    EXPECT_EQ(r->SelectAllChildren().items.size(), 4u);
    // Repeated attribute names are all kept. Selecting "x" finds both, while FindAttribute gives
    // the first, with the value "1".
    EXPECT_EQ(r->SelectAttributes(u"x").items.size(), 2u);
    EXPECT_EQ(r->SelectAllAttributes().items.size(), 3u);
    EXPECT_EQ(r->FindAttribute(u"x")->GetValue(), u"1");

    // The clone belongs to the caller. Comparing the written forms checks names, attributes, text
    // and children at once.
    std::unique_ptr<XMLNode> copy = r->Clone();
    EXPECT_EQ(Written(parser, copy.get()), Written(parser, r));

    // What an add answers stays valid, in its place, while more are added.
    XMLNode n(u"n");
    // Both ways of adding return a pointer to the stored attribute. The twenty further adds make
    // the list grow, so the pointers hold only if the attributes themselves do not move; the total
    // is 2 + 20 = 22.
    XMLAttribute* first = n.AddAttribute(u"a", u"1");
    XMLAttribute* second = n.AddAttribute(std::make_unique<XMLAttribute>(u"b", u"2"));
    for (int i = 0; i < 20; ++i)
        n.AddAttribute(u"c", u"3");
    EXPECT_EQ(n.GetAttributes()[0], first);
    EXPECT_EQ(n.GetAttributes()[1], second);
    EXPECT_EQ(first->GetValue(), u"1");
    EXPECT_EQ(second->GetValue(), u"2");
    EXPECT_EQ(n.GetAttributes().size(), 22u);
}

TEST(CXMLParser, DecodeTextHookReplacesElementText)
{
    // The hook receives text whose entities are already decoded, as the plain ">" in the expected
    // result shows. It returns 1 and its output becomes the element's text.
    struct Upper : zel::CXMLParser {
        int DecodeText(std::u16string_view input, std::u16string& output) override
        {
            output = u"[" + std::u16string(input) + u"]";
            return 1;
        }
    } parser;
    ASSERT_TRUE(parser.Parse(u"<a>x &gt; y</a>"));
    EXPECT_EQ(*parser.GetRoot()->GetText(), u"[x > y]");
}

TEST(CXMLParser, WriteToBufferCutsAtTheCapacity)
{
    zel::CXMLParser parser;
    ASSERT_TRUE(parser.Parse(u"<abc>def</abc>"));
    // Six units hold five characters and the terminator, so "<abc>" fits and the rest is cut. The
    // false result is the only sign that the text is incomplete.
    std::array<char16_t, 6> small{};
    EXPECT_FALSE(parser.WriteToBuffer(small));
    EXPECT_EQ(std::u16string(small.data()), u"<abc>");
    std::array<char16_t, 64> large{};
    EXPECT_TRUE(parser.WriteToBuffer(large));
    EXPECT_EQ(std::u16string(large.data()), u"<abc>def</abc>");
}

TEST(XmlTextHelpers, TrimAndContain)
{
    std::u16string text = u"??a?b??";
    // Only the ends are trimmed, in place; the "?" in the middle stays.
    TrimCharacter(text, u'?');
    EXPECT_EQ(text, u"a?b");
    text = u" \r\n";
    TrimCharacters(text, u" \r\n");
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(ContainsCharacter(u"a=b", u'='));
    EXPECT_FALSE(ContainsCharacter(u"ab", u'='));
}

} // namespace
