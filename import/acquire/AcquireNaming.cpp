/*
 * Turns name templates into file names and settles what happens when a target name is taken.
 * ResolveDuplicateName applies the user's policy and uses NumberDuplicateFileName to find a free
 * name when numbering is chosen. MoveFileOver puts a finished file in its place, using
 * FreeBesidePath for an intermediate name when the two paths are on different file systems. The
 * remaining functions make names from the date and recognise date names.
 */
#include "import/acquire/AcquireNaming.h"

#include "import/ImportTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <system_error>
#include <QLocale>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;

bool Exists(const PathExists& exists, const std::u16string& path)
{
    // A supplied predicate replaces the disk check entirely, so it can also report names that are
    // not written yet.
    if (exists)
        return exists(path);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name.
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

} // namespace

bool ExpandNameTemplate(std::u16string_view templateText, std::u16string& text,
                        const orquil::import::TemplateTokenFormatter* tokens, int counter)
{
    // A null pointer and an empty function differ: null puts the "no sample" text into the result
    // and returns false, while an empty function leaves the template text as it is.
    if (!tokens) {
        text = orquil::lang::LoadString(IDS_ACQUIRE_NO_SAMPLE);
        return false;
    }
    std::u16string expanded = *tokens ? (*tokens)(templateText) : std::u16string(templateText);
    // Done after the tokens are expanded, so characters they bring in are replaced too. A "#"
    // coming from a token is likewise treated as a counter place below.
    for (char16_t& c : expanded)
        if (orquil::import::IsInvalidNameChar(c))
            c = u'-';
    if (expanded.size() > 259)
        expanded.resize(259);
    std::u16string out;
    for (std::size_t i = 0; i < expanded.size();) {
        if (expanded[i] != u'#') {
            out += expanded[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < expanded.size() && expanded[i] == u'#') {
            ++run;
            ++i;
        }
        // The run length is a minimum width: "###" gives "007" for 7, "-007" for -7 and "1234" for
        // 1234. Widening to long long keeps the negation of the smallest int from overflowing.
        QString number = QString::number(counter < 0 ? -static_cast<long long>(counter) : counter)
                             .rightJustified(static_cast<int>(run), u'0');
        if (counter < 0)
            number.prepend(u'-');
        out += number.toStdU16String();
    }
    // A counter wider than its run may lengthen the name: keep it a file name.
    if (out.size() > 259)
        out.resize(259);
    text = std::move(out);
    return true;
}

bool NumberDuplicateFileName(std::u16string& path, const PathExists& exists)
{
    const std::size_t slash = path.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    const std::u16string name = path.substr(folder.size());
    const std::size_t dot = name.rfind(u'.');
    // A leading dot starts no extension, so ".profile" is all stem. "a.tar.gz" splits at the last
    // dot into "a.tar" and ".gz".
    const bool hasExtension = dot != std::u16string::npos && dot > 0;
    std::u16string stem = hasExtension ? name.substr(0, dot) : name;
    const std::u16string extension = hasExtension ? name.substr(dot) : std::u16string();
    for (int number = 2; number < 1'000'000; ++number) {
        const std::u16string numberText = QString::number(number).toStdU16String();
        std::u16string candidate =
            folder + orquil::import::FormatImportMessage(IDS_ACQUIRE_NUMBERED_NAME, {stem, numberText, extension});
        if (candidate.size() >= orquil::import::kMaxFilePath) {
            // Shorten the name only, never the folder.
            const std::size_t excess = candidate.size() - (orquil::import::kMaxFilePath - 1);
            if (excess >= stem.size())
                return false;
            stem.resize(stem.size() - excess);
            candidate =
                folder + orquil::import::FormatImportMessage(IDS_ACQUIRE_NUMBERED_NAME, {stem, numberText, extension});
            // The wording comes from a loaded message, so the new length is measured again instead
            // of being assumed.
            if (candidate.size() >= orquil::import::kMaxFilePath)
                return false;
        }
        if (!Exists(exists, candidate)) {
            path = std::move(candidate);
            return true;
        }
    }
    return false;
}

DuplicateDecision ResolveDuplicateName(int& policy, std::u16string& target, const DuplicateNameQuestion& ask,
                                       const PathExists& exists)
{
    DuplicateDecision decision;
    // The answer is stored in the caller's variable, so passing the same variable for the next
    // file does not ask again. Without a question to ask, the policy stays as it is and ends in
    // the default case.
    if (policy == kDuplicateAsk && ask)
        policy = ask();
    switch (policy) {
    case kDuplicateNumber:
        // A free target keeps its name; a taken one is rewritten to the numbered name. If no free
        // name is found, the decision is to stop and target is unchanged.
        if (Exists(exists, target) && !NumberDuplicateFileName(target, exists)) {
            decision.stop = true;
            return decision;
        }
        decision.write = true;
        return decision;
    case kDuplicateSkip:
        decision.skip = true;
        return decision;
    case kDuplicateReplace:
        decision.write = true;
        // Tells the caller whether there really is an old file; writing goes ahead either way.
        decision.replace = Exists(exists, target);
        return decision;
    default:
        decision.stop = true;
        return decision;
    }
}

std::u16string FreeBesidePath(const std::u16string& target)
{
    std::error_code ec;
    // The name stays in the target's folder, so a later rename does not cross file systems. For
    // "a.jpg" the tries are "a.jpg.partial", "a.jpg.partial1", "a.jpg.partial2" and so on.
    fs::path beside(target);
    beside += ".partial";
    for (int i = 1; fs::exists(fs::symlink_status(beside, ec)); ++i) {
        beside = fs::path(target);
        beside += ".partial" + std::to_string(i);
    }
    return beside.u16string();
}

bool MoveFileOver(const std::u16string& source, const std::u16string& target)
{
    const fs::path from(source);
    const fs::path to(target);
    std::error_code ec;
    // A read-only old file is replaced all the same, as the user asked.
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    // Only a move across file systems can be completed by copying; any other error is final and
    // leaves the source where it was.
    if (ec != std::errc::cross_device_link)
        return false;
    // Another file system: the bytes go beside the target first, then over it in one step.
    const fs::path beside(FreeBesidePath(target));
    // An incomplete copy is removed, and the old target has not been touched yet.
    if (!fs::copy_file(from, beside, fs::copy_options::none, ec)) {
        fs::remove(beside, ec);
        return false;
    }
    fs::rename(beside, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(beside, ignored);
        return false;
    }
    // The source goes last, once the target is complete. Failing to remove it does not change the
    // result, since the new file is in place.
    fs::remove(from, ec);
    return true;
}

std::u16string DateTimeFileName()
{
    std::u16string text = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdU16String();
    // The locale's short format may contain separators that a file name cannot hold.
    for (char16_t& c : text)
        if (orquil::import::IsInvalidNameChar(c))
            c = u'-';
    return text;
}

bool IsDateFolderName(std::u16string_view name)
{
    // Only the shape is tested, not the calendar: "2024-99-99" passes, while "2024-1-05" fails
    // with nine characters.
    if (name.size() != 10)
        return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? name[i] != u'-' : (name[i] < u'0' || name[i] > u'9'))
            return false;
    }
    return true;
}

} // namespace orquil::acquire
