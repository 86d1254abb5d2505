// The metadata document of a downloaded package is outside input: any bytes are read without
// reading outside them, whatever versions, texts and references they hold.

#include "online/model/COnlineMetadataXml.h"
#include "platform/base/Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Stands in for a catalog entry with no state behind it: getters return fixed or empty answers and
// setters drop what they are given, so one input's values can't affect the next run.
class SinkEntry : public IOnlineMetadataEntry {
public:
    std::u16string GetName() override { return u"x.jpg"; }
    int GetRating() override { return 0; }
    std::u16string GetCatalogCaption() override { return {}; }
    std::u16string GetDisplayText(int) override { return {}; }
    std::vector<std::u16string> GetItems(int) override { return {}; }
    bool GetValue(int, OnlineMetadataValue&) override { return false; }
    void SetRating(int) override {}
    void AssignCategoryPath(const std::vector<std::u16string>&) override {}
    void AssignKeywordPath(const std::vector<std::u16string>&) override {}
    // Spreads field numbers over twelve kinds, so 13 gives 1. A negative field keeps its sign, as
    // C++ remainder does.
    int GetFieldKind(int field) override { return field % 12; }
    // Accepts any item except an empty one, so the document's text decides which answer Read gets.
    bool IsInLookupList(int, const std::u16string& item) override { return !item.empty(); }
    void SetValue(int, const OnlineMetadataValue&) override {}
    void Commit() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = orquil::text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    SinkEntry entry;
    COnlineMetadataXml(0).Read(text, entry);
    // ParseCoordinate gets the whole converted text, not a value taken from the XML.
    COnlineMetadataXml::ParseCoordinate(text);
    return 0;
}
