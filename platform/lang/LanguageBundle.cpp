#include "platform/lang/LanguageBundle.h"
#include "platform/lang/StringTable.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace orquil::lang {
namespace {

constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
const QString kRoot = QStringLiteral(":/bundle/");

struct Bundle {
    QString rccPath;
    LANGID language = 0;
    // The file as it was loaded: its hash is read on the first request, from a file still the same.
    qint64 fileSize = -1;
    QDateTime fileModified;
    mutable std::once_flag hashOnce;
    mutable std::string contentHash;
    std::unordered_map<UINT, std::u16string> strings;
};

std::shared_mutex g_mutex;
std::shared_ptr<const Bundle> g_bundle;

// A distinct, never dereferenced address that stands for the loaded bundle.
HINSTANCE BundleHandle()
{
    static char tag;
    return reinterpret_cast<HINSTANCE>(&tag);
}

// strings.xml: <strings language="1033"><string id="57344">text</string>...</strings>
bool ReadStringTable(Bundle& bundle)
{
    QFile file(kRoot + QStringLiteral("strings.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::optional<StringTable> table = ParseStringTable(file.readAll());
    if (!table)
        return false;
    bundle.language = table->language;
    bundle.strings = std::move(table->strings);
    return true;
}

// Hex SHA-256 of the bundle file: caches built from its images follow a changed bundle.
std::string HashFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

std::shared_ptr<const Bundle> Current()
{
    std::shared_lock lock(g_mutex);
    return g_bundle;
}

} // namespace

bool LoadBundle(const std::filesystem::path& path)
{
    if (!path.is_absolute())
        return false;
    const QString rccPath = QString::fromStdString(path.string());
    std::unique_lock lock(g_mutex);
    // Our resources are mapped at :/bundle, so only one bundle can be registered at a time:
    // the old one goes first, and comes back if the new one is not usable.
    if (g_bundle)
        QResource::unregisterResource(g_bundle->rccPath);
    auto bundle = std::make_shared<Bundle>();
    bundle->rccPath = rccPath;
    if (QFile::exists(rccPath) && QResource::registerResource(rccPath)) {
        if (ReadStringTable(*bundle)) {
            // The hash reads the whole file: a start needs none, only the caches that use it.
            const QFileInfo file(rccPath);
            bundle->fileSize = file.size();
            bundle->fileModified = file.lastModified();
            g_bundle = std::move(bundle);
            return true;
        }
        QResource::unregisterResource(rccPath);
    }
    if (g_bundle)
        QResource::registerResource(g_bundle->rccPath);
    return false;
}

void UnloadBundle()
{
    std::unique_lock lock(g_mutex);
    if (g_bundle)
        QResource::unregisterResource(g_bundle->rccPath);
    g_bundle.reset();
}

std::string GetBundleContentHash()
{
    const auto bundle = Current();
    if (!bundle)
        return {};
    std::call_once(bundle->hashOnce, [&bundle] {
        // A file changed since the load would name the new images, not the ones loaded: no hash.
        const QFileInfo file(bundle->rccPath);
        if (file.size() == bundle->fileSize && file.lastModified() == bundle->fileModified)
            bundle->contentHash = HashFile(bundle->rccPath);
    });
    return bundle->contentHash;
}

bool IsBundleLoaded()
{
    return Current() != nullptr;
}

LANGID GetBundleLanguage()
{
    std::shared_ptr<const Bundle> bundle = Current();
    return bundle ? bundle->language : 0;
}

HINSTANCE GetResourceHandle()
{
    return Current() ? BundleHandle() : nullptr;
}

std::u16string LoadString(UINT id)
{
    std::shared_ptr<const Bundle> bundle = Current();
    if (!bundle)
        return {};
    auto it = bundle->strings.find(id);
    return it == bundle->strings.end() ? std::u16string() : it->second;
}

QString BundleFilePath(const QString& relative)
{
    return kRoot + relative;
}

} // namespace orquil::lang

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size)
{
    using namespace orquil::lang;
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size > 0)
        buffer[0] = u'\0';
    std::shared_ptr<const Bundle> bundle = Current();
    if (!bundle || (instance && instance != BundleHandle())) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    auto it = bundle->strings.find(id);
    if (it == bundle->strings.end()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    const std::u16string& text = it->second;
    if (size == 0) {
        // The bundle's text stays where it is until UnloadBundle; hand out its address.
        *reinterpret_cast<const char16_t**>(buffer) = text.c_str();
        return static_cast<int>(text.size());
    }
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<int>(count);
}
