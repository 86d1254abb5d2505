/*
 * Runs the batch wizard over a copy of the frame's entries and reports whether the frame should
 * refresh. Run goes through Prepare, which builds the context and the four pages, then the modal
 * loop, then Finish, which takes the answer and stops the worker. The pages share one context,
 * whose engine and profile store are made when first asked for. The window placement is read from
 * the registry at the first show and written back when the sheet closes.
 */
#include "batch/wizard/CBatchProcessWizard.h"

#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchProfileStore.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/wizard/CBatchProcessPages.h"
#include "core/ui/WindowState.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QSizeGrip>

#include <cstring>

using namespace orquil::ui;
namespace bw = batchwizard;

namespace {

constexpr char16_t kPlacementValue[] = u"BatchWndPos";

/// The stored placement when it is whole: 44 bytes whose first word says 44.
bool ReadStoredPlacement(WINDOWPLACEMENT& placement)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, BatchWizardKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    unsigned char bytes[sizeof(WINDOWPLACEMENT)] = {};
    DWORD size = sizeof bytes;
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, kPlacementValue, nullptr, &type, bytes, &size);
    RegCloseKey(key);
    // A longer value makes the query fail and a shorter one lowers size, so only an exact fit goes
    // on to the checks of its contents.
    if (read != ERROR_SUCCESS || size != sizeof bytes)
        return false;
    std::memcpy(&placement, bytes, sizeof bytes);
    const RECT& r = placement.rcNormalPosition;
    return placement.length == sizeof(WINDOWPLACEMENT) && r.right > r.left && r.bottom > r.top &&
           r.right - r.left < 100000 && r.bottom - r.top < 100000;
}

} // namespace

std::u16string BatchWizardKey() { return batchwizard::LastProfileKey(); }

BatchWizardContext::BatchWizardContext() = default;

// Left to themselves, members go in reverse order of declaration, which would free the store
// before the engine.
BatchWizardContext::~BatchWizardContext()
{
    // The engine may still hold the store's profile: it goes first.
    engine.reset();
    profileStore.reset();
}

BatchEngine& BatchWizardContext::Engine()
{
    // The host must be filled in before the first call, since its options are handed over only
    // when the engine is made.
    if (!engine) {
        engine = std::make_unique<BatchEngine>();
        // The text overlay writes dates of its tokens in the frame's formats.
        engine->SetOptions(host.options);
    }
    return *engine;
}

BatchProfileStore& BatchWizardContext::Store()
{
    if (!profileStore)
        profileStore = std::make_unique<BatchProfileStore>(host.profileFolder);
    return *profileStore;
}

// Asks the store at each call, so a page gets the profile that is current at that moment.
BatchProfile& BatchWizardContext::Profile() { return *Store().GetCurrent(); }

CBatchProcessWizard::CBatchProcessWizard() : CPropertySheet(bw::Text(IDS_BW_CAPTION), nullptr, Style{true, true})
{
    setObjectName(QStringLiteral("batchProcessWizard"));
    setSizeGripEnabled(false);
}

// After Run this is the second Shutdown, as Finish has already made one, so the progress page must
// accept a repeated call.
CBatchProcessWizard::~CBatchProcessWizard()
{
    // The pages outlive the context as children of the sheet: the worker ends before either goes.
    if (m_progress)
        m_progress->Shutdown();
}

void CBatchProcessWizard::Prepare(const BatchWizardHost& host, CDirRefTable* entries, const BatchWizardScreen& screen)
{
    // The pages are given this object by reference, so it has to exist, with its host set, before
    // they are made. A second Prepare would replace it under the first set of pages.
    m_context = std::make_unique<BatchWizardContext>();
    m_context->host = host;
    m_entries = entries;
    result = 0;
    m_screen = screen;
    // Width and height are replaced as a pair, the DPI on its own: 1920 by 0 at 120 DPI takes both
    // sizes from the primary screen and keeps the 120.
    if (m_screen.width <= 0 || m_screen.height <= 0 || m_screen.dpiY <= 0) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect full = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
        if (m_screen.width <= 0 || m_screen.height <= 0) {
            m_screen.width = full.width();
            m_screen.height = full.height();
        }
        if (m_screen.dpiY <= 0)
            m_screen.dpiY = primary ? static_cast<int>(primary->logicalDotsPerInchY() + 0.5) : 96;
    }
    // The flags are passed along because setParent without them would make the sheet a plain child
    // widget inside the owner instead of a window.
    if (host.owner)
        setParent(host.owner, windowFlags() | Qt::Dialog);
    // Needs the DPI settled above, as the threshold depends on it.
    m_headersHidden = m_screen.height < batchwizard::HeaderThreshold(m_screen.dpiY);

    m_main = new CBatchProcessMainPage(*m_context, entries);
    m_option = new CBatchProcessOption(*m_context, entries);
    m_progress = new CBatchProcessProgress2(*m_context, entries);
    m_finish = new CBatchProcessFinish(*m_context, entries);
    // The pages are added in this order. A subtitle of 0 means none and gives an empty string.
    const struct {
        CPropertyPage* page;
        unsigned title;
        unsigned subtitle;
    } pages[] = {{m_main, IDS_BW_MAIN_TITLE, IDS_BW_MAIN_SUBTITLE},
                 {m_option, IDS_BW_OPTION_TITLE, IDS_BW_OPTION_SUBTITLE},
                 {m_progress, IDS_BW_PROGRESS_TITLE, IDS_BW_PROGRESS_SUBTITLE},
                 {m_finish, IDS_BW_FINISH_TITLE, 0}};
    for (const auto& p : pages) {
        p.page->SetHeader(bw::Text(p.title), p.subtitle != 0 ? bw::Text(p.subtitle) : QString());
        // A page without the header band is the exterior kind: no band and, with no watermark
        // set, nothing in its place.
        p.page->SetExterior(m_headersHidden);
        AddPage(p.page, bw::Text(p.title));
    }

    m_grip = new QSizeGrip(this);
    m_grip->setObjectName(QStringLiteral("sizeGrip"));
    if (layout())
        layout()->addWidget(m_grip);
    layout()->setAlignment(m_grip, Qt::AlignRight | Qt::AlignBottom);
    adjustSize();
    // A size hint of 700 by 400 becomes 700 by 480 here; on a 640 by 480 screen the sheet then
    // gets 640 by 480.
    const QSize first = sizeHint().expandedTo(QSize(620, 480));
    // Never larger than the monitor, and the first size is the least unless the monitor is smaller.
    const QSize screenSize(m_screen.width, m_screen.height);
    setMinimumSize(first.boundedTo(screenSize));
    setMaximumSize(screenSize);
    resize(first.boundedTo(screenSize));
}

void CBatchProcessWizard::showEvent(QShowEvent* event)
{
    CPropertySheet::showEvent(event);
    // Only the first show places the sheet, so showing it again keeps the position the user gave
    // it.
    if (!m_placed) {
        m_placed = true;
        PlaceOnShow();
    }
}

void CBatchProcessWizard::PlaceOnShow()
{
    const QSize first = minimumSize();
    // On a screen too small for the size hint the sheet opens maximised and the stored placement
    // isn't read.
    if (m_screen.width < sizeHint().width() || m_screen.height < sizeHint().height() ||
        m_screen.width < first.width() || m_screen.height < first.height()) {
        showMaximized();
        return;
    }
    WINDOWPLACEMENT placement;
    if (!ReadStoredPlacement(placement))
        return;
    // rcNormalPosition holds the restored bounds even for a maximised or minimised window. They
    // are applied first and maximising comes last, so the sheet has those bounds to return to.
    const UINT stored = placement.showCmd;
    const bool minimised = stored == SW_SHOWMINIMIZED || stored == SW_MINIMIZE || stored == SW_SHOWMINNOACTIVE;
    const RECT& r = placement.rcNormalPosition;
    resize(QSize(r.right - r.left, r.bottom - r.top).expandedTo(minimumSize()).boundedTo(maximumSize()));
    move(r.left, r.top);
    // A minimised sheet comes back as it was before it was minimised.
    if (stored == SW_SHOWMAXIMIZED || (minimised && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0))
        showMaximized();
}

void CBatchProcessWizard::SavePlacement()
{
    // Writes once at most, and a sheet that was never shown leaves the stored placement alone.
    if (m_placementSaved || !m_placed)
        return;
    m_placementSaved = true;
    SaveWindowPlacement(BatchWizardKey().c_str(), kPlacementValue, this);
}

void CBatchProcessWizard::done(int code)
{
    // Saved before the base class closes the dialog, while the window still has its shown state.
    SavePlacement();
    CPropertySheet::done(code);
}

void CBatchProcessWizard::Finish()
{
    // The answer is taken before the worker is stopped. Pages and context stay until the wizard is
    // destroyed.
    result = m_finish != nullptr && m_finish->OutputsInBrowsedFolder() ? 1 : 0;
    // The progress page joins a worker that may still be running before anything it uses goes.
    if (m_progress)
        m_progress->Shutdown();
}

int CBatchProcessWizard::Run(const BatchWizardHost& host, CDirRefTable* entries, const BatchWizardScreen& screen)
{
    Prepare(host, entries, screen);
    // The modal result is dropped; callers look at result, which Finish sets.
    DoModal();
    Finish();
    return 1;
}

bool RunBatchProcessWizard(const BatchWizardHost& host, const CDirRefTable& entries)
{
    // The wizard needs a table it may change, while entries is const. The copy is declared outside
    // the inner block, so it outlives the wizard and the pages that were given its address.
    CDirRefTable list = entries;
    int result = 0;
    {
        CBatchProcessWizard wizard;
        wizard.Run(host, &list);
        result = wizard.result;
    }
    return result != 0;
}
