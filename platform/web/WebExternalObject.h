#pragma once
// The object a hosted page's web channel sees: its one method carries every external call.

#include <QObject>
#include <QVariant>

class CWebViewerCtrl;

namespace orquil::web {

class ExternalObject : public QObject {
    Q_OBJECT
public:
    explicit ExternalObject(CWebViewerCtrl* owner) : m_owner(owner) {}
    Q_INVOKABLE QVariant invoke(const QString& name, const QVariantList& args);

private:
    CWebViewerCtrl* m_owner;
};

} // namespace orquil::web
