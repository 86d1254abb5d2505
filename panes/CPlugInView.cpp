/*
 * Hosts a decoder plug-in's own view as a child of this widget and drives it with messages sent as
 * Qt events. Show reads the file's format, has the matching decoder create a view, swaps it in for
 * the previous one and tells it which file to open; Close takes it down again. The same event type
 * travels the other way when a view reports a double click, which is passed on to an enclosing
 * window. While a view is up, a filter on the application offers its key presses to the plug-in
 * before Qt delivers them.
 */
#include "panes/CPlugInView.h"

#include "imageio/Image.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/PlugInInterface.h"
#include "platform/qxm/PlugInViewMessages.h"

#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <string>

namespace {

constexpr UINT kMiddleButtonDoubleClick = 0x0209;

std::u16string LowerAscii(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

bool IsMediaPlugIn(const ID_PlugIn& plugIn)
{
    const std::u16string name = LowerAscii(plugIn.GetFileName());
    return name == u"id_media.qxm" || name == u"id_media2.qxm";
}

// The extension without its dot, in the case it was written. A dot in a folder name does not
// count: "/a.b/file" has its last dot at 2 and its last slash at 4, so the answer is empty.
std::u16string ExtensionOfPath(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// The index is tested for being negative before the cast, since -1 as a size_t would be a huge
// number.
bool IsViewCapable(ID_PlugIn* plugIn, int formatIndex)
{
    const FormatInfoCopy* info = plugIn ? plugIn->GetInfo() : nullptr;
    if (!info || formatIndex < 0 || static_cast<std::size_t>(formatIndex) >= info->Count())
        return false;
    return (info->Format(std::size_t(formatIndex)).info.flags & IDP_FORMAT_HAS_VIEW) != 0;
}

} // namespace

void InstallPreviewPlugInViews()
{
    // Views made here run in preview mode 1, so CanShow also asks the PreviewMCI option for them.
    SetPreviewPlugInViewFactory(
        [](COptions* options, QWidget* parent) -> IPreviewPlugInView* { return new CPlugInView(options, 1, parent); });
}

CPlugInView::CPlugInView(COptions* options, int previewMode, QWidget* parent)
    : QWidget(parent), m_options(options), m_previewMode(previewMode)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    CreateHandle({}, u"PlugInView", this);
}

CPlugInView::~CPlugInView()
{
    Close();
    DestroyHandle();
}

// Judges by options and extension without opening the file. Show goes by the format read from the
// file itself, so it can still refuse an entry accepted here.
bool CPlugInView::CanShow(const DirEntryRefCountPtr& entry)
{
    if (m_previewMode == 1) {
        // Stays 0, and so refuses, when there are no options or the guard yields no browser
        // options.
        DWORD mci = 0;
        if (m_options) {
            auto guard = m_options->GetBrowserOptions().GetGuard();
            if (CBrowserOptions* browser = guard.Lock())
                mci = browser->PreviewMCI;
        }
        if (mci == 0)
            return false;
    }
    if (entry.IsNull() || entry->IsFolder(0))
        return false;
    const std::u16string extension = ExtensionOfPath(entry->GetPath());
    if (extension.empty())
        return false;
    int formatIndex = -1;
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(extension, &formatIndex);
    if (!decoder)
        return false;
    // The extension only leads to a format id. The decoder registered for that id is the one
    // tested, because Show looks its decoder up by id as well; the second search also replaces the
    // index.
    const std::uint32_t formatId = decoder->GetInfo()->Format(std::size_t(formatIndex)).info.formatId;
    decoder = ThePlugInManager().FindDecoderByFormatId(formatId, &formatIndex);
    return IsViewCapable(decoder, formatIndex);
}

// Writes the result only on failure, so the caller sets it beforehand.
ID_PlugIn* CPlugInView::ViewCapableDecoder(std::uint32_t formatCode, int* formatIndex, int* result)
{
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderByFormatId(formatCode, formatIndex);
    if (!decoder) {
        *result = PLUGINVIEW_NO_DECODER;
        return nullptr;
    }
    if (!IsViewCapable(decoder, *formatIndex)) {
        *result = PLUGINVIEW_NOT_VIEWABLE;
        return nullptr;
    }
    return decoder;
}

int CPlugInView::Show(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return PLUGINVIEW_NO_ENTRY;
    // A folder is never shown, whatever its name ends in.
    if (entry->IsFolder(0))
        return PLUGINVIEW_NO_DECODER;
    std::uint32_t formatCode = 0;
    {
        const std::u16string path = entry->GetPath();
        auto document = std::make_unique<Image>(path.c_str(), 0);
        if (!document->CanOpen())
            return PLUGINVIEW_NO_DECODER;
        formatCode = document->GetFormatCode();
    }
    int formatIndex = -1;
    int result = 0;
    ID_PlugIn* decoder = ViewCapableDecoder(formatCode, &formatIndex, &result);
    if (!decoder)
        return result;

    IDP_CreateViewRecord record{1, formatCode, static_cast<QWidget*>(this), nullptr};
    result = decoder->CreateView(&record);
    if (result != 0)
        return result;
    QPointer<QWidget> created(static_cast<QWidget*>(record.view));

    std::u16string path;
    if (!entry->GetDisplayName(3, path) || path.empty())
        path = entry->GetPath();
    if (path.empty()) {
        // The view cannot open anything: it goes, and the previous one stays.
        delete created.data();
        return PLUGINVIEW_NO_PATH;
    }

    // Only now does the old view go: each earlier return leaves it showing. Close also resets the
    // members and removes the event filter, so it has to come before the lines that set them.
    Close();
    m_entry = entry;
    m_viewWindow = created;
    m_plugIn = decoder;
    m_formatIndex = formatIndex;
    if (m_viewWindow && m_viewWindow->parentWidget() != this)
        m_viewWindow->setParent(this);
    qApp->installEventFilter(this);

    if (IsMediaPlugIn(*decoder)) {
        SendToView(PLUGINVIEW_DISPLAY_MODE, 0, m_previewMode == 0 ? 1 : 0);
        if (m_firstViewPending) {
            m_firstViewPending = 0;
            SendToView(PLUGINVIEW_FIRST_VIEW, 0, 0);
        }
    }
    // A nonzero answer means the view did not take the UTF-16 path, and the UTF-8 one is tried.
    // Both pointers are to local strings, good only until the send returns.
    if (SendToView(PLUGINVIEW_OPEN, 0, reinterpret_cast<std::intptr_t>(path.c_str())) != 0) {
        const std::string ansi = orquil::text::Utf16ToUtf8(path);
        SendToView(PLUGINVIEW_OPEN_ANSI, 0, reinterpret_cast<std::intptr_t>(ansi.c_str()));
    }
    Layout();
    return 0;
}

void CPlugInView::Close()
{
    if (m_viewWindow)
        delete m_viewWindow.data();
    m_viewWindow = nullptr;
    m_plugIn = nullptr;
    m_formatIndex = -1;
    m_entry = {};
    // Harmless when no filter is installed, as on a Close without a view.
    qApp->removeEventFilter(this);
}

std::intptr_t CPlugInView::SendToView(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!m_viewWindow)
        return 0;
    // The event can live on the stack because sendEvent returns only after the view has handled
    // it, with the answer stored inside.
    PlugInViewMessageEvent sent(message, wParam, lParam);
    QApplication::sendEvent(m_viewWindow.data(), &sent);
    return sent.Answer();
}

void CPlugInView::Layout()
{
    if (!m_viewWindow)
        return;
    std::int32_t size[2] = {width(), height()};
    std::int64_t layout = 0;
    const std::intptr_t answered = SendToView(PLUGINVIEW_LAYOUT_QUERY, reinterpret_cast<std::uintptr_t>(size),
                                              reinterpret_cast<std::intptr_t>(&layout));
    // The view may have been deleted while it handled the query; the QPointer is then null.
    if (!m_viewWindow)
        return;
    m_viewWindow->setGeometry(0, 0, width(), height());
    m_viewWindow->show();
    // A view that answered the query gets its own layout value back once its geometry is set.
    if (answered != 0)
        SendToView(PLUGINVIEW_LAYOUT_PLACED, 0, reinterpret_cast<std::intptr_t>(&layout));
}

void CPlugInView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

// Goes to the nearest ancestor that is a CWindowBase with a handle; without one, nothing is
// posted.
void CPlugInView::PostToParent(UINT message)
{
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* window = dynamic_cast<CWindowBase*>(parent); window && window->GetSafeHwnd()) {
            PostMessage(window->GetSafeHwnd(), message, 0, 0);
            return;
        }
    }
}

bool CPlugInView::event(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(kPlugInViewMessageEvent)) {
        auto* message = static_cast<PlugInViewMessageEvent*>(event);
        if (message->Message() == PLUGINVIEW_DOUBLE_CLICK) {
            PostToParent(WM_LBUTTONDBLCLK);
            message->SetAnswer(1);
        } else if (message->Message() == PLUGINVIEW_MIDDLE_DOUBLE_CLICK) {
            PostToParent(kMiddleButtonDoubleClick);
            message->SetAnswer(1);
        }
        return true;
    }
    return QWidget::event(event);
}

bool CPlugInView::PreTranslateMessage(tagMSG* message)
{
    if (!m_plugIn || m_formatIndex < 0 || !m_viewWindow)
        return false;
    return m_plugIn->PreTranslateMessage(reinterpret_cast<HWND>(m_viewWindow.data()), message) == 1;
}

bool CPlugInView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole application, so keys meant for widgets outside the
    // view are let through untouched.
    if (event->type() == QEvent::KeyPress && m_viewWindow && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_viewWindow || m_viewWindow->isAncestorOf(widget)) {
            std::optional<MSG> message =
                orquil::widgets::MakeKeyDownMessage(*static_cast<QKeyEvent*>(event), GetSafeHwnd());
            if (message && PreTranslateMessage(&*message))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
