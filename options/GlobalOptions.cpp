#include "options/GlobalOptions.h"

#include "core/DesktopEntry.h"
#include "core/StringTable.h"
#include "options/OptionValueTable.h"
#include "platform/base/Text.h"

#include <array>
#include <system_error>
#include <utility>

namespace {

using orquil::options::IntOption;

// Save writes them in this order, with "RunOnStartup" and the catalogue values in between.
constexpr std::array<IntOption<CGlobalOptions>, 4> kGlobalFirstRows{{
    {u"RunInTray", &CGlobalOptions::RunInTray, 0},
    {u"ShowTrayIcon", &CGlobalOptions::ShowTrayIcon, 0},
    {u"ShowNewDeviceDlg", &CGlobalOptions::ShowNewDeviceDlg, 1},
    {u"AutoDetectInserts", &CGlobalOptions::AutoDetectInserts, 1},
}};
constexpr std::array<IntOption<CGlobalOptions>, 3> kGlobalMiddleRows{{
    {u"UseExceptionFilter", &CGlobalOptions::UseExceptionFilter, 1},
    {u"ShowQuickStart", &CGlobalOptions::ShowQuickStart, 1},
    {u"EnableOpenCL", &CGlobalOptions::EnableOpenCL, 1},
}};
constexpr std::array<IntOption<CGlobalOptions>, 2> kGlobalLastRows{{
    {u"VerifyFileAssocs", &CGlobalOptions::VerifyFileAssocs, 1},
    {u"ShowStartupWizard", &CGlobalOptions::ShowStartupWizard, 1},
}};

constexpr char16_t kDefaultCatalogTail[] = u"ZEL Systems/Catalogs/70Vantor/Default.dbin";
constexpr char16_t kMetadataPresetsTail[] = u"ZEL Systems/MetadataPresets";
constexpr char16_t kSavedSearchesTail[] = u"ZEL Systems/SavedSearches/V20";

bool IsCatalogPathBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::filesystem::path RunningProgramPath()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

} // namespace

CGlobalOptions::CGlobalOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CGlobalOptions::~CGlobalOptions()
{
    Save();
}

void CGlobalOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::LoadIntOptions<CGlobalOptions>(settings, *this, kGlobalFirstRows);
    orquil::options::LoadIntOptions<CGlobalOptions>(settings, *this, kGlobalMiddleRows);
    orquil::options::LoadIntOptions<CGlobalOptions>(settings, *this, kGlobalLastRows);

    DBFile = orquil::options::ReadText(settings, u"DBFile", std::u16string());
    if (DBFile.empty())
        DBFile = orquil::options::DataFolderPath(kDefaultCatalogTail);

    DBFileHistory.clear();
    StringTable history;
    if (settings.ReadStringList(u"DBFileHistory", history) == ERROR_SUCCESS) {
        for (const char16_t* entry : history) {
            if (entry && *entry)
                DBFileHistory.emplace_back(entry);
        }
    }

    m_metadataPresetsFolder = orquil::options::DataFolderPath(kMetadataPresetsTail);
    if (m_savedSearchesFolder.empty())
        m_savedSearchesFolder = orquil::options::DataFolderPath(kSavedSearchesTail);

    const std::optional<std::filesystem::path> entry = AutostartEntryPath();
    RunOnStartup = entry && DesktopEntryHasExec(*entry) ? 1 : 0;
    settings.Close();
}

void CGlobalOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CGlobalOptions>(settings, *this, kGlobalFirstRows);
    settings.WriteInt(u"RunOnStartup", static_cast<std::int32_t>(RunOnStartup));
    orquil::options::SaveIntOptions<CGlobalOptions>(settings, *this, std::span(kGlobalMiddleRows).first(1));
    orquil::options::WriteText(settings, u"DBFile", DBFile);
    orquil::options::SaveIntOptions<CGlobalOptions>(settings, *this, std::span(kGlobalMiddleRows).subspan(1));

    if (DBFileHistory.empty() && !DBFile.empty())
        DBFileHistory.push_back(DBFile);
    StringTable stored;
    const std::size_t first = DBFileHistory.size() > kStoredHistory ? DBFileHistory.size() - kStoredHistory : 0;
    for (std::size_t i = first; i < DBFileHistory.size(); ++i)
        stored.Append(const_cast<char16_t*>(DBFileHistory[i].c_str()));
    settings.WriteStringList(u"DBFileHistory", stored);

    orquil::options::SaveIntOptions<CGlobalOptions>(settings, *this, kGlobalLastRows);
    settings.Close();
    SaveAutostartEntry();
}

void CGlobalOptions::SetDefaults() {}

std::u16string CGlobalOptions::TrimCatalogPath(const std::u16string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsCatalogPathBlank(text[first]))
        ++first;
    while (last > first && IsCatalogPathBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

void CGlobalOptions::SetCurrentDBFile(const std::u16string& path)
{
    DBFile = TrimCatalogPath(path);
    for (auto it = DBFileHistory.begin(); it != DBFileHistory.end(); ++it) {
        if (*it == DBFile) {
            DBFileHistory.erase(it);
            break;
        }
    }
    DBFileHistory.push_back(DBFile);
}

std::optional<std::filesystem::path> CGlobalOptions::AutostartEntryPath()
{
    const std::optional<std::filesystem::path> folder = UserAutostartFolder();
    if (!folder)
        return std::nullopt;
    return *folder / kAutostartFile;
}

void CGlobalOptions::SaveAutostartEntry() const
{
    const std::optional<std::filesystem::path> entry = AutostartEntryPath();
    if (!entry)
        return;
    if (!RunOnStartup) {
        std::error_code error;
        std::filesystem::remove(*entry, error);
        return;
    }
    // An entry that cannot be written leaves the one there (if any) as it was.
    if (const std::optional<std::string> text = AutostartEntryText(RunningProgramPath(), "Orquil Vantor 7", "/tray"))
        WriteDesktopEntryFile(*entry, *text);
}
