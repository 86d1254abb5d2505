#pragma once
// The acquire option group: the source used last, the acquire file list's thumbnails, what happens
// to acquired files, and the named rename templates shared with importing. The built-in templates
// come from the language bundle and join the stored set at every load.

#include "options/COptionsTemplate.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class CRegistrySettings;

/// One rename template as stored under "ImpRenameTemplates".
struct TRenameTemplate {
    std::int32_t Version = 1;
    std::u16string Name;
    std::u16string Template;
    /// 1: not applied to video files.
    std::int32_t SkipVideo = 1;

    bool operator==(const TRenameTemplate&) const = default;
};

using RenameTemplateMap = std::map<std::u16string, TRenameTemplate>;

class CAcquireOptions : public COptionsTemplate {
public:
    /// The language bundle's text of the built-in templates: name;pattern;name;pattern...
    static constexpr unsigned kBuiltInTemplatesText = 21465;
    /// More stored templates than this are not read.
    static constexpr std::size_t kMaxStoredTemplates = 1000;

    explicit CAcquireOptions(std::u16string keyPath);
    ~CAcquireOptions() override;

    void Load() override;
    void Save() override;
    /// Nothing has a reset value in this group.
    void SetDefaults() override;

    DWORD AcquireDeviceType = 0;
    /// -1: no mass-storage source.
    std::int32_t AcquireMSDDrive = -1;
    std::u16string AcquireWIADeviceID;
    std::u16string AcquireTWAINSource;
    std::u16string AcquireDCName;
    DWORD AcquireThumbSizeWidth = 80;
    DWORD AcquireThumbSizeHeight = 60;
    DWORD AcquireRenameFiles = 0;
    std::u16string AcquireNameTemplate;
    DWORD AcquireAutoRotate = 1;
    DWORD AcquireDeleteFiles = 0;
    DWORD AcquireImageEncodeFormatID = 0;
    DWORD AcquireBrowseImages = 1;

    void GetRenameTemplates(RenameTemplateMap& templates) const { templates = m_templates; }
    void GetDefaultRenameTemplates(RenameTemplateMap& templates) const { templates = m_builtIn; }
    void SetRenameTemplates(const RenameTemplateMap& templates) { m_templates = templates; }

    static void ReadRenameTemplate(CRegistrySettings& settings, TRenameTemplate& record);
    static void WriteRenameTemplate(CRegistrySettings& settings, const TRenameTemplate& record);

    /// The built-in set from the bundle's text: cut at ';' (empty pieces dropped), then taken two
    /// at a time as (name, pattern); a last piece without a partner is dropped.
    static RenameTemplateMap ParseDefaultRenameTemplates(std::u16string_view text);

private:
    void LoadRenameTemplates(CRegistrySettings& settings);
    void SaveRenameTemplates(CRegistrySettings& settings);

    RenameTemplateMap m_templates;
    RenameTemplateMap m_builtIn;
};
