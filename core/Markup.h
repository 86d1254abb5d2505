#pragma once
// A small read-only XML cursor for the replies of the online service, the account profile and
// the package manifests. Children are searched forward from the one found last at the same level,
// so the order of the elements in a document matters, as the readers of those formats expect.
// Element text decodes the five predefined entities and a leading CDATA section; every other
// ampersand (numeric references included) is kept as written, for the readers' own unescaping.
// Documents with a document type declaration are refused: no DTD, no external entities.

#include "platform/base/CString.h"

#include <string_view>
#include <vector>

class CMarkup {
public:
    CMarkup() = default;

    /// Parses the document; false (and an empty document) when it is not well-formed.
    bool SetDoc(const CString& text);
    bool SetDocUtf8(std::string_view utf8);
    bool IsWellFormed() const { return !m_nodes.empty(); }

    /// Finds the next element at the current level after the one found last; an empty name
    /// matches any element. A failed search leaves the position unchanged.
    bool FindElem(const char16_t* name = nullptr);
    /// Makes the element found last the current level; false when none was found.
    bool IntoElem();
    /// Returns to the level above, with the position on the element that was entered.
    bool OutOfElem();
    /// Goes back to the document level before its first element.
    void ResetPos();

    /// The found element's name, its text (empty when it holds elements) and an attribute.
    CString GetTagName() const;
    CString GetData() const;
    CString GetAttrib(const char16_t* name) const;

private:
    struct Node {
        std::u16string name;
        std::u16string text;
        std::vector<std::pair<std::u16string, std::u16string>> attributes;
        std::vector<int> children;
        bool hasChildElements = false;
    };
    friend struct CMarkupBuilder;

    int FoundNode() const;

    std::vector<Node> m_nodes; // node 0 is the document
    int m_parent = 0;
    int m_position = -1; // index into the parent's children of the element found last
    std::vector<std::pair<int, int>> m_levels;
};
