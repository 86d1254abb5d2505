#include "filemodel/data/CCatalogOpenAhead.h"

#include "core/ThreadLib.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/data/CatalogIdentity.h"
#include "imageio/SaverPaths.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr int CoaCatalogCreated = 513;

} // namespace

int CreateAndConnectCatalog(const std::u16string& catalogPath)
{
    CLocalDatabase database(catalogPath);
    CDatabaseRequestManager& requests = CDatabaseRequestManager::Global();
    const int created = requests.CreateCatalog(&database);
    // Creation drops its exclusive connection; one that finds the catalogue keeps its own.
    if (created == CoaCatalogCreated)
        requests.PrepareConnection(&database);
    return created;
}

CCatalogOpenAhead::CCatalogOpenAhead(std::u16string catalogPath, std::u16string catalogTag, Creator creator)
    : m_path(std::move(catalogPath)), m_tag(std::move(catalogTag)),
      m_creator(creator ? std::move(creator) : Creator(&CreateAndConnectCatalog))
{
}

CCatalogOpenAhead::~CCatalogOpenAhead()
{
    Join();
}

bool CCatalogOpenAhead::Start()
{
    std::lock_guard lock(m_lock);
    if (m_started || m_path.empty())
        return false;
    std::error_code error;
    m_madeAnew = !std::filesystem::exists(
        std::filesystem::symlink_status(orquil::saving::NativePath(CatalogIdentityPath(m_path)), error));
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_started = true;
    return true;
}

void CCatalogOpenAhead::Run()
{
    // The catalogue's request services answer only threads the thread library knows.
    const bool registered = ThreadLib::RegisterCurrentThread() == 1;
    int result = kNotDone;
    // Any other answer (a catalogue of another program or version, one that cannot be made) is
    // the data manager's to put to the user, the reason a folder cannot be made too; nothing is
    // created over it here.
    if (VerifyCatalogIdentityFile(m_path, m_tag, false, kCatalogFormatVersion, true) == kIdentityOk)
        result = m_creator(m_path);
    if (registered)
        ThreadLib::UnregisterCurrentThread();
    std::lock_guard lock(m_lock);
    m_result = result;
    m_finished = true;
    m_done.notify_all();
}

int CCatalogOpenAhead::Take(const std::u16string& catalogPath)
{
    std::unique_lock lock(m_lock);
    if (!m_started || m_taken || catalogPath != m_path)
        return kNotDone;
    m_done.wait(lock, [this] { return m_finished; });
    m_taken = true;
    return m_result;
}

void CCatalogOpenAhead::Join()
{
    std::lock_guard lock(m_joinLock);
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}
