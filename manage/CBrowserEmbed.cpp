// Writing catalogue changes that are still pending into the image files: the candidates are sorted
// into local files and files on network roots, the user chooses in the embed dialog, the worker
// writes them behind a progress dialog and the summary lists the files that failed.
#include "manage/CBrowser.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "options/BrowserOptions.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <utility>

namespace {

constexpr UINT kNothingToEmbedText = 21601;
constexpr UINT kEmbedCaption = 2;
constexpr char16_t kRemoteRootType[] = u"Remote";

CBrowser::EmbedServices& Embedding()
{
    static CBrowser::EmbedServices services;
    return services;
}

void SayNothingToEmbed(HWND owner)
{
    const std::u16string text = orquil::lang::LoadString(kNothingToEmbedText);
    const std::u16string caption = orquil::lang::LoadString(kEmbedCaption);
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

DirEntryRefCountPtr EmbedShortcutResolved(const DirEntryRefCountPtr& entry)
{
    if (!entry.IsNull() && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target.IsNull())
            return target;
    }
    return entry;
}

bool EmbedHasPendingChanges(const DirEntryRefCountPtr& entry)
{
    if (Embedding().hasPendingChanges)
        return Embedding().hasPendingChanges(entry);
    CDirEntry* item = entry.GetEntryOrNull();
    const AssetPtr asset = item ? item->GetAsset() : AssetPtr();
    bool pending = false;
    return asset && asset->IsEmbedPending(pending, kReadCatalogOnly) && pending;
}

std::optional<std::u16string> EmbedFolderRootType(const DirEntryRefCountPtr& entry)
{
    if (Embedding().folderRootType)
        return Embedding().folderRootType(entry);
    CDirEntry* item = entry.GetEntryOrNull();
    if (!item)
        return std::nullopt;
    // Network mounts are the remote roots here.
    return std::u16string(item->IsUnderNetworkRoot() ? kRemoteRootType : u"Local");
}

} // namespace

void CBrowser::SetEmbedServices(EmbedServices services)
{
    Embedding() = std::move(services);
}

const CBrowser::EmbedServices& CBrowser::GetEmbedServices()
{
    return Embedding();
}

bool CBrowser::EmbedCatalogInfo(bool quiet, const CDirRefTable* entries)
{
    const HWND owner = GetSafeHwnd();
    CDirRefTable local;
    CDirRefTable remote;
    bool anyPending = false;
    if (entries) {
        for (int i = 0; i < entries->GetCount() && !anyPending; ++i)
            anyPending = EmbedHasPendingChanges(EmbedShortcutResolved(entries->GetAt(i)));
        // The pending test only decides whether to go on: every entry is sorted.
        if (anyPending) {
            for (int i = 0; i < entries->GetCount(); ++i) {
                const DirEntryRefCountPtr entry = EmbedShortcutResolved(entries->GetAt(i));
                const std::optional<std::u16string> type = EmbedFolderRootType(entry);
                if (!type)
                    continue;
                (*type == kRemoteRootType ? remote : local).Add(entry);
            }
        }
    } else if (!Embedding().collectPending || !Embedding().collectPending(*this, local, remote)) {
        return false;
    }
    if ((entries && !anyPending) || (local.GetCount() == 0 && remote.GetCount() == 0)) {
        if (!quiet)
            SayNothingToEmbed(owner);
        return false;
    }
    if (!Embedding().choose || !Embedding().run) {
        WizardMissing(false);
        return false;
    }

    EmbedChoices choices;
    {
        auto guard = GetOptions()->GetBrowserOptions().GetGuard();
        const CBrowserOptions* options = guard.Lock();
        choices.includeNetworkFiles = options->IncludeNetworkFiles != 0;
        choices.dontShowAgain = options->DontShowEmbedZELInfo != 0;
        choices.writeSidecars = options->WriteSidecarFiles != 0;
    }
    choices.quiet = quiet;
    choices.entryList = entries != nullptr;
    choices.totalCount = local.GetCount() + remote.GetCount();
    choices.remoteCount = remote.GetCount();

    bool ran = false;
    if (Embedding().choose(*this, choices) == IDOK) {
        const bool withRemote = choices.includeNetworkFiles;
        HANDLE finished = nullptr;
        if (!withRemote && local.GetCount() == 0) {
            SayNothingToEmbed(owner);
        } else if ((finished = CreateSemaphoreW(nullptr, 0, 1, nullptr)) != nullptr) {
            std::vector<EmbedError> errors;
            EmbedRun run;
            run.finished = finished;
            run.local = &local;
            run.remote = withRemote ? &remote : nullptr;
            run.fileCount = local.GetCount() + (withRemote ? remote.GetCount() : 0);
            run.writeSidecars = choices.writeSidecars;
            run.entryList = entries != nullptr;
            run.errors = &errors;
            Embedding().run(*this, run);
            ran = true;
            // The worker fills the error list until it ends: the summary reads it only then.
            WaitForSingleObject(finished, INFINITE);
            CloseHandle(finished);
            if (Embedding().summary)
                Embedding().summary(*this, run.fileCount, run.processed, errors);
        }
    }

    auto guard = GetOptions()->GetBrowserOptions().GetGuard();
    CBrowserOptions* options = guard.Lock();
    options->IncludeNetworkFiles = choices.includeNetworkFiles ? 1 : 0;
    options->WriteSidecarFiles = choices.writeSidecars ? 1 : 0;
    options->DontShowEmbedZELInfo = choices.dontShowAgain ? 1 : 0;
    return ran;
}
