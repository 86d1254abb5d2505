#pragma once
// The data of a drag or of the clipboard: formats cached now, formats rendered only when a
// receiver asks, and formats declared for the receiver to write back (OnSetData).

#include "platform/base/WinTypes.h"

#include <QMimeData>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>

class COleDataSource : public QMimeData {
public:
    COleDataSource() = default;
    ~COleDataSource() override;

    /// Offers the bytes under the format at once.
    void CacheGlobalData(const QString& format, const QByteArray& data);
    /// Offers the format; the bytes are made by render the first time a receiver asks.
    void DelayRenderData(const QString& format, std::function<QByteArray()> render);
    /// Declares a format that a receiver may write (no data is offered under it).
    void DelaySetData(const QString& format);
    bool IsSettable(const QString& format) const { return m_settable.contains(format); }

    /// A receiver writes a format: OnSetData decides what happens; false for a format not
    /// declared with DelaySetData.
    bool SetData(const QString& format, const QByteArray& data);
    /// Called once, when the object is destroyed: the clipboard or the drag let it go.
    void SetReleaseHook(std::function<void()> hook) { m_releaseHook = std::move(hook); }

    /// Makes this object the clipboard's content; the clipboard owns it from here on.
    void SetClipboard();

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    /// What a receiver's write does; the base keeps the bytes as offered data.
    virtual BOOL OnSetData(const QString& format, const QByteArray& data);
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    mutable std::map<QString, std::function<QByteArray()>> m_delayed;
    QSet<QString> m_settable;
    std::function<void()> m_releaseHook;
};
