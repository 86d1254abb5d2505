#pragma once
// How a web view trusts the service's pages: their origin, and their certificates as the sign-in
// trusts them.

#include <string>

class CWebViewerCtrl;

/// Lets the control show host's pages (OnlineWebPageAddress's scheme only) with the external
/// object, and accept a certificate the browser engine does not know only when it chains to the
/// authorities the sign-in trusts (the system's and "OnlineTrustedCAFile") and names the host.
void TrustServicePages(CWebViewerCtrl& control, const std::u16string& host);
