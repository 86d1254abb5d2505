#include "properties/editors/DateClipboard.h"

#include "core/LocaleFormat.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <span>

namespace orquil::editors {

namespace {

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

} // namespace

QDateTime ToQDateTime(const SYSTEMTIME& time)
{
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay),
                     QTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds));
}

SYSTEMTIME FromQDateTime(const QDateTime& value)
{
    SYSTEMTIME time{};
    const QDate date = value.date();
    const QTime clock = value.time();
    time.wYear = static_cast<WORD>(date.year());
    time.wMonth = static_cast<WORD>(date.month());
    time.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
    time.wDay = static_cast<WORD>(date.day());
    time.wHour = static_cast<WORD>(clock.hour());
    time.wMinute = static_cast<WORD>(clock.minute());
    time.wSecond = static_cast<WORD>(clock.second());
    time.wMilliseconds = static_cast<WORD>(clock.msec());
    return time;
}

bool IsCompleteSystemTime(const SYSTEMTIME& time)
{
    if (time.wYear < 1701 || time.wYear > 2399 || time.wMonth < 1 || time.wMonth > 12)
        return false;
    if (time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth))
        return false;
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

QMimeData* MakeDateTimeMimeData(const SYSTEMTIME& time)
{
    if (!IsCompleteSystemTime(time))
        return nullptr;
    const auto bytes = SystemTimeToClipboardBytes(time);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kSystemTimeMimeType),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    std::u16string text = FormatSystemTimeForClipboard(time);
    if (text.size() > 128)
        text.resize(128);
    data->setText(QString::fromStdU16String(text));
    return data;
}

bool CopyDateTimeToClipboard(const SYSTEMTIME& time)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QMimeData* data = MakeDateTimeMimeData(time);
    if (!data)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        delete data;
        return false;
    }
    clipboard->setMimeData(data);
    return true;
}

std::optional<SYSTEMTIME> DateTimeFromMimeData(const QMimeData& data)
{
    const QString format = QString::fromLatin1(kSystemTimeMimeType);
    if (data.hasFormat(format)) {
        // Another program's block of another size is no date of ours: nothing pastes.
        const QByteArray block = data.data(format);
        const auto time = SystemTimeFromClipboardBytes(
            std::span<const std::byte>(reinterpret_cast<const std::byte*>(block.constData()),
                                       static_cast<std::size_t>(block.size())));
        if (time && IsCompleteSystemTime(*time))
            return time;
        return std::nullopt;
    }
    if (!data.hasText())
        return std::nullopt;
    const QString text = data.text().trimmed();
    if (text.isEmpty() || text.size() > 256)
        return std::nullopt;
    for (const auto& [withDate, withTime] : {std::pair{true, true}, std::pair{true, false}}) {
        const QString pattern = PictureToDisplayFormat(GetLocaleDateTimePattern(withDate, withTime));
        const QDateTime value = QDateTime::fromString(text, pattern);
        if (value.isValid()) {
            const SYSTEMTIME time = FromQDateTime(value);
            if (IsCompleteSystemTime(time))
                return time;
        }
    }
    return std::nullopt;
}

std::optional<SYSTEMTIME> PasteDateTimeFromClipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return std::nullopt;
    return DateTimeFromMimeData(*data);
}

QString PictureToDisplayFormat(std::u16string_view picture)
{
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        out += u'\'';
        for (QChar c : literal)
            out += c == u'\'' ? QStringLiteral("''") : QString(c);
        out += u'\'';
        literal.clear();
    };
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // A quoted run; two apostrophes inside or outside stand for one.
            ++i;
            if (i < picture.size() && picture[i] == u'\'') {
                literal += u'\'';
                ++i;
                continue;
            }
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += QChar(picture[i]);
                ++i;
            }
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        switch (c) {
        case u'y': flushLiteral(); out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'M': flushLiteral(); out += QString(static_cast<qsizetype>(std::min<std::size_t>(run, 4)), u'M'); break;
        case u'd': flushLiteral(); out += QString(static_cast<qsizetype>(std::min<std::size_t>(run, 4)), u'd'); break;
        case u'h':
        case u'H':
        case u'm':
        case u's':
            flushLiteral();
            out += QString(static_cast<qsizetype>(std::min<std::size_t>(run, 2)), QChar(c));
            break;
        case u't': flushLiteral(); out += QStringLiteral("AP"); break;
        case u'g': break; // the era has no place in the picker
        default:
            // Anything else is literal here, letters too.
            literal += QString(static_cast<qsizetype>(run), QChar(c));
            break;
        }
        i += run;
    }
    flushLiteral();
    return out;
}

} // namespace orquil::editors
