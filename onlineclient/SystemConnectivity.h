#pragma once
// The system's connectivity for the network-state manager: the desktop's network information
// (whichever backend Qt finds: NetworkManager, GLib's monitor), through the network information
// module, answers whether the machine is on the Internet, and each change starts a check at once
// instead of waiting for the next recheck.

#include "onlineclient/COnlineNetworkStateManager.h"

#include <memory>

/// 0 on the Internet, 1 not (disconnected, or only a local or site network), 2 unknown; from the
/// values of `orquil::network::Reachability` (0 unknown ... 4 online).
int ConnectivityOfReachability(int reachability);

/// A source over the desktop's network information that tells the manager of changes; none without
/// an application object on the calling thread, without the module or without a backend that
/// knows reachability.
std::shared_ptr<INetworkConnectivity> MakeSystemConnectivity(COnlineNetworkStateManager* manager);
