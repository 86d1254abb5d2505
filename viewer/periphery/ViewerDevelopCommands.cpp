// The develop-settings commands of the viewer outside a Develop session: presets, copying and
// pasting the stored settings of the current file, and the develop page's auto-collapse switch.

#include "viewer/periphery/ViewerPeriphery.h"

#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "manage/CBrowser.h"
#include "core/CFeatureTable.h"
#include "core/RegistrySettings.h"
#include "core/ui/ProgressDialog.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopPage.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/develop/CDevelopSettingsDlg.h"
#include "edit/develop/DevelopPresets.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/DevelopSettingsExchange.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "options/COptions.h"
#include "options/ThumbnailOptions.h"
#include "shell/services/OptionGroupAccess.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "viewer/Viewer.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "imageview/ImageClipboard.h"
#include "imageview/ImageView.h"
#include "viewer/session/DevelopCompletion.h"
#include "viewer/tools/ViewToolCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace orquil::viewer {

namespace {

// The program is busy for as long as the guard lives: a second start's request would otherwise
// run in the middle of the file being made again.
class ForwardingBlock {
public:
    explicit ForwardingBlock(IViewerShell* shell) : m_shell(shell)
    {
        if (m_shell)
            m_shell->SetForwardingBlocked(true);
    }
    ~ForwardingBlock()
    {
        if (m_shell)
            m_shell->SetForwardingBlocked(false);
    }
    ForwardingBlock(const ForwardingBlock&) = delete;
    ForwardingBlock& operator=(const ForwardingBlock&) = delete;

private:
    IViewerShell* m_shell;
};

constexpr int kFeatureDevelopSettings = 3;
constexpr UINT kNotForDevelopText = 285;
constexpr UINT kNoDevelopText = 22145;
constexpr UINT kNotForDevelopCaption = 2;
constexpr const char16_t* kDevelopPageKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop";
constexpr const char16_t* kAutoCollapseValue = u"AutoCollapse";
constexpr int kCopyImageMessageId = 21954;
constexpr int kCopyingImageText = 27269;
constexpr int kImageCopiedText = 27270;
constexpr UINT kDiscardOriginalQuestion = 22118;
constexpr UINT kReadOnlyFolderText = 22122;
constexpr UINT kDiscardFailedText = 22123;
constexpr UINT kSidecarQuestion = 22581;
constexpr UINT kRenderTitle = 22002;
constexpr UINT kStoreFailedText = 22124;
constexpr UINT kRenderMessage = 11152;

/// The develop page while Develop mode shows one.
CDevelopPage* DevelopPageOf(const Viewer& viewer)
{
    CDevelopDlg* sheet = viewer.m_inDevelopMode ? viewer.GetDevelopSheet() : nullptr;
    return sheet ? sheet->GetPage() : nullptr;
}

std::u16string DevelopText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

/// The settings the file's develop commands start from: those kept with its original for a file
/// the program rewrites, the file's own for any other.
std::u16string StoredDevelopSettings(const DirEntryRefCountPtr& entry)
{
    std::u16string settings;
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset)
        return settings;
    if (entry->HasEncoderPlugIn())
        asset->GetOriginalDevelopSettings(settings);
    else
        asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0);
    return settings;
}

/// The copy dialog over the groups chosen last; true for OK with at least one group ticked.
bool ChooseDevelopGroups(Viewer& viewer, DevelopGroupMask& mask)
{
    if (const auto& choose = GetViewerPeripheryHooks().chooseDevelopGroups)
        return choose(viewer, mask);
    develop_ui::CDevelopCopySettingsDlg dialog(&viewer);
    dialog.SetGroupMask(mask);
    if (dialog.DoModal() != IDOK)
        return false;
    mask = dialog.GetGroupMask();
    return true;
}

int PageCountOf(const DirEntryRefCountPtr& entry)
{
    std::int32_t pages = 1;
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset || !asset->GetPageCount(pages, 0) || pages < 1)
        return 1;
    return pages;
}

} // namespace

void FitDevelopCropToSize(CDevelopParams& params, int width, int height)
{
    auto& crop = params.Crop;
    if (!crop.Active || width <= 0 || height <= 0)
        return;
    const auto clamp = [](double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; };
    double left = clamp(crop.Left), top = clamp(crop.Top), right = clamp(crop.Right), bottom = clamp(crop.Bottom);
    if (crop.Automatic || right - left <= 0.0 || bottom - top <= 0.0) {
        left = top = 0.0;
        right = bottom = 1.0;
    }
    if (crop.ProportionConstrained) {
        // The proportion the crop must have here, turned as its orientation asks: 0 landscape,
        // 1 upright, anything else as the picture lies.
        double ratio = static_cast<double>(width) / height;
        if (!crop.ProportionConstrainedOriginal && crop.ProportionNum > 0 && crop.ProportionDen > 0) {
            double num = crop.ProportionNum;
            double den = crop.ProportionDen;
            const bool portraitPicture = width < height;
            if ((crop.ProportionOrientation == 0 && num < den) || (crop.ProportionOrientation == 1 && num > den) ||
                (crop.ProportionOrientation != 0 && crop.ProportionOrientation != 1 && (num < den) != portraitPicture))
                std::swap(num, den);
            ratio = num / den;
        }
        // The rectangle shrinks about its centre on its longer side until it has the proportion,
        // so it never leaves the picture.
        double w = (right - left) * width;
        double h = (bottom - top) * height;
        if (w / h > ratio)
            w = h * ratio;
        else
            h = w / ratio;
        const double cx = (left + right) / 2.0 * width;
        const double cy = (top + bottom) / 2.0 * height;
        left = (cx - w / 2.0) / width;
        right = (cx + w / 2.0) / width;
        top = (cy - h / 2.0) / height;
        bottom = (cy + h / 2.0) / height;
    }
    crop.Left = clamp(left);
    crop.Top = clamp(top);
    crop.Right = clamp(right);
    crop.Bottom = clamp(bottom);
}

std::u16string FitDevelopCropToEntry(const DirEntryRefCountPtr& entry, const std::u16string& settings)
{
    if (entry.IsNull() || settings.empty())
        return settings;
    CDevelopParams params(entry->IsRAW() ? 1 : 0);
    if (ParseDevelopSettings(settings, params) == 0 || !params.Crop.Active)
        return settings;
    // The size of the picture the settings develop: a file rewritten in its own format is made
    // from its kept original, whose size its own (already cropped) pixels no longer have. A
    // turned picture has its sides swapped already.
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::u16string original = entry->HasEncoderPlugIn() ? GetOriginalsPath(entry->GetPath()) : std::u16string();
    if (!original.empty() && ::access(orquil::text::Utf16ToUtf8(original).c_str(), R_OK) == 0) {
        Image image(original.c_str(), 0);
        if (image.ReadAllPageInfo() == 0) {
            width = image.GetNativeWidth(-1);
            height = image.GetNativeHeight(-1);
        }
    } else {
        int swapped = 0;
        entry->GetImageSize(width, height, swapped);
    }
    if (width <= 0 || height <= 0)
        return settings;
    // The crop lies in the picture as the settings turn it.
    if (params.Rotation.Active && (params.Rotation.Rotate90 == 1 || params.Rotation.Rotate90 == -1))
        std::swap(width, height);
    FitDevelopCropToSize(params, width, height);
    std::u16string fitted;
    WriteAllDevelopSettings(params, fitted);
    return fitted.empty() ? settings : fitted;
}

bool ReadAutoCollapse()
{
    // Unset, the develop page collapses its groups: the same default as the page's own.
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kDevelopPageKey);
    return settings.ReadInt(kAutoCollapseValue, 1) != 0;
}

void ViewerPeriphery::CopySessionImage()
{
    orquil::edit::ShowScreenMessageRes(kCopyImageMessageId, &m_viewer, kCopyingImageText, 30.0, true);
    CDIBPtr image;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_viewer.m_inDevelopMode)
            image = m_viewer.GetDevelopedPictureForSave();
        else if (CEditMgr* edit = m_viewer.GetEditManager())
            image = edit->GetImage();
        QApplication::restoreOverrideCursor();
    }
    orquil::edit::DismissScreenMessage(-1, true, true);
    if (image.IsValid() && CopyDIBToClipboard(image, nullptr, nullptr))
        orquil::edit::ShowScreenMessageRes(kCopyImageMessageId, &m_viewer, kImageCopiedText, 2.0, true);
}

void WriteAutoCollapse(bool on)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kDevelopPageKey);
    settings.WriteInt(kAutoCollapseValue, on ? 1 : 0);
}

bool ViewerPeriphery::OnDevelopCommand(WORD command)
{
    if (command >= kFirstDevelopPreset && command <= kLastDevelopPreset) {
        ApplyDevelopPreset(command - kFirstDevelopPreset);
        return true;
    }
    switch (command) {
    case VIEWER_COPY_DEVELOP_SETTINGS: {
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        if (!enabled)
            return true;
        // The develop page copies the settings it shows, through its own dialog.
        if (m_viewer.m_inDevelopMode) {
            if (CEditMgr* edit = m_viewer.GetEditManager())
                edit->DevelopCommand(kDevelopCopySettings, nullptr);
            return true;
        }
        CopyDevelopSettings(entry);
        return true;
    }
    case VIEWER_PASTE_DEVELOP_SETTINGS: {
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        if (!enabled)
            return true;
        if (m_viewer.m_inDevelopMode) {
            if (CEditMgr* edit = m_viewer.GetEditManager())
                edit->DevelopCommand(kDevelopPasteSettings, nullptr);
            return true;
        }
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        if (entry.IsNull() || RefusesDevelopSettings(entry))
            return true;
        const std::optional<std::u16string> settings = PasteDevelopSettingsFromClipboard();
        if (!settings || settings->empty() || settings->size() > orquil::develop::kMaxRppFileSize)
            return true;
        // The groups the clipboard brings are the ones the next copy offers.
        CDevelopParams pasted(0);
        DevelopGroupMask groups;
        if (ParseDevelopSettingsGroups(*settings, pasted, groups) != 0 && !groups.Empty())
            m_viewer.DevelopFlags().extra = groups.ToBits();
        ApplyDevelopGroupsText(*settings);
        return true;
    }
    case VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS:
        // The open page takes the new value at once and stores it.
        if (DevelopPageOf(m_viewer)) {
            int on = m_viewer.GetEditManager()->DevelopCommand(kDevelopGetAutoCollapse, nullptr) ? 0 : 1;
            m_viewer.GetEditManager()->DevelopCommand(kDevelopSetAutoCollapse, &on);
        } else if (m_viewer.m_inDevelopMode) {
            WriteAutoCollapse(!ReadAutoCollapse());
        }
        return true;
    case VIEWER_EXPAND_DEVELOP_GROUPS:
    case VIEWER_COLLAPSE_DEVELOP_GROUPS:
        if (DevelopPageOf(m_viewer))
            m_viewer.GetEditManager()->DevelopCommand(
                command == VIEWER_EXPAND_DEVELOP_GROUPS ? kDevelopExpandGroups : kDevelopCollapseGroups, nullptr);
        return true;
    case VIEWER_COPY_SESSION_IMAGE: {
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        if (enabled)
            CopySessionImage();
        return true;
    }
    case VIEWER_REVERT_TO_ORIGINAL:
    case VIEWER_REVERT_TO_ORIGINAL_ALT: {
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        if (enabled)
            RevertToOriginal();
        return true;
    }
    case VIEWER_DISCARD_ORIGINAL: {
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        if (enabled)
            DiscardOriginal();
        return true;
    }
    case VIEWER_REAPPLY_ORIGINAL_SETTINGS: {
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        if (enabled)
            ReapplyOriginalSettings();
        return true;
    }
    default: return false;
    }
}

void ViewerPeriphery::DiscardOriginal()
{
    // A file gone or on a volume that is out: the user is asked about it first.
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || m_viewer.EnsureEntryReachable(entry, 0, 1) != 0)
        return;
    const std::u16string caption = DevelopText(kNotForDevelopCaption, u"Orquil Vantor");
    const std::u16string path = entry->GetPath();
    const std::string folder = orquil::text::Utf16ToUtf8(path.substr(0, path.find_last_of(u'/') + 1));
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        const std::u16string text = DevelopText(kReadOnlyFolderText, u"The folder is read-only.");
        MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    const QString question =
        QString::fromStdU16String(DevelopText(kDiscardOriginalQuestion, u"The kept originals of the %1 selected files "
                                                                        u"will be deleted, and their develop settings "
                                                                        u"with them. Continue?"))
            .arg(1);
    if (MessageBoxW(m_viewer.GetSafeHwnd(), reinterpret_cast<LPCWSTR>(question.utf16()), caption.c_str(),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    ISaverDataManager* data = SaverDataOr(m_viewer.GetDataManager());
    COriginalsController originals(data);
    if (!originals.DiscardOriginal(SaverEntryFor(entry, data))) {
        const std::u16string text = DevelopText(kDiscardFailedText, u"The kept original could not be deleted.");
        MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    if (const AssetPtr asset = entry->GetAsset())
        asset->HasXmpSidecar(true);
    m_viewer.UpdateStatusBar();
    m_viewer.UpdateShowOriginalButton();
}

void ViewerPeriphery::ReapplyOriginalSettings()
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || m_viewer.EnsureEntryReachable(entry, 0, 1) != 0)
        return;
    if (entry->HasEncoderPlugIn() || !m_viewer.m_inEditMode) {
        const std::u16string settings = StoredDevelopSettings(entry);
        if (settings.size() > orquil::develop::kMaxRppFileSize)
            return;
        // No leave question: the picture is made again from what was already decided.
        m_viewer.m_bSuppressPrompts = 1;
        CDevelopParams params(entry->IsRAW() ? 1 : 0);
        DevelopGroupMask groups;
        if (settings.empty() || ParseDevelopSettingsGroups(settings, params, groups) != 0) {
            std::u16string text;
            if (!settings.empty()) {
                const std::optional<std::u16string> merged = CBrowser::MergeDevelopSettings(entry, params, groups);
                text = merged ? FitDevelopCropToEntry(entry, *merged) : std::u16string();
            }
            if (settings.empty() || !text.empty())
                ApplyDevelopSettingsText(text);
        }
        m_viewer.m_bSuppressPrompts = 0;
        return;
    }
    m_viewer.OnFrameCommand(VIEWER_EDIT_UNDOALL);
}

void ViewerPeriphery::RevertToOriginal()
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    CDataManager* data = m_viewer.GetDataManager();
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset || !data || m_viewer.EnsureEntryReachable(entry, 0, 1) != 0)
        return;
    COriginalsController originals(data);
    if (originals.ConfirmRestore(m_viewer.GetSafeHwnd()) == 0)
        return;
    const std::u16string path = entry->GetPath();
    if (entry->HasEncoderPlugIn() && HasOriginal(path, data)) {
        // The file is replaced: the shown picture and the read-ahead let go of it first.
        m_viewer.StopReadAhead();
        if (ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr)
            view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
        if (m_viewer.m_pNextImage == m_viewer.m_pCurImage)
            m_viewer.m_pNextImage = nullptr;
        if (m_viewer.m_pPrevImage == m_viewer.m_pCurImage)
            m_viewer.m_pPrevImage = nullptr;
        m_viewer.ReleaseCurrentImage();
        const bool restored = originals.RestoreOriginal(MakeSaverEntry(entry, data), m_viewer.GetSafeHwnd()) != 0;
        m_viewer.m_pCurImage = m_viewer.OpenEntryImage(m_viewer.m_nCurrent, 0);
        if (m_viewer.m_pCurImage)
            m_viewer.PresentCurrentImage();
        m_viewer.ApplyFitZoom();
        if (!restored) {
            m_viewer.HandPictureToSession();
            return;
        }
    } else {
        // No original to put back: the settings go, asked and refreshed as any new settings are.
        if (WriteDevelopSettingsText(u"")) {
            m_viewer.HandPictureToSession();
            m_viewer.UpdateShowOriginalButton();
        }
        return;
    }
    CDirRefTable changed;
    changed.Add(entry);
    m_viewer.OnDirEntriesUpdated(changed);
    m_viewer.RunCommand(orquil::viewtools::VIEWER_VIEW_RELOAD);
    // A running session goes on with the file as it now is, not the one put away.
    m_viewer.HandPictureToSession();
    m_viewer.UpdateShowOriginalButton();
}

bool ViewerPeriphery::GetDevelopCommandState(WORD command, bool& enabled, bool& checked)
{
    enabled = false;
    checked = false;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (command >= kFirstDevelopPreset && command <= kLastDevelopPreset) {
        const std::size_t index = command - kFirstDevelopPreset;
        // A file of several pages takes no preset.
        enabled = !entry.IsNull() && PageCountOf(entry) < 2 && index < GetDevelopPresets().size();
        return true;
    }
    switch (command) {
    case VIEWER_COPY_DEVELOP_SETTINGS: {
        if (!IsFeatureEnabled(kFeatureDevelopSettings) || entry.IsNull())
            return true;
        if (m_viewer.m_inDevelopMode) {
            // The page copies the settings of one picture: not while the open strip selects more.
            CViewerThumbnailListWrapper* strip = m_viewer.GetFilmstrip();
            CRawProcessFileList* list = strip && strip->isVisible() ? strip->GetListController() : nullptr;
            enabled = !list || list->GetSelectedCount() == 1;
        } else {
            enabled = !StoredDevelopSettings(entry).empty();
        }
        return true;
    }
    case VIEWER_PASTE_DEVELOP_SETTINGS:
        enabled = IsFeatureEnabled(kFeatureDevelopSettings) && IsDevelopSettingsOnClipboard() && !entry.IsNull();
        return true;
    case VIEWER_REVERT_TO_ORIGINAL:
    case VIEWER_REVERT_TO_ORIGINAL_ALT: {
        // Something to go back to (a kept original or settings beside the file) in a folder
        // whose files may be rewritten.
        const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        enabled = asset && !m_viewer.m_bSaving && !m_viewer.IsSessionBusy() && !Viewer::ParentRefusesEdits(entry) &&
                  (asset->HasXmpSidecar(false) || HasOriginal(entry->GetPath(), m_viewer.GetDataManager()));
        return true;
    }
    case VIEWER_REAPPLY_ORIGINAL_SETTINGS: {
        // A kept original, and something that differs from it: settings beside the file or edits.
        const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        enabled = asset && !m_viewer.m_bSaving && !m_viewer.IsSessionBusy() &&
                  HasOriginal(entry->GetPath(), m_viewer.GetDataManager()) &&
                  (asset->HasXmpSidecar(false) || m_viewer.m_undoBuffer.CountImageUndoSteps() > 0);
        return true;
    }
    case VIEWER_DISCARD_ORIGINAL: {
        // Only a file rewritten in its own format has an original to let go of.
        const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        enabled = asset && !m_viewer.m_bSaving && !m_viewer.IsSessionActive() && CanEncodeFile(entry->GetPath()) &&
                  (HasOriginal(entry->GetPath(), SaverDataOr(m_viewer.GetDataManager())) ||
                   asset->HasXmpSidecar(false));
        return true;
    }
    case VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS: {
        enabled = m_viewer.m_inDevelopMode != 0;
        CDevelopPage* page = DevelopPageOf(m_viewer);
        checked = enabled && (page ? m_viewer.GetEditManager()->DevelopCommand(kDevelopGetAutoCollapse, nullptr) != 0
                                   : ReadAutoCollapse());
        return true;
    }
    case VIEWER_EXPAND_DEVELOP_GROUPS:
    case VIEWER_COLLAPSE_DEVELOP_GROUPS: enabled = DevelopPageOf(m_viewer) != nullptr; return true;
    case VIEWER_COPY_SESSION_IMAGE:
        // Develop shows its own result; Edit mode the working picture while no tool is open.
        if (m_viewer.m_inDevelopMode)
            enabled = !entry.IsNull();
        else
            enabled = m_viewer.m_inEditMode && !entry.IsNull() && m_viewer.GetEditManager() &&
                      !m_viewer.GetEditManager()->GetSheet();
        return true;
    default: return false;
    }
}

void ViewerPeriphery::ApplyDevelopPreset(int index)
{
    bool enabled = false, checked = false;
    GetDevelopCommandState(static_cast<WORD>(kFirstDevelopPreset + index), enabled, checked);
    if (!enabled)
        return;
    // A file gone or on a volume that is out: the user is asked about it before anything is read.
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || m_viewer.EnsureEntryReachable(entry, 0, 1) != 0)
        return;
    const std::vector<DevelopPresetItem>& presets = GetDevelopPresets();
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;
    const std::u16string settings = DevelopPresetList::ResolveSettings(presets[static_cast<std::size_t>(index)].settings);
    if (settings.empty())
        return;
    ApplyDevelopGroupsText(settings);
}

const std::vector<DevelopPresetItem>& ViewerPeriphery::ReloadDevelopPresets()
{
    if (const auto& hook = GetViewerPeripheryHooks().developPresets) {
        m_developPresets = hook();
    } else {
        DevelopPresetList list;
        list.Load();
        m_developPresets = list.GetPresets();
    }
    // The commands reach no further than their id range.
    if (m_developPresets.size() > kLastDevelopPreset - kFirstDevelopPreset + 1u)
        m_developPresets.resize(kLastDevelopPreset - kFirstDevelopPreset + 1u);
    m_developPresetsLoaded = true;
    return m_developPresets;
}

const std::vector<DevelopPresetItem>& ViewerPeriphery::GetDevelopPresets()
{
    return m_developPresetsLoaded ? m_developPresets : ReloadDevelopPresets();
}

void ViewerPeriphery::FillDevelopPresetMenu(QMenu& menu)
{
    const std::vector<DevelopPresetItem>& presets = GetDevelopPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const WORD command = static_cast<WORD>(kFirstDevelopPreset + i);
        QString name = QString::fromStdU16String(presets[i].name);
        QAction* action = menu.addAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setProperty("commandId", static_cast<int>(command));
        bool enabled = false, checked = false;
        GetDevelopCommandState(command, enabled, checked);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, &m_viewer, [this, command] { OnCommand(command); });
    }
}

bool ViewerPeriphery::CopyDevelopSettings(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return false;
    // The picture Develop mode shows has what its page shows now, not yet what is stored.
    std::u16string stored;
    if (m_viewer.m_inDevelopMode && entry == m_viewer.GetCurrentEntry()) {
        CDevelopPage* page = DevelopPageOf(m_viewer);
        if (!page)
            return false;
        page->GetXMLParameterString(stored);
    } else {
        stored = StoredDevelopSettings(entry);
    }
    if (stored.empty() || stored.size() > orquil::develop::kMaxRppFileSize)
        return false;
    CDevelopParams params(entry->IsRAW() ? 1 : 0);
    if (ParseDevelopSettings(stored, params) == 0)
        return false;
    // The groups chosen at the last copy are offered again; never chosen, every group.
    DevelopSettingsFlags& flags = m_viewer.DevelopFlags();
    DevelopGroupMask mask;
    if (flags.extra != 0)
        mask.FromBits(flags.extra);
    else
        mask.SetAll();
    mask.ClearRedEye();
    if (!ChooseDevelopGroups(m_viewer, mask) || mask.Empty())
        return false;
    flags.extra = mask.ToBits();
    return CopyDevelopSettingsToClipboard(params, mask);
}

bool ViewerPeriphery::ApplyDevelopGroupsText(const std::u16string& text)
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || text.size() > orquil::develop::kMaxRppFileSize || RefusesDevelopSettings(entry))
        return false;
    if (m_viewer.EnsureEntryReachable(entry, 0, 1) != 0)
        return false;
    CDevelopParams given(0);
    DevelopGroupMask groups;
    if (ParseDevelopSettingsGroups(text, given, groups) == 0)
        return false;
    // Only the groups the text holds change, as in the Manage frame: the file's other settings stay,
    // and settings that cannot be read are left alone rather than replaced.
    const std::optional<std::u16string> merged = CBrowser::MergeDevelopSettings(entry, given, groups);
    return merged && ApplyDevelopSettingsText(FitDevelopCropToEntry(entry, *merged));
}

bool ViewerPeriphery::RenderFromOriginal(const DirEntryRefCountPtr& entry, const std::u16string& settings)
{
    const std::u16string original = GetOriginalsPath(entry->GetPath());
    if (original.empty())
        return false;
    const ForwardingBlock busy(m_viewer.m_shell);
    ProgressDialog progress;
    const bool shown = progress.Create(orquil::lang::GetResourceHandle(), &m_viewer, 0, 0, FALSE, FALSE, FALSE) != 0;
    if (shown) {
        progress.SetTitle(CString(DevelopText(kRenderTitle, u"Develop")));
        progress.SetMessageText(CString(DevelopText(kRenderMessage, u"Developing image")));
        progress.ShowCancelButton(FALSE);
        progress.Show();
    }
    CDIBPtr developed;
    {
        Image image(original.c_str(), 0);
        if (image.CanOpen() && image.ReadAllPageInfo() == 0) {
            image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
            const ImageDecodeRequest request =
                WholePageRequest(shown ? &ProgressDialog::StepCallback : nullptr, shown ? &progress : nullptr);
            if (image.Decode(request))
                developed = image.GetPageBestDIB(-1);
        }
    }
    SIZE box = DevelopThumbnailBox(130, 0.75);
    int largest = 320;
    if (COptions* options = m_viewer.GetFrameOptions())
        WithOptionGroup(options->GetThumbnailOptions(), [&](CThumbnailOptions& group) {
            box = DevelopThumbnailBox(group.ThumbWidth, group.ThumbAspect);
            largest = static_cast<int>(group.MaxDisplayThumbSize);
        });
    bool done = false;
    if (developed.IsValid()) {
        // The shown picture and the read-ahead let go of the file before it is replaced.
        m_viewer.StopReadAhead();
        const bool current = m_viewer.GetCurrentEntry() == entry;
        if (current) {
            if (ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr)
                view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
            if (m_viewer.m_pNextImage == m_viewer.m_pCurImage)
                m_viewer.m_pNextImage = nullptr;
            if (m_viewer.m_pPrevImage == m_viewer.m_pCurImage)
                m_viewer.m_pPrevImage = nullptr;
            m_viewer.ReleaseCurrentImage();
        }
        CDevelopResultStore store(m_viewer.GetDataManager());
        std::u16string produced;
        done = store.WriteResult(developed, settings, entry, box, largest, false, produced) &&
               store.CommitResult(entry, produced, settings);
        if (current) {
            m_viewer.m_pCurImage = m_viewer.OpenEntryImage(m_viewer.m_nCurrent, 0);
            if (m_viewer.m_pCurImage)
                m_viewer.PresentCurrentImage();
        }
    }
    if (shown)
        progress.Destroy();
    return done;
}

bool ViewerPeriphery::DevelopOpens(const DirEntryRefCountPtr& entry)
{
    if (const auto& supports = GetViewerPeripheryHooks().supportsDevelop)
        return supports(entry);
    // As the develop filmstrip lists them: what a Develop session opens, of exactly one page.
    return CRawProcessFileList::IsEntryShownInMode(entry, 1) && PageCountOf(entry) == 1;
}

bool ViewerPeriphery::RefusesDevelopSettings(const DirEntryRefCountPtr& entry)
{
    if (IsFeatureEnabled(kFeatureDevelopSettings) && DevelopOpens(entry) && entry->GetAsset())
        return false;
    const std::u16string text = IsFeatureEnabled(kFeatureDevelopSettings)
                                    ? DevelopText(kNotForDevelopText, u"Develop settings cannot be applied to this file.")
                                    : DevelopText(kNoDevelopText, u"Developing is not available.");
    const std::u16string caption = DevelopText(kNotForDevelopCaption, u"Orquil Vantor");
    MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return true;
}

bool ViewerPeriphery::ApplyDevelopSettingsText(const std::u16string& settings)
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull())
        return false;
    if (RefusesDevelopSettings(entry))
        return false;
    return WriteDevelopSettingsText(settings);
}

bool ViewerPeriphery::WriteDevelopSettingsText(const std::u16string& settings)
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || !entry->GetAsset())
        return false;
    // Settings beside the file are shared with other programs: the change is confirmed first.
    if (entry->GetAsset()->HasXmpSidecar(true)) {
        const std::u16string question = DevelopText(
            kSidecarQuestion, u"The selected picture keeps its original. The developed picture will be made again "
                              u"from its original with the new settings. Continue?");
        const std::u16string caption = DevelopText(kNotForDevelopCaption, u"Orquil Vantor");
        if (MessageBoxW(m_viewer.GetSafeHwnd(), question.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONWARNING) !=
            IDOK)
            return false;
    }
    // A preview still queued for the old settings would be made for nothing.
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    if (CBackgroundEngine* engine = callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr)
        engine->CancelTaskForEntry(BGTASK_RIP_GENERATION, entry);
    if (!entry->GetAsset()->SaveDevelopSettings(settings, entry, nullptr, false)) {
        const std::u16string text = DevelopText(kStoreFailedText, u"The change could not be made.");
        const std::u16string caption = DevelopText(kRenderTitle, u"Develop");
        MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK);
        return false;
    }
    // A file rewritten in its own format shows its settings only once it is made again from its
    // kept original.
    if (!settings.empty() && entry->HasEncoderPlugIn() && HasOriginal(entry->GetPath(), m_viewer.GetDataManager()))
        RenderFromOriginal(entry, settings);
    // A file kept as it is shows its settings through its preview, made again in the background
    // (after the session, while one runs).
    if (!settings.empty() && !entry->HasEncoderPlugIn()) {
        m_viewer.m_developTouched.Add(entry);
        if (!m_viewer.IsSessionActive())
            m_viewer.QueueDevelopRegeneration();
    }
    CDirRefTable changed;
    changed.Add(entry);
    m_viewer.OnDirEntriesUpdated(changed);
    m_viewer.RunCommand(orquil::viewtools::VIEWER_VIEW_RELOAD);
    return true;
}

} // namespace orquil::viewer
