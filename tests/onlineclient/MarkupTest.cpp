/*
 * Checks the XML reader the online client uses for replies: how its position moves, how text is
 * decoded and which documents it refuses. A document has to be set first; after that, finding,
 * entering and leaving elements all move one shared position, and reads refer to the element found
 * last.
 */
#include "core/Markup.h"

#include <gtest/gtest.h>

namespace {

TEST(Markup, ChildrenAreFoundForwardOnly)
{
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc(u"<r><a>1</a><b>2</b><a>3</a><c><d>4</d></c></r>"));
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetTagName(), CString(u"r"));
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem(u"b"));
    EXPECT_EQ(xml.GetData(), CString(u"2"));
    ASSERT_TRUE(xml.FindElem(u"a"));
    EXPECT_EQ(xml.GetData(), CString(u"3"));
    EXPECT_FALSE(xml.FindElem(u"b")); // before the one found last
    // A failed search leaves the position where it was.
    EXPECT_EQ(xml.GetData(), CString(u"3"));
    ASSERT_TRUE(xml.FindElem(u"c"));
    EXPECT_EQ(xml.GetData(), CString(u"")); // holds elements
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem(u"d"));
    EXPECT_EQ(xml.GetData(), CString(u"4"));
    // Leaving goes back to the element that was entered, here c, not to the one after it.
    ASSERT_TRUE(xml.OutOfElem());
    EXPECT_EQ(xml.GetTagName(), CString(u"c"));
}

TEST(Markup, TextDecodesFiveEntitiesAndLeadingCdata)
{
    struct Case {
        const char* document;
        const char16_t* text;
    };
    // Blank text before a CDATA section is dropped, but other text is kept, so "head" and "x" give
    // "headx". Nothing inside the section is decoded, and what follows it is ignored.
    const Case cases[] = {
        {"<a>&lt;&amp;&gt;&apos;&quot;</a>", u"<&>'\""},
        {"<a>x&#038;y</a>", u"x&#038;y"},      // numeric references stay for the osap unescaping
        {"<a>R&D & co</a>", u"R&D & co"},      // a bare ampersand is kept
        {"<a> <![CDATA[<b>&amp;]]> tail</a>", u"<b>&amp;"},
        {"<a>head<![CDATA[x]]></a>", u"headx"},
        {"<a>  spaced  </a>", u"  spaced  "},
        {"<a/>", u""},
        {"<a a='&#038;'>t</a>", u"t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        CMarkup xml;
        ASSERT_TRUE(xml.SetDocUtf8(c.document));
        ASSERT_TRUE(xml.FindElem(u"a"));
        EXPECT_EQ(xml.GetData(), CString(c.text));
    }
    CMarkup xml;
    ASSERT_TRUE(xml.SetDocUtf8("<a k='v&amp;w'/>"));
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetAttrib(u"k"), CString(u"v&w"));
}

TEST(Markup, RefusesBrokenDocumentsAndDoctypes)
{
    // A DOCTYPE is refused even when it declares no entity, and so are bytes that aren't UTF-8.
    const char* cases[] = {
        "", "<a>", "<a></b>", "text only", "<a></a><b></b>",
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
        "<a>\xff\xfe</a>",
    };
    for (const char* document : cases) {
        CMarkup xml;
        EXPECT_FALSE(xml.SetDocUtf8(document)) << document;
        // A refused document leaves nothing behind to be found.
        EXPECT_FALSE(xml.FindElem());
    }
}

} // namespace
