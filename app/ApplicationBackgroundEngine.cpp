/*
 * Owns the process's single background engine and the task services it works over, and publishes
 * the engine through an atomic pointer. Start fills the globals in dependency order, services,
 * engine, then pointer, and Stop clears them in reverse, so a getter call outside that span
 * returns null.
 */
#include "app/ApplicationBackgroundEngine.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataManagerTaskServices.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "filemodel/ui/CBackgroundEngineDlg.h"

#include <QApplication>

#include <atomic>
#include <memory>

namespace {

std::unique_ptr<CDataManagerTaskServices> g_services;
std::unique_ptr<CBackgroundEngine> g_engine;
std::atomic<CBackgroundEngine*> g_current{nullptr};

} // namespace

void StartApplicationBackgroundEngine(CDataManager* dataManager)
{
    // A repeated start while an engine exists changes nothing; once Stop has run, a new start
    // builds a fresh one.
    if (dataManager == nullptr || g_engine)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        InstallBackgroundEngineDialog();
    g_services = std::make_unique<CDataManagerTaskServices>(*dataManager);
    // Saved tasks name their assets; without an open catalogue they stay saved for a later run
    // rather than being dropped as unknown.
    if (dataManager->GetCatalogGateway() != nullptr) {
        g_services->SetAssetPathResolver([dataManager](std::int64_t assetId) {
            const DirEntryRefCountPtr entry = dataManager->GetDirEntryFromAssetID(assetId);
            return entry.IsNull() ? std::u16string() : entry->GetPath(false);
        });
    }
    g_engine = std::make_unique<CBackgroundEngine>(g_services.get());
    g_engine->LoadTasks(g_services.get());
    g_current = g_engine.get();
}

void StopApplicationBackgroundEngine()
{
    g_current = nullptr;
    // The engine was given a raw pointer to the services, so it has to be destroyed before them.
    g_engine.reset();
    g_services.reset();
    SetBackgroundEngineDialogFactory({});
}

CBackgroundEngine* GetApplicationBackgroundEngine()
{
    return g_current.load();
}
