/*
 * Runs the options dialog for a viewer and keeps its result, update flags and follow-up steps as a
 * record. Both public commands end in Run and differ only in the start page they ask for. After
 * IDOK with bit 0x40000000 set, the enable value is also read from the application-wide group and
 * passed to the OpenCL context.
 */
#include "shell/options/ViewerOptionsStandIn.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsPageServices.h"
#include "imaging/OpenCLContext.h"
#include "options/GlobalOptions.h"

namespace orquil::options {

CViewerOptionsStandIn::CViewerOptionsStandIn(COptions* options, DialogRunner runner)
    : m_options(options), m_runner(std::move(runner))
{
}

INT_PTR CViewerOptionsStandIn::Run(int requestedPage)
{
    Record record;
    record.requestedPage = requestedPage;
    COptionsDlg dlg(nullptr, m_options, false);
    dlg.SetStartPage(requestedPage);
    record.result = m_runner ? m_runner(dlg) : dlg.DoModal();
    record.flags = dlg.GetUpdateFlags();
    if (record.result == IDOK) {
        record.steps = {"notify options updated (37) to own observers",
                        "notify options updated (37) to partner browser", "apply update flags to own windows"};
        if (record.flags & 0x40000000) {
            LockedSharedRef<CGlobalOptions> global = GetOptionsGlobalOptions();
            auto guard = global.GetGuard();
            // When Lock gives null, openCL keeps its -1 and the OpenCL step is not added to the
            // list.
            if (const CGlobalOptions* group = guard.Lock()) {
                record.openCL = group->EnableOpenCL != 0 ? 1 : 0;
                if (const OpenCLContextRef context = OpenCLContext::Acquire())
                    context->SetEnabled(record.openCL);
                record.steps.push_back("hand the acceleration setting to the OpenCL context");
            }
        }
    }
    m_records.push_back(record);
    return record.result;
}

} // namespace orquil::options
