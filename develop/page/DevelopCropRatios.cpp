// The crop ratios in the registry.

#include "develop/page/DevelopCropRatios.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QString>

namespace {

// Keeps the list of crop ratios in step with the registry, where each ratio's text is also the
// name of its sub-key. Load must come first: it puts the original proportions at the front, the
// custom entry at the end and the stored ratios between, and Find and Delete rely on those two
// ends by position. The two size functions stand apart and turn one side of a crop into the other.
constexpr unsigned kSquareText = 27388;
constexpr unsigned kWalletText = 26655;
constexpr unsigned kOriginalText = 26654;
constexpr unsigned kCustomText = 26657;

std::u16string RatioText(unsigned id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

// A textId of 0 marks a name that is stored as written; the others go through RatioText first.
struct DefaultRatio {
    const char16_t* name;
    unsigned textId;
    int width, height;
};

// The ratios a first start stores, in this order.
constexpr DefaultRatio kDefaults[] = {
    {u"Square", kSquareText, 1, 1}, {u"2 x 3", 0, 2, 3},   {u"3 x 4", 0, 3, 4},   {u"3 x 5", 0, 3, 5},
    {u"4 x 5", 0, 4, 5},           {u"4 x 6", 0, 4, 6},   {u"5 x 7", 0, 5, 7},   {u"5 x 8", 0, 5, 8},
    {u"8 x 10", 0, 8, 10},         {u"16 x 9", 0, 9, 16}, {u"Wallet", kWalletText, 5, 7},
};

std::vector<std::u16string> SubKeyNames(CRegistrySettings& key)
{
    // The table owns the enumerated strings, so they are copied out before it goes.
    StringTable table;
    table.SetOwnsItems(true);
    key.EnumSubKeyNames(table);
    std::vector<std::u16string> names;
    for (int i = 0; i < table.GetCount(); ++i)
        names.emplace_back(table.GetAt(i));
    return names;
}

std::u16string ChildPath(const std::u16string& name)
{
    return std::u16string(kCropRatiosKey) + u"\\" + name;
}

// Height is written only once Width has succeeded. A sub-key left with one value reads 0 for the
// other, and Load leaves it out.
bool WriteRatio(const std::u16string& name, int width, int height)
{
    // A name that would make nested keys is never stored.
    if (name.empty() || name.find(u'\\') != std::u16string::npos)
        return false;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, ChildPath(name).c_str());
    return key.WriteInt(u"Width", width) == ERROR_SUCCESS && key.WriteInt(u"Height", height) == ERROR_SUCCESS;
}

} // namespace

// Find compares this text and AddOrSelect stores under it, so the format has to match the names in
// kDefaults, such as "2 x 3".
std::u16string CropRatioText(int a, int b)
{
    return QString::asprintf("%d x %d", a, b).toStdU16String();
}

// A width of 1000 at 3 : 2 gives 666.67 and so 667. Going back with CropWidthForHeight gives 1001,
// so converting to and fro can drift by a pixel.
int CropHeightForWidth(int width, int num, int den)
{
    if (num <= 0 || den <= 0)
        return 0;
    return static_cast<int>(width / (static_cast<double>(num) / den) + 0.5);
}

int CropWidthForHeight(int height, int num, int den)
{
    if (num <= 0 || den <= 0)
        return 0;
    return static_cast<int>(height * static_cast<double>(num) / den + 0.5);
}

void CropRatioList::Load()
{
    m_entries.clear();
    CRegistrySettings key;
    std::vector<std::u16string> names;
    if (key.SetReadKey(HKEY_CURRENT_USER, kCropRatiosKey) == ERROR_SUCCESS)
        names = SubKeyNames(key);
    // An empty key counts as a first start, so deleting every stored ratio brings the defaults
    // back on the next Load. Translated names are stored in the language of that moment.
    if (names.empty()) {
        for (const DefaultRatio& ratio : kDefaults)
            WriteRatio(ratio.textId ? RatioText(ratio.textId, ratio.name) : std::u16string(ratio.name), ratio.width,
                       ratio.height);
        CRegistrySettings again;
        if (again.SetReadKey(HKEY_CURRENT_USER, kCropRatiosKey) == ERROR_SUCCESS)
            names = SubKeyNames(again);
    }
    m_entries.push_back({RatioText(kOriginalText, u"Original proportions"), 0, 0});
    for (const std::u16string& name : names) {
        CRegistrySettings ratio;
        if (ratio.SetReadKey(HKEY_CURRENT_USER, ChildPath(name).c_str()) != ERROR_SUCCESS)
            continue;
        const int width = ratio.ReadInt(u"Width", 0);
        const int height = ratio.ReadInt(u"Height", 0);
        // Item data packs each side into 16 bits: anything else is no usable ratio.
        if (width > 0 && height > 0 && width < 65536 && height < 65536)
            m_entries.push_back({name, width, height});
    }
    m_entries.push_back({RatioText(kCustomText, u"Custom..."), 0, 0});
}

// The given order is tried over the whole list before the swapped one: 3 and 2 find "2 x 3" only
// if "3 x 2" is not listed. After a swapped match the entry's width and height are the other way
// round from the arguments.
int CropRatioList::Find(int a, int b) const
{
    for (const std::u16string& text : {CropRatioText(a, b), CropRatioText(b, a)})
        for (std::size_t i = 1; i + 1 < m_entries.size(); ++i)
            if (m_entries[i].text == text)
                return static_cast<int>(i);
    return -1;
}

int CropRatioList::AddOrSelect(int a, int b, bool add, bool save)
{
    if (a <= 0 || b <= 0 || a >= 65536 || b >= 65536)
        return -1;
    if (const int found = Find(a, b); found >= 0)
        return found;
    const std::u16string text = CropRatioText(a, b);
    if (save)
        WriteRatio(text, a, b);
    // The result is -1 without add even when the ratio has just been stored; it shows up on the
    // next Load.
    if (!add || m_entries.size() < 2)
        return -1;
    const std::size_t at = m_entries.size() - 2;
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), CropRatioEntry{text, a, b});
    return static_cast<int>(at);
}

// Later entries move down by one, so indexes held by a caller are stale after a successful delete.
bool CropRatioList::Delete(int index)
{
    if (index < 1 || index + 1 >= static_cast<int>(m_entries.size()))
        return false;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kCropRatiosKey);
    key.DeleteSubKey(m_entries[static_cast<std::size_t>(index)].text.c_str());
    m_entries.erase(m_entries.begin() + index);
    return true;
}
