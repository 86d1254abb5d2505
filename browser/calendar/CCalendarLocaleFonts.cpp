/*
 * Turns a locale name and a calendar type into language flags, fonts and the calendar's year,
 * month and weekday texts. Refresh looks up the language id, loads the locale's names, sets the
 * flags and then builds the fonts; this order matters because the font methods read the flags. The
 * label methods combine the same flags with the loaded names, so a change of locale reaches fonts
 * and labels together, through Refresh. FormatYearMonth takes just the pattern from the object and
 * formats with the user's locale.
 */
#include "browser/calendar/CCalendarLocaleFonts.h"

#include "platform/gdi/FontFamilies.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct LanguageRow {
    const char* posix;
    const char16_t* id;
};

// The locales whose calendar labels differ, with the Windows ids their rules are written in.
constexpr std::array<LanguageRow, 24> kLanguages{{
    {"en_US", u"0409"}, {"en_GB", u"0809"}, {"de_DE", u"0407"}, {"fr_FR", u"040c"}, {"fr_BE", u"080c"},
    {"fr_CA", u"0c0c"}, {"fr_CH", u"100c"}, {"fr_LU", u"140c"}, {"fr_MC", u"180c"}, {"fi_FI", u"040b"},
    {"ja_JP", u"0411"}, {"zh_TW", u"0404"}, {"zh_MO", u"1404"}, {"zh_HK", u"0c04"}, {"zh_CN", u"0804"},
    {"zh_SG", u"1004"}, {"ko_KR", u"0412"}, {"ru_RU", u"0419"}, {"pl_PL", u"0415"}, {"cs_CZ", u"0405"},
    {"uk_UA", u"0422"}, {"it_IT", u"0410"}, {"es_ES", u"0c0a"}, {"nl_NL", u"0413"},
}};

bool OneOf(const std::u16string& text, std::initializer_list<std::u16string_view> values)
{
    return std::find(values.begin(), values.end(), text) != values.end();
}

std::string PosixBase(std::string_view name)
{
    // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE". With neither mark, find_first_of gives
    // npos and substr keeps the whole name.
    const std::size_t cut = name.find_first_of(".@");
    return std::string(name.substr(0, cut));
}

/// The first of the families that is installed, else the default face.
QString InstalledFamily(std::initializer_list<const char*> families, const QString& fallback)
{
    // Names must match exactly. The fallback keeps a usable face when none of the wanted families
    // is installed.
    const QStringList installed = orquil::gdi::InstalledFontFamilies();
    for (const char* family : families)
        if (installed.contains(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    return fallback;
}

} // namespace

// The whole base name must match a row, so "de" or "de_AT" gives an empty id. All language flags
// are then false and the default branches below apply.
std::u16string LanguageIdOfLocale(std::string_view posixName)
{
    const std::string base = PosixBase(posixName);
    for (const LanguageRow& row : kLanguages)
        if (base == row.posix)
            return row.id;
    return {};
}

CCalendarLocaleFonts::CCalendarLocaleFonts()
{
    Refresh();
}

void CCalendarLocaleFonts::Refresh()
{
    // Type "1" is not among the types that set isEnglishOrFrenchGregorian, so a default refresh
    // leaves the native scripts on.
    Refresh(QLocale().name().toStdString(), u"1");
}

CCalendarLocaleFonts::CCalendarLocaleFonts(std::string_view posixName, std::u16string_view calendarType)
{
    Refresh(posixName, calendarType);
}

void CCalendarLocaleFonts::Refresh(std::string_view posixName, std::u16string_view calendarType)
{
    m_language = LanguageIdOfLocale(posixName);
    m_names = orquil::locale::LocaleDataFor(PosixBase(posixName));
    const std::u16string calendar(calendarType);
    // Depends on the calendar type alone, not on the language. When set, it turns off the Chinese
    // label fonts and the script font of the menu.
    isEnglishOrFrenchGregorian = OneOf(calendar, {u"2", u"9", u"11", u"12"});
    isFrench = OneOf(m_language, {u"040c", u"080c", u"0c0c", u"100c", u"140c", u"180c"});
    isTraditionalChinese = OneOf(m_language, {u"0404", u"1404"});
    // Singapore's 1004 counts as simplified for the labels, while CreateMenuFont puts it with the
    // traditional scripts.
    isSimplifiedChinese = OneOf(m_language, {u"0804", u"1004"});
    isJapanese = m_language == u"0411";
    isFinnish = m_language == u"040b";
    isKorean = m_language == u"0412";
    isKoreanJohab = m_language == u"0812";
    isRussian = m_language == u"0419";
    isPolish = m_language == u"0415";
    isCzech = m_language == u"0405";
    isUkrainian = m_language == u"0422";
    CreateFonts();
}

void CCalendarLocaleFonts::CreateFonts()
{
    const QFont base = QApplication::font();
    guiFont = base;
    guiFont.setWeight(QFont::Normal);
    guiBoldFont = base;
    guiBoldFont.setWeight(QFont::Black);
    QFont small = base;
    small.setPixelSize(12);
    // Stays 1 for a language that none of the branches below names, such as English or German.
    charset = 1;
    if (NativeJapanese()) {
        charset = 128;
        small.setFamily(InstalledFamily({"Noto Sans CJK JP"}, base.family()));
    } else if (isTraditionalChinese && !isEnglishOrFrenchGregorian) {
        charset = 136;
        small.setFamily(InstalledFamily({"Noto Sans CJK TC"}, base.family()));
    } else if (isSimplifiedChinese && !isEnglishOrFrenchGregorian) {
        charset = 134;
        small.setFamily(InstalledFamily({"Noto Sans CJK SC"}, base.family()));
    } else if (isKorean || isKoreanJohab) {
        charset = isKorean ? 129 : 130;
        small.setFamily(InstalledFamily({"Noto Sans CJK KR"}, base.family()));
    } else {
        if (isRussian || isUkrainian)
            charset = 204;
        else if (isPolish || isCzech)
            charset = 238;
        small.setFamily(InstalledFamily({"Liberation Sans"}, base.family()));
    }
    // Finnish labels are long: its small fonts are drawn lighter.
    const bool lighter = isFinnish && charset == 1;
    smallFont = small;
    smallFont.setWeight(lighter ? QFont::Light : QFont::Normal);
    smallBoldFont = small;
    smallBoldFont.setWeight(lighter ? QFont::Medium : QFont::Black);
    // Copied after family and weight are set, so the large fonts differ from the small ones in
    // pixel size alone.
    largeFont = smallFont;
    largeFont.setPixelSize(24);
    largeBoldFont = smallBoldFont;
    largeBoldFont.setPixelSize(24);
    CreateMenuFont(base);
}

void CCalendarLocaleFonts::CreateMenuFont(const QFont& base)
{
    menuFont = base;
    menuFont.setWeight(QFont::Normal);
    menuFont.setStyleStrategy(QFont::PreferQuality);
    menuCharset = 1;
    // The menu then keeps the application's own face and size, at normal weight.
    if (isEnglishOrFrenchGregorian)
        return;
    // Hong Kong and Singapore read traditional characters in the list.
    QFontDatabase::WritingSystem script = QFontDatabase::Any;
    if (m_language == u"0411") {
        menuCharset = 128;
        script = QFontDatabase::Japanese;
    } else if (OneOf(m_language, {u"0404", u"0c04", u"1004", u"1404"})) {
        menuCharset = 136;
        script = QFontDatabase::TraditionalChinese;
    } else if (m_language == u"0804") {
        menuCharset = 134;
        script = QFontDatabase::SimplifiedChinese;
    }
    // Languages without a script here, Korean and Russian among them, also keep the application's
    // face and size.
    if (script == QFontDatabase::Any)
        return;
    menuFont.setPixelSize(12);
    menuFont.setFamily(ScriptFace(orquil::gdi::UserFontFamilies(QFontDatabase::families(script)), base.family(),
                                  menuCharset == 128));
}

// Picks the menu face from the families that cover the script. Japanese takes the first with
// "Gothic" or "Sans" in its name, and the first of the list if there is none; the others keep the
// interface's own family when it covers the script. An empty list gives the interface family.
QString CCalendarLocaleFonts::ScriptFace(const QStringList& scriptFamilies, const QString& guiFamily, bool gothic)
{
    // Japanese lists are drawn in a gothic (sans-serif) face.
    if (gothic)
        for (const QString& family : scriptFamilies)
            if (family.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive) ||
                family.contains(QStringLiteral("Sans"), Qt::CaseInsensitive))
                return family;
    if (!gothic && scriptFamilies.contains(guiFamily))
        return guiFamily;
    return scriptFamilies.isEmpty() ? guiFamily : scriptFamilies.front();
}

std::u16string CCalendarLocaleFonts::YearMonthPattern() const
{
    // The quoted signs are literal text and a single M has no leading zero: May 2024 reads as 2024
    // and 5, each followed by its sign. Korean puts a space between the two parts, the pattern
    // below does not.
    if (isKorean || isKoreanJohab)
        return u"yyyy'\uB144' M'\uC6D4'";
    if (NativeJapanese() || NativeChinese())
        return u"yyyy'\u5E74'M'\u6708'";
    return u"MMMM yyyy";
}

std::u16string FormatYearMonth(const CCalendarLocaleFonts* fonts, const SYSTEMTIME& time)
{
    // Without fonts the pattern is the one used for languages outside East Asia.
    const std::u16string pattern = fonts ? fonts->YearMonthPattern() : u"MMMM yyyy";
    return orquil::locale::FormatDatePicture(*orquil::locale::UserLocale(), pattern, time);
}

QString CCalendarLocaleFonts::MonthTitle(int year, int month, bool wholeName) const
{
    if (EastAsian()) {
        SYSTEMTIME time{};
        time.wYear = static_cast<WORD>(year);
        time.wMonth = static_cast<WORD>(month);
        // SYSTEMTIME starts zeroed, and day 0 would not be a valid date to format.
        time.wDay = 1;
        return QString::fromStdU16String(orquil::locale::FormatDatePicture(m_names, YearMonthPattern(), time));
    }
    // Guards the index month - 1 below; month 0 or 13 gives the year alone.
    if (month < 1 || month > 12)
        return QString::number(year);
    if (wholeName)
        return QStringLiteral("%1 %2").arg(QString::fromStdU16String(m_names.monthNames[month - 1])).arg(year);
    // A copy, because it is cut below and m_names must keep the full abbreviation: "janv." becomes
    // "janv", giving "janv 2024".
    std::u16string name = m_names.abbreviatedMonthNames[month - 1];
    // Abbreviations end at their first full stop.
    if (const std::size_t stop = name.find(u'.'); stop != std::u16string::npos)
        name.resize(stop);
    return QStringLiteral("%1 %2").arg(QString::fromStdU16String(name)).arg(year);
}

QString CCalendarLocaleFonts::WeekdayLabel(int weekday) const
{
    // The clamp keeps the index inside the seven names: 9 is read as 6, and -1 as 0.
    const QString name = QString::fromStdU16String(m_names.abbreviatedDayNames[std::clamp(weekday, 0, 6)]);
    // East Asian abbreviations are shown whole; elsewhere the first letter must do, so "Mon"
    // becomes "M".
    return EastAsian() ? name : name.left(1);
}

QString CCalendarLocaleFonts::MonthCellLabel(int month) const
{
    const int index = std::clamp(month, 1, 12) - 1;
    // Japanese and Korean cells use the full month name, the others a number with a sign or an
    // abbreviation.
    if (NativeJapanese() || isKorean || isKoreanJohab)
        return QString::fromStdU16String(m_names.monthNames[index]);
    if (NativeChinese())
        return QStringLiteral("%1\u6708").arg(month);
    QString name = QString::fromStdU16String(m_names.abbreviatedMonthNames[index]);
    // Cut at the first full stop, as in MonthTitle, so cells and titles show the same short name.
    if (const qsizetype stop = name.indexOf(u'.'); stop >= 0)
        name.truncate(stop);
    return name;
}
