// Filter settings documents: numbers are written and read in the C locale whatever the user's.

#include "imaging/CEITCCXMLParser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

void AppendAscii(std::u16string& out, const char* begin, const char* end)
{
    for (const char* p = begin; p != end; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
}

void AppendInt(std::u16string& out, std::int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    AppendAscii(out, buffer, result.ptr);
}

void AppendDouble(std::u16string& out, double value, std::chars_format format, int precision)
{
    // Wide enough for the fixed form of the largest double.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec == std::errc())
        AppendAscii(out, buffer, result.ptr);
    else
        out.push_back(u'0');
}

/// The ASCII run that a number can be made of, from the first non-blank character.
std::string NumberPrefix(std::u16string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    std::string out;
    for (; at < text.size() && out.size() < 400; ++at) {
        const char16_t c = text[at];
        if (c >= 0x80)
            break;
        const char a = static_cast<char>(c);
        if ((a >= '0' && a <= '9') || a == '+' || a == '-' || a == '.' || a == 'e' || a == 'E' ||
            (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z'))
            out.push_back(a);
        else
            break;
    }
    return out;
}

std::u16string IntText(std::int64_t value)
{
    std::u16string text;
    AppendInt(text, value);
    return text;
}

} // namespace

std::int32_t ParameterTextToInt(std::u16string_view text)
{
    const std::string number = NumberPrefix(text);
    const char* begin = number.data();
    const char* end = begin + number.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    std::uint64_t magnitude = 0;
    bool any = false;
    for (const char* p = begin; p != end && *p >= '0' && *p <= '9'; ++p) {
        any = true;
        if (magnitude < (1ull << 40))
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (!any)
        return 0;
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (signedValue > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (signedValue < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(signedValue);
}

double ParameterTextToDouble(std::u16string_view text)
{
    const std::string number = NumberPrefix(text);
    const char* begin = number.data();
    const char* end = begin + number.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Past the range of a double: a negative exponent gives 0, any other the largest value.
        const std::string_view consumed(begin, static_cast<std::size_t>(result.ptr - begin));
        const std::size_t e = consumed.find_first_of("eE");
        value = e != std::string_view::npos && e + 1 < consumed.size() && consumed[e + 1] == '-' ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int CEITCCXMLParser::CreateCommand(std::u16string_view name)
{
    ClearIndex();
    XMLNode* declaration = CreateDeclaration(false);
    XMLNode* command = declaration->AddChild(std::make_unique<XMLNode>(u"command"));
    command->AddChild(std::make_unique<XMLNode>(u"name"))->SetText(name);
    command->AddChild(std::make_unique<XMLNode>(u"parameters"));
    return 1;
}

namespace {

XMLNode* ParametersOf(XMLNode* root)
{
    if (root == nullptr)
        return nullptr;
    XMLNode* command = root->GetName() == u"command" ? root : root->FindChild(u"command");
    return command ? command->FindChild(u"parameters") : nullptr;
}

} // namespace

void CEITCCXMLParser::IndexParameters()
{
    ClearIndex();
    m_indexed = true;
    XMLNode* parameters = ParametersOf(GetRoot());
    if (parameters == nullptr)
        return;
    ReserveIndex(parameters->GetChildren().size());
    for (const auto& child : parameters->GetChildren())
        if (child->FindAttribute(u"id") != nullptr)
            AddToIndex(child.get());
}

CEITCCXMLParser::ParameterKey CEITCCXMLParser::KeyOf(const XMLNode* node)
{
    const XMLAttribute* id = node->FindAttribute(u"id");
    return ParameterKey{node->GetName(), id != nullptr ? std::u16string_view(id->GetValue()) : std::u16string_view()};
}

std::size_t CEITCCXMLParser::HashOf(const ParameterKey& key)
{
    const std::hash<std::u16string_view> hash;
    return hash(key.id) * 31 + hash(key.type);
}

void CEITCCXMLParser::ClearIndex()
{
    m_slots.clear();
    m_indexCount = 0;
    m_indexed = false;
}

XMLNode* CEITCCXMLParser::LookUp(const ParameterKey& key, std::size_t hash) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask; m_slots[i].node != nullptr; i = (i + 1) & mask) {
        if (m_slots[i].hash != hash)
            continue;
        const ParameterKey other = KeyOf(m_slots[i].node);
        if (other.type == key.type && other.id == key.id)
            return m_slots[i].node;
    }
    return nullptr;
}

void CEITCCXMLParser::AddToIndex(XMLNode* node)
{
    const ParameterKey key = KeyOf(node);
    const std::size_t hash = HashOf(key);
    if (LookUp(key, hash) != nullptr)
        return;
    ReserveIndex(m_indexCount + 1);
    Place(IndexSlot{hash, node});
    ++m_indexCount;
}

void CEITCCXMLParser::ReserveIndex(std::size_t count)
{
    std::size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    if (size <= m_slots.size())
        return;
    std::vector<IndexSlot> old(size);
    old.swap(m_slots);
    for (const IndexSlot& slot : old)
        if (slot.node != nullptr)
            Place(slot);
}

void CEITCCXMLParser::Place(const IndexSlot& slot)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (m_slots[i].node != nullptr)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

XMLNode* CEITCCXMLParser::FindParameter(std::u16string_view id, std::u16string_view type, bool create)
{
    if (m_indexed) {
        // The table keeps the first parameter of a kind and id, as the walk below finds it.
        const ParameterKey key{type, id};
        if (XMLNode* found = LookUp(key, HashOf(key)))
            return found;
        XMLNode* parameters = create ? ParametersOf(GetRoot()) : nullptr;
        if (parameters == nullptr)
            return nullptr;
        XMLNode* node = parameters->AddChild(std::make_unique<XMLNode>(type));
        node->AddAttribute(u"id", std::u16string(id));
        AddToIndex(node);
        return node;
    }
    XMLNode* root = GetRoot();
    if (root == nullptr)
        return nullptr;
    XMLNode* command = root->GetName() == u"command" ? root : root->FindChild(u"command");
    if (command == nullptr)
        return nullptr;
    XMLNode* parameters = command->FindChild(u"parameters");
    if (parameters == nullptr)
        return nullptr;
    for (const auto& child : parameters->GetChildren()) {
        if (child->GetName() != type)
            continue;
        const XMLAttribute* attribute = child->FindAttribute(u"id");
        if (attribute != nullptr && attribute->GetValue() == id)
            return child.get();
    }
    if (!create)
        return nullptr;
    XMLNode* node = parameters->AddChild(std::make_unique<XMLNode>(type));
    node->AddAttribute(u"id", std::u16string(id));
    return node;
}

int CEITCCXMLParser::WriteInt(std::u16string_view id, std::int32_t value)
{
    XMLNode* node = FindParameter(id, u"int", true);
    if (node == nullptr)
        return 0;
    node->SetText(IntText(value));
    return 1;
}

int CEITCCXMLParser::WriteDword(std::u16string_view id, std::uint32_t value)
{
    XMLNode* node = FindParameter(id, u"dword", true);
    if (node == nullptr)
        return 0;
    node->SetText(IntText(static_cast<std::int32_t>(value)));
    return 1;
}

int CEITCCXMLParser::WriteFloat(std::u16string_view id, double value)
{
    XMLNode* node = FindParameter(id, u"float", true);
    if (node == nullptr)
        return 0;
    std::u16string text;
    AppendDouble(text, value, std::chars_format::fixed, 6);
    node->SetText(text);
    return 1;
}

int CEITCCXMLParser::AddStringParam(std::u16string_view id, std::u16string_view text)
{
    XMLNode* node = FindParameter(id, u"string", true);
    if (node == nullptr)
        return 0;
    node->SetText(text);
    return 1;
}

int CEITCCXMLParser::WriteIntArray(std::u16string_view id, const std::int32_t* values, std::size_t count)
{
    XMLNode* node = FindParameter(id, u"int-array", true);
    if (node == nullptr)
        return 0;
    std::u16string text = IntText(static_cast<std::int64_t>(count)) + u" ";
    for (std::size_t i = 0; i < count; ++i) {
        AppendInt(text, values[i]);
        text.push_back(u' ');
    }
    node->SetText(text);
    return 1;
}

int CEITCCXMLParser::WriteFloatArray(std::u16string_view id, const double* values, std::size_t count)
{
    XMLNode* node = FindParameter(id, u"float-array", true);
    if (node == nullptr)
        return 0;
    std::u16string text = IntText(static_cast<std::int64_t>(count)) + u" ";
    for (std::size_t i = 0; i < count; ++i) {
        AppendDouble(text, values[i], std::chars_format::general, 6);
        text.push_back(u' ');
    }
    node->SetText(text);
    return 1;
}

int CEITCCXMLParser::WriteByteArray(std::u16string_view id, const std::uint8_t* values, std::size_t count)
{
    XMLNode* node = FindParameter(id, u"byte-array", true);
    if (node == nullptr)
        return 0;
    std::u16string text = IntText(static_cast<std::int64_t>(count)) + u" ";
    for (std::size_t i = 0; i < count; ++i) {
        AppendInt(text, values[i]);
        text.push_back(u' ');
    }
    node->SetText(text);
    return 1;
}

int CEITCCXMLParser::ReadDword(std::u16string_view id, std::int32_t& value)
{
    XMLNode* node = FindParameter(id, u"dword", false);
    if (node == nullptr)
        return 0;
    const std::u16string* text = node->GetText();
    value = text ? ParameterTextToInt(*text) : 0;
    return 1;
}

std::optional<std::u16string> CEITCCXMLParser::ReadStringCopy(std::u16string_view id)
{
    XMLNode* node = FindParameter(id, u"string", false);
    if (node == nullptr || node->GetText() == nullptr)
        return std::nullopt;
    return *node->GetText();
}

int CEITCCXMLParser::ReadInt(std::u16string_view id, std::int32_t& value)
{
    XMLNode* node = FindParameter(id, u"int", false);
    if (node == nullptr)
        return 0;
    const std::u16string* text = node->GetText();
    value = text ? ParameterTextToInt(*text) : 0;
    return 1;
}

int CEITCCXMLParser::ReadFloat(std::u16string_view id, double& value)
{
    XMLNode* node = FindParameter(id, u"float", false);
    if (node == nullptr)
        return 0;
    const std::u16string* text = node->GetText();
    value = text ? ParameterTextToDouble(*text) : 0.0;
    return 1;
}

int CEITCCXMLParser::ReadString(std::u16string_view id, std::u16string& value, std::size_t maxLength)
{
    XMLNode* node = FindParameter(id, u"string", false);
    if (node == nullptr)
        return 0;
    if (const std::u16string* text = node->GetText())
        value = text->substr(0, maxLength == 0 ? 0 : maxLength - 1);
    return 1;
}

namespace {

/// Walks an array text: the count, then one number after each following blank.
template <class Store>
int ReadArrayText(const std::u16string* text, std::size_t capacity, std::int32_t& count, Store store, bool floats)
{
    if (text == nullptr) {
        count = 0;
        return 1;
    }
    const std::int32_t stored = ParameterTextToInt(*text);
    // Every number takes at least two characters, so a count the text cannot hold is refused too.
    if (stored < 0 || static_cast<std::size_t>(stored) > capacity || static_cast<std::size_t>(stored) > text->size())
        return 0;
    count = stored;
    std::size_t at = 0;
    for (std::int32_t i = 0; i < stored; ++i) {
        const std::size_t blank = text->find(u' ', at);
        if (blank == std::u16string::npos)
            return 0;
        at = blank + 1;
        const std::u16string_view rest = std::u16string_view(*text).substr(at);
        if (floats)
            store(i, ParameterTextToDouble(rest));
        else
            store(i, static_cast<double>(ParameterTextToInt(rest)));
    }
    return 1;
}

} // namespace

int CEITCCXMLParser::ReadIntArray(std::u16string_view id, std::int32_t* values, std::size_t capacity, std::int32_t& count)
{
    XMLNode* node = FindParameter(id, u"int-array", false);
    if (node == nullptr)
        return 0;
    return ReadArrayText(
        node->GetText(), capacity, count,
        [values](std::int32_t i, double v) { values[i] = static_cast<std::int32_t>(v); }, false);
}

int CEITCCXMLParser::ReadFloatArray(std::u16string_view id, double* values, std::size_t capacity, std::int32_t& count)
{
    XMLNode* node = FindParameter(id, u"float-array", false);
    if (node == nullptr)
        return 0;
    return ReadArrayText(node->GetText(), capacity, count, [values](std::int32_t i, double v) { values[i] = v; }, true);
}

int CEITCCXMLParser::ReadByteArray(std::u16string_view id, std::uint8_t* values, std::size_t capacity,
                                   std::int32_t& count)
{
    if (values == nullptr)
        return 0;
    XMLNode* node = FindParameter(id, u"byte-array", false);
    if (node == nullptr)
        return 0;
    return ReadArrayText(
        node->GetText(), capacity, count,
        [values](std::int32_t i, double v) { values[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(v)); },
        false);
}

int CEITCCXMLParser::ReadByteArrayCount(std::u16string_view id, std::int32_t& count)
{
    XMLNode* node = FindParameter(id, u"byte-array", false);
    if (node == nullptr)
        return 0;
    const std::u16string* text = node->GetText();
    const std::int32_t stored = text ? ParameterTextToInt(*text) : 0;
    count = stored < 0 ? 0 : stored;
    return 1;
}

int CEITCCXMLParser::ReadFloatVector(std::u16string_view id, std::vector<double>& values, std::size_t capacity)
{
    XMLNode* node = FindParameter(id, u"float-array", false);
    if (node == nullptr)
        return 0;
    std::vector<double> read;
    std::int32_t count = 0;
    const int result = ReadArrayText(
        node->GetText(), capacity, count,
        [&read](std::int32_t i, double v) {
            read.resize(static_cast<std::size_t>(i) + 1);
            read[static_cast<std::size_t>(i)] = v;
        },
        true);
    if (result == 0 && count == 0 && read.empty())
        return 0;
    read.resize(static_cast<std::size_t>(count));
    values = std::move(read);
    return result;
}
