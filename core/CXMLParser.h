#pragma once
// The program's own small XML reader and writer, for the short XML texts it builds and reads
// itself (filter and develop parameters, editing operations, presets). It knows elements,
// attributes, element text, the declaration and the entities &amp; &lt; &gt; (plus &quot; in
// attribute values), and nothing more.

#include "platform/base/WinTypes.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class XMLAttribute {
public:
    XMLAttribute(std::u16string_view name, std::u16string_view value) : m_name(name), m_value(value) {}
    /// The same with the strings moved in.
    static XMLAttribute Adopting(std::u16string name, std::u16string value)
    {
        XMLAttribute attribute{std::u16string_view{}, std::u16string_view{}};
        attribute.m_name = std::move(name);
        attribute.m_value = std::move(value);
        return attribute;
    }

    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetValue() const { return m_value; }
    void SetValue(std::u16string_view value) { m_value = value; }

    std::unique_ptr<XMLAttribute> Clone() const { return std::make_unique<XMLAttribute>(m_name, m_value); }

private:
    std::u16string m_name;
    std::u16string m_value;
};

/// The attributes of an element in their order. The first lives in the list itself: most elements
/// of a settings text have one, and a separate block for it and for the list was two allocations
/// of every element read.
class XMLAttributeList {
public:
    class const_iterator {
    public:
        const_iterator(const XMLAttributeList* list, std::size_t index) : m_list(list), m_index(index) {}
        XMLAttribute* operator*() const { return (*m_list)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const XMLAttributeList* m_list;
        std::size_t m_index;
    };

    XMLAttributeList() = default;
    XMLAttributeList(const XMLAttributeList&) = delete;
    XMLAttributeList& operator=(const XMLAttributeList&) = delete;

    std::size_t size() const { return m_hasFirst ? 1 + m_rest.size() : 0; }
    bool empty() const { return !m_hasFirst; }
    XMLAttribute* operator[](std::size_t index) const { return index == 0 ? &m_first : m_rest[index - 1].get(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    /// Answers the attribute as held.
    XMLAttribute* Add(XMLAttribute&& attribute);

private:
    mutable XMLAttribute m_first{std::u16string_view{}, std::u16string_view{}};
    bool m_hasFirst = false;
    std::vector<std::unique_ptr<XMLAttribute>> m_rest;
};

class XMLNode {
public:
    enum Kind : std::int32_t { kElement = 0, kDeclaration = 1 };

    /// A selection made by one of the Select calls, walked by its cursor.
    template <class T> struct Selection {
        int cursor = 0;
        std::vector<T*> items;
        /// The item at the cursor, advancing it; null at the end.
        T* Next() { return cursor < static_cast<int>(items.size()) ? items[cursor++] : nullptr; }
    };

    explicit XMLNode(std::u16string_view name) : m_name(name) {}
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;
    ~XMLNode();

    /// The node owns what it receives; answers the added node.
    XMLNode* AddChild(std::unique_ptr<XMLNode> node);
    XMLAttribute* AddAttribute(std::unique_ptr<XMLAttribute> attribute);
    XMLAttribute* AddAttribute(std::u16string name, std::u16string value);

    const std::u16string& GetName() const { return m_name; }
    void SetName(std::u16string_view name) { m_name = name; }
    /// The text, or null when the node has none.
    const std::u16string* GetText() const { return m_hasText ? &m_text : nullptr; }
    void SetText(std::u16string_view text);
    void ClearText();
    Kind GetKind() const { return m_kind; }
    void SetKind(Kind kind) { m_kind = kind; }

    /// Null for no or empty text; the text itself when it needs no escaping; otherwise an escaped copy
    /// ("&", "<", ">" as entities) that the node keeps until the next call.
    const std::u16string* GetEscapedText();

    const std::vector<std::unique_ptr<XMLNode>>& GetChildren() const { return m_children; }
    const XMLAttributeList& GetAttributes() const { return m_attributes; }

    /// First child or attribute with exactly this name (case matters), or null.
    XMLNode* FindChild(std::u16string_view name) const;
    XMLAttribute* FindAttribute(std::u16string_view name) const;

    Selection<XMLNode>& SelectChildren(std::u16string_view name);
    Selection<XMLNode>& SelectAllChildren();
    Selection<XMLAttribute>& SelectAttributes(std::u16string_view name);
    Selection<XMLAttribute>& SelectAllAttributes();

    /// Deep copy: name, kind, text (only when not empty), children and attributes in order.
    std::unique_ptr<XMLNode> Clone() const;

private:
    XMLAttributeList m_attributes;
    std::vector<std::unique_ptr<XMLNode>> m_children;
    std::u16string m_name;
    std::u16string m_text;
    bool m_hasText = false;
    Kind m_kind = kElement;
    // What the few callers of the escaping and the selections keep, made when first asked: a
    // settings text is thousands of nodes that never use them.
    struct Kept {
        std::u16string escapedText;
        Selection<XMLAttribute> attributeSelection;
        Selection<XMLNode> childSelection;
    };
    Kept& GetKept();
    std::unique_ptr<Kept> m_kept;
};

// Text helpers of the reader.

/// Replaces &amp; &lt; &gt; by their characters in one pass; any other "&" stays.
void UnescapeXmlText(std::u16string& text);
/// Removes every trailing, then every leading character that is in the set.
void TrimCharacters(std::u16string& text, std::u16string_view set);
void TrimCharacter(std::u16string& text, char16_t ch);
bool ContainsCharacter(std::u16string_view text, char16_t ch);

namespace zel {

class CXMLParser {
public:
    CXMLParser() = default;
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;
    virtual ~CXMLParser() = default;

    XMLNode* GetRoot() const { return m_root.get(); }
    void SetRoot(std::unique_ptr<XMLNode> root) { m_root = std::move(root); }

    /// A new root "xml" (a declaration) with version="1.0" and, when asked, encoding="utf-8".
    XMLNode* CreateDeclaration(bool withEncoding);

    /// Builds a tree from the text; on success it becomes the root, on failure the root stays.
    /// The reader takes unclosed and crossed tags; with wellFormed it refuses them too (every
    /// element closed in order, one outermost element), in the same pass over the text.
    BOOL Parse(std::u16string_view text, bool wellFormed = false);

    /// The text of the node (the root when null), replacing the output's content.
    void Write(std::u16string& output, const XMLNode* node = nullptr) const;
    /// The same copied into a caller buffer and terminated; a text that does not fit is cut.
    /// Answers TRUE when the whole text fit.
    BOOL WriteToBuffer(std::span<char16_t> buffer, const XMLNode* node = nullptr) const;

    /// Hook for subclasses to transform element text after entity decoding: non-zero when it
    /// wrote a replacement into output.
    virtual int DecodeText(std::u16string_view input, std::u16string& output);

    /// Deeper documents are refused, so that a hostile text cannot exhaust the stack.
    static constexpr int kMaxDepth = 512;

private:
    std::unique_ptr<XMLNode> m_root;
};

} // namespace zel
