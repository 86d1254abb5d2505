#pragma once
// An XML document as plain data, and what the XML module (`OrquilXml.so` beside the programs) does
// with it: the parser and what it links (some 7 MB resident with its network accessor) would
// otherwise be loaded at every start, and nothing reads XML before the first screen. Shared by the
// programs and the module; nothing else of ours is in this header, so the module links nothing of
// ours.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orquil::xml {

/// The node kinds, numbered as the DOM numbers them.
enum class NodeType : std::uint8_t {
    Element = 1,
    Text = 3,
    CData = 4,
    EntityReference = 5,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
};

/// One node: its DOM name and value, an element's attributes in the parser's order, and its links.
class Document;

struct Node {
    NodeType type = NodeType::Element;
    std::u16string name;
    std::u16string value;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* lastChild = nullptr;
    Node* nextSibling = nullptr;
    /// The document that holds it.
    Document* owner = nullptr;

    /// The attribute's value; empty when there is none (as the DOM answers).
    std::u16string Attribute(std::u16string_view attributeName) const
    {
        for (const auto& [key, text] : attributes)
            if (key == attributeName)
                return text;
        return {};
    }
};

/// The nodes of a document, held flat so that neither a deep document nor its end recurses.
class Document {
public:
    Document()
    {
        Node& root = m_nodes.emplace_back();
        root.type = NodeType::Document;
        root.name = u"#document";
        root.owner = this;
    }
    // Its nodes point at it.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Node& Root() { return m_nodes.front(); }
    const Node& Root() const { return m_nodes.front(); }
    /// The first element child of the document; null when none.
    Node* DocumentElement() const
    {
        for (Node* child = m_nodes.front().firstChild; child; child = child->nextSibling)
            if (child->type == NodeType::Element)
                return child;
        return nullptr;
    }
    /// A new last child of parent.
    Node* Append(Node& parent, NodeType type, std::u16string name, std::u16string value = {})
    {
        Node& made = m_nodes.emplace_back();
        made.type = type;
        made.name = std::move(name);
        made.value = std::move(value);
        made.parent = &parent;
        made.owner = this;
        if (parent.lastChild)
            parent.lastChild->nextSibling = &made;
        else
            parent.firstChild = &made;
        parent.lastChild = &made;
        return &made;
    }

    /// The identifiers of the document type declaration, when there is one.
    std::u16string doctypePublicId;
    std::u16string doctypeSystemId;

private:
    std::deque<Node> m_nodes;
};

/// How a parse of a text went.
enum class ParseResult { Read, Malformed, Refused, Failed };
/// How a write went.
enum class WriteResult { Written, Refused, OutOfMemory };

/// What the module does. Every parse refuses DTDs and entities from outside and bounds entity
/// expansion, so a document of nested entities cannot exhaust memory.
class IXmlLibrary {
public:
    /// Entity expansions one document may make; the parse fails past it.
    static constexpr unsigned kEntityExpansionLimit = 100;

    /// A local file (a path of the native code page), without validation, quietly; false when it
    /// cannot be read, reports any error or has no root element.
    virtual bool ParseFile(const std::string& path, Document& document) = 0;
    /// A text in memory, without validation: Malformed when the parser reported errors, Refused
    /// with the library's message when it gave up, Failed for any other failure.
    virtual ParseResult ParseText(std::string_view bytes, Document& document, std::string& message) = 0;
    /// A batch profile file through the load-and-save parser, any error refusing it; the
    /// diagnostics go to the standard streams.
    virtual bool ParseProfile(const std::u16string& path, Document& document) = 0;

    /// Whether name may name an element or an attribute.
    virtual bool IsName(const std::u16string& name) = 0;
    /// The document element as UTF-8 with CR LF line ends, indented as the library indents (with a
    /// leading line break and blank lines between the root's children), without a declaration.
    virtual WriteResult WriteIndented(const Document& document, std::string& bytes) = 0;
    /// The document element as a string with CR LF line ends, not indented; an element is written,
    /// so there is no declaration.
    virtual WriteResult WriteString(const Document& document, std::u16string& text) = 0;

    /// Base64 with the standard alphabet and a line feed every 76 columns; empty when it fails.
    virtual std::string Base64Encode(const std::uint8_t* data, std::size_t size) = 0;
    /// Base64 as RFC 2045 reads it; false for bad input.
    virtual bool Base64Decode(const std::string& text, std::vector<std::uint8_t>& bytes) = 0;

protected:
    ~IXmlLibrary() = default;
};

/// The module's entry point: its one library, which lives as long as the module.
using XmlLibraryEntryFunction = IXmlLibrary* (*)();
inline constexpr char kXmlLibraryEntryName[] = "OrquilXmlLibrary";
/// The module's file, beside the programs.
inline constexpr char kXmlLibraryModuleName[] = "OrquilXml.so";

} // namespace orquil::xml
