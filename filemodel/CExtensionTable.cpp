/*
 * Decides whether a file name is shown without its extension. ShownFileName asks
 * IsExtensionHidden, which consults the desktop setting first, then the fixed exceptions, and last
 * the registration test, whose answers m_cache keeps. The lock covers the cache and the test.
 */
#include "filemodel/CExtensionTable.h"

#include "core/RegistrySettings.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <QMimeDatabase>
#include <QString>

namespace {

bool IsRegisteredInMimeDatabase(std::u16string_view extension)
{
    static const QMimeDatabase database;
    // The database matches whole file names, so "jpg" is asked about as "file.jpg".
    const QString name = QStringLiteral("file.") +
                         QString::fromUtf16(extension.data(), static_cast<qsizetype>(extension.size()));
    return !database.mimeTypesForFileName(name).isEmpty();
}

// Longer extensions are answered without caching: no type registers one.
constexpr std::size_t kMaxCachedExtension = 255;

} // namespace

CExtensionTable::CExtensionTable() : CExtensionTable(DesktopShowsExtensions()) {}

bool CExtensionTable::DesktopShowsExtensions()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
    // A missing value reads as 0, which means extensions are shown.
    const bool hide = settings.ReadInt(u"HideFileExt", 0) != 0;
    settings.Close();
    return !hide;
}

CExtensionTable::CExtensionTable(bool showExtensions)
    : m_showExtensions(showExtensions), m_isRegistered(&IsRegisteredInMimeDatabase)
{
}

std::u16string CExtensionTable::ShownFileName(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot == 0 || !IsExtensionHidden(name))
        return name;
    // Cuts at the last dot only: "trip.tar.gz" becomes "trip.tar" when gz is hidden.
    return name.substr(0, dot);
}

void CExtensionTable::SetRegistrationTest(std::function<bool(std::u16string_view)> test)
{
    std::lock_guard guard(m_lock);
    m_isRegistered = test ? std::move(test) : std::function<bool(std::u16string_view)>(&IsRegisteredInMimeDatabase);
    // The cached answers came from the previous test and would otherwise outlive it.
    m_cache.clear();
}

bool CExtensionTable::IsExtensionHidden(std::u16string_view path)
{
    if (m_showExtensions)
        return false;
    const std::u16string extension = orquil::saving::ExtensionOf(path);
    if (extension.empty() || extension.size() > kMaxCachedExtension)
        return false;
    // Programs and libraries keep their extension whatever the registration test says.
    if (orquil::text::EqualsNoCase(extension, u"exe") || orquil::text::EqualsNoCase(extension, u"dll"))
        return false;
    std::lock_guard guard(m_lock);
    const auto found = m_cache.find(extension);
    if (found != m_cache.end())
        return found->second;
    // Runs with m_lock held, so a replacement test must not call back into this table.
    const bool registered = m_isRegistered(extension);
    m_cache.emplace(extension, registered);
    return registered;
}

CExtensionTable& TheExtensionTable()
{
    static CExtensionTable table;
    return table;
}
