#include "core/CXMLParser.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kSpace = u" \t\r\n";

bool IsSpace(char16_t ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n';
}

// Text entities; attribute values add the quotes that the writer escapes there.
bool AppendEscaped(std::u16string& out, std::u16string_view text, bool attribute)
{
    bool changed = false;
    for (char16_t ch : text) {
        switch (ch) {
        case u'&':
            out += u"&amp;";
            changed = true;
            break;
        case u'<':
            out += u"&lt;";
            changed = true;
            break;
        case u'>':
            out += u"&gt;";
            changed = true;
            break;
        case u'"':
            if (attribute) {
                out += u"&quot;";
                changed = true;
                break;
            }
            [[fallthrough]];
        default: out += ch;
        }
    }
    return changed;
}

void Unescape(std::u16string& text, bool attribute)
{
    struct Entity {
        std::u16string_view name;
        char16_t ch;
        bool attributeOnly;
    };
    static constexpr Entity kEntities[] = {{u"&amp;", u'&', false},
                                           {u"&lt;", u'<', false},
                                           {u"&gt;", u'>', false},
                                           {u"&quot;", u'"', true},
                                           {u"&apos;", u'\'', true}};
    if (text.find(u'&') == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(text.size());
    std::u16string_view rest = text;
    while (!rest.empty()) {
        if (rest.front() == u'&') {
            auto match = std::find_if(std::begin(kEntities), std::end(kEntities), [&](const Entity& e) {
                return (attribute || !e.attributeOnly) && rest.starts_with(e.name);
            });
            if (match != std::end(kEntities)) {
                out += match->ch;
                rest.remove_prefix(match->name.size());
                continue;
            }
        }
        out += rest.front();
        rest.remove_prefix(1);
    }
    text = std::move(out);
}

std::u16string Trimmed(std::u16string_view text)
{
    std::u16string out(text);
    TrimCharacters(out, kSpace);
    return out;
}

// The view without the leading and trailing characters of the set.
std::u16string_view TrimmedView(std::u16string_view text, std::u16string_view set)
{
    const std::size_t last = text.find_last_not_of(set);
    if (last == std::u16string_view::npos)
        return {};
    text = text.substr(0, last + 1);
    return text.substr(text.find_first_not_of(set));
}

// Reads the attributes that follow the element name in a tag. Values run to their closing quote,
// so they may hold spaces; unquoted values run to the next white space.
void ReadAttributes(std::u16string_view tag, XMLNode& node)
{
    std::size_t i = 0;
    const std::size_t n = tag.size();
    while (true) {
        while (i < n && IsSpace(tag[i]))
            ++i;
        if (i >= n)
            return;
        const std::size_t eq = tag.find(u'=', i);
        if (eq == std::u16string_view::npos)
            return;
        std::u16string name = Trimmed(tag.substr(i, eq - i));
        i = eq + 1;
        while (i < n && IsSpace(tag[i]))
            ++i;
        std::u16string value;
        if (i < n && (tag[i] == u'"' || tag[i] == u'\'')) {
            const char16_t quote = tag[i];
            const std::size_t close = tag.find(quote, i + 1);
            const std::size_t end = close == std::u16string_view::npos ? n : close;
            value = tag.substr(i + 1, end - i - 1);
            Unescape(value, true);
            i = close == std::u16string_view::npos ? n : close + 1;
        } else {
            std::size_t end = i;
            while (end < n && !IsSpace(tag[end]))
                ++end;
            value = tag.substr(i, end - i);
            TrimCharacter(value, u'"');
            i = end;
        }
        if (!name.empty())
            node.AddAttribute(std::move(name), std::move(value));
    }
}

// The strict reader's record of a tag: declarations aside, a closing tag must close the element
// opened last, and only one element may stand outermost.
class TagNesting {
public:
    bool Take(std::u16string_view tag)
    {
        if (tag.front() == u'?')
            return true;
        const bool closing = tag.front() == u'/';
        const bool empty = !closing && tag.back() == u'/';
        if (closing)
            tag.remove_prefix(1);
        const std::u16string_view name = tag.substr(0, tag.find_first_of(u" \t\r\n/"));
        if (name.empty())
            return false;
        if (closing) {
            if (m_open.empty() || m_open.back() != name)
                return false;
            m_open.pop_back();
            return true;
        }
        if (m_open.empty())
            ++m_roots;
        if (!empty)
            m_open.push_back(name);
        return true;
    }
    bool Complete() const { return m_open.empty() && m_roots == 1; }

private:
    std::vector<std::u16string_view> m_open;
    int m_roots = 0;
};

void WriteNode(std::u16string& out, const XMLNode& node)
{
    const bool declaration = node.GetKind() == XMLNode::kDeclaration;
    const std::u16string* text = node.GetText();
    const bool hasText = text && !text->empty();
    const bool empty = node.GetChildren().empty() && !hasText;

    out += u'<';
    if (declaration)
        out += u'?';
    out += node.GetName();
    for (const auto& attribute : node.GetAttributes()) {
        out += u' ';
        out += attribute->GetName();
        out += u"=\"";
        AppendEscaped(out, attribute->GetValue(), true);
        out += u'"';
    }
    if (declaration)
        out += u'?';
    if (empty)
        out += u" /";
    out += u'>';
    if (hasText)
        AppendEscaped(out, *text, false);
    for (const auto& child : node.GetChildren())
        WriteNode(out, *child);
    if (!declaration && !empty) {
        out += u"</";
        out += node.GetName();
        out += u'>';
    }
}

XMLNode* Held(const std::unique_ptr<XMLNode>& node)
{
    return node.get();
}

XMLAttribute* Held(XMLAttribute* attribute)
{
    return attribute;
}

template <class T, class Items>
void Select(XMLNode::Selection<T>& selection, const Items& items, const std::u16string_view* name)
{
    selection.cursor = 0;
    selection.items.clear();
    for (const auto& item : items) {
        if (!name || item->GetName() == *name)
            selection.items.push_back(Held(item));
    }
}

} // namespace

XMLNode::~XMLNode() = default;

XMLNode::Kept& XMLNode::GetKept()
{
    if (!m_kept)
        m_kept = std::make_unique<Kept>();
    return *m_kept;
}

XMLNode* XMLNode::AddChild(std::unique_ptr<XMLNode> node)
{
    if (!node)
        return nullptr;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

XMLAttribute* XMLAttributeList::Add(XMLAttribute&& attribute)
{
    if (!m_hasFirst) {
        m_first = std::move(attribute);
        m_hasFirst = true;
        return &m_first;
    }
    m_rest.push_back(std::make_unique<XMLAttribute>(std::move(attribute)));
    return m_rest.back().get();
}

XMLAttribute* XMLNode::AddAttribute(std::unique_ptr<XMLAttribute> attribute)
{
    if (!attribute)
        return nullptr;
    return m_attributes.Add(std::move(*attribute));
}

XMLAttribute* XMLNode::AddAttribute(std::u16string name, std::u16string value)
{
    return m_attributes.Add(XMLAttribute::Adopting(std::move(name), std::move(value)));
}

void XMLNode::SetText(std::u16string_view text)
{
    m_text = text;
    m_hasText = true;
}

void XMLNode::ClearText()
{
    m_text.clear();
    m_hasText = false;
}

const std::u16string* XMLNode::GetEscapedText()
{
    if (!m_hasText || m_text.empty())
        return nullptr;
    std::u16string escaped;
    if (!AppendEscaped(escaped, m_text, false))
        return &m_text;
    Kept& kept = GetKept();
    kept.escapedText = std::move(escaped);
    return &kept.escapedText;
}

XMLNode* XMLNode::FindChild(std::u16string_view name) const
{
    for (const auto& child : m_children) {
        if (child->GetName() == name)
            return child.get();
    }
    return nullptr;
}

XMLAttribute* XMLNode::FindAttribute(std::u16string_view name) const
{
    for (XMLAttribute* attribute : m_attributes) {
        if (attribute->GetName() == name)
            return attribute;
    }
    return nullptr;
}

XMLNode::Selection<XMLNode>& XMLNode::SelectChildren(std::u16string_view name)
{
    Selection<XMLNode>& selection = GetKept().childSelection;
    Select(selection, m_children, &name);
    return selection;
}

XMLNode::Selection<XMLNode>& XMLNode::SelectAllChildren()
{
    Selection<XMLNode>& selection = GetKept().childSelection;
    Select(selection, m_children, nullptr);
    return selection;
}

XMLNode::Selection<XMLAttribute>& XMLNode::SelectAttributes(std::u16string_view name)
{
    Selection<XMLAttribute>& selection = GetKept().attributeSelection;
    Select(selection, m_attributes, &name);
    return selection;
}

XMLNode::Selection<XMLAttribute>& XMLNode::SelectAllAttributes()
{
    Selection<XMLAttribute>& selection = GetKept().attributeSelection;
    Select(selection, m_attributes, nullptr);
    return selection;
}

std::unique_ptr<XMLNode> XMLNode::Clone() const
{
    auto copy = std::make_unique<XMLNode>(m_name);
    copy->m_kind = m_kind;
    if (m_hasText && !m_text.empty())
        copy->SetText(m_text);
    for (const auto& child : m_children)
        copy->AddChild(child->Clone());
    for (const XMLAttribute* attribute : m_attributes)
        copy->AddAttribute(attribute->GetName(), attribute->GetValue());
    return copy;
}

void UnescapeXmlText(std::u16string& text)
{
    Unescape(text, false);
}

void TrimCharacters(std::u16string& text, std::u16string_view set)
{
    const std::size_t last = text.find_last_not_of(set);
    if (last == std::u16string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(set));
}

void TrimCharacter(std::u16string& text, char16_t ch)
{
    TrimCharacters(text, std::u16string_view(&ch, 1));
}

bool ContainsCharacter(std::u16string_view text, char16_t ch)
{
    return text.find(ch) != std::u16string_view::npos;
}

namespace zel {

XMLNode* CXMLParser::CreateDeclaration(bool withEncoding)
{
    auto root = std::make_unique<XMLNode>(u"xml");
    root->SetKind(XMLNode::kDeclaration);
    root->AddAttribute(std::make_unique<XMLAttribute>(u"version", u"1.0"));
    if (withEncoding)
        root->AddAttribute(std::make_unique<XMLAttribute>(u"encoding", u"utf-8"));
    m_root = std::move(root);
    return m_root.get();
}

int CXMLParser::DecodeText(std::u16string_view, std::u16string&)
{
    return 0;
}

BOOL CXMLParser::Parse(std::u16string_view text, bool wellFormed)
{
    std::unique_ptr<XMLNode> root;
    std::vector<XMLNode*> open;
    TagNesting nesting;
    std::size_t pos = 0;
    while (true) {
        const std::size_t lt = text.find(u'<', pos);
        // Mostly the empty run between two tags: looked at in place, copied only when it is text.
        const std::u16string_view between =
            TrimmedView(text.substr(pos, (lt == std::u16string_view::npos ? text.size() : lt) - pos), kSpace);
        if (!between.empty()) {
            if (open.empty())
                return FALSE;
            std::u16string segment(between);
            UnescapeXmlText(segment);
            std::u16string decoded;
            open.back()->SetText(DecodeText(segment, decoded) ? decoded : segment);
        }
        if (lt == std::u16string_view::npos)
            break;

        const std::size_t gt = text.find(u'>', lt + 1);
        if (gt == std::u16string_view::npos)
            return FALSE;
        std::u16string_view tag = text.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (tag.empty() || (wellFormed && !nesting.Take(tag)))
            return FALSE;

        XMLNode::Kind kind = XMLNode::kElement;
        bool empty = false;
        // A view of the tag: a settings text is thousands of them, each copy an allocation.
        std::u16string_view body = tag;
        if (body.front() == u'?') {
            kind = XMLNode::kDeclaration;
            // The writer puts " /" after the closing "?" of a declaration without content.
            body = TrimmedView(body, u"?/ \t\r\n");
        } else if (body.front() == u'/') {
            if (open.empty())
                return FALSE;
            open.pop_back();
            continue;
        } else if (body.back() == u'/') {
            empty = true;
            body.remove_suffix(1);
        }

        std::unique_ptr<XMLNode> node;
        if (!ContainsCharacter(body, u'=')) {
            node = std::make_unique<XMLNode>(TrimmedView(body, kSpace));
        } else {
            std::size_t nameEnd = body.find_first_of(kSpace);
            if (nameEnd == std::u16string_view::npos)
                nameEnd = body.size();
            node = std::make_unique<XMLNode>(body.substr(0, nameEnd));
            ReadAttributes(body.substr(nameEnd), *node);
        }
        node->SetKind(kind);

        if (static_cast<int>(open.size()) >= kMaxDepth)
            return FALSE;
        XMLNode* added = node.get();
        if (!root)
            root = std::move(node);
        else if (!open.empty())
            open.back()->AddChild(std::move(node));
        else
            return FALSE; // a second top-level element: the text is not one document
        if (!empty)
            open.push_back(added);
    }
    if (!root || (wellFormed && !nesting.Complete()))
        return FALSE;
    m_root = std::move(root);
    return TRUE;
}

void CXMLParser::Write(std::u16string& output, const XMLNode* node) const
{
    output.clear();
    output.reserve(1024);
    if (!node)
        node = m_root.get();
    if (node)
        WriteNode(output, *node);
}

BOOL CXMLParser::WriteToBuffer(std::span<char16_t> buffer, const XMLNode* node) const
{
    if (buffer.empty())
        return FALSE;
    std::u16string text;
    Write(text, node);
    const std::size_t count = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.begin(), count, buffer.begin());
    buffer[count] = u'\0';
    return count == text.size() ? TRUE : FALSE;
}

} // namespace zel
