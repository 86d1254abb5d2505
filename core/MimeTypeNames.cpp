/*
 * Looks a file name up in a table of earlier answers and asks Qt's MIME database only for a new
 * one, by extension alone, so the file is not opened.
 */
#include "core/MimeTypeNames.h"

#include <QMimeDatabase>
#include <QString>

#include <mutex>
#include <unordered_map>

namespace orquil::core {

namespace {

// Names beyond this many start the table afresh: a list repaints the names it shows.
constexpr std::size_t kMostKept = 8192;

struct KnownTypes {
    std::mutex lock;
    std::unordered_map<std::u16string, std::string> byName;
};

KnownTypes& Known()
{
    static KnownTypes known;
    return known;
}

} // namespace

std::string MimeTypeOfFileName(std::u16string_view name)
{
    KnownTypes& known = Known();
    const std::u16string key(name);
    {
        std::lock_guard guard(known.lock);
        if (const auto found = known.byName.find(key); found != known.byName.end())
            return found->second;
    }
    // Runs without the lock, so names already kept are answered meanwhile. Two threads may look up
    // the same name; emplace then keeps the first entry.
    const QString text = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    std::string type = QMimeDatabase().mimeTypeForFile(text, QMimeDatabase::MatchExtension).name().toStdString();
    std::lock_guard guard(known.lock);
    if (known.byName.size() >= kMostKept)
        known.byName.clear();
    known.byName.emplace(key, type);
    return type;
}

} // namespace orquil::core
