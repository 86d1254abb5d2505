#pragma once
// The object a hosted page's web channel sees: its one method carries every external call.

#include "platform/web/WebEngineView.h"

#include <QObject>
#include <QVariant>

namespace orquil::web {

class ExternalObject : public QObject {
    Q_OBJECT
public:
    ExternalObject(IEngineOwner* owner, QObject* parent) : QObject(parent), m_owner(owner) {}
    Q_INVOKABLE QVariant invoke(const QString& name, const QVariantList& args)
    {
        return m_owner->CallExternal(name, args);
    }

private:
    IEngineOwner* m_owner;
};

} // namespace orquil::web
