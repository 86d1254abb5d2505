// The program's side of the network information: the module opened on the first question.

#include "platform/network/NetworkInformation.h"

#include "platform/base/ProgramModule.h"

#include <utility>

namespace orquil::network {

namespace {

orquil::ProgramModule<INetworkInformation>& Module()
{
    static orquil::ProgramModule<INetworkInformation> module(kNetworkInformationModuleName,
                                                             kNetworkInformationEntryName);
    return module;
}

} // namespace

INetworkInformation* OpenNetworkInformation(std::u16string& error)
{
    return Module().Open(error);
}

std::u16string NetworkInformationError()
{
    return Module().LastError();
}

void SetNetworkInformationModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

Reachability SystemReachability()
{
    std::u16string error;
    INetworkInformation* information = OpenNetworkInformation(error);
    if (!information || !information->LoadReachability())
        return Reachability::Unknown;
    return information->CurrentReachability();
}

} // namespace orquil::network
