/*
 * Turns a profile file into a document, flattens one element of it into key and value records, and
 * reads settings out of those records. AddElementToTable writes each path into field 0 and its
 * value into field 1 of the same record, which is the layout Lookup expects. A reader calls Begin
 * first, then the typed reads, then End. A missing key leaves the setting as it was, while a value
 * that cannot be converted is reported through Note to the target's debug information.
 */
#include "batch/settings/ProfileReader.h"

#include "core/XmlLibrary.h"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

ProfileDocument ParseProfileDocument(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    const std::string shownPath = path.ToUtf8();
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined gives false,
    // as a directory does.
    if (!std::filesystem::is_regular_file(std::filesystem::path(shownPath), error)) {
        std::cerr << "\nError during parsing: '" << shownPath << "'\nException message is:  \nnot a file" << std::endl;
        return nullptr;
    }
    std::u16string openError;
    orquil::xml::IXmlLibrary* library = orquil::xml::OpenXmlLibrary(openError);
    if (!library) {
        std::cerr << "\nError during parsing: '" << shownPath << "'\nException message is:  \n"
                  << CString(openError).ToUtf8() << std::endl;
        return nullptr;
    }
    auto document = std::make_unique<orquil::xml::Document>();
    // Whatever the parser had already put into the document is freed on this return, so the caller
    // sees either a complete document or none.
    if (!library->ParseProfile(path.Str(), *document))
        return nullptr;
    return document;
}

CString GetElementPath(const ProfileNode* node)
{
    std::vector<const std::u16string*> names;
    // Collects names from the node upwards, so the loop below walks them backwards: a node B under
    // root A gives "A.B".
    for (const ProfileNode* at = node; at && at->type != orquil::xml::NodeType::Document; at = at->parent)
        names.push_back(&at->name);
    CString path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.IsEmpty())
            path += u'.';
        path += **name;
    }
    return path;
}

void AddElementToTable(const ProfileNode* element, CXTable& table, int32_t mode)
{
    if (!element)
        return;
    const bool elements = (mode & (ADD_ELEMENTS_AND_ATTRIBUTES | ADD_ELEMENTS)) != 0;
    const bool attributes = (mode & (ADD_ELEMENTS_AND_ATTRIBUTES | ADD_ATTRIBUTES)) != 0;
    // Depth first in document order, without recursion, so a deeply nested file cannot exhaust
    // the stack; each node carries its own path.
    struct Pending {
        const ProfileNode* node;
        CString path;
        int depth;
    };
    std::vector<Pending> stack;
    // Paths start at the document's root even when a nested element is given, so a reader's prefix
    // has to spell the whole way down to it.
    stack.push_back({element, GetElementPath(element), 0});
    while (!stack.empty()) {
        Pending at = std::move(stack.back());
        stack.pop_back();
        if (at.node->type != orquil::xml::NodeType::Element)
            continue;
        if (elements) {
            // Fields 0 and 1 are appended in pairs. Adding to only one of them would shift later
            // values away from their keys.
            table.AppendString(0, at.path);
            table.Append(1, new CXTNull);
        }
        if (attributes) {
            for (const auto& [name, value] : at.node->attributes) {
                table.AppendString(0, at.path + u"@" + name);
                table.Append(1, new CXTStr(CString(value)));
            }
        }
        // The given element has depth 0, so one at depth 32 is still recorded with its attributes
        // and only its children are dropped.
        if (at.depth >= kMaxElementDepth)
            continue;
        std::vector<Pending> children;
        for (const ProfileNode* child = at.node->firstChild; child; child = child->nextSibling)
            if (child->type == orquil::xml::NodeType::Element)
                children.push_back({child, at.path + u"." + child->name, at.depth + 1});
        // The stack gives back the last node pushed, so the children go on in reverse and the
        // first child is handled next.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(std::move(*child));
    }
}

bool CBatchReader::Begin(CBatchProOperation* target, const ProfileNode* element, const CString& prefix)
{
    if (!target || !element)
        return false;
    m_target = target;
    m_prefix = prefix;
    // Records left from an earlier load would repeat the keys, and Lookup gives nothing for a
    // repeated key.
    Clear();
    AddElementToTable(element, *this, ADD_ELEMENTS_AND_ATTRIBUTES);
    return true;
}

std::optional<CString> CBatchReader::LookupText(const CString& key) const
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return std::nullopt;
    return value->GetText();
}

void CBatchReader::Note(const char16_t* what, const CString& key, const CString& text)
{
    // m_target is used unchecked: Begin sets it before loading the records, and a read gets here
    // only after finding one.
    m_target->AppendDebugInfo(CString(what) + FullKey(key) + u" = " + text);
}

void CBatchReader::ReadBool(const CString& key, int32_t& field)
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return;
    try {
        // GetBool throws before the assignment happens, so a refused text such as "1" leaves the
        // field with its earlier value.
        field = value->GetBool();
    } catch (const CXTException&) {
        Note(u"invalid value : ", key, value->GetText());
    }
}

void CBatchReader::ReadInt(const CString& key, int32_t& field)
{
    ReadInt(key, [&field](int32_t number) { field = number; });
}

void CBatchReader::ReadInt(const CString& key, const std::function<void(int32_t)>& setter)
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return;
    try {
        // The setter runs inside the try, so a CXTException it throws is noted like a failed
        // conversion.
        setter(value->GetInt());
    } catch (const CXTException&) {
        Note(u"invalid value : ", key, value->GetText());
    }
}

void CBatchReader::ReadDouble(const CString& key, double& field)
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return;
    try {
        field = value->GetDouble();
    } catch (const CXTException&) {
        Note(u"invalid value : ", key, value->GetText());
    }
}

void CBatchReader::ReadText(const CString& key, const std::function<bool(const CString&)>& setter)
{
    const auto text = LookupText(key);
    if (!text)
        return;
    if (!setter(*text))
        Note(u"unknown name : ", key, *text);
}

// The fallback is stored only when the key is present but its name has no code above 0. With field
// 3 and fallback 0, an absent key keeps 3, while an unknown name stores 0 and adds a line.
void CBatchReader::ReadCode(const CString& key, int32_t& field, int32_t fallback, const CString& namePrefix)
{
    ReadText(key, [&](const CString& text) {
        const int32_t code = m_target->FindCode(namePrefix + text);
        field = code > 0 ? code : fallback;
        return code > 0;
    });
}
