/*
 * Serves a data resource of the loaded language bundle as image bytes in memory. Open publishes
 * the pointer and sizes in m_data, m_totalSize and m_availableSize, and Close takes them back. An
 * uncompressed resource is read in place; otherwise the bytes belong to m_unpacked, so a pointer
 * taken from m_data must not be used after Close or another Open.
 */
#include "imageio/ResourceImageSource.h"

#include "platform/lang/LanguageBundle.h"

#include <QResource>
#include <QString>

// The id becomes its decimal text, so id 205 is looked up as data/205.
ResourceImageSource::ResourceImageSource(HINSTANCE module, UINT resourceId, const char16_t* displayName)
    : m_module(module), m_resourceName(QString::number(resourceId).toStdU16String()),
      m_displayName(displayName != nullptr ? displayName : u"")
{
}

ResourceImageSource::ResourceImageSource(HINSTANCE module, const char16_t* resourceName, const char16_t* displayName)
    : m_module(module), m_resourceName(resourceName != nullptr ? resourceName : u""),
      m_displayName(displayName != nullptr ? displayName : u"")
{
}

ResourceImageSource::~ResourceImageSource()
{
    Close();
}

bool ResourceImageSource::Open()
{
    // A repeated Open starts empty, so a failure below leaves nothing of the earlier resource.
    Close();
    if (!orquil::lang::IsBundleLoaded() || (m_module != nullptr && m_module != orquil::lang::GetResourceHandle()))
        return false;
    // A name with a path separator would reach outside the bundle's data folder.
    if (m_resourceName.empty() || m_resourceName.find(u'/') != std::u16string::npos)
        return false;
    const QResource resource(
        orquil::lang::BundleFilePath(QStringLiteral("data/") + QString::fromStdU16String(m_resourceName)));
    if (!resource.isValid())
        return false;
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        m_data = resource.data();
        m_totalSize = static_cast<std::uint64_t>(resource.size());
    } else {
        m_unpacked = resource.uncompressedData();
        if (m_unpacked.isNull())
            return false;
        m_data = reinterpret_cast<const std::uint8_t*>(m_unpacked.constData());
        m_totalSize = static_cast<std::uint64_t>(m_unpacked.size());
    }
    // The whole resource is in memory at once, so all of it counts as available.
    m_availableSize = m_totalSize;
    return m_data != nullptr;
}

void ResourceImageSource::Close()
{
    m_data = nullptr;
    m_totalSize = 0;
    m_availableSize = 0;
    m_unpacked.clear();
}

const char16_t* ResourceImageSource::GetName(BOOL* notAFile)
{
    if (notAFile != nullptr)
        *notAFile = 1;
    return m_displayName.c_str();
}
