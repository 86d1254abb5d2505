#pragma once
// What the upload and download tasks share: the connection to the upload host and the job's request
// target, and the job's progress fields written under the host's job lock.

#include "online/client/COnlineHTTPClient.h"
#include "online/client/OnlineHosts.h"
#include "online/client/OnlineRecords.h"

#include <string>

inline CString TransferTarget(std::int32_t sessionId)
{
    return CString(u"/client/otm.php?osap=2-0-0&sid=") + CString(std::to_string(sessionId).c_str());
}

inline COnlineHTTPClient TransferClient(const TransferJobBase& job)
{
    CString host;
    int port = 80;
    SplitHostPort(job.host, 80, host, port);
    return COnlineHTTPClient(host, port, TransferTarget(job.sessionId), job.sessionSecret);
}
