#pragma once
// The system's network information (is the machine on the Internet, and when that changes), shared
// by the programs and the module that holds it (`OrquilNetwork.so` beside the programs): Qt Network
// and what it brings (the Kerberos libraries, the proxy resolver, the desktop's back end) are
// mapped only once the first question is asked. Nothing else of ours is in this header, so the
// module links nothing of ours.

#include <functional>
#include <memory>
#include <string>

namespace orquil::network {

/// How far the machine reaches, in the order of Qt's network information.
enum class Reachability { Unknown = 0, Disconnected = 1, Local = 2, Site = 3, Online = 4 };

/// While it lives, its call-back hears each change; may be destroyed on any thread.
class IReachabilityListener {
public:
    virtual ~IReachabilityListener() = default;
};

/// What the module does. Asked on the application's thread, with an application object.
class INetworkInformation {
public:
    /// Loads, once, the desktop's back end that knows reachability; false when there is none.
    virtual bool LoadReachability() = 0;
    /// Unknown before a back end is loaded.
    virtual Reachability CurrentReachability() = 0;
    /// Calls changed with each new value on the application's thread; null without a back end.
    virtual std::unique_ptr<IReachabilityListener> Listen(std::function<void(Reachability)> changed) = 0;

protected:
    ~INetworkInformation() = default;
};

/// The module's entry point: its one interface, which lives as long as the module.
using NetworkInformationEntryFunction = INetworkInformation* (*)();
inline constexpr char kNetworkInformationEntryName[] = "OrquilNetworkInformation";
/// The module's file, beside the programs.
inline constexpr char kNetworkInformationModuleName[] = "OrquilNetwork.so";

/// The module, opened on the first call and kept; null when it cannot be opened, with the reason
/// (naming the file or the entry point) in error. A failed open is tried again on the next call.
INetworkInformation* OpenNetworkInformation(std::u16string& error);

/// Why the module could not be opened at the last try; empty once it is open.
std::u16string NetworkInformationError();

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetNetworkInformationModule(std::u16string path);

/// The system's reachability, the module opened and its back end loaded at the first call; Unknown
/// without either, as on a desktop with no back end.
Reachability SystemReachability();

} // namespace orquil::network
