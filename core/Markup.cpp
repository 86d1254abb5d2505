/*
 * Parses XML with Expat into a flat vector of nodes linked by index, then lets a forward cursor
 * walk it. SetDocUtf8 escapes ampersands, runs the parser with CMarkupBuilder's callbacks and
 * moves the nodes into the object only on success, so a failed parse leaves an empty document. The
 * cursor is a parent node plus a position among its children: FindElem moves the position,
 * IntoElem and OutOfElem save and restore the pair on m_levels, and the getters read the node that
 * FoundNode resolves.
 */
#include "core/Markup.h"

#include <expat.h>

#include <memory>
#include <string>

namespace {

bool StartsWith(std::string_view text, size_t at, std::string_view prefix)
{
    return text.substr(at, prefix.size()) == prefix;
}

// Expat decodes numeric references and refuses a bare ampersand; the readers of these documents
// expect both kept as written. Every ampersand outside the five predefined entities is therefore
// written as "&amp;" before parsing; CDATA sections, comments and processing instructions pass
// unchanged.
std::string KeepForeignAmpersands(std::string_view in)
{
    static constexpr std::string_view kEntities[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    std::string out;
    out.reserve(in.size() + in.size() / 16);
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '<') {
            std::string_view end;
            if (StartsWith(in, i, "<![CDATA["))
                end = "]]>";
            else if (StartsWith(in, i, "<!--"))
                end = "-->";
            else if (StartsWith(in, i, "<?"))
                end = "?>";
            if (!end.empty()) {
                // The search starts past the opener's first two characters, so the "?" of "<?"
                // cannot serve as the start of "?>". A section that never closes is copied to the
                // end of the input and left for Expat to refuse.
                const size_t close = in.find(end, i + 2);
                const size_t stop = close == std::string_view::npos ? in.size() : close + end.size();
                out.append(in.substr(i, stop - i));
                i = stop;
                continue;
            }
        } else if (c == '&') {
            bool known = false;
            // Only the ampersand is written here; the rest of the reference follows as ordinary
            // characters. "&lt;" stays as it is and Expat decodes it, while "&#65;" becomes
            // "&amp;#65;", which Expat turns back into the text "&#65;".
            for (std::string_view entity : kEntities)
                known = known || StartsWith(in, i, entity);
            out.append(known ? "&" : "&amp;");
            ++i;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::u16string ToUtf16(const XML_Char* text, int length)
{
    return CString::FromUtf8(std::string_view(text, static_cast<size_t>(length))).Str();
}

} // namespace

struct CMarkupBuilder {
    std::vector<CMarkup::Node>& nodes;
    XML_Parser parser;
    // Indexes of the open elements, innermost last. Document node 0 stays at the bottom, so back()
    // is valid even for the root's start; cdataState must grow and shrink in step with this stack.
    std::vector<int> open{0};
    // Per open element: 0 plain text so far, 1 inside a leading CDATA section, 2 that section ended.
    std::vector<int> cdataState{0};
    bool failed = false;

    static bool IsBlank(const std::u16string& text)
    {
        for (char16_t ch : text)
            if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n')
                return false;
        return true;
    }

    static void Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<CMarkupBuilder*>(data);
        const int index = static_cast<int>(self->nodes.size());
        CMarkup::Node node;
        node.name = CString::FromUtf8(name).Str();
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
            node.attributes.emplace_back(CString::FromUtf8(attributes[i]).Str(),
                                         CString::FromUtf8(attributes[i + 1]).Str());
        self->nodes.push_back(std::move(node));
        // Looked up only after push_back, which may move the whole vector and leave an earlier
        // reference dangling. Indexes survive such a move.
        CMarkup::Node& parent = self->nodes[self->open.back()];
        parent.children.push_back(index);
        parent.hasChildElements = true;
        self->open.push_back(index);
        self->cdataState.push_back(0);
    }

    static void End(void* data, const XML_Char*)
    {
        auto* self = static_cast<CMarkupBuilder*>(data);
        self->open.pop_back();
        self->cdataState.pop_back();
    }

    static void Characters(void* data, const XML_Char* text, int length)
    {
        auto* self = static_cast<CMarkupBuilder*>(data);
        const int state = self->cdataState.back();
        // Text after a leading CDATA section is dropped, later sections included: "<a>
        // <![CDATA[x]]> y</a>" yields "x".
        if (state == 2)
            return;
        self->nodes[self->open.back()].text += ToUtf16(text, length);
    }

    static void CdataStart(void* data)
    {
        auto* self = static_cast<CMarkupBuilder*>(data);
        CMarkup::Node& node = self->nodes[self->open.back()];
        // A section counts as leading when at most white space came before it, and that white
        // space is discarded. After other text the state stays 0 and the section is appended like
        // plain text: "<a>z<![CDATA[x]]></a>" yields "zx".
        if (self->cdataState.back() == 0 && IsBlank(node.text)) {
            node.text.clear();
            self->cdataState.back() = 1;
        }
    }

    static void CdataEnd(void* data)
    {
        auto* self = static_cast<CMarkupBuilder*>(data);
        if (self->cdataState.back() == 1)
            self->cdataState.back() = 2;
    }

    static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto* self = static_cast<CMarkupBuilder*>(data);
        self->failed = true;
        XML_StopParser(self->parser, XML_FALSE);
    }
};

bool CMarkup::SetDoc(const CString& text)
{
    return SetDocUtf8(text.ToUtf8());
}

bool CMarkup::SetDocUtf8(std::string_view utf8)
{
    m_nodes.clear();
    m_levels.clear();
    m_parent = 0;
    m_position = -1;
    const std::string prepared = KeepForeignAmpersands(utf8);
    std::vector<Node> nodes(1);
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser)
        return false;
    // The builder refers to nodes and is handed to Expat by address, so both must outlive
    // XML_Parse.
    CMarkupBuilder builder{nodes, parser.get()};
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), &CMarkupBuilder::Start, &CMarkupBuilder::End);
    XML_SetCharacterDataHandler(parser.get(), &CMarkupBuilder::Characters);
    XML_SetCdataSectionHandler(parser.get(), &CMarkupBuilder::CdataStart, &CMarkupBuilder::CdataEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), &CMarkupBuilder::Doctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The limit applies to the escaped text, as XML_Parse takes the length as an int.
    if (prepared.size() > static_cast<size_t>(INT32_MAX))
        return false;
    const auto status = XML_Parse(parser.get(), prepared.data(), static_cast<int>(prepared.size()), XML_TRUE);
    if (status != XML_STATUS_OK || builder.failed || nodes[0].children.empty())
        return false;
    // Done after parsing because text can still follow a child: in "<a>x<b/>y</a>" both "x" and
    // "y" are dropped.
    for (Node& node : nodes)
        if (node.hasChildElements)
            node.text.clear();
    m_nodes = std::move(nodes);
    return true;
}

int CMarkup::FoundNode() const
{
    if (m_nodes.empty() || m_position < 0)
        return -1;
    return m_nodes[m_parent].children[m_position];
}

bool CMarkup::FindElem(const char16_t* name)
{
    if (m_nodes.empty())
        return false;
    const std::vector<int>& children = m_nodes[m_parent].children;
    // With children a, b, a, two searches for "a" stop at 0 and 2; a search for "b" then fails and
    // the position stays 2, since nothing looks backward.
    for (int i = m_position + 1; i < static_cast<int>(children.size()); ++i) {
        if (!name || !*name || m_nodes[children[i]].name == name) {
            m_position = i;
            return true;
        }
    }
    return false;
}

bool CMarkup::IntoElem()
{
    const int node = FoundNode();
    if (node < 0)
        return false;
    // The saved position is that of the entered element, so after OutOfElem the next FindElem goes
    // on with its following sibling.
    m_levels.emplace_back(m_parent, m_position);
    m_parent = node;
    m_position = -1;
    return true;
}

bool CMarkup::OutOfElem()
{
    if (m_levels.empty())
        return false;
    std::tie(m_parent, m_position) = m_levels.back();
    m_levels.pop_back();
    return true;
}

void CMarkup::ResetPos()
{
    m_levels.clear();
    m_parent = 0;
    m_position = -1;
}

CString CMarkup::GetTagName() const
{
    const int node = FoundNode();
    return node < 0 ? CString() : CString(m_nodes[node].name);
}

CString CMarkup::GetData() const
{
    const int node = FoundNode();
    return node < 0 ? CString() : CString(m_nodes[node].text);
}

CString CMarkup::GetAttrib(const char16_t* name) const
{
    const int node = FoundNode();
    if (node < 0 || !name)
        return CString();
    // A missing attribute and one with an empty value give the same result.
    for (const auto& [key, value] : m_nodes[node].attributes)
        if (key == name)
            return CString(value);
    return CString();
}
