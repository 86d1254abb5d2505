#pragma once
// The acquire wizard as the program runs it: pages saved through the encoder plug-ins, the
// formats they offer, their stored settings and their own settings dialogs, multi-page files
// written page by page.

#include "filemodel/MetadataTemplate.h"
#include "import/acquire/CAcquireWizard.h"

#include <functional>
#include <string>
#include <vector>

class CAcquireOptions;
class CDataManager;
class CMetadataHandler;
class IImportHost;
class QWidget;

namespace orquil::acquire {

/// The services of the running program; keyPath is the program key. The handler (none: no field
/// picker) gives the templates their metadata fields.
AcquireWizardServices MakeProgramAcquireServices(std::u16string keyPath, CMetadataHandler* handler = nullptr);
/// The same over the frame's data: the name templates' field tokens are filled from each saved
/// file's values, in the browser's date formats.
AcquireWizardServices MakeProgramAcquireServices(std::u16string keyPath, CDataManager* data,
                                                 const MetadataDateFormats& formats);

/// What the copies of a drive, card or device go through, as an import's do: still pictures
/// turned by the host as the import turns them (RAW files and videos never), RAW files handed
/// to queueRawPreview (their preview task; false when none could be queued), every other file
/// catalogued by the host with its thumbnail.
AcquireTransferServices MakeProgramTransferServices(IImportHost& host,
                                                    std::function<bool(const std::u16string& path)> queueRawPreview);

struct AcquireRunResult {
    int result = 2; ///< ID_WIZFINISH or IDCANCEL
    std::u16string folder;
    std::vector<std::u16string> files;
};

/// Opens the wizard without a device request (scanning) and runs it.
AcquireRunResult RunAcquireWizard(QWidget* owner, CAcquireOptions* options, int sourceFlag, std::u16string keyPath,
                                  CMetadataHandler* handler = nullptr);
/// Opens the wizard on the request (a drive or card root, or a camera or phone; none: the
/// scanner) with the services given and runs it.
AcquireRunResult RunAcquireWizard(QWidget* owner, CAcquireOptions* options, int sourceFlag,
                                  AcquireWizardServices services, const AcquireDeviceRequest* request);

} // namespace orquil::acquire
