#pragma once
// Where the online service lives: the API, upload and web hosts (each may end in ":port") and the
// client version text the sign-in sends.

#include "platform/base/CString.h"

struct COnlineServiceHosts {
    CString apiHost;
    CString uploadHost;
    CString webHost;
    CString clientVersion;
};

/// Splits "name:port"; without a port (or with one that is not 1-65535) the default applies.
void SplitHostPort(const CString& value, int defaultPort, CString& host, int& port);
