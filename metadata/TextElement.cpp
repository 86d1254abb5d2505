/*
 * Stores a list of texts behind an element's untyped values pointer, and reads, copies and frees
 * it again. The count alone tells the shape: with one value the pointer is the text itself, with
 * more it is an array of pointers to separately allocated texts. Reading and freeing both go
 * through TextValueCount to tell them apart.
 */
#include "metadata/TextElement.h"

#include "core/StringTable.h"
#include "metadata/MetadataText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orquil::metadata {
namespace {

char* DuplicateText(std::string_view text)
{
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

} // namespace

int TextValueCount(const IptcMetadataItem& item)
{
    // Null values count as none whatever valueCount says, so a result above 0 guarantees a
    // non-null pointer.
    return item.values == nullptr ? 0 : std::max(item.valueCount, 0);
}

const char* TextValueAt(const IptcMetadataItem& item, int index)
{
    const int count = TextValueCount(item);
    if (index < 0 || index >= count)
        return nullptr;
    if (count == 1)
        return static_cast<const char*>(item.values);
    return static_cast<char* const*>(item.values)[index];
}

void FreeTextValues(IptcMetadataItem& item)
{
    const int count = TextValueCount(item);
    if (count > 1) {
        auto** texts = static_cast<char**>(item.values);
        for (int i = 0; i < count; ++i)
            std::free(texts[i]);
    }
    std::free(item.values);
    item.values = nullptr;
    item.valueCount = 0;
}

bool SetTextValues(IptcMetadataItem& item, const std::vector<std::string>& values)
{
    // From here the element is empty, and values is assigned again only once complete, so a failed
    // allocation leaves null and 0 rather than half a list.
    FreeTextValues(item);
    if (values.empty())
        return true;
    if (values.size() == 1) {
        item.values = DuplicateText(values.front());
        item.valueCount = item.values != nullptr ? 1 : 0;
        return item.values != nullptr;
    }
    auto** texts = static_cast<char**>(std::calloc(values.size(), sizeof(char*)));
    if (texts == nullptr)
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        texts[i] = DuplicateText(values[i]);
        if (texts[i] == nullptr) {
            // Failure at i = 2 frees texts 0 and 1, then the array.
            for (std::size_t j = 0; j < i; ++j)
                std::free(texts[j]);
            std::free(texts);
            return false;
        }
    }
    item.values = texts;
    item.valueCount = static_cast<std::int32_t>(values.size());
    return true;
}

bool CopyTextValues(IptcMetadataItem& target, const IptcMetadataItem& source)
{
    // The texts are gathered before SetTextValues frees the target's, which is what allows target
    // and source to be the same element.
    std::vector<std::string> values;
    const int count = TextValueCount(source);
    for (int i = 0; i < count; ++i) {
        const char* text = TextValueAt(source, i);
        // A null slot becomes an empty text, so the later values keep their index.
        values.emplace_back(text != nullptr ? text : "");
    }
    target.key = source.key;
    return SetTextValues(target, values);
}

IptcMetadataItem* CopyTextElement(const IptcMetadataItem& source)
{
    // The memory must be zeroed: SetTextValues first frees the old values, which here have to be a
    // null pointer.
    auto* copy = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
    if (copy == nullptr)
        return nullptr;
    CopyTextValues(*copy, source);
    return copy;
}

void DeleteTextElement(IptcMetadataItem* item)
{
    if (item == nullptr)
        return;
    FreeTextValues(*item);
    std::free(item);
}

std::string CutUtf8(std::string_view text, std::size_t limit)
{
    return std::string(text.substr(0, Utf8PrefixLength(text, limit)));
}

int AppendValuesTo(const IptcMetadataItem& item, StringTable& table)
{
    const int count = TextValueCount(item);
    if (count == 0)
        return 0;
    table.SetOwnsItems(true);
    for (int i = 0; i < count; ++i) {
        const char* text = TextValueAt(item, i);
        if (text == nullptr)
            continue;
        const std::u16string wide = AnsiToWide(text);
        auto* copy = new char16_t[wide.size() + 1];
        std::copy(wide.begin(), wide.end(), copy);
        copy[wide.size()] = 0;
        table.Add(copy);
    }
    // A flag, not a count: three values also give 1, and so do values that are all null.
    return 1;
}

} // namespace orquil::metadata
