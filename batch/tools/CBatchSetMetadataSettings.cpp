// The fields the set-metadata tool offers, and its settings, templates and value lists under the
// program key's "BatchSetMetadata".

#include "batch/tools/CBatchSetMetadata.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>

namespace {

enum class ItemClass { String, Numeric, MultiValue, Category, Date, Combo };

struct FieldRow {
    const char16_t* name;
    ItemClass itemClass;
    int kind;
    int tag;
    int tab;
    int control;
    int secondControl;
    int maxLength;
};

// Catalogue, EXIF, then the IPTC rows that are built only when the IPTC fields are offered.
constexpr FieldRow kFieldRows[] = {
    {u"BatchSetMetadataCaption", ItemClass::String, 2, 19, 4616, 4350, 0, -1},
    {u"BatchSetMetadataDBAuthor", ItemClass::String, 2, 17, 4616, 4364, 0, -1},
    {u"BatchSetMetadataNotes", ItemClass::String, 2, 20, 4616, 4438, 0, -1},
    {u"BatchSetMetadataKeywords", ItemClass::MultiValue, 2, 22, 4616, 4430, 0, -1},
    {u"BatchSetMetadataDBRating", ItemClass::Combo, 2, 21, 4616, 4369, 4371, -1},
    {u"BatchSetMetadataDBDateTime", ItemClass::Date, 2, 18, 4616, 4366, 4368, -1},
    {u"BatchSetMetadataCategories", ItemClass::Category, 2, 23, 4616, 4432, 0, -1},
    {u"BatchSetMetadataImageDescription", ItemClass::String, 4, 54, 4617, 4372, 0, -1},
    {u"BatchSetMetadataArtist", ItemClass::String, 4, 63, 4617, 4348, 0, -1},
    {u"BatchSetMetadataCopyright", ItemClass::String, 4, 69, 4617, 4353, 0, -1},
    {u"BatchSetMetadataUserComment", ItemClass::String, 4, 99, 4617, 4457, 0, -1},
    {u"BatchSetMetadataMake", ItemClass::String, 4, 55, 4617, 4434, 0, -1},
    {u"BatchSetMetadataModel", ItemClass::String, 4, 56, 4617, 4436, 0, -1},
    {u"BatchSetMetadataPixelX", ItemClass::Numeric, 4, 105, 4617, 4441, 4443, -1},
    {u"BatchSetMetadataPixelY", ItemClass::Numeric, 4, 106, 4617, 4444, 4446, -1},
    {u"BatchSetMetadataDateTime", ItemClass::Date, 4, 62, 4617, 4355, 4360, -1},
    {u"BatchSetMetadataDateTimeOriginal", ItemClass::Date, 4, 83, 4617, 4361, 4363, -1},
    {u"BatchSetMetadataDateTimeDigitized", ItemClass::Date, 4, 84, 4617, 4357, 4359, -1},
    {u"BatchSetMetadataIptcCaption", ItemClass::String, 24, 506, 4619, 4378, 0, 2000},
    {u"BatchSetMetadataIptcWriter", ItemClass::String, 24, 507, 4619, 4428, 0, 32},
    {u"BatchSetMetadataIptcHeadline", ItemClass::String, 24, 502, 4619, 4399, 0, 256},
    {u"BatchSetMetadataIptcInstructions", ItemClass::String, 24, 490, 4619, 4419, 0, 256},
    {u"BatchSetMetadataIptcKeywords", ItemClass::MultiValue, 24, 488, 4634, 4401, 0, -1},
    {u"BatchSetMetadataIptcSupplementalCategories", ItemClass::MultiValue, 24, 486, 4634, 4423, 0, -1},
    {u"BatchSetMetadataIptcCategory", ItemClass::Combo, 24, 485, 4634, 4380, 4421, -1},
    {u"BatchSetMetadataIptcUrgency", ItemClass::Combo, 24, 484, 4634, 4426, 4440, -1},
    {u"BatchSetMetadataIptcCopyrightNotice", ItemClass::String, 24, 505, 4635, 4384, 0, 128},
    {u"BatchSetMetadataIptcByline", ItemClass::String, 24, 494, 4635, 4374, 0, 32},
    {u"BatchSetMetadataIptcBylineTitle", ItemClass::String, 24, 495, 4635, 4376, 0, 32},
    {u"BatchSetMetadataIptcCredit", ItemClass::String, 24, 503, 4635, 4390, 0, 32},
    {u"BatchSetMetadataIptcSource", ItemClass::String, 24, 504, 4635, 4417, 0, 32},
    {u"BatchSetMetadataIptcObjectName", ItemClass::String, 24, 482, 4620, 4405, 0, 64},
    {u"BatchSetMetadataIptcCity", ItemClass::String, 24, 496, 4620, 4382, 0, 32},
    {u"BatchSetMetadataIptcSublocation", ItemClass::String, 24, 497, 4620, 4651, 0, 32},
    {u"BatchSetMetadataIptcProvinceState", ItemClass::String, 24, 498, 4620, 4412, 0, 32},
    {u"BatchSetMetadataIptcCountryName", ItemClass::String, 24, 500, 4620, 4388, 0, 64},
    {u"BatchSetMetadataIptcCountryCode", ItemClass::String, 24, 499, 4620, 4386, 0, 3},
    {u"BatchSetMetadataIptcOriginalTransmission", ItemClass::String, 24, 501, 4620, 4408, 0, 32},
    {u"BatchSetMetadataIptcEditStatus", ItemClass::String, 24, 483, 4620, 4395, 0, 64},
    {u"BatchSetMetadataIptcFixtureIdentifier", ItemClass::String, 24, 487, 4620, 4397, 0, 32},
    {u"BatchSetMetadataIptcOriginatingProgram", ItemClass::String, 24, 492, 4620, 4410, 0, 32},
    {u"BatchSetMetadataIptcObjectCycle", ItemClass::Combo, 24, 493, 4620, 4403, 4407, -1},
    {u"BatchSetMetadataIptcDateCreated", ItemClass::Date, 24, 491, 4620, 4392, 4394, -1},
    {u"BatchSetMetadataIptcReleaseDate", ItemClass::Date, 24, 489, 4620, 4414, 4416, -1},
};
constexpr std::size_t kRowsWithoutIptc = 18;

constexpr char16_t kToolKey[] = u"BatchSetMetadata";

std::uint64_t LocalNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    FILETIME local{};
    if (!FileTimeToLocalFileTime(&now, &local))
        local = now;
    return (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
}

} // namespace

std::u16string CBatchSetMetadata::ToolKey() const { return m_keyPath + u"\\" + kToolKey; }

bool CBatchSetMetadata::IsValidTemplateName(const std::u16string& name)
{
    // One key component: not empty, no separator, not only blanks.
    return !name.empty() && name.find(u'\\') == std::u16string::npos &&
           name.find_first_not_of(u" \t") != std::u16string::npos;
}

void CBatchSetMetadata::LoadSettings(const std::u16string& keyPath)
{
    m_keyPath = keyPath;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, ToolKey().c_str());
    m_version.clear();
    DWORD size = 0;
    if (BYTE* data = key.ReadAlloc(u"Version", &size)) {
        m_version.assign(reinterpret_cast<const char16_t*>(data), size / 2);
        delete[] data;
        while (!m_version.empty() && m_version.back() == u'\0')
            m_version.pop_back();
    } else {
        m_version = u"1.0";
        key.WriteString(u"Version", m_version.c_str());
    }
    BuildItems();
    LoadFrom(u"LastUsed");
}

void CBatchSetMetadata::BuildItems()
{
    m_items.clear();
    CRegistrySettings recent, stored;
    recent.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\RecentlyUsed").c_str());
    stored.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\StoredText").c_str());
    const std::uint64_t now = LocalNow();
    const std::size_t rows = m_iptcFields ? std::size(kFieldRows) : kRowsWithoutIptc;
    std::vector<std::unique_ptr<CItem>> built;
    for (std::size_t i = 0; i < rows; ++i) {
        const FieldRow& row = kFieldRows[i];
        std::unique_ptr<CItem> item;
        switch (row.itemClass) {
        case ItemClass::String:
            item = std::make_unique<CStringItem>(*this, &recent, &stored, row.kind, row.tag, row.tab, row.control,
                                                 row.name, row.maxLength);
            break;
        case ItemClass::Numeric:
            item = std::make_unique<CNumericStringItem>(*this, &recent, &stored, row.kind, row.tag, row.tab,
                                                        row.control, row.secondControl, row.name);
            break;
        case ItemClass::MultiValue:
            item = std::make_unique<CMultiValueStringItem>(*this, &recent, &stored, row.kind, row.tag, row.tab,
                                                           row.control, row.name);
            break;
        case ItemClass::Category:
            item = std::make_unique<CCategoryItem>(*this, &recent, &stored, row.kind, row.tag, row.tab, row.control,
                                                   row.name);
            break;
        case ItemClass::Date:
            item = std::make_unique<CDateItem>(*this, row.kind, row.tag, row.tab, row.control, row.secondControl,
                                               row.name, now);
            break;
        case ItemClass::Combo:
            item = std::make_unique<CComboItem>(*this, row.kind, row.tag, row.tab, row.control, row.secondControl,
                                                row.name);
            break;
        }
        built.push_back(std::move(item));
    }
    // Each new item goes in front: the list runs from the last row to the first.
    m_items.assign(std::make_move_iterator(built.rbegin()), std::make_move_iterator(built.rend()));
}

void CBatchSetMetadata::LoadFrom(const std::u16string& keyName)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\" + keyName).c_str());
    for (const auto& item : m_items)
        item->Load(key);
    onlyEmpty = key.ReadInt(u"BatchSetMetadataOnlyEmpty", 0) != 0 ? 1 : 0;
    autoClose = key.ReadInt(u"BatchSetMetadataAutoClose", 0) != 0 ? 1 : 0;
    saveAsDefault = key.ReadInt(u"BatchSetMetadataSaveAsDefault", 0) != 0 ? 1 : 0;
    startNumber = key.ReadInt(u"BatchSetMetadataStartAtNumbers", 1);
}

void CBatchSetMetadata::SaveTo(const std::u16string& keyName, bool settingsOnly)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\" + keyName).c_str());
    if (!settingsOnly) {
        for (const auto& item : m_items)
            item->Save(key);
        key.WriteInt(u"BatchSetMetadataOnlyEmpty", onlyEmpty);
        key.WriteInt(u"BatchSetMetadataAutoClose", autoClose);
        key.WriteInt(u"BatchSetMetadataStartAtNumbers", startNumber);
    }
    key.WriteInt(u"BatchSetMetadataSaveAsDefault", saveAsDefault);
}

void CBatchSetMetadata::SaveOnExit(bool settingsOnly, bool rememberCurrent)
{
    SaveTo(u"LastUsed", settingsOnly);
    CRegistrySettings recent, stored;
    recent.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\RecentlyUsed").c_str());
    stored.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\StoredText").c_str());
    for (const auto& item : m_items)
        item->SaveLists(recent, stored, rememberCurrent);
}

std::vector<std::u16string> CBatchSetMetadata::GetTemplateNames() const
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (ToolKey() + u"\\Templates").c_str());
    StringTable table;
    table.SetOwnsItems(true);
    key.EnumSubKeyNames(table);
    std::vector<std::u16string> names;
    for (const char16_t* name : table)
        if (name != nullptr)
            names.emplace_back(name);
    return names;
}

bool CBatchSetMetadata::TemplateExists(const std::u16string& name) const
{
    const std::vector<std::u16string> names = GetTemplateNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::u16string& other) { return orquil::text::EqualsNoCase(other, name); });
}

bool CBatchSetMetadata::LoadTemplate(const std::u16string& name)
{
    if (!IsValidTemplateName(name))
        return false;
    LoadFrom(u"Templates\\" + name);
    return true;
}

bool CBatchSetMetadata::SaveTemplate(const std::u16string& name, bool overwrite)
{
    if (!IsValidTemplateName(name) || (!overwrite && TemplateExists(name)))
        return false;
    SaveTo(u"Templates\\" + name, false);
    return true;
}

bool CBatchSetMetadata::DeleteTemplate(const std::u16string& name)
{
    if (!IsValidTemplateName(name))
        return false;
    RegDeleteKeyTree(HKEY_CURRENT_USER, (ToolKey() + u"\\Templates\\" + name).c_str());
    return true;
}
