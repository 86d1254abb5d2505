/*
 * Brings the files of a source folder tree over to a destination, one way only: names that exist
 * just in the destination are left alone. ReadFolderSyncSettings turns a settings file into the
 * options, and RunFolderSync checks both folders before a Run object walks the source and decides
 * file by file. Counts, detail lines and the stop flag gather in one report, from which
 * SyncSummary makes a sentence and AppendSyncLog a log entry. A file that fails is counted and the
 * walk goes on, unless the settings ask to stop; once the stop flag is set, every level of the
 * walk ends.
 */
#include "sync/FolderSync.h"

#include "core/FileCopy.h"
#include "core/IniFile.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <charconv>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <system_error>

namespace orquil::sync {

namespace fs = std::filesystem;

namespace {

// Text numbers in the language bundle. The first six each tell one file's outcome and are filled
// with its path by Line, kSummary takes six numbers, and the others are used as they are.
constexpr DWORD kCopied = 29992;
constexpr DWORD kReplaced = 29993;
constexpr DWORD kKeptBoth = 29994;
constexpr DWORD kKeptNewer = 29995;
constexpr DWORD kNotReplaced = 29996;
constexpr DWORD kCouldNotCopy = 29997;
constexpr DWORD kSummary = 29998;
constexpr DWORD kSourceMissing = 29999;
constexpr DWORD kDestinationMissing = 30000;
constexpr DWORD kNested = 30001;
constexpr DWORD kWrongVolume = 30002;
constexpr DWORD kStopped = 30005;

constexpr char16_t kSection[] = u"Settings";

/// The text with each "%s" or "%d" in turn replaced by the next value.
std::u16string Fill(std::u16string text, std::initializer_list<std::u16string> values)
{
    std::size_t at = 0;
    for (const std::u16string& value : values) {
        at = text.find(u'%', at);
        // Passes over a percent sign that starts no placeholder: in "100% of %d" the first one
        // stays as text.
        while (at != std::u16string::npos && at + 1 < text.size() && text[at + 1] != u's' && text[at + 1] != u'd')
            at = text.find(u'%', at + 1);
        // Values without a placeholder left are dropped.
        if (at == std::u16string::npos || at + 1 >= text.size())
            break;
        text.replace(at, 2, value);
        // Goes on behind the inserted value, so a "%s" within a value is not taken for the next
        // placeholder.
        at += value.size();
    }
    return text;
}

std::u16string Number(int value)
{
    return text::Utf8ToUtf16(std::to_string(value));
}

/// Paths as the system holds them: names need not be UTF-8, and the escaped bytes come back whole.
std::u16string Wide(const fs::path& path)
{
    return text::Utf8ToUtf16Lossless(path.native());
}

fs::path Native(const std::u16string& path)
{
    return fs::path(text::Utf16ToUtf8(path));
}

std::u16string Line(DWORD id, const fs::path& relative)
{
    return Fill(lang::LoadString(id), {Wide(relative)});
}

// The whole value must be a decimal number that fits 64 bits. "-5" is read, while "12abc", "+1"
// and an empty value give nothing, just like a missing key.
std::optional<std::int64_t> ReadNumber(const fs::path& file, std::u16string_view key)
{
    const std::optional<std::u16string> value = ini::ReadString(kSection, key, Wide(file));
    if (!value)
        return std::nullopt;
    const std::string digits = text::Utf16ToUtf8(*value);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

// Any number but 0 switches the flag on; a missing or malformed value leaves it off.
bool ReadFlag(const fs::path& file, std::u16string_view key)
{
    return ReadNumber(file, key).value_or(0) != 0;
}

// True when other is folder itself or lies below it. Comparing whole path parts keeps
// /data/pictures from counting as inside /data/pic, which a comparison of text would get wrong.
// Both paths must be canonical, since dots and links are not resolved here.
bool Inside(const fs::path& folder, const fs::path& other)
{
    auto a = folder.begin();
    for (auto b = other.begin(); b != other.end(); ++a, ++b) {
        if (a == folder.end())
            return true;
        if (*a != *b)
            return false;
    }
    return a == folder.end();
}

/// A name beside the destination file that nothing holds yet: "name (2).ext", "name (3).ext"...
fs::path FreeNameBeside(const fs::path& target)
{
    std::error_code error;
    for (int n = 2;; ++n) {
        // Only the last extension is split off: "a.tar.gz" becomes "a.tar (2).gz".
        fs::path candidate = target.parent_path() / (target.stem().native() + " (" + std::to_string(n) + ")" +
                                                     target.extension().native());
        // Looks at the name itself and not at a link's target, so a link that leads nowhere also
        // counts as taken.
        if (!fs::exists(fs::symlink_status(candidate, error)))
            return candidate;
    }
}

/// Walks the source folder, following no links, and brings each regular file over.
class Run {
public:
    // Keeps references only, so settings, hooks and report must outlive the object. One Run serves
    // one sync, because it remembers the user's answer for all files.
    Run(const FolderSyncSettings& settings, const FolderSyncHooks& hooks, FolderSyncReport& report)
        : m_settings(settings), m_hooks(hooks), m_report(report)
    {
    }

    // Handles one level and recurses through SubFolder; the empty path stands for the root. The
    // listing is read in full before any entry is handled, so copies and questions do not fall in
    // the middle of reading it.
    void Folder(const fs::path& relative)
    {
        std::error_code error;
        const fs::path sourceFolder = m_settings.source / relative;
        fs::directory_iterator it(sourceFolder, error);
        if (error) {
            Failed(relative);
            return;
        }
        std::vector<fs::directory_entry> entries;
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (error)
                break;
            entries.push_back(*it);
        }
        // A failed increment turns the iterator into the end iterator and so ends the loop, which
        // is why the error is tested again here. The entries read before it are still brought
        // over, unless errors stop the run.
        if (error)
            Failed(relative);
        for (const fs::directory_entry& entry : entries) {
            // Asked before each entry. After a stop in a sub-folder the parent's loop comes here
            // too, so the whole recursion unwinds.
            if (StopAsked())
                return;
            const fs::path below = relative / entry.path().filename();
            // A link is reported as a link, so it matches neither branch below and is passed over
            // without a count, as are sockets and other special files.
            const fs::file_status status = entry.symlink_status(error);
            if (error)
                Failed(below);
            else if (fs::is_directory(status))
                SubFolder(below);
            else if (fs::is_regular_file(status))
                File(below);
        }
    }

private:
    // The folder is made before its contents are looked at, so empty folders are carried over as
    // well. If it cannot be made, the whole subtree is skipped and counts as one error.
    void SubFolder(const fs::path& relative)
    {
        std::error_code error;
        const fs::path target = m_settings.destination / relative;
        if (!fs::is_directory(target, error)) {
            fs::create_directory(target, error);
            if (error) {
                Failed(relative);
                return;
            }
        }
        Folder(relative);
    }

    // Decides by the destination's state: nothing there means copy, something other than a file
    // means failure, and the same time and size mean unchanged. An older file goes to
    // ReplaceOlder, and what remains goes to the conflict setting.
    void File(const fs::path& relative)
    {
        std::error_code error;
        const fs::path source = m_settings.source / relative;
        const fs::path target = m_settings.destination / relative;
        // Does not follow a link, so even one that leads nowhere counts as present and is not
        // written over as a free name.
        const fs::file_status targetStatus = fs::symlink_status(target, error);
        if (!fs::exists(targetStatus)) {
            if (Copy(source, target, relative))
                Acted(m_report.copied, kCopied, relative);
            return;
        }
        if (!fs::is_regular_file(targetStatus)) {
            // A folder or link of the same name is the user's: never replaced by a file.
            Failed(relative);
            return;
        }
        const auto sourceTime = fs::last_write_time(source, error);
        // Each call resets error, so a later success would hide an earlier failure. The conditions
        // skip the remaining queries once one has failed, which keeps the error for the test
        // below.
        const auto sourceSize = error ? 0 : fs::file_size(source, error);
        const auto targetTime = error ? sourceTime : fs::last_write_time(target, error);
        const auto targetSize = error ? 0 : fs::file_size(target, error);
        if (error) {
            Failed(relative);
            return;
        }
        using std::chrono::duration_cast;
        using std::chrono::seconds;
        // Copies keep their modification time to the second on every file system we meet.
        const auto sourceSeconds = duration_cast<seconds>(sourceTime.time_since_epoch());
        const auto targetSeconds = duration_cast<seconds>(targetTime.time_since_epoch());
        // Only time and size are compared; the contents are not read.
        if (sourceSeconds == targetSeconds && sourceSize == targetSize) {
            ++m_report.unchanged;
            return;
        }
        if (targetSeconds < sourceSeconds) {
            if (ReplaceOlder(relative)) {
                if (Copy(source, target, relative))
                    Acted(m_report.replaced, kReplaced, relative);
            } else {
                // A refused replacement counts as kept, not as an error.
                Acted(m_report.kept, kNotReplaced, relative);
            }
            return;
        }
        // The destination's file changed after the source's, or on the same second with other bytes.
        switch (m_settings.conflict) {
        case ConflictChoice::KeepSource:
            if (Copy(source, target, relative))
                Acted(m_report.replaced, kReplaced, relative);
            break;
        case ConflictChoice::KeepBoth: {
            const fs::path beside = FreeNameBeside(target);
            // The destination's file stays untouched and the source's arrives under the free name,
            // which is also the name the report shows.
            if (Copy(source, beside, relative))
                Acted(m_report.keptBoth, kKeptBoth, beside.lexically_relative(m_settings.destination));
            break;
        }
        // Shares its branch with default, so a value outside the known choices leaves the
        // destination's file in place.
        case ConflictChoice::KeepNewer:
        default:
            Acted(m_report.kept, kKeptNewer, relative);
            break;
        }
    }

    // The setting and an earlier answer for all files come before the question, so the user is
    // asked only while neither decides. Without an askReplace hook the older file is kept.
    bool ReplaceOlder(const fs::path& relative)
    {
        if (m_settings.replaceOlderFiles || m_allAnswer == ReplaceAnswer::YesToAll)
            return true;
        if (m_allAnswer == ReplaceAnswer::NoToAll || !m_hooks.askReplace)
            return false;
        const ReplaceAnswer answer = m_hooks.askReplace(relative);
        if (answer == ReplaceAnswer::YesToAll || answer == ReplaceAnswer::NoToAll)
            m_allAnswer = answer;
        return answer == ReplaceAnswer::Yes || answer == ReplaceAnswer::YesToAll;
    }

    // On false the reason is already in the report, either as an error or as a stop, so callers
    // count only successes.
    bool Copy(const fs::path& source, const fs::path& target, const fs::path& relative)
    {
        // A link put at the name since the walk looked (while the user was asked) is the user's
        // as one found in the walk is: reported, never replaced. Should one come in the moment
        // left, the copy takes its place and nothing outside the destination is written.
        std::error_code error;
        // A stop asked for mid-copy abandons the copy, so no half-written file is left at the name.
        const auto goOn = [](std::uint64_t, std::uint64_t, void* run) { return !static_cast<Run*>(run)->StopAsked(); };
        if (!fs::is_symlink(fs::symlink_status(target, error)) &&
            CopyFileWithProgress(Wide(source), Wide(target), true, goOn, this, FileCopyLinks::ReplaceLink))
            return true;
        // The progress callback sets this flag through StopAsked. Without the test, a copy
        // abandoned on request would be listed as a failed file.
        if (m_report.stopped)
            return false;
        Failed(relative);
        return false;
    }

    // A stop is final: once the flag is set the hook is not called again. It is called between
    // entries and also during a copy, so it should return quickly.
    bool StopAsked()
    {
        if (!m_report.stopped && m_hooks.stopRequested && m_hooks.stopRequested())
            m_report.stopped = true;
        return m_report.stopped;
    }

    // The count is a reference to a field of the report, which keeps the number and its detail
    // line in step.
    void Acted(int& count, DWORD line, const fs::path& relative)
    {
        ++count;
        m_report.details.push_back(Line(line, relative));
    }

    void Failed(const fs::path& relative)
    {
        ++m_report.errors;
        m_report.details.push_back(Line(kCouldNotCopy, relative));
        // Uses the same flag as a stop by the user, so the walk ends at the next StopAsked and the
        // summary mentions the stop.
        if (m_settings.stopOnErrors)
            m_report.stopped = true;
    }

    const FolderSyncSettings& m_settings;
    const FolderSyncHooks& m_hooks;
    FolderSyncReport& m_report;
    // Empty until the user gives an answer for all files; an empty optional equals neither of
    // them.
    std::optional<ReplaceAnswer> m_allAnswer;
};

} // namespace

// Only a missing or empty source or destination path makes the file unusable; every other key has
// a fallback.
std::optional<FolderSyncSettings> ReadFolderSyncSettings(const fs::path& file)
{
    const std::u16string path = Wide(file);
    const std::optional<std::u16string> source = ini::ReadString(kSection, u"srcpath", path);
    const std::optional<std::u16string> destination = ini::ReadString(kSection, u"dstpath", path);
    if (!source || !destination || source->empty() || destination->empty())
        return std::nullopt;
    FolderSyncSettings settings;
    settings.source = Native(*source);
    settings.destination = Native(*destination);
    settings.logFile = Native(ini::ReadString(kSection, u"LogFilePath", path).value_or(u""));
    // 1 keeps the source's file and 2 keeps both; anything else, a missing key included, keeps the
    // newer one.
    const std::int64_t conflict = ReadNumber(file, u"ConflictResult").value_or(0);
    settings.conflict = conflict == 1   ? ConflictChoice::KeepSource
                        : conflict == 2 ? ConflictChoice::KeepBoth
                                        : ConflictChoice::KeepNewer;
    settings.stopOnErrors = ReadFlag(file, u"StopOnErrors");
    settings.replaceOlderFiles = ReadFlag(file, u"AutoReplaceOldFiles");
    settings.detailedLog = ReadFlag(file, u"LogFileDetails");
    settings.showSummary = ReadFlag(file, u"ShowCompletionDiag");
    // Both spellings end up as the same serial: -2147483648 and 2147483648 each give 0x80000000. A
    // missing value or one outside these ranges gives 0, which turns the volume check off.
    const std::int64_t signature = ReadNumber(file, u"DestDriveSignature").value_or(0);
    // Written as a signed 32-bit number, so serials from 0x80000000 up come negative; older files
    // held them unsigned.
    if (signature >= std::numeric_limits<std::int32_t>::min() && signature < 0)
        settings.destinationSignature = static_cast<std::uint32_t>(static_cast<std::int32_t>(signature));
    else
        settings.destinationSignature = signature > 0 && signature <= 0xFFFFFFFF ? static_cast<std::uint32_t>(signature) : 0;
    settings.name = ini::ReadString(kSection, u"syncname", path).value_or(Wide(file.stem()));
    return settings;
}

bool IsRunWord(std::string_view word)
{
    return word == "hchtde" || word == "jfmstx" || word == "jfmstp";
}

// Every check comes before the first write, so a report with a failure set means that nothing was
// changed.
FolderSyncReport RunFolderSync(const FolderSyncSettings& settings, const FolderSyncHooks& hooks)
{
    FolderSyncReport report;
    std::error_code error;
    if (!fs::is_directory(settings.source, error)) {
        report.failure = SyncFailure::SourceMissing;
        return report;
    }
    if (!fs::is_directory(settings.destination, error)) {
        report.failure = SyncFailure::DestinationMissing;
        return report;
    }
    // Inside needs links and dots resolved. canonical works only on paths that exist, so it
    // follows the folder checks.
    const fs::path source = fs::canonical(settings.source, error);
    const fs::path destination = error ? fs::path() : fs::canonical(settings.destination, error);
    if (error) {
        report.failure = SyncFailure::SourceMissing;
        return report;
    }
    // Tested both ways, and equal folders are caught too. With the destination inside the source,
    // the walk would meet its own copies and go ever deeper.
    if (Inside(source, destination) || Inside(destination, source)) {
        report.failure = SyncFailure::Nested;
        return report;
    }
    // Tells whether a different drive now sits at the same path. Skipped when the serial is 0 or
    // no hook can read one.
    if (settings.destinationSignature != 0 && hooks.volumeSerial &&
        hooks.volumeSerial(destination) != settings.destinationSignature) {
        report.failure = SyncFailure::WrongVolume;
        return report;
    }
    // The walk uses the resolved paths, the same ones that were checked. This copy outlives the
    // Run, which refers to it.
    FolderSyncSettings resolved = settings;
    resolved.source = source;
    resolved.destination = destination;
    Run(resolved, hooks, report).Folder(fs::path());
    return report;
}

std::u16string SyncSummary(const FolderSyncReport& report)
{
    switch (report.failure) {
    case SyncFailure::SourceMissing: return lang::LoadString(kSourceMissing);
    case SyncFailure::DestinationMissing: return lang::LoadString(kDestinationMissing);
    case SyncFailure::Nested: return lang::LoadString(kNested);
    case SyncFailure::WrongVolume: return lang::LoadString(kWrongVolume);
    case SyncFailure::None: break;
    }
    // The order of the numbers must match the order of the placeholders in the bundle's text.
    std::u16string summary =
        Fill(lang::LoadString(kSummary), {Number(report.copied), Number(report.replaced), Number(report.keptBoth),
                                          Number(report.unchanged), Number(report.kept), Number(report.errors)});
    if (report.stopped)
        summary += u" " + lang::LoadString(kStopped);
    return summary;
}

// An empty log path means no log is wanted and counts as success.
bool AppendSyncLog(const FolderSyncSettings& settings, const FolderSyncReport& report, const std::u16string& when)
{
    if (settings.logFile.empty())
        return true;
    // Append mode keeps earlier entries, and binary mode writes line ends as they are.
    std::ofstream log(settings.logFile, std::ios::binary | std::ios::app);
    if (!log)
        return false;
    const std::string stamp = text::Utf16ToUtf8(when);
    log << stamp << ' ' << text::Utf16ToUtf8(settings.name) << ": " << text::Utf16ToUtf8(SyncSummary(report)) << '\n';
    if (settings.detailedLog) {
        for (const std::u16string& line : report.details)
            log << "    " << text::Utf16ToUtf8(line) << '\n';
    }
    // Pushes the buffered text out now, so that a write error such as a full disk shows in the
    // result; the destructor would not report it.
    log.flush();
    return static_cast<bool>(log);
}

} // namespace orquil::sync
