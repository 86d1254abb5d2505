/*
 * Registers the host's origin with a web view and installs a certificate check that hands the
 * chain and the page's host to IsTrustedServer, whose text becomes the reason of a refusal. An
 * empty host registers neither.
 */
#include "online/mode/OnlineServicePages.h"

#include "options/OnlineOptions.h"
#include "platform/crypto/Crypto.h"
#include "platform/web/CWebViewerCtrl.h"

#include <QUrl>

void TrustServicePages(CWebViewerCtrl& control, const std::u16string& host)
{
    if (host.empty())
        return;
    control.AddTrustedOrigin(QUrl(QString::fromStdU16String(OnlineWebPageAddress(host, u"/"))));
    control.SetCertificateCheck([](const QUrl& address, const std::vector<std::string>& chain, QString& reason) {
        std::u16string why;
        if (orquil::crypto::IsTrustedServer(chain, address.host().toStdString(), why))
            return true;
        reason = QString::fromStdU16String(why);
        return false;
    });
}
