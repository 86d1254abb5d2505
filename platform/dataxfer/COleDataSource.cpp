/*
 * Keeps offered bytes in QMimeData and pending render functions in m_delayed, which is looked at
 * first when a receiver asks. The first request runs the function and turns its result into
 * ordinary cached data. Writes from a receiver pass through SetData, which lets only declared
 * formats reach OnSetData.
 */
#include "platform/dataxfer/COleDataSource.h"

#include "platform/dataxfer/OleClipboard.h"

COleDataSource::~COleDataSource()
{
    if (m_releaseHook) {
        auto hook = std::move(m_releaseHook);
        m_releaseHook = nullptr;
        hook();
    }
}

void COleDataSource::CacheGlobalData(const QString& format, const QByteArray& data)
{
    // A pending render would otherwise win over these bytes in retrieveData and replace them.
    m_delayed.erase(format);
    setData(format, data);
}

void COleDataSource::DelayRenderData(const QString& format, std::function<QByteArray()> render)
{
    if (render)
        m_delayed[format] = std::move(render);
}

void COleDataSource::DelaySetData(const QString& format)
{
    m_settable.insert(format);
}

bool COleDataSource::SetData(const QString& format, const QByteArray& data)
{
    if (!m_settable.contains(format))
        return false;
    return OnSetData(format, data) != FALSE;
}

BOOL COleDataSource::OnSetData(const QString& format, const QByteArray& data)
{
    CacheGlobalData(format, data);
    return TRUE;
}

void COleDataSource::SetClipboard()
{
    // Ownership passes on, and without a clipboard the object is deleted during this call, so
    // nothing may touch it afterwards.
    OleSetClipboard(this);
}

QStringList COleDataSource::formats() const
{
    QStringList all = QMimeData::formats();
    for (const auto& [format, render] : m_delayed)
        if (!all.contains(format))
            all << format;
    return all;
}

bool COleDataSource::hasFormat(const QString& mimeType) const
{
    return m_delayed.count(mimeType) != 0 || QMimeData::hasFormat(mimeType);
}

QVariant COleDataSource::retrieveData(const QString& mimeType, QMetaType type) const
{
    const auto delayed = m_delayed.find(mimeType);
    if (delayed != m_delayed.end()) {
        // Rendered once; later asks read the cached bytes.
        const QByteArray bytes = delayed->second ? delayed->second() : QByteArray();
        m_delayed.erase(delayed);
        const_cast<COleDataSource*>(this)->setData(mimeType, bytes);
    }
    return QMimeData::retrieveData(mimeType, type);
}
