#pragma once
// The acquire wizard as the program runs it: pages saved through the encoder plug-ins, the
// formats they offer, their stored settings and their own settings dialogs, multi-page files
// written page by page.

#include "import/acquire/CAcquireWizard.h"

#include <string>
#include <vector>

class CAcquireOptions;
class CMetadataHandler;
class QWidget;

namespace orquil::acquire {

/// The services of the running program; keyPath is the program key. The handler (none: no field
/// picker) gives the templates their metadata fields.
AcquireWizardServices MakeProgramAcquireServices(std::u16string keyPath, CMetadataHandler* handler = nullptr);

struct AcquireRunResult {
    int result = 2; ///< ID_WIZFINISH or IDCANCEL
    std::u16string folder;
    std::vector<std::u16string> files;
};

/// Opens the wizard without a device request (scanning) and runs it.
AcquireRunResult RunAcquireWizard(QWidget* owner, CAcquireOptions* options, int sourceFlag, std::u16string keyPath,
                                  CMetadataHandler* handler = nullptr);

} // namespace orquil::acquire
