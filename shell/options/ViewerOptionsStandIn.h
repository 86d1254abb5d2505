#pragma once
// The viewer frame's side of the options dialog until the viewer frame is built: its options
// commands open the dialog as a viewer does, and what the frame would do with the result is
// recorded instead of done, except handing a new acceleration setting to the OpenCL context.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COptions;

namespace orquil::options {

class COptionsDlg;

class CViewerOptionsStandIn {
public:
    struct Record {
        int requestedPage = 0;
        INT_PTR result = 0;
        uint32_t flags = 0;
        std::vector<std::string> steps; ///< what the frame did after the dialog, in order
        int openCL = -1;                ///< the value handed to the OpenCL context; -1 for none
    };
    /// Runs the dialog modally; tests script it. Empty: DoModal.
    using DialogRunner = std::function<INT_PTR(COptionsDlg&)>;

    explicit CViewerOptionsStandIn(COptions* options, DialogRunner runner = {});

    /// The options command: the remembered page, else the viewer page.
    INT_PTR OnOptions() { return Run(-1); }
    /// The properties pane's options command.
    INT_PTR OnPropertiesPaneOptions() { return Run(10546); }

    const std::vector<Record>& Records() const { return m_records; }

private:
    INT_PTR Run(int requestedPage);

    COptions* m_options;
    DialogRunner m_runner;
    std::vector<Record> m_records;
};

} // namespace orquil::options
