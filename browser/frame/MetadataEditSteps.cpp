/*
 * Decision and conversion steps behind metadata editing, kept free of state so that each result
 * follows from the arguments and the call-backs passed in. Edited keyword text goes through
 * SplitKeywordText, and DiffKeywords turns the result into additions and removals. Presets make a
 * round trip through XML: the reader accepts only the version the writer puts out and answers
 * malformed input with an empty optional. The remaining functions choose starting values, drive
 * the caption questions and test which entries can be restored.
 */
#include "browser/frame/MetadataEditSteps.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace orquil::browser {

// A value that is not known leaves the default of CopyMetadataChoice in place.
CopyMetadataChoice CopyMetadataStartChoice(std::optional<bool> hasIptc, std::optional<bool> hasExif, bool isRaw,
                                           std::string_view formatCode)
{
    CopyMetadataChoice choice;
    if (hasIptc)
        choice.iptc = *hasIptc;
    if (hasExif) {
        const bool kept = formatCode == "PSD" || formatCode == "PNG" || formatCode == "JPG" || formatCode == "TIFF";
        // Raw files pass whatever their code; others need one of the four codes in exactly this
        // spelling. A non-raw "GIF" with EXIF data therefore starts with exif false.
        choice.exif = *hasExif && (isRaw || kept);
    }
    choice.iptcEnabled = choice.iptc;
    choice.exifEnabled = choice.exif;
    return choice;
}

// Returns the number of questions asked, a cancelled one included. With three entries, applying
// the first answer to all returns 1 after three captions are set; cancelling the second question
// returns 2 and the first caption stays.
int DescribeEntries(std::size_t count, const std::function<CaptionRequest(std::size_t)>& request,
                    const std::function<CaptionAnswer(const CaptionRequest&)>& ask,
                    const std::function<void(std::size_t, const std::u16string&)>& setCaption)
{
    int asked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        CaptionRequest question = request(i);
        // Overwrites whatever the request held: only the first of several entries can offer it.
        question.offerApplyToAll = i == 0 && count > 1;
        ++asked;
        const CaptionAnswer answer = ask(question);
        if (!answer.ok)
            break;
        if (question.offerApplyToAll && answer.applyToAll) {
            for (std::size_t j = 0; j < count; ++j)
                setCaption(j, answer.text);
            break;
        }
        setCaption(i, answer.text);
    }
    return asked;
}

namespace {

// A text of nothing but blanks moves start up to end, which gives an empty string and leaves the
// second loop idle.
std::u16string Trimmed(std::u16string_view text)
{
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && space(text[start]))
        ++start;
    while (end > start && space(text[end - 1]))
        --end;
    return std::u16string(text.substr(start, end - start));
}

bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

bool ContainsNoCase(const std::vector<std::u16string>& list, const std::u16string& item)
{
    return std::any_of(list.begin(), list.end(), [&](const std::u16string& other) { return SameNoCase(other, item); });
}

} // namespace

// Pieces are trimmed, empty ones dropped, and of spellings that differ only in case the first is
// kept. " Sky; sky;;Sea" gives "Sky" and "Sea".
std::vector<std::u16string> SplitKeywordText(std::u16string_view text)
{
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    // After the last piece start is size + 1, which ends the loop. A start equal to size, after a
    // closing separator, is still valid for substr and gives an empty piece.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u";\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string path = Trimmed(text.substr(start, end - start));
        if (!path.empty() && !ContainsNoCase(paths, path))
            paths.push_back(std::move(path));
        start = end + 1;
    }
    return paths;
}

std::u16string JoinKeywordText(const std::vector<std::u16string>& paths)
{
    std::u16string text;
    for (const std::u16string& path : paths) {
        if (!text.empty())
            text += u"; ";
        text += path;
    }
    return text;
}

// Case is ignored, so a keyword retyped in other letters is neither added nor removed. Shared {A,
// B} against edited {a, C} adds C and removes B.
KeywordEdit DiffKeywords(const std::vector<std::u16string>& shared, const std::vector<std::u16string>& edited)
{
    KeywordEdit edit;
    for (const std::u16string& path : edited)
        if (!ContainsNoCase(shared, path))
            edit.add.push_back(path);
    for (const std::u16string& path : shared)
        if (!ContainsNoCase(edited, path))
            edit.remove.push_back(path);
    return edit;
}

namespace {

constexpr const char* kPresetRoot = "metadataPreset";
constexpr int kPresetVersion = 1;

} // namespace

std::string WriteMetadataPreset(const MetadataPreset& preset)
{
    QString out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QString::fromLatin1(kPresetRoot));
    xml.writeAttribute(QStringLiteral("version"), QString::number(kPresetVersion));
    xml.writeTextElement(QStringLiteral("name"), QString::fromStdU16String(preset.name));
    const std::pair<const char*, const std::u16string*> texts[] = {
        {"caption", &preset.caption}, {"author", &preset.author}, {"notes", &preset.notes}, {"label", &preset.label}};
    // Empty texts are left out, and the reader then keeps the preset's default for them.
    for (const auto& [tag, value] : texts)
        if (!value->empty())
            xml.writeTextElement(QString::fromLatin1(tag), QString::fromStdU16String(*value));
    // A negative rating means none is set; the reader would refuse it, so no element is written.
    if (preset.rating >= 0)
        xml.writeTextElement(QStringLiteral("rating"), QString::number(preset.rating));
    for (const std::u16string& keyword : preset.keywords)
        xml.writeTextElement(QStringLiteral("keyword"), QString::fromStdU16String(keyword));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out.toStdString();
}

// The version is compared as text, so "01" is refused. If a single-value tag appears twice, the
// later one wins.
std::optional<MetadataPreset> ReadMetadataPreset(std::string_view text)
{
    QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String(kPresetRoot) ||
        xml.attributes().value(QStringLiteral("version")) != QString::number(kPresetVersion))
        return std::nullopt;
    MetadataPreset preset;
    bool named = false;
    while (xml.readNextStartElement()) {
        const QString tag = xml.name().toString();
        // Reading the text also consumes the end tag, which moves the loop on to the next sibling.
        // An element nested inside raises an error and fails the preset, while an unknown tag with
        // plain text is read and ignored.
        const QString value = xml.readElementText();
        if (xml.hasError())
            return std::nullopt;
        if (tag == QLatin1String("name")) {
            preset.name = value.toStdU16String();
            named = true;
        } else if (tag == QLatin1String("caption")) {
            preset.caption = value.toStdU16String();
        } else if (tag == QLatin1String("author")) {
            preset.author = value.toStdU16String();
        } else if (tag == QLatin1String("notes")) {
            preset.notes = value.toStdU16String();
        } else if (tag == QLatin1String("label")) {
            preset.label = value.toStdU16String();
        } else if (tag == QLatin1String("rating")) {
            bool ok = false;
            const int rating = value.toInt(&ok);
            if (!ok || rating < 0 || rating > 5)
                return std::nullopt;
            preset.rating = rating;
        } else if (tag == QLatin1String("keyword")) {
            if (!value.trimmed().isEmpty())
                preset.keywords.push_back(value.trimmed().toStdU16String());
        }
    }
    // The loop also ends on a parse error, for instance in a file cut short, so the error is
    // tested once more here.
    if (xml.hasError() || !named || preset.name.empty())
        return std::nullopt;
    return preset;
}

// The name must work as a single path component: separators, control characters and names made of
// dots alone give an empty result. "Trip 1" becomes "Trip 1.xml"; ".." is refused. The limit of
// 100 counts UTF-16 units without the suffix.
std::u16string MetadataPresetFileName(std::u16string_view name)
{
    if (name.empty() || name.size() > 100)
        return {};
    bool onlyDots = true;
    for (const char16_t c : name) {
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F)
            return {};
        onlyDots = onlyDots && c == u'.';
    }
    if (onlyDots)
        return {};
    return std::u16string(name) + u".xml";
}

// One entry that qualifies is enough, and an archived one never does.
bool CanRestoreOriginal(const std::vector<RestoreCandidate>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const RestoreCandidate& entry) {
        return !entry.inArchive && (entry.hasOriginal || entry.developed);
    });
}

// Stricter than CanRestoreOriginal: developed and hasOriginal must both hold, not either.
bool TakesRestoreDeveloped(const RestoreCandidate& entry)
{
    return entry.isImage && !entry.isMediaFile && entry.editable && entry.developed && entry.hasOriginal;
}

// Reads leading digits only: "6 rotated" gives 6, while an empty text or one starting with a blank
// gives 0.
int OrientationFromText(std::u16string_view text)
{
    int value = 0;
    // The bound stops the loop before the int can overflow; the largest possible result is 999999.
    for (std::size_t i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}

} // namespace orquil::browser
