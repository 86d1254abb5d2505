#pragma once
// The online storage transfer service a browser window reaches when online items are dropped on
// one of its local folders. Online mode provides it; the application installs the finder, so the
// browser never depends on the online side.

#include "filemodel/DirEntryRefCountPtr.h"

#include <QByteArray>

#include <functional>

class IBrowser;

class IOnlineTransferTarget {
public:
    virtual ~IOnlineTransferTarget() = default;
    /// The local folder can receive downloads now (signed in, a folder that takes files).
    virtual bool IsOnlineDownloadTarget(const DirEntryRefCountPtr& folder) = 0;
    /// Decodes the dragged online items (the drag format's block) and downloads those the service
    /// knows into the folder, through its own download queue; false when none was started.
    virtual bool DownloadOnlineItemsToFolder(const QByteArray& items, const DirEntryRefCountPtr& folder) = 0;
};

/// The transfer service of the window family whose browser frame is given; null when there is none.
using OnlineTransferTargetFinder = std::function<IOnlineTransferTarget*(IBrowser* browser)>;
void SetOnlineTransferTargetFinder(OnlineTransferTargetFinder finder);
IOnlineTransferTarget* FindOnlineTransferTarget(IBrowser* browser);
