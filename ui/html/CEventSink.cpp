#include "ui/html/CEventSink.h"

#include "ui/html/CWebApp.h"

HRESULT CEventSink::Invoke(DISPID id, BrowserEventArgs& args)
{
    if (!m_owner)
        return S_OK;
    BOOL ignoredCancel = FALSE;
    BOOL* cancel = args.cancel ? args.cancel : &ignoredCancel;
    switch (id) {
    case DISPID_STATUSTEXTCHANGE: m_owner->OnStatusTextChange(args.text); break;
    case DISPID_DOWNLOADCOMPLETE: m_owner->OnDownloadComplete(); break;
    case DISPID_COMMANDSTATECHANGE: m_owner->OnCommandStateChange(args.command, args.enable); break;
    case DISPID_DOWNLOADBEGIN: m_owner->OnDownloadBegin(); break;
    case DISPID_PROPERTYCHANGE: m_owner->OnPropertyChange(args.text); break;
    case DISPID_TITLECHANGE: m_owner->OnTitleChange(args.text); break;
    case DISPID_BEFORENAVIGATE2: m_owner->OnBeforeNavigate(args.text, args.flags, args.targetFrame, cancel); break;
    case DISPID_NAVIGATECOMPLETE2: m_owner->OnNavigateComplete(args.text); break;
    case DISPID_WINDOWCLOSING: m_owner->OnWindowClosing(args.isChildWindow, cancel); break;
    case DISPID_NAVIGATEERROR: m_owner->OnNavigateError(args.text, args.targetFrame, args.statusCode, cancel); break;
    default: break;
    }
    return S_OK;
}
