// The Develop tool sheet over the edit session.

#include "develop/page/CDevelopDlg.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/CViewTabManager.h"
#include "edit/develop/CDevelopSession.h"
#include "imaging/CDIB.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

/// The sheet's own page; settings text, no presets bar (0x800), and no selection or blend
/// (0x2000): a develop applies to the whole picture, whatever Edit mode left selected.
constexpr std::uint32_t kDevelopCapsA = 0x800 | 0x2000;

struct ProgressBridge {
    const SheetRenderProgress* progress;
};

int BridgeProgress(void* user, int done, int total)
{
    const auto* bridge = static_cast<const ProgressBridge*>(user);
    return bridge && bridge->progress && *bridge->progress ? (*bridge->progress)(done, total) : 1;
}

} // namespace

CDevelopDlg::CDevelopDlg(CEditMgr* session, CDevelopPage::ProcessorMaker maker, RawSourceProvider raw,
                         CDevelopSession* developSession, DisplayManagerMaker displayManagers)
    : m_session(session), m_developSession(developSession), m_maker(std::move(maker)), m_rawProvider(std::move(raw)),
      m_displayManagers(std::move(displayManagers))
{
}

void CDevelopDlg::StartDevelopSession(int imageKind, std::u16string& settingsText, SIZE sourceSize)
{
    if (!m_page) {
        settingsText.clear();
        return;
    }
    CDevelopSession& develop = m_page->GetDevelopSession();
    develop.StartDevelopSession(imageKind, 0, 0, settingsText, sourceSize, {});
    // The start clears the session's sources; the picture's own comes back to it.
    if (m_raw.IsUsable())
        m_page->SetRawMosaic(m_raw.mosaic);
}

void CDevelopDlg::TakeRawSource()
{
    m_raw = m_rawProvider ? m_rawProvider() : DevelopRawSource();
    if (!m_raw.IsUsable()) {
        m_raw = DevelopRawSource();
        return;
    }
    if (!m_page)
        return;
    m_page->SetRawSource(m_raw);
    m_page->SetRawMosaic(m_raw.mosaic);
}

CDevelopDlg::~CDevelopDlg()
{
    // The edit view shows the next tool's pictures through its own managers again.
    if (m_viewManagersTaken)
        if (CEditDIBView* view = GetEditView())
            view->SetColorManager(m_viewManagers);
    // The page may outlive the sheet in its host's hands: it must not call back into it.
    if (m_page) {
        DismissScreenMessage(CDevelopPage::kPageMessageId, true); // the page's message goes with its sheet
        m_page->LeaveDevelopSession(); // its settings and history stay with the picture's session
        m_page->RememberAsPrevious(); // what "Apply Previous Settings" offers the next picture
        m_page->ReleaseViewTool();
        m_page->AttachHost(nullptr);
        if (!m_page->parent())
            delete m_page.data(); // never handed to a window that would delete it
    }
}

void CDevelopDlg::GetCapabilities(SheetCaps& caps)
{
    caps.a = kDevelopCapsA;
    caps.b = 0;
    const std::u16string title = GetPageTitle();
    std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 255), caps.title);
}

std::u16string CDevelopDlg::GetParameterText() const
{
    std::u16string text;
    if (m_page)
        m_page->GetXMLParameterString(text);
    return text;
}

int CDevelopDlg::HasChanges(int)
{
    return m_page && m_page->HasUnsavedChanges() ? 1 : 0;
}

CDIBPtr CDevelopDlg::RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                         const SheetRenderProgress& progress, SheetRenderRequest& request)
{
    if (!m_page || !source.IsValid())
        return CDIBPtr();
    if (request.preview == 0) {
        // The apply: the whole picture at full size, as the proof makes it.
        int complete = 0;
        CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
        request.finalResult = 1;
        return proof;
    }
    ProgressBridge bridge{&progress};
    CDIBPtr output;
    if (!m_page->RenderFilteredImage(source, output, &BridgeProgress, &bridge))
        return CDIBPtr();
    return output;
}

QWidget* CDevelopDlg::CreatePageWindow(QWidget* parent)
{
    if (!m_page) {
        m_page = new CDevelopPage(parent, m_maker, m_developSession);
        m_page->AttachHost(this);
        if (CEditDIBView* view = GetEditView()) {
            m_viewManagers = view->GetColorManagerRef();
            m_viewManagersTaken = true;
        }
        TakeRawSource();
        // The output profile goes to the display managers once the picture has loaded.
        m_page->SetColorManagers(m_viewManagers && m_displayManagers ? m_displayManagers() : nullptr, m_viewManagers,
                                 1, 0);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
    } else {
        m_page->setParent(parent);
    }
    return m_page.data();
}

void CDevelopDlg::Reinitialise(const CDIBPtr&)
{
    if (!m_page)
        return;
    // Another picture: its own settings from the defaults, and a history of its own.
    m_page->RememberAsPrevious();
    m_page->OnImageUnloaded();
    TakeRawSource();
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
}

void CDevelopDlg::RequestPreview()
{
    if (m_session)
        m_session->RequestPreview(1, 1, 1, 0);
}

CDIBPtr CDevelopDlg::GetWorkingImage()
{
    return m_session ? m_session->GetImage() : CDIBPtr();
}

bool CDevelopDlg::IsGrayscaleImage()
{
    const CDIBPtr image = GetWorkingImage();
    return image.IsValid() && image->IsGreyscale();
}

bool CDevelopDlg::IsBusy()
{
    return m_session && m_session->IsRendering();
}

void CDevelopDlg::ShowScreenMessage(int id, const std::u16string& text, double seconds)
{
    if (m_page && !text.empty())
        orquil::edit::ShowScreenMessage(id, m_page->window(), QString::fromStdU16String(text), seconds, false);
}

void CDevelopDlg::DismissScreenMessage(int id, bool now)
{
    orquil::edit::DismissScreenMessage(id, now, false);
}

bool CDevelopDlg::IsScreenMessageShown(int id)
{
    return orquil::edit::IsScreenMessageShown(id);
}

bool CDevelopDlg::ShowWorkingMessage(int id, const std::u16string& text)
{
    if (!m_session || text.empty() || orquil::edit::CurrentScreenMessage())
        return false;
    m_session->ShowViewMessage(id, text, 0.0);
    CScreenMessageThingee* shown = orquil::edit::CurrentScreenMessage();
    if (!shown || shown->GetId() != id)
        return false;
    // The work that follows holds the event loop: the message is painted now.
    shown->repaint();
    return true;
}

void CDevelopDlg::ShowFullScreenPreview()
{
    if (m_session && m_page)
        m_session->ShowFullScreenPreview(m_page->window());
}

BOOL CDevelopDlg::GetShotWhiteBalance(int* preset)
{
    CameraWhiteBalanceRecord record;
    if (!preset || !m_session || !m_session->GetHost() || !m_session->GetHost()->GetCameraWhiteBalance(&record))
        return FALSE;
    *preset = record.preset;
    return TRUE;
}

void CDevelopDlg::AttachColorManager(std::shared_ptr<CMultiMonitorColorManager> manager, bool redraw)
{
    CEditDIBView* view = GetEditView();
    if (!view || !m_viewManagersTaken || view->GetColorManagerRef() == manager)
        return;
    view->SetColorManager(std::move(manager));
    if (redraw)
        view->update();
}

void CDevelopDlg::SetToolCaption(const std::u16string& caption)
{
    // The caption only: the view in front stays the one the brush paints on.
    CViewTabManager* tabs = m_session && m_session->GetHost() ? m_session->GetHost()->GetViewTabs() : nullptr;
    if (!tabs)
        return;
    tabs->SetPreviewTabText(caption);
    tabs->SetToolInfo(QString::fromStdU16String(caption), QString());
}

void CDevelopDlg::HostCommand(int command, int value)
{
    if (m_session && m_session->GetHost())
        m_session->GetHost()->ExecuteHostAction(command, value, 0);
}

void CDevelopDlg::ZoomCommand(int code)
{
    if (m_session)
        m_session->PostViewCommand(code);
}

QRect CDevelopDlg::GetMonitorRect()
{
    const QScreen* screen = m_page ? m_page->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

CEditViewTool* CDevelopDlg::SetViewTool(int kind)
{
    return m_session ? m_session->CreateViewTool(kind) : nullptr;
}

CEditViewTool* CDevelopDlg::GetViewTool()
{
    return m_session ? m_session->GetViewTool() : nullptr;
}

void CDevelopDlg::ClearViewTool()
{
    if (m_session)
        m_session->CloseViewTool();
}

CEditDIBView* CDevelopDlg::GetEditView()
{
    return m_session ? dynamic_cast<CEditDIBView*>(m_session->GetView()) : nullptr;
}
