/*
 * Gives the saver interfaces their default behaviour. Questions without an override are declined,
 * while a restore job still runs to its end on a worker thread. The data manager builds its two
 * controllers under a lock when they are first asked for.
 */
#include "imageio/SaverServices.h"

#include "core/RegistrySettings.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverPaths.h"
#include "platform/registry/Registry.h"

#include <thread>

std::u16string ISaverEntry::GetName()
{
    return orquil::saving::NameOf(GetPath());
}

int ISaverCallbacks::AskContinueWithoutOriginal(HWND, int)
{
    return 0;
}

void ISaverCallbacks::ReportRestoreFailure(const std::u16string&) {}

bool ISaverCallbacks::ConfirmRestoreOriginals(void*)
{
    return false;
}

int ISaverCallbacks::RunRestoreWithProgress(OriginalsRestoreJob& job)
{
    int exitValue = 0;
    std::thread worker([&] { exitValue = RunOriginalsRestoreWorker(job); });
    // The join comes before exitValue is read, because the worker writes it through a captured
    // reference.
    worker.join();
    return exitValue == 0 ? static_cast<int>(job.result) : 0;
}

bool ISaverCallbacks::IsExifRotateEnabled()
{
    CRegistrySettings settings;
    if (settings.SetReadKey(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd") != 0)
        return true;
    return settings.ReadInt(u"ExifRotate", 1) != 0;
}

// Defined here, where the controller types are complete, as the unique_ptr members need for
// deletion.
ISaverDataManager::ISaverDataManager() = default;
ISaverDataManager::~ISaverDataManager() = default;

COriginalsController& ISaverDataManager::GetOriginalsController()
{
    // The mutex is not recursive, so a controller's constructor must not call either getter.
    std::lock_guard lock(m_controllerLock);
    if (!m_originals)
        m_originals = std::make_unique<COriginalsController>(this);
    return *m_originals;
}

CDevelopedController& ISaverDataManager::GetDevelopedController()
{
    std::lock_guard lock(m_controllerLock);
    if (!m_developed)
        m_developed = std::make_unique<CDevelopedController>(this);
    return *m_developed;
}

SaverEntryPtr ResolveShortcut(const SaverEntryPtr& entry)
{
    // A null entry passes through as null.
    if (entry && entry->IsShortcut())
        return entry->GetShortcutTarget();
    return entry;
}
