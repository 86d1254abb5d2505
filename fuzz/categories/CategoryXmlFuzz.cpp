// Feeds arbitrary bytes to the receiver of the category XML carried in files, and the same bytes
// split at line breaks to the receiver of keyword paths.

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
    return 0;
}
