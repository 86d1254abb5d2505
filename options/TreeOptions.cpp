#include "options/TreeOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <atomic>
#include <utility>

namespace {

using orquil::options::IntOption;

std::atomic<CBurnBasketOptions::IdModeSink> g_idModeSink{nullptr};

constexpr std::array<IntOption<CBurnBasketOptions>, 2> kBasketRowsFirst{{
    {u"VaultrineIdMode", &CBurnBasketOptions::VaultrineIdMode, 1, 1},
    {u"BurnBasketShowWelcomePage", &CBurnBasketOptions::BurnBasketShowWelcomePage, 1, 1},
}};
constexpr std::array<IntOption<CBurnBasketOptions>, 1> kBasketViewerRow{{
    {u"ViewerWarning", &CBurnBasketOptions::ViewerWarning, 1, 1},
}};
constexpr std::array<IntOption<CBurnBasketOptions>, 2> kBasketOptionRows{{
    {u"ShowOptions", &CBurnBasketOptions::ShowOptions, 0, 0},
    {u"IncludeCatalog", &CBurnBasketOptions::IncludeCatalog, 1, 1},
}};
constexpr std::array<IntOption<CBurnBasketOptions>, 2> kBasketWarningRows{{
    {u"ShowMultiSessionWarning", &CBurnBasketOptions::ShowMultiSessionWarning, 1, 1},
    {u"ShowAssociatedFilesWarning", &CBurnBasketOptions::ShowAssociatedFilesWarning, 1, 1},
}};

std::u16string TextOrDefault(CRegistrySettings& settings, const char16_t* name, std::u16string (*fallback)())
{
    std::u16string text = orquil::options::ReadText(settings, name, std::u16string());
    return text.empty() ? fallback() : text;
}

} // namespace

// ---- CBurnBasketOptions

CBurnBasketOptions::CBurnBasketOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CBurnBasketOptions::~CBurnBasketOptions()
{
    Save();
    std::lock_guard lock(m_fileListLock);
    if (m_fileList) {
        {
            auto guard = m_fileListHolder.GetGuard();
            if (CFileListOptions* fileList = guard.Lock())
                fileList->Save();
        }
        m_fileList.reset();
        m_fileListHolder.Release();
    }
}

void CBurnBasketOptions::SetIdModeSink(IdModeSink sink)
{
    g_idModeSink.store(sink);
}

void CBurnBasketOptions::PassIdMode(std::int32_t mode)
{
    if (const IdModeSink sink = g_idModeSink.load())
        sink(mode);
}

std::u16string CBurnBasketOptions::DefaultTempFolder()
{
    return orquil::options::DataFolderPath(u"ZEL Systems/Burn Basket/70Vantor");
}

void CBurnBasketOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    VaultrineIdMode = static_cast<DWORD>(settings.ReadInt(u"VaultrineIdMode", 1));
    if (const IdModeSink sink = g_idModeSink.load())
        sink(static_cast<std::int32_t>(VaultrineIdMode));
    BurnBasketShowWelcomePage = static_cast<DWORD>(settings.ReadInt(u"BurnBasketShowWelcomePage", 1));
    BurnBasketTempFolder = TextOrDefault(settings, u"BurnBasketTempFolder", &DefaultTempFolder);
    orquil::options::LoadIntOptions<CBurnBasketOptions>(settings, *this, kBasketViewerRow);
    std::int32_t ratio[2] = {0, 0};
    DWORD size = sizeof ratio;
    if (settings.ReadBinary(u"PaneSizeRatio", ratio, &size) == ERROR_SUCCESS && size == sizeof ratio) {
        PaneSizeRatio[0] = ratio[0];
        PaneSizeRatio[1] = ratio[1];
    } else {
        PaneSizeRatio[0] = 2;
        PaneSizeRatio[1] = 8;
    }
    orquil::options::LoadIntOptions<CBurnBasketOptions>(settings, *this, std::span(kBasketWarningRows).first(1));
    orquil::options::LoadIntOptions<CBurnBasketOptions>(settings, *this, kBasketOptionRows);
    BurnBasketLoadSaveFolder =
        TextOrDefault(settings, u"BurnBasketLoadSaveFolder", &orquil::options::DocumentsFolderPath);
    orquil::options::LoadIntOptions<CBurnBasketOptions>(settings, *this, std::span(kBasketWarningRows).subspan(1));
}

void CBurnBasketOptions::Save()
{
    {
        CRegistrySettings key;
        key.Open(m_rootKey, m_keyPath.c_str());
        key.SkipUnchangedWrites();
        CRegistryWriteBatch settings(key);
        orquil::options::SaveIntOptions<CBurnBasketOptions>(settings, *this, kBasketRowsFirst);
        orquil::options::WriteText(settings, u"BurnBasketTempFolder", BurnBasketTempFolder);
        orquil::options::SaveIntOptions<CBurnBasketOptions>(settings, *this, kBasketViewerRow);
        settings.WriteBinary(u"PaneSizeRatio", PaneSizeRatio, sizeof PaneSizeRatio);
        orquil::options::SaveIntOptions<CBurnBasketOptions>(settings, *this, kBasketOptionRows);
        orquil::options::WriteText(settings, u"BurnBasketLoadSaveFolder", BurnBasketLoadSaveFolder);
        orquil::options::SaveIntOptions<CBurnBasketOptions>(settings, *this, kBasketWarningRows);
    }
    LockedSharedRef<CFileListOptions> holder;
    {
        std::lock_guard lock(m_fileListLock);
        holder = m_fileListHolder;
    }
    if (!holder.IsNull()) {
        auto guard = holder.GetGuard();
        if (CFileListOptions* fileList = guard.Lock())
            fileList->Save();
    }
}

void CBurnBasketOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CBurnBasketOptions>(*this, kBasketRowsFirst);
    BurnBasketTempFolder = DefaultTempFolder();
    orquil::options::ResetIntOptions<CBurnBasketOptions>(*this, kBasketViewerRow);
    orquil::options::ResetIntOptions<CBurnBasketOptions>(*this, kBasketOptionRows);
    orquil::options::ResetIntOptions<CBurnBasketOptions>(*this, kBasketWarningRows);
    BurnBasketLoadSaveFolder = orquil::options::DocumentsFolderPath();
}

LockedSharedRef<CFileListOptions> CBurnBasketOptions::GetFileListOptions()
{
    std::lock_guard lock(m_fileListLock);
    if (m_fileListHolder.IsNull()) {
        m_fileList = std::make_unique<CFileListOptions>(m_keyPath);
        m_fileListHolder.Reset(m_fileList.get());
    }
    return m_fileListHolder;
}

// ---- CCalendarViewOptions

namespace {

constexpr std::array<IntOption<CCalendarViewOptions>, 6> kCalendarRows{{
    {u"CalendarViewMode", &CCalendarViewOptions::CalendarViewMode, 0},
    {u"CalendarUse24HourClock", &CCalendarViewOptions::CalendarUse24HourClock, 0, 0},
    {u"CalendarStartOfWeek", &CCalendarViewOptions::CalendarStartOfWeek, 0, 0},
    {u"CalendarUseFileListFilters", &CCalendarViewOptions::CalendarUseFileListFilters, 0, 0},
    {u"CalendarGroupName", &CCalendarViewOptions::CalendarGroupName, 8, 8},
    {u"CalendarTagName", &CCalendarViewOptions::CalendarTagName, 83, 83},
}};

struct CalendarText {
    const char16_t* name;
    std::u16string CCalendarViewOptions::*member;
};
constexpr CalendarText kCalendarTexts[] = {
    {u"CalendarYearTime", &CCalendarViewOptions::CalendarYearTime},
    {u"CalendarMonthTime", &CCalendarViewOptions::CalendarMonthTime},
    {u"CalendarMonthExpandedTime", &CCalendarViewOptions::CalendarMonthExpandedTime},
    {u"CalendarDayTime", &CCalendarViewOptions::CalendarDayTime},
};

} // namespace

CCalendarViewOptions::CCalendarViewOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CCalendarViewOptions::~CCalendarViewOptions()
{
    Save();
}

void CCalendarViewOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::LoadIntOptions<CCalendarViewOptions>(settings, *this, kCalendarRows);
    for (const CalendarText& text : kCalendarTexts)
        this->*text.member = orquil::options::ReadText(settings, text.name, std::u16string());
}

void CCalendarViewOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CCalendarViewOptions>(settings, *this, kCalendarRows);
    for (const CalendarText& text : kCalendarTexts)
        orquil::options::WriteText(settings, text.name, this->*text.member);
}

void CCalendarViewOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CCalendarViewOptions>(*this, kCalendarRows);
}

// ---- CCategoryTreeOptions

namespace {

// Save's order; "CategoryBurnImageLocation" is written after the first nine.
constexpr std::array<IntOption<CCategoryTreeOptions>, 16> kCategoryRows{{
    {u"ShowCategoryTreeEasySelect", &CCategoryTreeOptions::ShowCategoryTreeEasySelect, 1, 1},
    {u"EnableCategoryTreeEasySelectTooltip", &CCategoryTreeOptions::EnableCategoryTreeEasySelectTooltip, 1, 1},
    {u"CategoryTreeMatchAll", &CCategoryTreeOptions::CategoryTreeMatchAll, 0},
    {u"KeywordTreeMatchAll", &CCategoryTreeOptions::KeywordTreeMatchAll, 0},
    {u"CategoryTreeSavedSearchesMatchAll", &CCategoryTreeOptions::CategoryTreeSavedSearchesMatchAll, 0},
    {u"CategoryTreeIncludeSubCategories", &CCategoryTreeOptions::CategoryTreeIncludeSubCategories, 0},
    {u"CategoryConfirmDelWithAssigned", &CCategoryTreeOptions::CategoryConfirmDelWithAssigned, 1, 1},
    {u"CategoryConfirmDelWithSubDirs", &CCategoryTreeOptions::CategoryConfirmDelWithSubDirs, 1, 1},
    {u"CategoryConfirmFileRemoval", &CCategoryTreeOptions::CategoryConfirmFileRemoval, 1, 1},
    {u"CategoryExpandedStates", &CCategoryTreeOptions::CategoryExpandedStates, 127, 127},
    {u"CategoryShowIcons", &CCategoryTreeOptions::CategoryShowIcons, 1, 1},
    {u"CategoryShowAssignButtons", &CCategoryTreeOptions::CategoryShowAssignButtons, 0, 0},
    {u"ShowImageWellDlg", &CCategoryTreeOptions::ShowImageWellDlg, 1, 1},
    {u"ShowUncategorizedDlg", &CCategoryTreeOptions::ShowUncategorizedDlg, 1, 1},
    {u"ShowUnratedDlg", &CCategoryTreeOptions::ShowUnratedDlg, 1, 1},
    {u"ShowUnlabeledDlg", &CCategoryTreeOptions::ShowUnlabeledDlg, 1, 1},
}};

} // namespace

CCategoryTreeOptions::CCategoryTreeOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CCategoryTreeOptions::~CCategoryTreeOptions()
{
    Save();
}

std::u16string CCategoryTreeOptions::DefaultImageLocation()
{
    return orquil::options::DataFolderPath(u"ZEL Systems/Orquil");
}

void CCategoryTreeOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::LoadIntOptions<CCategoryTreeOptions>(settings, *this, kCategoryRows);
    CategoryBurnImageLocation = TextOrDefault(settings, u"CategoryBurnImageLocation", &DefaultImageLocation);
    CommonlyUsedSize = static_cast<DWORD>(settings.ReadInt(u"CommonlyUsedSize", 0));
    CommonlyUsedSizeBytes.clear();
    if (CommonlyUsedSize != 0) {
        // The block's own size wins over the stored count, which never sizes anything.
        DWORD size = 0;
        const std::unique_ptr<BYTE[]> block(settings.ReadAlloc(u"CommonlyUsedSizeBytes", &size));
        if (block)
            CommonlyUsedSizeBytes.assign(block.get(), block.get() + size);
        CommonlyUsedSize = static_cast<DWORD>(CommonlyUsedSizeBytes.size());
    }
}

void CCategoryTreeOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CCategoryTreeOptions>(settings, *this, std::span(kCategoryRows).first(9));
    orquil::options::WriteText(settings, u"CategoryBurnImageLocation", CategoryBurnImageLocation);
    orquil::options::SaveIntOptions<CCategoryTreeOptions>(settings, *this, std::span(kCategoryRows).subspan(9));
    settings.WriteInt(u"CommonlyUsedSize", static_cast<std::int32_t>(CommonlyUsedSize));
    if (CommonlyUsedSize > 0 && !CommonlyUsedSizeBytes.empty())
        settings.WriteBinary(u"CommonlyUsedSizeBytes", CommonlyUsedSizeBytes.data(),
                             static_cast<DWORD>(CommonlyUsedSizeBytes.size()));
}

void CCategoryTreeOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CCategoryTreeOptions>(*this, kCategoryRows);
    CategoryBurnImageLocation = DefaultImageLocation();
}

void CCategoryTreeOptions::SetCommonlyUsed(const BYTE* bytes, DWORD length)
{
    if (bytes && length)
        CommonlyUsedSizeBytes.assign(bytes, bytes + length);
    else
        CommonlyUsedSizeBytes.clear();
    CommonlyUsedSize = static_cast<DWORD>(CommonlyUsedSizeBytes.size());
}
