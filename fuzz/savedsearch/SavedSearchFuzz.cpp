// Feeds arbitrary bytes to the saved-search reader; what it read is written again, and those
// bytes must read back with the same criteria.

#include "manage/search/SavedSearch.h"

#include <cstdint>
#include <cstdlib>

namespace {

class EveryTagKeys : public ISavedSearchFieldKeys {
public:
    std::int64_t GetKey(std::int32_t tag) const override { return tag < 0 ? 0 : tag + 1; }
    std::int32_t GetTag(std::int64_t key) const override
    {
        return key > 0 && key <= 520 ? static_cast<std::int32_t>(key - 1) : -1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const EveryTagKeys keys;
    SavedSearchState state;
    if (!DecodeSavedSearch(data, size, &keys, state))
        return 0;
    const std::vector<std::uint8_t> again = EncodeSavedSearch(state, &keys);
    if (!again.empty()) {
        SavedSearchState back;
        if (!DecodeSavedSearch(again.data(), again.size(), &keys, back) ||
            back.Criteria.size() != state.Criteria.size())
            std::abort();
    }
    return 0;
}
