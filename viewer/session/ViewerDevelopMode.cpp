// Develop mode of the viewer frame: the edit session over the shown picture with the develop page
// as its tool sheet, in the edit panel beside the picture.

#include "viewer/Viewer.h"

#include "core/CMultiMonitorColorManager.h"
#include "core/ColorProfiles.h"
#include "core/DeltaTimer.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopMaskStore.h"
#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopRawDecode.h"
#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "edit/develop/CDevelopSession.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileSystemDataManager.h"
#include "imaging/CDIB.h"
#include "manage/IBrowserFrameHost.h"
#include "imageio/Image.h"
#include "imageio/ImageSource.h"
#include "imageio/OutputProfilePath.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/ID_PlugIn.h"

#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

namespace {

/// The messages that a file of several pages cannot be developed and that there is nothing to
/// develop, and the program's title.
constexpr UINT kSeveralPagesString = 22107;
constexpr UINT kNothingToDevelopString = 293;
constexpr UINT kProgramNameString = 1034;
/// The message that the file cannot go into the session asked for, and its caption.
constexpr UINT kNotForSessionString = 285;
constexpr UINT kProgramCaptionString = 2;

std::u16string DevelopText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

/// Whether the picture's decoder is the camera RAW one ("Camera RAW formats"), which the document's
/// own test does not recognise by that name.
bool IsCameraRawPicture(Image& image)
{
    if (image.IsRawImage())
        return true;
    const ID_PlugIn* decoder = image.GetDecoder();
    const FormatInfoCopy* info = decoder ? decoder->GetInfo() : nullptr;
    if (!info)
        return false;
    const PlugInInfo& head = info->Head();
    std::string name(head.name, strnlen(head.name, sizeof head.name));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("camera raw") != std::string::npos;
}

/// The shown picture's camera data when it is a RAW file on disk; an empty source otherwise.
DevelopRawSource ShownPictureRawData(Viewer* viewer)
{
    DevelopRawSource raw;
    Image* image = viewer ? viewer->GetCurrentImage() : nullptr;
    if (!image || !IsCameraRawPicture(*image) || !image->GetSource())
        return raw;
    BOOL notAFile = 0;
    const char16_t* path = image->GetSource()->GetName(&notAFile);
    if (!path || !*path || notAFile)
        return raw;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    DecodeCameraData(path, raw);
    QGuiApplication::restoreOverrideCursor();
    return raw;
}

} // namespace

std::unique_ptr<IFilterBase> MakeDevelopSheet(CEditMgr& session)
{
    // A RAW picture develops from its camera data, asked for each picture the sheet gets.
    QPointer<Viewer> viewer(dynamic_cast<Viewer*>(session.GetHost()));
    // Its previews are in its output space, shown through monitor managers of their own; the
    // frame's keep the original's profile.
    auto displayManagers = [viewer]() -> std::shared_ptr<CMultiMonitorColorManager> {
        COptions* options = viewer ? viewer->GetFrameOptions() : nullptr;
        if (!options || !viewer->GetColorManager())
            return nullptr;
        return std::make_shared<CMultiMonitorColorManager>(ColorOptionsRef(options->GetColorMgtOptions()),
                                                           CMultiMonitorColorManager::Display, nullptr);
    };
    return std::make_unique<CDevelopDlg>(&session, CDevelopPage::ProcessorMaker{},
                                         [viewer] { return ShownPictureRawData(viewer.data()); },
                                         viewer ? &viewer->GetDevelopSession() : nullptr, displayManagers);
}

CDevelopSession& Viewer::GetDevelopSession()
{
    if (!m_developSession)
        m_developSession = std::make_unique<CDevelopSession>();
    return *m_developSession;
}

void Viewer::KeepDevelopStateFor(const std::u16string& picture)
{
    // What a develop page left is for coming back to the same picture as it was: another picture,
    // this one since edited or developed, or changes the user saved or dropped start from the
    // picture's own settings.
    const bool untouched = m_undoBuffer.GetPosition() == 0 && !m_bModifiedInView && !m_bDevelopSaved;
    if (picture.empty() || picture != m_developPicture || !untouched)
        GetDevelopSession().ClearSavedDevelopState();
    m_developPicture = picture;
}

CDevelopDlg* Viewer::GetDevelopSheet() const
{
    if (!m_inDevelopMode || !m_editMgr)
        return nullptr;
    return dynamic_cast<CDevelopDlg*>(m_editMgr->GetSheet());
}

void Viewer::SyncDevelopMode()
{
    // Done or Cancel on the develop sheet leaves Develop mode; the edit session may go on.
    if (m_inDevelopMode && !GetDevelopSheet()) {
        m_inDevelopMode = 0;
        // Done with nothing changed closes the page without a result: a run entered from View
        // still ends there, as one that kept its result does.
        if (m_bDevelopSingleTool && !m_bDevelopResultTaken && m_editMgr && !m_editMgr->GetSheet() &&
            !m_editMgr->WasToolCancelled())
            m_bLeaveAfterDevelop = true;
        SyncModeBar();
    }
}

void Viewer::FinishSingleToolDevelop()
{
    // Develop entered from View is one tool: after its Done the frame is back in View, showing
    // the kept result, or in the Manage frame that asked for it.
    if (m_inDevelopMode || !m_bLeaveAfterDevelop)
        return;
    m_bLeaveAfterDevelop = false;
    if (m_inEditMode && !IsSessionBusy())
        LeaveSessionToReturnMode();
}

bool Viewer::OnDevelopModeCommand(WORD command)
{
    if (command != VIEWER_DEVELOPMODE)
        return false;
    // The keys, the menu and the mode bar: another viewer's session refuses this one.
    if (IBrowserFrameHost* host = IBrowserFrameHost::Get(); host && !host->MayStartEditSession(GetSafeHwnd()))
        return true;
    StartDevelopMode();
    return true;
}

BOOL Viewer::StartDevelopMode()
{
    DeltaTimer stopwatch(u"Viewer::EnterDevelopMode");
    if (m_bSaving)
        return FALSE;
    SyncDevelopMode();
    if (m_inDevelopMode)
        return FALSE;
    const DirEntryRefCountPtr current = GetCurrentEntry();
    if (current.IsNull()) {
        // The mode bar offers Develop over an empty viewer too: the user is told why nothing opens.
        const std::u16string text = DevelopText(kNothingToDevelopString, u"There is nothing to open.");
        const std::u16string caption = DevelopText(kProgramNameString, u"Orquil Vantor 7");
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    if (EnsureEntryReachable(current, 0, 1) != 0)
        return FALSE;
    // From View the file itself is checked; in a session it was checked on the way in.
    if (!m_inEditMode && !CheckModeSupported(1))
        return FALSE;
    // Developing works on one picture: a file of several pages is edited, never developed. The
    // user is told why, also from View when the catalogue did not know the file's pages.
    if (m_pCurImage && m_pCurImage->GetPageCount() > 1) {
        const std::u16string text =
            DevelopText(kSeveralPagesString, u"This file holds several pages. Only a single picture can be developed.");
        const std::u16string caption = DevelopText(kProgramNameString, u"Orquil Vantor 7");
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK);
        return FALSE;
    }
    const bool fromView = !m_inEditMode;
    if (fromView) {
        // Unsaved edits are saved or dropped first, and settings kept in a sidecar warn: the
        // develop result is kept with the file.
        const bool hadEdits = m_bModifiedInView != 0;
        if (!ConfirmLeaveImage(1))
            return FALSE;
        // Dropped edits leave the view: the file's own picture is developed.
        if (hadEdits && !m_bModifiedInView && m_pCurImage && m_pCurImage->IsDecodeComplete())
            PresentCurrentImage();
        if (!GetShownDIB().IsValid()) {
            EnterRequestedSession(true);
            return FALSE;
        }
    }
    if (fromView) {
        m_bDevelopEntry = true;
        const BOOL started = StartEditMode();
        m_bDevelopEntry = false;
        if (!started)
            return FALSE;
    } else if (m_undoBuffer.GetPosition() == 0 && !m_bModifiedInView) {
        // Nothing edited yet: the develop page starts from its own source, as from View.
        m_bDevelopEntry = true;
        const CDIBPtr source = GetWorkingDIB();
        m_bDevelopEntry = false;
        if (source.IsValid() && m_editMgr) {
            m_editMgr->SetImage(source, CDIBPtr(), 0, 0);
            if (m_viewTabs)
                m_viewTabs->SetTabImage(source, source->GetWidth());
        }
    } else {
        // Edits go on being developed as they stand.
        m_strDevelopStartSettings.clear();
        m_developFullSize = SIZE{0, 0};
    }
    m_inDevelopMode = 1;
    const bool developUsed = std::exchange(m_bDevelopUsed, true);
    // From now on the title leaves out the edited signs.
    UpdateTitle();
    m_bDevelopSingleTool = fromView ? 1 : 0;
    m_bLeaveAfterDevelop = false;
    m_bDevelopResultTaken = false;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    KeepDevelopStateFor(entry.IsNull() ? std::u16string() : entry->GetPath());
    DevelopPictureChanged();
    if (m_editMgr->OpenTool(u"DEVELOP", 0, 0, 0) != 1 || !GetDevelopSheet()) {
        m_inDevelopMode = 0;
        m_bDevelopUsed = developUsed; // an abandoned entry leaves the title as it was
        UpdateTitle();
        m_bDevelopSingleTool = 0;
        SyncModeBar();
        return FALSE;
    }
    CDevelopDlg* sheet = GetDevelopSheet();
    std::u16string settings = m_strDevelopStartSettings;
    const CDIBPtr working = m_editMgr->GetImage();
    sheet->StartDevelopSession(sheet->IsRawFile() ? 1 : 0, settings, working.IsValid() ? working->GetSize() : SIZE{});
    SyncModeBar();
    return TRUE;
}

bool Viewer::CheckModeSupported(int mode)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!entry.IsNull() && IsEntrySupportedForMode(entry, mode))
        return true;
    const std::u16string text = DevelopText(kNotForSessionString, u"This file cannot be developed.");
    const std::u16string caption = DevelopText(kProgramCaptionString, u"Orquil Vantor 7");
    MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

bool Viewer::TakeDevelopRepairStroke(const CRepairToolInstructions& stroke, SIZE picture)
{
    if (!m_inDevelopMode)
        return false;
    CDevelopDlg* sheet = GetDevelopSheet();
    CDevelopPage* page = sheet ? sheet->GetPage() : nullptr;
    CDevelopMaskStore* store = page ? page->GetMaskStore() : nullptr;
    return store && store->AddRepairStroke(stroke, picture);
}

CDIBPtr Viewer::GetDevelopedPictureForSave()
{
    if (!GetDevelopSheet())
        return CDIBPtr();
    // Through the session: a background job of the develop session ends before the proof.
    int complete = 0;
    return m_editMgr->GetDevelopedImage(nullptr, nullptr, &complete, CDevelopPage::kProofFinal);
}

bool Viewer::GetDevelopOutputProfilePath(std::u16string& path)
{
    path.clear();
    std::u16string settings;
    if (m_inDevelopMode) {
        CDevelopDlg* sheet = GetDevelopSheet();
        if (CDevelopPage* page = sheet ? sheet->GetPage() : nullptr)
            page->GetXMLParameterString(settings);
    } else if (const DirEntryRefCountPtr entry = GetCurrentEntry(); !entry.IsNull()) {
        // A file the program rewrites keeps its settings with its original.
        const std::u16string file = entry->GetPath();
        if (CanEncodeFile(file))
            settings = ReadDevelopSettingsFromXmp(file);
        else if (const AssetPtr asset = entry->GetAsset())
            asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0);
    }
    if (settings.empty())
        return false;
    CDevelopParams params(0);
    if (!ParseDevelopSettings(settings, params))
        return false;
    // The name comes from the file's settings: a bare name only, never a path out of the folders.
    const std::u16string& name = params.ColorProfile.ProfileName;
    if (!IsBareProfileName(name))
        return false;
    path = std::u16string(FindColorProfilePath(CString(name)));
    return !path.empty();
}
