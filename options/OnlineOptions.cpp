#include "options/OnlineOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <atomic>
#include <utility>

namespace {

using orquil::options::IntOption;

constexpr std::array<IntOption<COnlineOptions>, 6> kOnlineRows{{
    {u"OnlinePauseTransfersOnShutdown", &COnlineOptions::OnlinePauseTransfersOnShutdown, 0, 0},
    {u"OnlineResumeTransfersOnStartup", &COnlineOptions::OnlineResumeTransfersOnStartup, 0, 0},
    {u"OnlineRatingConversion", &COnlineOptions::OnlineRatingConversion, 1, 1},
    {u"OnlineUploadsCnt", &COnlineOptions::OnlineUploadsCnt, 3, 3},
    {u"OnlineDownloadsCnt", &COnlineOptions::OnlineDownloadsCnt, 3, 3},
    {u"OnlineNetworkTimeout", &COnlineOptions::OnlineNetworkTimeout, 90, 90},
}};

std::atomic<IOnlineTransferLimits*> g_programTransferManager{nullptr};

} // namespace

COnlineOptions::COnlineOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath)), m_transferManager(g_programTransferManager.load())
{
    Load();
}

void COnlineOptions::SetProgramTransferManager(IOnlineTransferLimits* manager)
{
    g_programTransferManager.store(manager);
}

COnlineOptions::~COnlineOptions() = default;

std::u16string COnlineOptions::DefaultTempFolder()
{
    return orquil::options::DataFolderPath(u"ZEL Systems/ZELOnline");
}

void COnlineOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    OnlineTempFolder = orquil::options::ReadText(settings, u"OnlineTempFolder", std::u16string());
    if (OnlineTempFolder.empty())
        OnlineTempFolder = DefaultTempFolder();
    orquil::options::LoadIntOptions<COnlineOptions>(settings, *this, kOnlineRows);
}

void COnlineOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::WriteText(settings, u"OnlineTempFolder", OnlineTempFolder);
    orquil::options::SaveIntOptions<COnlineOptions>(settings, *this, kOnlineRows);
}

void COnlineOptions::SetDefaults()
{
    OnlineTempFolder = DefaultTempFolder();
    orquil::options::ResetIntOptions<COnlineOptions>(*this, kOnlineRows);
    if (m_transferManager) {
        m_transferManager->SetMaxDownloads(static_cast<int>(OnlineDownloadsCnt));
        m_transferManager->SetMaxUploads(static_cast<int>(OnlineUploadsCnt));
    }
}
