#pragma once
// The small DOM functions the album's settings, style and page documents share: a parse of a local
// file with the program's safe parser settings, the lookup rule of the album files (the first
// element of a name among all descendants, its value the text of its first child) and the one
// way every album document is written (UTF-8, CR LF, indented, no declaration). The parser is the
// XML library's module, opened on the first use.

#include "core/XmlDocument.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace album {

/// An owned parsed or built document.
using DocumentPtr = std::unique_ptr<orquil::xml::Document>;

/// What a build or write of a document throws: a name that is no XML name, a refused write.
struct XmlRefused {};
/// What it throws when the library runs out of memory.
struct XmlOutOfMemory {};

/// Parses a local file; null when it cannot be read, is not well formed or has no root, or when
/// the XML library cannot be opened.
DocumentPtr ParseFile(const std::filesystem::path& path);
/// A new document with that root; XmlRefused when the XML library cannot be opened or the name is
/// no XML name.
DocumentPtr NewDocument(const char16_t* rootName);

/// The first element of that name among the descendants of node, in document order; null when none.
orquil::xml::Node* FindElement(const orquil::xml::Node* node, const char16_t* name);
/// The text of the element's first child; nothing when the element or its first child is missing.
std::optional<std::u16string> ValueOf(const orquil::xml::Node* element);
/// ValueOf(FindElement(node, name)).
std::optional<std::u16string> FindValue(const orquil::xml::Node* node, const char16_t* name);
/// The element children of parent with that name, in order.
std::vector<orquil::xml::Node*> ChildElements(const orquil::xml::Node* parent,
                                                             const char16_t* name);

/// Leading blanks, a sign and decimal digits, saturated to the 32-bit range; no digits gives 0.
std::int32_t LenientInt(const std::u16string& text);
std::u16string DecimalText(std::int64_t value);

/// Appends <name>text</name> to parent and answers the new element; XmlRefused when name is no XML
/// name.
orquil::xml::Node* AppendText(orquil::xml::Node* parent, const char16_t* name,
                                             const std::u16string& text);
orquil::xml::Node* AppendElement(orquil::xml::Node* parent, const char16_t* name);

/// The document's root as bytes: UTF-8, CR LF, pretty-printed, no declaration. Throws XmlRefused or
/// XmlOutOfMemory.
std::string Serialize(const orquil::xml::Document& document);

/// Writes bytes to a new file that must not exist yet; a failed write removes what it made.
bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes);

/// Base64 with the standard alphabet; the decoder accepts line breaks. Nothing for bad input.
std::u16string Base64Encode(const std::uint8_t* data, std::size_t size);
std::optional<std::vector<std::uint8_t>> Base64Decode(const std::u16string& text);

} // namespace album
