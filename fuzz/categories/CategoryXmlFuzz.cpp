// Feeds arbitrary bytes to the receiver of the category XML carried in files, the same bytes
// split at line breaks to the receiver of keyword paths, to the readers of the metadata rows'
// stored forms and, as blocks, to the category trees' four drag formats.

#include "browser/categories/assign/CategoryDragFormats.h"
#include "browser/categories/assign/MetadataValueBlobs.h"
#include "metadata/CategoryKeywordText.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

namespace {

class CountingTrees : public ICategoryKeywordTrees {
public:
    bool CanCatalogue() override { return true; }
    void RemoveAllCategories() override {}
    void RemoveAllKeywords() override {}
    std::int64_t FindOrCreateCategory(std::int64_t parent, const std::u16string& name) override
    {
        return Find(parent, name);
    }
    std::int64_t FindOrCreateKeyword(std::int64_t parent, const std::u16string& name) override
    {
        return Find(parent, name);
    }
    void AssignCategory(std::int64_t) override {}
    void AssignKeyword(std::int64_t) override {}

private:
    std::int64_t Find(std::int64_t parent, const std::u16string& name)
    {
        auto [it, made] = m_ids.try_emplace({parent, name}, static_cast<std::int64_t>(m_ids.size()) + 1);
        return it->second;
    }
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> m_ids;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CountingTrees trees;
    ReceiveEmbeddedCategories(text, trees);

    std::vector<std::u16string> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        paths.push_back(orquil::text::Utf8ToUtf16(text.substr(start, end - start)));
        start = end + 1;
    }
    ReceiveEmbeddedKeywords(paths, trees);

    // Whatever was read writes back to bytes that read the same again.
    const std::vector<CommonFieldRecord> fields = ReadCommonFieldsBlob(data, size);
    const std::vector<std::uint8_t> fieldBytes = WriteCommonFieldsBlob(fields);
    if (ReadCommonFieldsBlob(fieldBytes.data(), fieldBytes.size()) != fields)
        __builtin_trap();
    const std::vector<SelectedValueRecord> values = ReadSelectedValues(data, size);
    const std::vector<std::uint8_t> valueBytes = WriteSelectedValues(values);
    if (valueBytes.size() != GetSelectedValuesSize(values) || ReadSelectedValues(valueBytes.data(), valueBytes.size()) != values)
        __builtin_trap();

    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto id = DecodeIdDropBlock(block); id && (*id <= 0 || size != 8))
        __builtin_trap();
    if (const auto value = DecodeValueDropBlock(block); value && (*value < 0 || *value > 5 || size != 4))
        __builtin_trap();
    if (const auto effect = DecodeDropEffectBlock(block); effect && *effect != 1 && *effect != 2)
        __builtin_trap();
    return 0;
}
