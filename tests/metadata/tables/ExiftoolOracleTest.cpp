// The tables read back against exiftool, the reference reader of the camera fixture files: every
// catalogued EXIF, GPS and IPTC field that both read must agree, as numbers (exiftool -n) and
// where the display forms are comparable, as display texts.

#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"
#include "metadata/IptcMetadata.h"
#include "metadata/TextElement.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/tables/ExifTestReader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Asks for JSON with duplicates kept, keys such as "IFD0:Make" and the decimal tag id, so that
// each field is an object with "id" and "val". With numeric set, -n turns off the conversion to
// display text. A failed run gives an empty object, which the test checks for.
QJsonObject RunExiftool(const fs::path& file, bool numeric)
{
    QStringList arguments{"-j", "-a", "-G1", "-s", "-D"};
    if (numeric)
        arguments << "-n";
    arguments << QString::fromStdString(file.string());
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    // Also false when the program could not be started, so a start failure and a timeout end in
    // the same empty result.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
    return document.array().at(0).toObject();
}

// Cameras pad text fields with spaces or zeros to a fixed width. Only the end is cut; leading
// blanks stay part of the comparison.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// The value as exiftool prints it (numbers come out of the JSON as numbers).
std::string ValueText(const QJsonValue& value)
{
    if (value.isDouble()) {
        std::ostringstream out;
        // The default of 6 digits would turn 12345678 into 1.23457e+07 and lose digits that the
        // numeric comparison needs.
        out.precision(15);
        out << value.toDouble();
        return out.str();
    }
    return value.toString().toStdString();
}

// All or nothing: one word that std::stod refuses empties the result. Callers use the size to tell
// whether a text is a single number and whether there are as many numbers as stored values.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> numbers;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        try {
            std::size_t used = 0;
            numbers.push_back(std::stod(word, &used));
        } catch (...) {
            return {};
        }
    }
    return numbers;
}

// Gives one stored element as a double. The index counts elements, so a rational at index 1 uses
// the 32-bit slots 2 and 3. The caller keeps index below item.count, since nothing is checked
// here.
double ElementValue(const ExifMetadataItem& item, std::uint32_t index)
{
    const std::uint8_t* bytes = Exif::GetValuePointer(item);
    // The first argument serves only to choose the type. Copying with memcpy avoids reading a
    // number through a pointer that may not be aligned for it.
    auto read = [&](auto zero, std::size_t at) {
        decltype(zero) value;
        std::memcpy(&value, bytes + at * sizeof(value), sizeof(value));
        return static_cast<double>(value);
    };
    switch (item.type) {
    case EXIF_BYTE:
    case EXIF_UNDEFINED: return read(std::uint8_t{}, index);
    case EXIF_SBYTE: return read(std::int8_t{}, index);
    case EXIF_SHORT: return read(std::uint16_t{}, index);
    case EXIF_SSHORT: return read(std::int16_t{}, index);
    case EXIF_LONG: return read(std::uint32_t{}, index);
    case EXIF_SLONG: return read(std::int32_t{}, index);
    // The division is done in doubles, so a zero denominator gives infinity or NaN instead of a
    // trap. CompareField leaves such elements out.
    case EXIF_RATIONAL: return read(std::uint32_t{}, 2 * index) / read(std::uint32_t{}, 2 * index + 1);
    case EXIF_SRATIONAL: return read(std::int32_t{}, 2 * index) / read(std::int32_t{}, 2 * index + 1);
    case EXIF_FLOAT: return read(float{}, index);
    case EXIF_DOUBLE: return read(double{}, index);
    default: return std::nan("");
    }
}

std::string Display(const ExifMetadataItem& item)
{
    char16_t buffer[512];
    if (FormatExifValue(&item, buffer, 512, nullptr) != 1)
        return "<none>";
    return orquil::text::Utf16ToUtf8(buffer);
}

// The tolerance is relative to b when b is larger than 1 in size, and absolute below that. With
// 0.01, a value of 200 may be off by 2 and a value of 0.5 by 0.01. NaN on either side gives false.
bool Near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

// "1/60", "0.8" or "2" as a number.
double FractionValue(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::stod(text);
    // "1/60" gives about 0.0167. Text without a leading number makes std::stod throw, which
    // LeadingNumber catches.
    return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// Degrees, minutes and seconds of our coordinate text ("35, 12' 30.250000\"") as degrees.
double CoordinateDegrees(const std::string& text)
{
    double degrees = 0, minutes = 0, seconds = 0;
    // The example above gives 35 + 12/60 + 30.25/3600, about 35.208403. A closing quote or letter
    // after the seconds is not looked at. NaN for a text of another form makes Near fail.
    if (std::sscanf(text.c_str(), "%lf, %lf' %lf", &degrees, &minutes, &seconds) != 3)
        return std::nan("");
    return degrees + minutes / 60 + seconds / 3600;
}

// The number at the start of a display text after an optional prefix ("f/2.8", "5.8 mm").
double LeadingNumber(std::string text, const std::string& prefix = {})
{
    // "f/" has to go first, because FractionValue would take its slash for a fraction. After that
    // the text is cut at the first space, so "1/250 s" gives 0.004; a text without a space is used
    // whole.
    if (!prefix.empty() && text.rfind(prefix, 0) == 0)
        text.erase(0, prefix.size());
    try {
        return FractionValue(text.substr(0, text.find(' ')));
    } catch (...) {
        return std::nan("");
    }
}

// Compares one file and counts the fields compared across both the EXIF and the IPTC pass. A
// mismatch is reported without stopping the pass, so one run lists the differences of many fields.
class OracleFields {
public:
    OracleFields(const std::string& file) : m_file(file) {}
    int Compared() const { return m_compared; }

    void CompareExif(const ExifMetadata& table, const QJsonObject& numeric, const QJsonObject& display)
    {
        for (auto entry = numeric.begin(); entry != numeric.end(); ++entry) {
            const std::string name = entry.key().toStdString();
            // A key without a colon, such as "SourceFile", is kept whole and so matches none of
            // the groups. Groups that ReadTiffExif does not read are left out here, or they would
            // be reported as missing.
            const std::string group = name.substr(0, name.find(':'));
            if (group != "IFD0" && group != "ExifIFD" && group != "GPS")
                continue;
            const int id = entry.value().toObject().value("id").toInt(-1);
            // GPS ids start again from 0, so they are moved to the numbers the table uses: id 2
            // becomes 0xB002. A missing id arrives as -1 and is dropped by the next test before
            // tag is looked up.
            const std::uint32_t tag = group == "GPS" ? EXIF_GPS_TAG_BASE + id : static_cast<std::uint32_t>(id);
            if (id < 0 || GetExifTagNameId(tag) == 0 || tag == EXIF_TAG_MAKER_NOTE)
                continue;
            const ExifMetadataItem* item = table.FindItem(tag);
            // Only catalogued tags get this far, so a missing item is a failure and not a reason
            // to skip.
            if (item == nullptr) {
                ADD_FAILURE() << m_file << ": " << name << " is not read";
                continue;
            }
            const std::string value = ValueText(entry.value().toObject().value("val"));
            // Both runs use the same keys. If the display run lacks the field, shown is empty.
            const std::string shown = ValueText(display.value(entry.key()).toObject().value("val"));
            CompareField(name, *item, value, shown);
        }
    }

    void CompareIptc(const IptcMetadata& table, const QJsonObject& numeric)
    {
        for (auto entry = numeric.begin(); entry != numeric.end(); ++entry) {
            const std::string name = entry.key().toStdString();
            if (name.rfind("IPTC:", 0) != 0)
                continue;
            const int id = entry.value().toObject().value("id").toInt(-1);
            const std::int32_t key = MakeIptcKey(2, id);
            // A maximum length of 0 is taken to mean that the table does not know the dataset.
            if (id <= 0 || Iptc::GetMaxLength(key, 0) == 0)
                continue;
            const IptcMetadataItem* item = table.FindItem(key);
            if (item == nullptr) {
                ADD_FAILURE() << m_file << ": " << name << " is not read";
                continue;
            }
            // A repeated dataset comes as a JSON array and a single one as a plain value. Both
            // become a list, so one comparison covers number, order and text of the values.
            std::vector<std::string> expected;
            const QJsonValue value = entry.value().toObject().value("val");
            if (value.isArray()) {
                for (const QJsonValue& element : value.toArray())
                    expected.push_back(ValueText(element));
            } else {
                expected.push_back(ValueText(value));
            }
            std::vector<std::string> ours;
            for (int i = 0; i < orquil::metadata::TextValueCount(*item); ++i)
                ours.emplace_back(orquil::metadata::TextValueAt(*item, i));
            SYSTEMTIME time{};
            std::int32_t offset = 0;
            // GetTime is tried only when GetDate refuses the item. Without colons the two examples
            // below read 20020620 and 142200+0100.
            if (Iptc::GetDate(*item, &time) || Iptc::GetTime(*item, &time, &offset)) {
                // exiftool writes dates and times with colons: 2002:06:20, 14:22:00+01:00.
                for (std::string& text : expected)
                    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
            } else if (ours.size() == 1 && expected.size() == 1 && Numbers(expected[0]).size() == 1) {
                // A number-like text comes out of the JSON as a number.
                EXPECT_EQ(std::stod(ours[0]), std::stod(expected[0])) << m_file << ": " << name;
                // The text comparison further down is passed over, since a stored "1.50" that came
                // back as 1.5 would fail it.
                ++m_compared;
                continue;
            }
            EXPECT_EQ(ours, expected) << m_file << ": " << name;
            ++m_compared;
        }
    }

private:
    // Picks the comparison in a fixed order: first the tags that exiftool converts even with -n,
    // then text, then undefined bytes, and last plain numbers. The special tags must come first,
    // since their converted values do not match the stored numbers.
    void CompareField(const std::string& name, const ExifMetadataItem& item, const std::string& value,
                      const std::string& shown)
    {
        const std::string context = m_file + ": " + name + " = " + value + " / " + shown;
        const std::string ours = Display(item);
        switch (item.tag) {
        // A coordinate is stored as three rationals but arrives as one number in degrees, so the
        // element count check below would fail. Our text is turned back into degrees instead.
        case 0xB002:
        case 0xB004:
        case 0xB014:
        case 0xB016:
            EXPECT_TRUE(Near(CoordinateDegrees(ours), std::stod(value), 1e-6)) << context << " ours " << ours;
            ++m_compared;
            return;
        // The time is a single word with colons in both outputs, so the display texts are compared
        // directly.
        case 0xB007:
            EXPECT_EQ(ours, shown) << context;
            ++m_compared;
            return;
        case 0x9201: // exiftool gives the exposure time
            if (std::stod(value) == 0) {
                // Out of range (2 to the power of -2^31): exiftool shows 0, we the stored value.
                EXPECT_EQ(ours.find("inf"), std::string::npos) << context << " ours " << ours;
                // Leaves without counting, because no values were compared.
                return;
            }
            EXPECT_TRUE(Near(LeadingNumber(ours), std::stod(value), 0.01)) << context << " ours " << ours;
            ++m_compared;
            return;
        // The stored number is a power: 3 means 2 to the power of 3/2, about 2.83, which we show
        // as f/2.8. The tolerance of 0.03 covers this rounding.
        case 0x9202:
        case 0x9205: // exiftool gives the f-number
            EXPECT_TRUE(Near(LeadingNumber(ours, "f/"), std::stod(value), 0.03)) << context << " ours " << ours;
            ++m_compared;
            return;
        default: break;
        }
        if (item.type == EXIF_ASCII) {
            const std::string text = Trimmed(Exif::GetAsciiText(item).value_or(std::string()));
            const std::string expected = Trimmed(value);
            if (Numbers(expected).size() == 1 && Numbers(text).size() == 1) {
                EXPECT_EQ(std::stod(text), std::stod(expected)) << context; // came out of the JSON as a number
            } else {
                // exiftool joins a second text after the zero (a copyright's editor) with ", ".
                EXPECT_TRUE(expected == text || expected.rfind(text + ", ", 0) == 0) << context << " ours " << text;
            }
            // The check above concerns the reading of the field; this one makes sure the formatter
            // shows the same text.
            EXPECT_EQ(Trimmed(ours), text) << context;
            ++m_compared;
            return;
        }
        if (item.type == EXIF_UNDEFINED)
            return; // exiftool converts these by tag (versions, comments, scene codes)
        const std::vector<double> numbers = Numbers(value);
        // Protects numbers[i] in the loop. A failed ASSERT leaves only this function, so
        // CompareExif goes on with the next field.
        ASSERT_EQ(numbers.size(), item.count) << context;
        for (std::uint32_t i = 0; i < item.count; ++i) {
            const double element = ElementValue(item, i);
            // Infinity and NaN, which come from zero denominators, cannot pass Near and are not
            // compared.
            if (std::isfinite(element)) {
                EXPECT_TRUE(Near(element, numbers[i], 1e-6)) << context << " element " << i << " ours " << element;
            }
        }
        // Counts the field once, however many elements it has.
        ++m_compared;
        CompareDisplay(item, ours, shown, context);
    }

    // Display forms that both print the same way, up to our units.
    void CompareDisplay(const ExifMetadataItem& item, const std::string& ours, const std::string& shown,
                        const std::string& context)
    {
        // Only the listed tags are compared as display text; for the others the numeric check has
        // to do. Nothing is counted here, because CompareField has already counted the field.
        switch (item.tag) {
        case 0x829A:
            EXPECT_TRUE(Near(LeadingNumber(ours), FractionValue(shown), 1e-3)) << context << " ours " << ours;
            break;
        case 0x829D:
            // The display forms may be rounded to one decimal, which shifts a value by up to 0.05.
            // The tolerance lies just above that.
            EXPECT_TRUE(Near(LeadingNumber(ours, "f/"), std::stod(shown), 0.051)) << context << " ours " << ours;
            break;
        case 0x920A:
            EXPECT_TRUE(Near(LeadingNumber(ours), LeadingNumber(shown), 0.051)) << context << " ours " << ours;
            break;
        case 0xA002:
        case 0xA003: EXPECT_EQ(ours, shown + " pixels") << context; break;
        case 0x8827:
        case 0x0001: EXPECT_EQ(ours, shown) << context; break;
        default: break;
        }
    }

    std::string m_file;
    int m_compared = 0;
};

// Both skips come before the bundle is loaded, so a machine without the fixtures or without
// exiftool leaves nothing to unload.
TEST(ExiftoolOracleTest, CameraFilesReadAlikeForTheFieldsBothKnow)
{
    const fs::path fixtures = orquil::test::FixturesDir();
    if (fixtures.empty() || !fs::exists(fixtures / "camera-metadata"))
        GTEST_SKIP() << "no camera fixture files";
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    // Display formats through FormatExifValue, which takes its words from the language bundle.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));

    int compared = 0;
    int files = 0;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(fixtures / "camera-metadata"))
        paths.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps failure messages in the same order from run
    // to run.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string extension = path.extension().string();
        // The comparison is case-sensitive: a file ending in ".JPG" is passed over and does not
        // count towards the minimum below.
        if (extension != ".jpg" && extension != ".tif" && extension != ".cr2" && extension != ".nef" &&
            extension != ".dng")
            continue;
        const orquil::test::CameraFileMetadata metadata = orquil::test::ReadCameraFile(path);
        const QJsonObject numeric = RunExiftool(path, true);
        const QJsonObject display = RunExiftool(path, false);
        ASSERT_FALSE(numeric.isEmpty()) << path;
        OracleFields fields(path.filename().string());
        // The tables get plain pointers while metadata keeps ownership of the chains, so it has to
        // live until both comparisons are done.
        fields.CompareExif(ExifMetadata(metadata.exif.get()), numeric, display);
        fields.CompareIptc(IptcMetadata(metadata.iptc.get()), numeric);
        compared += fields.Compared();
        ++files;
    }
    orquil::lang::UnloadBundle();
    // The comparison must have had something to compare.
    EXPECT_GE(files, 20);
    EXPECT_GE(compared, 300);
}

} // namespace
