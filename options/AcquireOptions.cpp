/*
 * Moves the acquire option group between memory and the registry. One table ties the registry name
 * of a flat value to the member that holds it, and Load and Save both walk that table, so a new
 * row is read and written without further code. The rename templates take their own path: Load
 * merges the stored subkeys with the set parsed from the language bundle, and Save replaces the
 * subkeys with the merged map. The constructor loads and the destructor saves.
 */
#include "options/AcquireOptions.h"

#include "core/StringTable.h"
#include "options/OptionValueTable.h"

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kTemplatesKey[] = u"ImpRenameTemplates";

// The flat values in table order; the texts sit between the numbers.
enum class AcquireKind { Number, Signed, Text };
// Only the member pointer that matches kind is set; the other two are null, so the kind has to be
// tested before one is used. loadDefault counts for the numeric kinds alone, as texts are read
// with an empty fallback.
struct AcquireValue {
    const char16_t* name;
    AcquireKind kind;
    DWORD CAcquireOptions::*number;
    std::int32_t CAcquireOptions::*signedNumber;
    std::u16string CAcquireOptions::*text;
    std::int32_t loadDefault;
};
constexpr AcquireValue Number(const char16_t* name, DWORD CAcquireOptions::*member, std::int32_t loadDefault)
{
    return {name, AcquireKind::Number, member, nullptr, nullptr, loadDefault};
}
constexpr AcquireValue Text(const char16_t* name, std::u16string CAcquireOptions::*member)
{
    return {name, AcquireKind::Text, nullptr, nullptr, member, 0};
}
// The count must follow the rows. One row too many does not compile, but one too few leaves a
// zeroed entry of kind Number with a null member pointer, which Load and Save would then use.
const std::array<AcquireValue, 13> kAcquireValues{{
    Number(u"AcquireDeviceType", &CAcquireOptions::AcquireDeviceType, 0),
    {u"AcquireMSDDrive", AcquireKind::Signed, nullptr, &CAcquireOptions::AcquireMSDDrive, nullptr, -1},
    Text(u"AcquireWIADeviceID", &CAcquireOptions::AcquireWIADeviceID),
    Text(u"AcquireTWAINSource", &CAcquireOptions::AcquireTWAINSource),
    Text(u"AcquireDCName", &CAcquireOptions::AcquireDCName),
    Number(u"AcquireThumbSizeWidth", &CAcquireOptions::AcquireThumbSizeWidth, 80),
    Number(u"AcquireThumbSizeHeight", &CAcquireOptions::AcquireThumbSizeHeight, 60),
    Number(u"AcquireRenameFiles", &CAcquireOptions::AcquireRenameFiles, 0),
    Text(u"AcquireNameTemplate", &CAcquireOptions::AcquireNameTemplate),
    Number(u"AcquireAutoRotate", &CAcquireOptions::AcquireAutoRotate, 1),
    Number(u"AcquireDeleteFiles", &CAcquireOptions::AcquireDeleteFiles, 0),
    Number(u"AcquireImageEncodeFormatID", &CAcquireOptions::AcquireImageEncodeFormatID, 0),
    Number(u"AcquireBrowseImages", &CAcquireOptions::AcquireBrowseImages, 1),
}};

} // namespace

CAcquireOptions::CAcquireOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    // The base already holds the key path and the member initialisers have run, so Load can open
    // the key and overwrite the defaults.
    Load();
}

CAcquireOptions::~CAcquireOptions()
{
    // The call belongs in this class: by the time the base destructor runs, the template map is
    // gone and a virtual call no longer reaches this Save.
    Save();
}

// For "A;x;;B;y;C" the tokens are A, x, B, y and C, so A gets x, B gets y and C is left out. When
// a name occurs twice, the later pair replaces the earlier one.
RenameTemplateMap CAcquireOptions::ParseDefaultRenameTemplates(std::u16string_view text)
{
    std::vector<std::u16string> tokens;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator find returns npos, which min cuts to the text's length. The
        // last piece ends there, and start becomes size + 1, which ends the loop.
        const std::size_t end = std::min(text.find(u';', start), text.size());
        if (end > start)
            tokens.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    RenameTemplateMap templates;
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
        templates[tokens[i]] = TRenameTemplate{1, tokens[i], tokens[i + 1], 1};
    return templates;
}

void CAcquireOptions::ReadRenameTemplate(CRegistrySettings& settings, TRenameTemplate& record)
{
    // Clears what the caller's record held, so a version other than 1 leaves just that number
    // beside empty texts.
    record = TRenameTemplate{};
    record.Version = settings.ReadInt(u"Version", 1);
    if (record.Version != 1)
        return;
    record.Name = orquil::options::ReadText(settings, u"Name", std::u16string());
    record.Template = orquil::options::ReadText(settings, u"Template", std::u16string());
    record.SkipVideo = settings.ReadInt(u"SkipVideo", 1);
}

// The four value names are the ones ReadRenameTemplate asks for, so a renamed value has to change
// in both methods.
void CAcquireOptions::WriteRenameTemplate(CRegistrySettings& settings, const TRenameTemplate& record)
{
    settings.WriteInt(u"Version", record.Version);
    orquil::options::WriteText(settings, u"Name", record.Name);
    orquil::options::WriteText(settings, u"Template", record.Template);
    settings.WriteInt(u"SkipVideo", record.SkipVideo);
}

void CAcquireOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    for (const AcquireValue& value : kAcquireValues) {
        switch (value.kind) {
        case AcquireKind::Number:
            // The cast keeps the bit pattern and Save casts back, so a DWORD above 0x7FFFFFFF
            // survives the trip through a signed integer.
            this->*value.number = static_cast<DWORD>(settings.ReadInt(value.name, value.loadDefault));
            break;
        case AcquireKind::Signed: this->*value.signedNumber = settings.ReadInt(value.name, value.loadDefault); break;
        case AcquireKind::Text:
            this->*value.text = orquil::options::ReadText(settings, value.name, std::u16string());
            break;
        }
    }

    // Has to come before the stored templates are read: an empty map afterwards is the sign that
    // nothing was stored.
    m_templates.clear();
    m_builtIn = ParseDefaultRenameTemplates(orquil::options::BundleText(kBuiltInTemplatesText));
    LoadRenameTemplates(settings);
    if (m_templates.empty()) {
        m_templates = m_builtIn;
        return;
    }
    // A built-in joins under a name the user's set lacks; a user's edit of a built-in is kept.
    for (const auto& [name, record] : m_builtIn)
        m_templates.try_emplace(name, record);
}

// Subkey names serve only to find the records. The map is keyed by the Name value inside, so of
// two subkeys with the same Name the one read last remains.
void CAcquireOptions::LoadRenameTemplates(CRegistrySettings& settings)
{
    CRegistrySettings templates;
    templates.OpenChild(settings, kTemplatesKey);
    StringTable keys;
    keys.SetOwnsItems(true);
    templates.EnumSubKeyNames(keys);
    std::size_t read = 0;
    for (const char16_t* key : keys) {
        // The count is compared before it is raised: with a limit of 1000, keys 0 to 999 are read
        // and the next one ends the loop.
        if (!key || read++ >= kMaxStoredTemplates)
            break;
        CRegistrySettings one;
        one.OpenChild(templates, key);
        TRenameTemplate record;
        ReadRenameTemplate(one, record);
        m_templates[record.Name] = record;
    }
}

void CAcquireOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    for (const AcquireValue& value : kAcquireValues) {
        switch (value.kind) {
        case AcquireKind::Number: settings.WriteInt(value.name, static_cast<std::int32_t>(this->*value.number)); break;
        case AcquireKind::Signed: settings.WriteInt(value.name, this->*value.signedNumber); break;
        case AcquireKind::Text: orquil::options::WriteText(settings, value.name, this->*value.text); break;
        }
    }
    SaveRenameTemplates(settings);
}

// Removes the old subkeys, then numbers the map's entries from 0 in name order. Without the
// removal, a set that shrank from five templates to three would leave two old subkeys behind, and
// the next load would bring them back.
void CAcquireOptions::SaveRenameTemplates(CRegistrySettings& settings)
{
    CRegistrySettings templates;
    templates.OpenChild(settings, kTemplatesKey);
    templates.SkipUnchangedWrites();
    StringTable keys;
    keys.SetOwnsItems(true);
    // The names are collected before the first deletion, so removing keys cannot disturb the
    // enumeration.
    templates.EnumSubKeyNames(keys);
    for (const char16_t* key : keys) {
        // A hand-made key with keys of its own goes too, or its values would come back.
        if (key && templates.DeleteSubKey(key) != ERROR_SUCCESS && templates.GetWriteKey())
            RegDeleteKeyTree(templates.GetWriteKey(), key);
    }
    std::size_t position = 0;
    for (const auto& [name, record] : m_templates) {
        const std::u16string key = orquil::options::DecimalText(position++);
        CRegistrySettings one;
        one.OpenChild(templates, key.c_str());
        one.SkipUnchangedWrites();
        WriteRenameTemplate(one, record);
    }
}

void CAcquireOptions::SetDefaults() {}
