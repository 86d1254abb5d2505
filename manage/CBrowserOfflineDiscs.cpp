// The folder pane's offline-disc commands and the frame's routing of them.

#include "browser/CFolderTreeCtrl.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "manage/OfflineDiscCommands.h"
#include "core/MessageBoxes.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/ui/CVaultrineDialogs.h"
#include "options/COptions.h"
#include "platform/base/StoreFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"


namespace {

constexpr UINT DATABASE_IMPORTVAULTRINE = 2226;
constexpr UINT FT_UPDATEVAULTRINE = 2383;
constexpr UINT FT_NEWVAULTRINE = 2082;
// This and the three ids below name texts in the language bundle, whereas the three above are the
// command ids that RegisterOfflineDiscCommands hooks up.
constexpr UINT kImportFilter = 1114;
constexpr UINT kDiscIndexFolder = 1368;
constexpr UINT kThumbnailsMissing = 1592;
constexpr UINT kProgramTitle = 17147;

/// The thumbnail settings offline discs are catalogued with.
struct ThumbnailSettings {
    // These defaults stand whenever the options can't be read.
    SIZE box{130, 97};
    int largest = 320;
};

// A null browser, missing options or a group that can't be locked all give the defaults, so
// callers need no error path.
ThumbnailSettings ReadThumbnailSettings(IBrowser* browser)
{
    ThumbnailSettings settings;
    COptions* options = browser ? browser->GetOptions() : nullptr;
    if (!options)
        return settings;
    auto ref = options->GetThumbnailOptions();
    auto guard = ref.GetGuard();
    // Both values are copied out while the guard is held, so the result no longer depends on the
    // options group once this returns.
    if (const CThumbnailOptions* group = guard.Lock()) {
        settings.box = VaultrineThumbnailBox(group->ThumbWidth, group->ThumbAspect);
        settings.largest = static_cast<int>(group->MaxDisplayThumbSize);
    }
    return settings;
}

/// "Description\0pattern" as the bundle holds it, as a file dialog's filter.
QString DialogFilter(const std::u16string& text)
{
    // Only the first NUL splits the text: "Discs\0*.abc" becomes "Discs (*.abc)", the form in
    // which Qt file dialogs take a pattern. Text without a NUL is passed through unchanged.
    const std::size_t zero = text.find(u'\0');
    if (zero == std::u16string::npos)
        return QString::fromStdU16String(text);
    return QString::fromStdU16String(text.substr(0, zero)) + QStringLiteral(" (") +
           QString::fromStdU16String(text.substr(zero + 1)) + QLatin1Char(')');
}

} // namespace

// ---- The folder pane's operations ----

void CFolderTreeBar::RevealOfflineDisc(const std::u16string& entryPath)
{
    if (!m_folders || !m_dataManager || entryPath.empty())
        return;
    m_folders->RefreshFromOptions();
    // When no entry is found for the path, the tree stays on the folder it was showing.
    if (DirEntryRefCountPtr entry = OfflineEntry(m_dataManager, entryPath, true); !entry.IsNull())
        m_folders->RevealAndBrowse(entry);
}

// Returns the entry paths made. The list is also empty when the user picks no file, when the
// browser or data manager is missing, or when the context can't be filled.
std::vector<std::u16string> CFolderTreeBar::ImportOfflineDiscs()
{
    if (!m_browser || !m_dataManager)
        return {};
    // The folder the program of old kept its disc indexes in, when it is there.
    const std::filesystem::path folder =
        orquil::store::DataFolder() / "ZEL Systems" / QString::fromStdU16String(orquil::lang::LoadString(kDiscIndexFolder)).toStdString();
    // With an error code passed in, is_directory reports a missing or unreadable folder as false
    // instead of throwing, and the start folder is then left empty.
    std::error_code error;
    const QString start = std::filesystem::is_directory(folder, error) ? QString::fromStdString(folder.string()) : QString();
    const std::vector<std::u16string> files =
        ChooseVaultrineFiles(this, start, DialogFilter(orquil::lang::LoadString(kImportFilter)));
    if (files.empty())
        return {};
    const ThumbnailSettings settings = ReadThumbnailSettings(m_browser);
    // The side and the UI are declared before the context that is filled from them, so they are
    // destroyed after it. Keep this order in all three operations.
    CVaultrineDataManagerSide side(m_dataManager, m_browser->GetThumbnailCache(), settings.box, settings.largest);
    CQtVaultrineCatalogingUI ui(this, orquil::lang::GetResourceHandle());
    VaultrineCatalogContext context;
    if (!side.Fill(context, m_browser->GetFrameWindow(), &ui))
        return {};
    bool someUnread = false;
    const std::vector<std::u16string> made = ImportVaultrineFiles(context, files, someUnread);
    // Only the last disc made is shown: after importing three files, the tree goes to the third.
    if (!made.empty())
        RevealOfflineDisc(made.back());
    // This doesn't depend on anything having been made, so the warning can appear even when the
    // returned list is empty.
    if (someUnread)
        ResourceMessageBox(orquil::lang::GetResourceHandle(), m_browser->GetFrameWindow(), kThumbnailsMissing,
                           kProgramTitle, MB_OK | MB_ICONWARNING);
    return made;
}

void CFolderTreeBar::UpdateOfflineDisc()
{
    if (!m_browser || !m_dataManager)
        return;
    const ThumbnailSettings settings = ReadThumbnailSettings(m_browser);
    CVaultrineDataManagerSide side(m_dataManager, m_browser->GetThumbnailCache(), settings.box, settings.largest);
    CQtVaultrineCatalogingUI ui(this, orquil::lang::GetResourceHandle());
    VaultrineCatalogContext context;
    if (!side.Fill(context, m_browser->GetFrameWindow(), &ui))
        return;
    // What went from the disc has been told to the data manager as it was taken out.
    std::vector<std::u16string> changed;
    // Without an entry path the tree is left as it is.
    if (const std::optional<std::u16string> entry = UpdateVaultrineDisc(context, changed))
        RevealOfflineDisc(*entry);
}

// True means a disc was catalogued, even if its entry could not then be shown in the tree.
bool CFolderTreeBar::CreateOfflineDisc(const std::u16string& drivePath, int promptKind)
{
    if (!m_browser || !m_dataManager)
        return false;
    const ThumbnailSettings settings = ReadThumbnailSettings(m_browser);
    CVaultrineDataManagerSide side(m_dataManager, m_browser->GetThumbnailCache(), settings.box, settings.largest);
    CQtVaultrineCatalogingUI ui(this, orquil::lang::GetResourceHandle());
    VaultrineCatalogContext context;
    if (!side.Fill(context, m_browser->GetFrameWindow(), &ui))
        return false;
    const std::optional<std::u16string> entry = CatalogVaultrineDisc(context, drivePath, nullptr, promptKind);
    if (!entry)
        return false;
    RevealOfflineDisc(*entry);
    // RevealOfflineDisc returns quietly when there is no tree, so the pointer has to be tested
    // again here.
    if (m_folders)
        m_folders->SelectDropTarget(nullptr);
    return true;
}

// ---- The frame ----

int CBrowser::CreateOfflineDisc()
{
    // The && binds before the ?:, so the result is 1 only when the pane exists and it catalogued a
    // disc.
    return m_folderTree && m_folderTree->CreateOfflineDisc({}, 0) ? 1 : 0;
}

// The handlers capture the frame and look at m_folderTree each time they run, so a pane created or
// removed after registration is taken into account.
void CBrowser::RegisterOfflineDiscCommands()
{
    OnCommand(DATABASE_IMPORTVAULTRINE, [this] {
        if (m_folderTree)
            m_folderTree->ImportOfflineDiscs();
    });
    OnUpdateCommandUI(DATABASE_IMPORTVAULTRINE,
                      [this](CCmdUI* state) { state->Enable(m_folderTree && GetDataManager() ? TRUE : FALSE); });
    OnCommand(FT_UPDATEVAULTRINE, [this] {
        if (m_folderTree)
            m_folderTree->UpdateOfflineDisc();
    });
    OnUpdateCommandUI(FT_UPDATEVAULTRINE, [this](CCmdUI* state) {
        state->Enable(m_folderTree && GetDataManager() ? TRUE : FALSE);
    });
    // Unlike the two commands above, this one goes through the frame's BrowseFolderPath, with an
    // empty path, instead of calling the pane directly.
    OnCommand(FT_NEWVAULTRINE, [this] { BrowseFolderPath({}, 0); });
    OnUpdateCommandUI(FT_NEWVAULTRINE,
                      [this](CCmdUI* state) { state->Enable(m_folderTree && GetDataManager() ? TRUE : FALSE); });
}
