/*
 * Drives album making from the choice of a style to the finished pages and keeps the state the
 * wizard's pages share. Run sets that state up in a fixed order: styles, the last style's index,
 * its settings, then the pictures and their output names; only then does it hand control to the
 * installed runner. The current style index decides which folder the settings operations read and
 * write, so a change of style saves the old settings before the index moves. Generators report
 * success with 1 and trouble through two exception types, which become messages and result values
 * here.
 */
#include "output/album/CAlbumGeneratorController.h"

#include "core/MessageBoxes.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <mutex>

namespace {

constexpr char16_t kLastUsedStyleValue[] = u"AlbumGeneratorLastUsedStyle";

// The mutex and the runner are function-local statics, built at first use, so SetWizardRunner
// works even when it is called during another source file's static initialisation.
std::mutex& RunnerLock()
{
    static std::mutex lock;
    return lock;
}

CAlbumGeneratorController::WizardRunner& Runner()
{
    static CAlbumGeneratorController::WizardRunner runner;
    return runner;
}

void Warn(HWND owner, const std::u16string& text)
{
    ResourceCaptionMessageBox(nullptr, owner, text.c_str(), 647, MB_ICONWARNING);
}

} // namespace

void CAlbumGeneratorController::SetWizardRunner(WizardRunner runner)
{
    std::lock_guard lock(RunnerLock());
    Runner() = std::move(runner);
}

CAlbumGeneratorController::CAlbumGeneratorController() = default;
CAlbumGeneratorController::~CAlbumGeneratorController() = default;

// Preview and generation each get a fresh generator from here, and a subclass can override this to
// supply another. The owner is read at the call, so it is the window current at that moment.
std::unique_ptr<CAlbumGenerator> CAlbumGeneratorController::MakeGenerator()
{
    return std::make_unique<CAlbumGenerator>(m_owner);
}

int CAlbumGeneratorController::Run(HWND owner, const std::u16string& keyPath,
                                   const std::vector<DirEntryRefCountPtr>& entries)
{
    m_owner = owner;
    if (!m_stylesLoaded) {
        // The flag is set after success, so a failed load is tried again at the next Run, while
        // later runs reuse a loaded list.
        if (!LoadStyles())
            return 0;
        m_stylesLoaded = true;
    }
    CRegistrySettings registry;
    registry.Open(HKEY_CURRENT_USER, keyPath.c_str());
    m_currentStyle = registry.ReadInt(kLastUsedStyleValue, 0);
    // The stored value is a position, which the present styles may not reach: 5 with three styles
    // falls back to 0.
    if (m_currentStyle < 0 || m_currentStyle >= static_cast<int>(m_styles.size()))
        m_currentStyle = 0;
    lastPageLeft = 0;
    LoadSettingsForStyle(true);
    m_entries = entries;
    m_outputNames.clear();
    if (!CheckOutputNames(owner, m_entries, m_outputNames))
        return 0;
    WizardRunner runner;
    {
        std::lock_guard lock(RunnerLock());
        // The runner is copied out and called after the lock is released: the wizard runs modally,
        // and a SetWizardRunner call made meanwhile would otherwise block on the mutex.
        runner = Runner();
    }
    if (runner)
        runner(*this, owner);
    // Written however the wizard ended, with the index SelectStyle may have changed. The preview
    // folders go only now, as a browser may show their pages while the wizard is open.
    registry.WriteInt(kLastUsedStyleValue, m_currentStyle);
    DeleteTempFolders();
    m_owner = owner;
    registry.Close();
    return 0;
}

bool CAlbumGeneratorController::LoadStyles()
{
    m_albumFolder = AlbumFolder();
    std::filesystem::path settingsRoot;
    GetAlbumSettingsFolder(nullptr, settingsRoot);
    m_styles.clear();
    try {
        CStyleFactory::EnumerateStyles(m_albumFolder / "Styles", settingsRoot, m_styles);
    } catch (const CStyle::CException& error) {
        Warn(m_owner, error.Message());
        return false;
    }
    m_currentStyle = 0;
    if (m_styles.empty()) {
        ResourceMessageBox(nullptr, m_owner, 10812, 647, MB_ICONWARNING);
        return false;
    }
    return true;
}

CStyle* CAlbumGeneratorController::GetCurrentStyle()
{
    // Covers the initial -1 as well as an empty list, where even index 0 is out of range; callers
    // have to test for null.
    if (m_currentStyle < 0 || m_currentStyle >= static_cast<int>(m_styles.size()))
        return nullptr;
    return m_styles[static_cast<std::size_t>(m_currentStyle)].get();
}

// The old style's settings are saved before the index moves, because SaveLastUsedSettings finds
// its folder through the current style. Saved names belong to one style, so the chosen name is
// dropped. Selecting the current style again changes nothing.
void CAlbumGeneratorController::SelectStyle(int index)
{
    if (index == m_currentStyle || index < 0 || index >= static_cast<int>(m_styles.size()))
        return;
    SaveLastUsedSettings();
    m_currentStyle = index;
    LoadSettingsForStyle(true);
    m_currentSettingsName.clear();
}

// Replaces the settings object, so pointers from GetSettings do not survive this call; without a
// current style none is left. With useLastUsed false the stored file is passed over, which is how
// ResetSettings gets the defaults.
void CAlbumGeneratorController::LoadSettingsForStyle(bool useLastUsed)
{
    m_settings.reset();
    CStyle* style = GetCurrentStyle();
    if (!style)
        return;
    std::filesystem::path folder;
    if (useLastUsed && GetAlbumSettingsFolder(style, folder)) {
        std::error_code error;
        std::filesystem::create_directories(folder / "LastUsed", error);
        // Loaded into a separate object, so a missing or unreadable file leaves m_settings null
        // and the defaults below step in without a message.
        auto settings = std::make_unique<CSettings>();
        try {
            settings->Load(folder / "LastUsed" / "LastUsed.xml");
            m_settings = std::move(settings);
        } catch (const CSettings::CException&) {
        }
    }
    if (!m_settings) {
        m_settings = std::make_unique<CSettings>();
        m_settings->SetDefaults(DefaultAlbumOutputFolder(), (m_albumFolder / "SampleLogo.gif").u16string(), *style);
    }
}

void CAlbumGeneratorController::SaveLastUsedSettings()
{
    CStyle* style = GetCurrentStyle();
    std::filesystem::path folder;
    if (!style || !m_settings || !GetAlbumSettingsFolder(style, folder))
        return;
    folder /= "LastUsed";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The folder's presence decides, not the error code of its creation. This save gives no
    // message: whatever fails, the wizard goes on.
    if (!std::filesystem::is_directory(folder, error))
        return;
    const std::filesystem::path path = folder / "LastUsed.xml";
    if (std::filesystem::exists(path, error) && !std::filesystem::remove(path, error))
        return;
    try {
        m_settings->Save(path);
    } catch (const CSettings::CException&) {
    }
}

bool CAlbumGeneratorController::LoadNamedSettings(const std::u16string& name)
{
    CStyle* style = GetCurrentStyle();
    std::filesystem::path folder;
    std::error_code error;
    if (!style || !GetAlbumSettingsFolder(style, folder) ||
        !std::filesystem::is_regular_file(folder / std::filesystem::path(name + u".xml"), error)) {
        ResourceMessageBox(nullptr, m_owner, 10804, 647, MB_ICONWARNING);
        return false;
    }
    // Read into a new object: a file that fails half-way must not become the current settings.
    auto settings = std::make_unique<CSettings>();
    try {
        settings->Load(folder / std::filesystem::path(name + u".xml"));
    } catch (const CSettings::CException& failure) {
        Warn(m_owner, failure.Message());
        return false;
    }
    m_settings = std::move(settings);
    m_currentSettingsName = name;
    ResourceMessageBox(nullptr, m_owner, 10941, 2, MB_OK);
    return true;
}

bool CAlbumGeneratorController::DeleteNamedSettings(const std::u16string& name)
{
    CStyle* style = GetCurrentStyle();
    std::filesystem::path folder;
    std::error_code error;
    // The list entry goes only after the file has been removed; remove also returns false when
    // there was no file.
    if (!style || !GetAlbumSettingsFolder(style, folder) ||
        !std::filesystem::remove(folder / std::filesystem::path(name + u".xml"), error))
        return false;
    std::erase(style->SavedSettings, name);
    if (m_currentSettingsName == name)
        m_currentSettingsName.clear();
    return true;
}

void CAlbumGeneratorController::ResetSettings()
{
    LoadSettingsForStyle(false);
    ResourceMessageBox(nullptr, m_owner, 10940, 2, MB_OK);
}

int CAlbumGeneratorController::CheckSettingsName(const std::u16string& name)
{
    CStyle* style = GetCurrentStyle();
    std::filesystem::path folder;
    if (!style || !GetAlbumSettingsFolder(style, folder))
        return 1;
    // One unit is added for the terminating null: a full path of 259 UTF-16 units passes, one of
    // 260 gives 2.
    if ((folder / std::filesystem::path(name + u".xml")).u16string().size() + 1 > 260)
        return 2;
    // The same spelling counts as taken too: with Trip saved, both Trip and TRIP give 3, and the
    // wizard asks before replacing.
    const std::u16string lower = orquil::text::ToLower(name);
    for (const std::u16string& saved : style->SavedSettings)
        if (orquil::text::ToLower(saved) == lower)
            return 3;
    return 0;
}

bool CAlbumGeneratorController::SaveNamedSettings(const std::u16string& name)
{
    CStyle* style = GetCurrentStyle();
    std::filesystem::path folder;
    if (!style || !m_settings || !GetAlbumSettingsFolder(style, folder)) {
        ResourceMessageBox(nullptr, m_owner, 10665, 647, MB_ICONERROR);
        return false;
    }
    const std::filesystem::path path = folder / std::filesystem::path(name + u".xml");
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::remove(path, error)) {
        ResourceMessageBox(nullptr, m_owner, 10665, 647, MB_ICONERROR);
        return false;
    }
    try {
        m_settings->Save(path);
    } catch (const CSettings::CException&) {
        ResourceMessageBox(nullptr, m_owner, 10665, 647, MB_ICONERROR);
        return false;
    }
    // Names are told apart without regard to case (the user agreed to replace a namesake), while
    // this file system keeps both spellings: the namesake's file goes with its entry.
    const std::u16string lower = orquil::text::ToLower(name);
    // With trip listed and Trip being saved, Trip.xml is already written, so trip.xml is removed
    // and its entry dropped. An entry of the same spelling loses just the entry, since its file is
    // the new one.
    std::erase_if(style->SavedSettings, [&](const std::u16string& saved) {
        if (saved == name)
            return true;
        if (orquil::text::ToLower(saved) != lower)
            return false;
        std::filesystem::remove(folder / std::filesystem::path(saved + u".xml"), error);
        return true;
    });
    style->SavedSettings.push_back(name);
    m_currentSettingsName = name;
    return true;
}

int CAlbumGeneratorController::PreviewImageCount() const
{
    const CStyle* style = const_cast<CAlbumGeneratorController*>(this)->GetCurrentStyle();
    if (!style || !m_settings)
        return 0;
    // Values below 1 count as 1, and 64-bit arithmetic keeps the product of two ints from
    // overflowing. For 3 rows and 4 columns the count is 13 when both are variable, 5 when only
    // the columns are and 10 when neither is; five pictures cap each of these at 5.
    const std::int64_t rows = std::max(m_settings->Rows, 1);
    const std::int64_t columns = std::max(m_settings->Columns, 1);
    std::int64_t count = 10;
    if (style->VariableRows && style->VariableColumns)
        count = rows * columns + 1;
    else if (style->VariableColumns)
        count = columns + 1;
    else if (style->VariableRows)
        count = rows + 1;
    return static_cast<int>(std::min<std::int64_t>(count, static_cast<std::int64_t>(m_entries.size())));
}

std::u16string CAlbumGeneratorController::GeneratePreview(AlbumProgressFunction progress, void* context)
{
    CStyle* style = GetCurrentStyle();
    if (!style || !m_settings)
        return {};
    const std::filesystem::path folder = CreateAlbumTempFolder();
    if (folder.empty()) {
        ResourceMessageBox(nullptr, m_owner, 10810, 647, MB_ICONWARNING);
        return {};
    }
    // The copy takes the temporary folder as its output, so the user's own output folder stays in
    // the settings that are saved afterwards.
    CSettings settings = *m_settings;
    settings.OutputFolder = folder.u16string();
    const std::size_t count = static_cast<std::size_t>(PreviewImageCount());
    const std::vector<DirEntryRefCountPtr> entries(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(count));
    // Cut to the number of entries used; the minimum keeps the end iterator inside a shorter name
    // list.
    std::vector<std::u16string> names(m_outputNames.begin(),
                                      m_outputNames.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_outputNames.size())));
    std::u16string start;
    bool done = false;
    try {
        auto generator = MakeGenerator();
        done = generator->Generate(*style, settings, entries, names, progress, context, start) == 1;
    } catch (const CAlbumGenerator::CException& error) {
        Warn(m_owner, error.Message());
    } catch (const CAlbumGenerator::COverwriteException&) {
    }
    if (!done) {
        // A preview that did not finish leaves no folder behind.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return {};
    }
    m_tempFolders.push_back(folder);
    SaveLastUsedSettings();
    return (folder / std::filesystem::path(start)).u16string();
}

// Leaves the start page's name in m_startPage for GetStartPagePath. Declined is kept apart from
// Failed so that the wizard can go back to the page left last instead of closing.
CAlbumGeneratorController::GenerateResult CAlbumGeneratorController::Generate(AlbumProgressFunction progress,
                                                                              void* context)
{
    CStyle* style = GetCurrentStyle();
    if (!style || !m_settings)
        return GenerateResult::Failed;
    try {
        auto generator = MakeGenerator();
        if (generator->Generate(*style, *m_settings, m_entries, m_outputNames, progress, context, m_startPage) != 1)
            return GenerateResult::Failed;
    } catch (const CAlbumGenerator::CException& error) {
        Warn(m_owner, error.Message());
        return GenerateResult::Failed;
    } catch (const CAlbumGenerator::COverwriteException&) {
        return GenerateResult::Declined;
    }
    SaveLastUsedSettings();
    return GenerateResult::Done;
}

std::filesystem::path CAlbumGeneratorController::GetStartPagePath() const
{
    if (!m_settings || m_startPage.empty())
        return {};
    return std::filesystem::path(m_settings->OutputFolder) / std::filesystem::path(m_startPage);
}

void CAlbumGeneratorController::DeleteTempFolders()
{
    // A folder that cannot be removed is skipped and forgotten, so that one failure does not keep
    // the others.
    for (const std::filesystem::path& folder : m_tempFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    m_tempFolders.clear();
}
