/*
 * Settles a name conflict between an existing file and a source file: it compares the two, shows
 * the differences and returns the user's choice. The constructor reads the facts of both files and
 * compares them once, then Build lays out the controls from the result. Pictures follow later:
 * SetPicturesShown drops the old images and starts a timer, ShowPictures decodes, and SetZoom
 * sizes what the picture widgets paint. The buttons end in Answer, and Run passes a new name back
 * through the caller's question. The two functions at the end prepare the settings for file
 * operations and for the basket; only the first saves changed view settings.
 */
#include "tools/fileops/ReplaceFileDlg.h"

#include "core/LocaleFormat.h"
#include "imageio/Image.h"
#include "imageio/ImageDescription.h"
#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The dialog's words.
constexpr UINT IDS_RENAME_CAPTION = 1109;
constexpr UINT IDS_BAD_NAME_CHARACTERS = 1119;
constexpr UINT IDS_NAME_TAKEN = 1137;
constexpr UINT IDS_NAME_EMPTY = 1142;
constexpr UINT IDS_DIMENSIONS_DIFFER = 1143;
constexpr UINT IDS_SIZES_DIFFER = 1144;
constexpr UINT IDS_EXISTING_NEWER = 1145;
constexpr UINT IDS_PICTURES_SAME = 1146;
constexpr UINT IDS_FILES_SAME = 1147;
constexpr UINT IDS_EXIF_DIFFERS = 1148;
constexpr UINT IDS_EXIF_PAGE_DIFFERS = 1149;
constexpr UINT IDS_EXIF_ITEM_OF_PAGE_DIFFERS = 1150;
constexpr UINT IDS_EXIF_ITEM_DIFFERS = 1151;
constexpr UINT IDS_SIZE_AND_DATE = 1152;
constexpr UINT IDS_SOURCE_LARGER_PICTURE = 1153;
constexpr UINT IDS_SOURCE_LARGER = 1154;
constexpr UINT IDS_SOURCE_NEWER = 1155;
constexpr UINT IDS_KINDS_DIFFER = 1156;
constexpr UINT IDS_SIZE_ONLY = 1157;
constexpr UINT IDS_DIALOG_TITLE = 1158;
constexpr UINT IDS_EXISTING_HEADING = 1159;
constexpr UINT IDS_SOURCE_HEADING = 1160;
constexpr UINT IDS_REPLACE = 1163;
constexpr UINT IDS_SKIP = 1164;
constexpr UINT IDS_RENAME = 1165;
constexpr UINT IDS_KEEP_BOTH = 1166;
constexpr UINT IDS_APPLY_TO_ALL = 1167;
constexpr UINT IDS_DELETE_SOURCE = 1168;
constexpr UINT IDS_DELETE_EXISTING = 1169;
constexpr UINT IDS_DELETE_QUESTION = 1170;
constexpr UINT IDS_DELETE_FAILED = 1171;
constexpr UINT IDS_CANCEL = 1172;
constexpr UINT IDS_PICTURES_OWN_SIZE = 1138;
constexpr UINT IDS_NO_PICTURES = 1139;
constexpr UINT IDS_SCROLL_TOGETHER = 1140;
constexpr UINT IDS_FITTED_PICTURES = 1141;
constexpr UINT IDS_VIEW = 21752;
constexpr UINT IDS_HELP = 23076;
constexpr char16_t kHelpTopic[] = u"500.html";

// Colours hold red in the low byte, then green, then blue, the order in which ColourSheet takes
// them apart: 0x0000FF is red, and 0xFFFF00 is green plus blue, so cyan.
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kCyan = 0xFFFF00;
constexpr int kNameLimit = 80;
constexpr int kRgb24 = 40;
// Pictures shown fitted are decoded no larger than this box.
constexpr int kFittedDecodeBox = 2048;

std::u16string Phrase(UINT id)
{
    return orquil::lang::LoadString(id);
}

QString QPhrase(UINT id)
{
    return QString::fromStdU16String(Phrase(id));
}

/// The text with its "%s" or "%d" conversions filled in order.
std::u16string Fill(std::u16string text, std::initializer_list<std::u16string> values)
{
    // The search resumes behind each inserted value, so a "%" inside a value is never taken for a
    // conversion: "%s of %d" with "50%d" and "3" gives "50%d of 3".
    std::size_t from = 0;
    for (const std::u16string& value : values) {
        std::size_t at = from;
        while ((at = text.find(u'%', at)) != std::u16string::npos && at + 1 < text.size() && text[at + 1] != u's' &&
               text[at + 1] != u'd')
            ++at;
        // Values left over when the conversions run out are dropped.
        if (at == std::u16string::npos || at + 1 >= text.size())
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

std::u16string Number(std::int64_t value)
{
    return orquil::text::Utf8ToUtf16(std::to_string(value));
}

std::u16string SizeAndDate(const ReplaceFileFacts& file)
{
    const std::u16string size = FormatNumberGrouped(static_cast<std::int64_t>(file.size));
    std::u16string date;
    // A time of 0 stands for an unknown date; the text then shows the size alone.
    if (file.modified != 0) {
        FILETIME time{};
        // A FILETIME holds the 64-bit count as two 32-bit halves.
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(file.modified) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(file.modified) >> 32);
        SYSTEMTIME utc{};
        FileTimeToSystemTimeOrZero(time, &utc);
        // A zero year marks a time that could not be converted, and leaves the date empty.
        if (utc.wYear != 0) {
            // File times are UTC, while the dialog shows the user's local time. Qt makes the
            // change with the offset that applied on that day.
            const QDateTime local =
                QDateTime(QDate(utc.wYear, utc.wMonth, utc.wDay), QTime(utc.wHour, utc.wMinute, utc.wSecond), Qt::UTC)
                    .toLocalTime();
            SYSTEMTIME shown{};
            shown.wYear = static_cast<WORD>(local.date().year());
            shown.wMonth = static_cast<WORD>(local.date().month());
            shown.wDay = static_cast<WORD>(local.date().day());
            // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0 to Saturday as
            // 6; the remainder turns 7 into 0 and leaves the rest.
            shown.wDayOfWeek = static_cast<WORD>(local.date().dayOfWeek() % 7);
            shown.wHour = static_cast<WORD>(local.time().hour());
            shown.wMinute = static_cast<WORD>(local.time().minute());
            shown.wSecond = static_cast<WORD>(local.time().second());
            date = FormatDateTimeLocal(shown, true, true);
        }
    }
    return date.empty() ? Fill(Phrase(IDS_SIZE_ONLY), {size}) : Fill(Phrase(IDS_SIZE_AND_DATE), {size, date});
}

std::u16string Describe(const ReplaceFileFacts& file)
{
    std::u16string text;
    DescribeImageFormat(text, nullptr, file.formatCode, file.width, file.height, file.bitsPerPixel, file.pages, false,
                        false, true);
    return text;
}

/// The first EXIF difference page by page, in the dialog's words; empty when there is none.
std::u16string ExifDifference(const ReplaceFileFacts& existing, const ReplaceFileFacts& source)
{
    // Only the pages both files have are compared, and with more than 99 of them none are.
    const int pages = std::min(existing.pages, source.pages);
    if (pages < 1 || pages > 99)
        return {};
    for (int page = 0; page < pages; ++page) {
        const auto at = static_cast<std::size_t>(page);
        // A null pointer here means that the page carries no EXIF table or lies beyond the pages
        // that were read.
        const auto* mine = at < existing.exifPages.size() && existing.exifPages[at] ? &*existing.exifPages[at] : nullptr;
        const auto* theirs = at < source.exifPages.size() && source.exifPages[at] ? &*source.exifPages[at] : nullptr;
        if (!mine && !theirs)
            continue;
        // When one side lacks the table, or the tables differ in length, items cannot be paired,
        // so the phrase names the page at most and no item.
        if (!mine || !theirs || mine->size() != theirs->size())
            return page == 0 ? Phrase(IDS_EXIF_DIFFERS) : Fill(Phrase(IDS_EXIF_PAGE_DIFFERS), {Number(page + 1)});
        if (mine->size() < 2 || mine->size() > 99)
            continue;
        // Items are paired by position and counted from 1 for the reader. A difference at index 4
        // is reported as item 5 on the first page, and as item 5 of page 3 when the page index is
        // 2.
        for (std::size_t item = 0; item < mine->size(); ++item) {
            if ((*mine)[item] == (*theirs)[item])
                continue;
            const std::u16string number = Number(static_cast<std::int64_t>(item) + 1);
            return page == 0 ? Fill(Phrase(IDS_EXIF_ITEM_DIFFERS), {number})
                             : Fill(Phrase(IDS_EXIF_ITEM_OF_PAGE_DIFFERS), {number, Number(page + 1)});
        }
    }
    return {};
}

QString ColourSheet(std::uint32_t colour)
{
    // Zero means no colour was set: the empty style sheet leaves the label in the normal text
    // colour. Black therefore cannot be asked for.
    if (colour == 0)
        return {};
    return QStringLiteral("color: rgb(%1, %2, %3);")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

/// The folder and the name of a path, split at its last separator.
std::pair<std::u16string, std::u16string> SplitPath(const std::u16string& path)
{
    // Both kinds of separator count. A path without one is all name, and a file directly under "/"
    // gets an empty folder.
    const std::size_t slash = path.find_last_of(u"/\\");
    if (slash == std::u16string::npos)
        return {std::u16string(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Decodes a picture into a 24-bit QImage for the panes. Any failure gives a null image rather than
// an error, which SetZoom tests for and skips.
QImage DecodeForDisplay(const std::u16string& path, bool ownSize)
{
    Image image(path.c_str(), 0);
    if (!image.CanOpen() || image.ReadAllPageInfo() != 0)
        return {};
    ImageDecodeRequest request;
    request.bitsPerPixel = 24;
    // Fitted pictures are decoded within the box to save time and memory; at their own size the
    // request leaves width and height at their defaults.
    if (!ownSize) {
        const SIZE fitted = FitSizeWithin(kFittedDecodeBox, kFittedDecodeBox, image.GetWidth(0), image.GetHeight(0));
        request.width = fitted.cx;
        request.height = fitted.cy;
    }
    if (!image.Decode(request))
        return {};
    const CDIBPtr picture = image.GetPageDIB(-1);
    if (!picture.IsValid() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return {};
    // The copy below reads three bytes for each pixel, so other depths are converted first, and
    // the result is tested again in case the conversion failed.
    const CDIBPtr dib = picture->GetBitCount() == 24 ? picture : ConvertDIBPixelFormat(picture, kRgb24, nullptr, nullptr, nullptr, 0);
    if (!dib.IsValid() || dib->GetBitCount() != 24)
        return {};
    QImage shown(dib->GetWidth(), dib->GetHeight(), QImage::Format_RGB888);
    for (int y = 0; y < shown.height(); ++y) {
        // Rows are fetched one by one on both sides, because each format may pad its rows to its
        // own length.
        const BYTE* from = dib->GetScanLine(y);
        uchar* to = shown.scanLine(y);
        for (int x = 0; x < shown.width(); ++x) {
            // The DIB stores blue, green, red and QImage's RGB888 wants red, green, blue, so the
            // outer two bytes swap: 10, 20, 30 becomes 30, 20, 10.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return shown;
}

/// Names a control by its id, as the windows built from templates name theirs.
void Tag(QWidget* control, int id)
{
    control->setProperty("controlId", id);
    control->setObjectName(QStringLiteral("control%1").arg(id));
}

QLabel* ElidedPathLabel(QWidget* parent, const std::u16string& text, int id)
{
    auto* label = new QLabel(parent);
    Tag(label, id);
    label->setText(QString::fromStdU16String(text));
    // The tool tip carries the whole path, since the label may be narrower than its text.
    label->setToolTip(label->text());
    label->setMinimumWidth(120);
    // The ignored width hint keeps a long path from stretching the dialog; the label takes the
    // room its column gets, but at least 120 pixels.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Gathers the facts in stages and returns early with what it has: nothing for a missing path or a
// folder, size and time for a plain file, and the picture's facts only when it opens as an image.
ReplaceFileFacts ReadReplaceFileFacts(const std::u16string& path, bool withPicture)
{
    ReplaceFileFacts facts;
    const QFileInfo info(QString::fromStdU16String(path));
    if (!info.exists() || !info.isFile())
        return facts;
    facts.exists = true;
    facts.size = static_cast<std::uint64_t>(std::max<qint64>(0, info.size()));
    const QDateTime written = info.lastModified();
    // Qt counts milliseconds from the Unix epoch, so the epoch itself becomes 116444736000000000.
    // Both files go through the same sum, which lets CompareReplaceFiles compare the numbers
    // directly.
    if (written.isValid()) {
        // File time: 100 ns steps since 1601.
        facts.modified = (written.toMSecsSinceEpoch() + 11644473600000LL) * 10000LL;
    }
    if (!withPicture)
        return facts;
    Image image(path.c_str(), 0);
    if (!image.CanOpen() || image.ReadAllPageInfo() != 0)
        return facts;
    facts.picture = true;
    facts.formatCode = image.GetFormatCode();
    facts.pages = image.GetPageCount();
    facts.width = image.GetNativeWidth(0);
    facts.height = image.GetNativeHeight(0);
    facts.bitsPerPixel = image.GetBitsPerPixel(0);
    // One entry is added for each page read, even without EXIF, so that an index into exifPages is
    // also the page number.
    for (int page = 0; page < std::min(facts.pages, 99); ++page) {
        ExifMetadata* table = image.GetPageExifMetadata(page);
        if (!table) {
            // An empty optional marks a page without a table, which differs from a table that has
            // no items.
            facts.exifPages.emplace_back();
            continue;
        }
        std::vector<std::u16string> values;
        for (int i = 0; i < table->GetCount(); ++i) {
            // The buffer has room for 260 characters and a closing zero. The formatted text is
            // what gets compared, not the raw tag data.
            char16_t buffer[261] = {};
            FormatExifValue(table->GetAt(i), buffer, 260, nullptr);
            values.emplace_back(buffer);
        }
        facts.exifPages.emplace_back(std::move(values));
    }
    return facts;
}

// Builds the texts, the colours and the summary from the facts alone, without touching the files.
// The summary's sentences follow a fixed order: size, date, kind, then dimensions together with
// EXIF.
ReplaceFileComparison CompareReplaceFiles(const ReplaceFileFacts& existing, const ReplaceFileFacts& source,
                                          bool withPictures)
{
    ReplaceFileComparison out;
    out.existingSizeAndDate = SizeAndDate(existing);
    out.sourceSizeAndDate = SizeAndDate(source);
    if (withPictures) {
        if (existing.picture)
            out.existingDescription = Describe(existing);
        if (source.picture)
            out.sourceDescription = Describe(source);
    }
    std::vector<std::u16string> parts;
    if (source.size > existing.size)
        parts.push_back(Phrase(IDS_SOURCE_LARGER));
    else if (source.size != existing.size)
        parts.push_back(Phrase(IDS_SIZES_DIFFER));
    // Size and date share one label and so one colour. Green for a differing size is set first,
    // and red for a differing time overwrites it when both differ.
    if (source.size != existing.size)
        out.sizeAndDateColour = kGreen;
    if (existing.modified < source.modified)
        parts.push_back(Phrase(IDS_SOURCE_NEWER));
    else if (existing.modified > source.modified)
        parts.push_back(Phrase(IDS_EXISTING_NEWER));
    if (existing.modified != source.modified)
        out.sizeAndDateColour = kRed;
    // The kind, dimensions and EXIF are compared only when both files opened as pictures; this
    // also picks the closing phrase when nothing differs.
    const bool bothPictures = withPictures && existing.picture && source.picture;
    if (bothPictures) {
        if (existing.formatCode != source.formatCode || existing.bitsPerPixel != source.bitsPerPixel ||
            existing.pages != source.pages) {
            parts.push_back(Phrase(IDS_KINDS_DIFFER));
            out.descriptionColour = kGreen;
        }
        std::u16string dimensions;
        // One longer side is enough: a source of 600 by 800 counts as larger than an existing
        // picture of 800 by 600.
        if (source.width > existing.width || source.height > existing.height)
            dimensions = Phrase(IDS_SOURCE_LARGER_PICTURE);
        else if (source.width != existing.width || source.height != existing.height)
            dimensions = Phrase(IDS_DIMENSIONS_DIFFER);
        // Cyan for differing dimensions replaces the green of a differing kind, as both speak
        // through the description label.
        if (!dimensions.empty())
            out.descriptionColour = kCyan;
        // An EXIF difference joins the dimension sentence but leaves the colour alone, so a
        // picture that differs only there keeps an uncoloured description.
        if (const std::u16string exif = ExifDifference(existing, source); !exif.empty())
            dimensions = dimensions.empty() ? exif : dimensions + u" " + exif;
        if (!dimensions.empty())
            parts.push_back(dimensions);
    }
    for (const std::u16string& part : parts) {
        if (!out.summary.empty())
            out.summary += u' ';
        out.summary += part;
    }
    // An empty summary means that no test found a difference. It rests on the compared facts only;
    // the files' contents are not read byte by byte.
    if (out.summary.empty())
        out.summary = Phrase(bothPictures ? IDS_PICTURES_SAME : IDS_FILES_SAME);
    return out;
}

// The dialog works on its own copies of the question and the settings. The caller's question
// changes only in Run, and changed settings are read back through Settings.
ReplaceFileDlg::ReplaceFileDlg(QWidget* owner, const ReplaceFileQuestion& question, const ReplaceFileSettings& settings)
    : QDialog(owner), m_question(question), m_settings(settings)
{
    const std::u16string sourceName = SplitPath(question.sourcePath).second;
    // A set nameTaken marks the basket, where the existing item can lie anywhere and its path is
    // given. Otherwise the conflict is with the source's name in the destination folder.
    m_existingPath = settings.nameTaken ? settings.existingPath : question.folder + u"/" + sourceName;
    // The pictures are compared whenever either file opens as one: the view menu can show them
    // even when the options hide them at first.
    m_existing = ReadReplaceFileFacts(m_existingPath, true);
    // For an archive member, the size and time come from the member's record and replace what the
    // path gave; the picture facts stay as read.
    if (question.existingMember) {
        m_existing.exists = true;
        m_existing.size = question.existingMember->size;
        m_existing.modified = question.existingMember->modified;
    }
    m_source = ReadReplaceFileFacts(question.sourcePath, true);
    m_comparison = CompareReplaceFiles(m_existing, m_source, m_existing.picture || m_source.picture);
    Build();
}

ReplaceFileDlg::~ReplaceFileDlg()
{
    // The decoded images are plain heap objects held by the dialog, unlike the widgets, which go
    // with their Qt parent.
    delete m_existingImage;
    delete m_sourceImage;
}

// Creates all controls once, from top to bottom. The picture panes and zoom row exist only if at
// least one file opened as a picture, so the other methods must allow for null views and an empty
// button list.
void ReplaceFileDlg::Build()
{
    setWindowTitle(QPhrase(IDS_DIALOG_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* sides = new QGridLayout;
    layout->addLayout(sides);
    const bool withPictures = m_existing.picture || m_source.picture;
    // Builds one column of the comparison. Both calls fill the same grid rows, which keeps the
    // folder, name, size and description of the two files side by side.
    const auto side = [&](int column, UINT heading, const std::u16string& path, int folderId, int nameId, int sizeId,
                          const std::u16string& sizeText, int descriptionId, const std::u16string& description,
                          QScrollArea*& view, int pictureId) {
        auto* title = new QLabel(QPhrase(heading), this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        sides->addWidget(title, 0, column);
        const auto [folder, name] = SplitPath(path);
        sides->addWidget(ElidedPathLabel(this, folder, folderId), 1, column);
        sides->addWidget(ElidedPathLabel(this, name, nameId), 2, column);
        auto* size = new QLabel(QString::fromStdU16String(sizeText), this);
        Tag(size, sizeId);
        size->setStyleSheet(ColourSheet(m_comparison.sizeAndDateColour));
        sides->addWidget(size, 3, column);
        auto* kind = new QLabel(QString::fromStdU16String(description), this);
        Tag(kind, descriptionId);
        kind->setStyleSheet(ColourSheet(m_comparison.descriptionColour));
        sides->addWidget(kind, 4, column);
        // Both columns get a pane even when only one file is a picture; the other pane then stays
        // blank. The view parameter is a reference, so this sets the member.
        if (withPictures) {
            view = new QScrollArea(this);
            Tag(view, pictureId);
            view->setAlignment(Qt::AlignCenter);
            view->setMinimumSize(260, 200);
            auto* picture = new ReplaceFilePicture(view);
            // The dialog watches the picture's mouse events itself, to draw the selection band in
            // eventFilter.
            picture->installEventFilter(this);
            view->setWidget(picture);
            // The picture widget sets its own size for the zoom. A resizable pane would stretch it
            // to the viewport and undo that.
            view->setWidgetResizable(false);
            sides->addWidget(view, 5, column);
        }
    };
    side(0, IDS_EXISTING_HEADING, m_existingPath, kIdExistingFolder, kIdExistingName, kIdExistingSizeDate,
         m_comparison.existingSizeAndDate, kIdExistingDescription, m_comparison.existingDescription, m_existingView,
         kIdExistingPicture);
    side(1, IDS_SOURCE_HEADING, m_question.sourcePath, kIdSourceFolder, kIdSourceName, kIdSourceSizeDate,
         m_comparison.sourceSizeAndDate, kIdSourceDescription, m_comparison.sourceDescription, m_sourceView,
         kIdSourcePicture);
    if (withPictures) {
        auto* zoomRow = new QHBoxLayout;
        const auto zoomButton = [&](const QString& text, int id, auto action) {
            auto* button = new QPushButton(text, this);
            Tag(button, id);
            // Without this, a focused zoom button would become the dialog's default and catch
            // Enter.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, action);
            zoomRow->addWidget(button);
            return button;
        };
        // The order matters: EnableZoomButtons takes the first for zooming out and the second for
        // zooming in. The view button stays out of the list, so it still works while pictures are
        // hidden.
        m_zoomButtons = {
            zoomButton(QStringLiteral("\u2212"), kIdZoomOut, [this] { StepZoom(false); }),
            zoomButton(QStringLiteral("+"), kIdZoomIn, [this] { StepZoom(true); }),
            zoomButton(QStringLiteral("\u2922"), kIdZoomFit, [this] { SetZoom(0.0); }),
        };
        QPushButton* view = zoomButton(QPhrase(IDS_VIEW), kIdViewMenu, [this] {
            QMenu* menu = ViewMenu();
            // Half the menu's width is taken off, so the menu opens centred on the pointer.
            const QPoint at = QCursor::pos() - QPoint(menu->sizeHint().width() / 2, 0);
            // A menu closed without a choice returns null and changes nothing.
            if (QAction* chosen = menu->exec(at))
                OnViewCommand(chosen->data().toInt());
        });
        (void)view;
        zoomRow->addStretch();
        layout->addLayout(zoomRow);
        if (m_existingView && m_sourceView) {
            // One scroll moves both pictures, while the options say so.
            for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
                QScrollBar* a = orientation == Qt::Horizontal ? m_existingView->horizontalScrollBar()
                                                               : m_existingView->verticalScrollBar();
                QScrollBar* b = orientation == Qt::Horizontal ? m_sourceView->horizontalScrollBar()
                                                               : m_sourceView->verticalScrollBar();
                // The two connections do not call each other endlessly, since a scroll bar signals
                // only a value that really changed. The setting is read at each move, so switching
                // it in the menu works at once.
                connect(a, &QScrollBar::valueChanged, b, [this, b](int value) {
                    if (m_settings.scrollTogether)
                        b->setValue(value);
                });
                connect(b, &QScrollBar::valueChanged, a, [this, a](int value) {
                    if (m_settings.scrollTogether)
                        a->setValue(value);
                });
            }
        }
        const int shown = m_settings.showPictures;
        // SetPicturesShown returns early when the mode is unchanged. The value -1 can never equal
        // a mode clamped to 0 to 2, so the first call always does its work.
        m_settings.showPictures = -1;
        SetPicturesShown(shown);
    }
    auto* summary = new QLabel(QString::fromStdU16String(m_comparison.summary), this);
    Tag(summary, kIdSummary);
    summary->setWordWrap(true);
    layout->addWidget(summary);

    auto* renameRow = new QHBoxLayout;
    m_newName = new QLineEdit(QString::fromStdU16String(m_question.name), this);
    Tag(m_newName, kIdNewName);
    m_newName->setMaxLength(kNameLimit);
    auto* rename = new QPushButton(QPhrase(IDS_RENAME), this);
    rename->setAutoDefault(false);
    m_renameButton = rename;
    connect(rename, &QPushButton::clicked, this, [this] { OnRename(); });
    renameRow->addWidget(m_newName, 1);
    renameRow->addWidget(rename);
    auto* suggested = new QLineEdit(QString::fromStdU16String(m_question.name), this);
    Tag(suggested, kIdSuggestedName);
    suggested->setMaxLength(kNameLimit);
    suggested->setReadOnly(true);
    auto* keepBoth = new QPushButton(QPhrase(IDS_KEEP_BOTH), this);
    keepBoth->setAutoDefault(false);
    m_keepBothButton = keepBoth;
    m_suggestedName = suggested;
    // Enter in a name field answers with that field's button, never with Replace.
    m_newName->installEventFilter(this);
    suggested->installEventFilter(this);
    // This answer does not read the suggested field, which is there to show the name; the question
    // already holds it.
    connect(keepBoth, &QPushButton::clicked, this, [this] { Answer(kReplaceFileKeepName); });
    renameRow->addWidget(suggested, 1);
    renameRow->addWidget(keepBoth);
    layout->addLayout(renameRow);

    m_applyToAll = new QCheckBox(QPhrase(IDS_APPLY_TO_ALL), this);
    Tag(m_applyToAll, kIdApplyToAll);
    m_applyToAll->setChecked(m_question.applyToAll);
    // With every further conflict renamed, the program numbers the names: there is none to type.
    connect(m_applyToAll, &QCheckBox::toggled, m_newName, [this](bool on) { m_newName->setEnabled(!on); });
    layout->addWidget(m_applyToAll);

    auto* buttons = new QHBoxLayout;
    m_deleteSource = new QPushButton(QPhrase(IDS_DELETE_SOURCE), this);
    m_deleteSource->setAutoDefault(false);
    // Either a writable file or a writable folder enables the button; whether the deletion worked
    // is checked in OnDelete.
    m_deleteSource->setEnabled(QFileInfo(QString::fromStdU16String(m_question.sourcePath)).isWritable() ||
                               QFileInfo(QFileInfo(QString::fromStdU16String(m_question.sourcePath)).absolutePath()).isWritable());
    connect(m_deleteSource, &QPushButton::clicked, this, [this] { OnDelete(true); });
    auto* deleteExisting = new QPushButton(QPhrase(IDS_DELETE_EXISTING), this);
    deleteExisting->setAutoDefault(false);
    connect(deleteExisting, &QPushButton::clicked, this, [this] { OnDelete(false); });
    buttons->addWidget(m_deleteSource);
    buttons->addWidget(deleteExisting);
    buttons->addStretch();
    auto* replace = new QPushButton(QPhrase(IDS_REPLACE), this);
    replace->setDefault(true);
    connect(replace, &QPushButton::clicked, this, [this] { Answer(kReplaceFileReplace); });
    auto* skip = new QPushButton(QPhrase(IDS_SKIP), this);
    connect(skip, &QPushButton::clicked, this, [this] { Answer(kReplaceFileSkip); });
    auto* cancel = new QPushButton(QPhrase(IDS_CANCEL), this);
    connect(cancel, &QPushButton::clicked, this, [this] { Answer(kReplaceFileCancel); });
    auto* help = new QPushButton(QPhrase(IDS_HELP), this);
    Tag(help, kIdHelp);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this,
            [this] { orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), kHelpTopic); });
    buttons->addWidget(replace);
    buttons->addWidget(skip);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // Replace gets the focus at the start, so the name field does not take it and make Rename the
    // default.
    replace->setFocus();
    if (m_settings.nameTaken) {
        // The basket never replaces an item, and its files are not the dialog's to delete.
        suggested->hide();
        keepBoth->hide();
        m_deleteSource->hide();
        deleteExisting->hide();
        replace->setEnabled(false);
        // With Replace disabled, Skip takes over both default and focus, so Enter still has an
        // answer to give.
        skip->setDefault(true);
        skip->setFocus();
    }
}

// Switches between no pictures (0), fitted (1) and own size (2). The old images go at once, but
// the new ones are decoded later by the timer, so between the two the panes are empty and the
// image pointers null.
void ReplaceFileDlg::SetPicturesShown(int mode)
{
    mode = std::clamp(mode, 0, 2);
    if (mode == m_settings.showPictures)
        return;
    m_settings.showPictures = mode;
    for (QScrollArea* view : {m_existingView, m_sourceView}) {
        if (!view)
            continue;
        view->setVisible(mode != 0);
        // The picture of the earlier mode goes until this mode's is decoded.
        static_cast<ReplaceFilePicture*>(view->widget())->Clear();
    }
    // All zoom buttons follow the mode here; EnableZoomButtons narrows this once a zoom has been
    // set.
    for (QPushButton* button : m_zoomButtons)
        button->setEnabled(mode != 0);
    // Fitted pictures are decoded smaller than at their own size: each mode decodes afresh.
    delete m_existingImage;
    // The pointer must be null after the delete: ShowPictures decodes only where it finds null,
    // and the destructor deletes it again.
    m_existingImage = nullptr;
    delete m_sourceImage;
    m_sourceImage = nullptr;
    if (mode == 0)
        return;
    // A zoom of 0 means fitted to the pane, and 1.0 shows one picture pixel on one widget pixel.
    m_zoom = mode == 2 ? 1.0 : 0.0;
    // After the window shows: decoding takes a moment.
    QTimer::singleShot(30, this, [this] {
        // The mode may have gone back to none while the timer ran, so it is tested again. With the
        // dialog as context, Qt drops the call if the dialog is destroyed first.
        if (m_settings.showPictures != 0)
            ShowPictures();
    });
}

QMenu* ReplaceFileDlg::ViewMenu()
{
    // The menu is built anew for each use, so its check marks match the settings of the moment.
    // The dialog owns it, and callers must not delete it.
    delete m_viewMenu;
    m_viewMenu = new QMenu(this);
    const auto item = [this](UINT text, int command, bool checked) {
        QAction* action = m_viewMenu->addAction(QPhrase(text));
        // The command travels as the action's data, and the caller passes it to OnViewCommand.
        action->setData(command);
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    item(IDS_NO_PICTURES, kIdNoPictures, m_settings.showPictures == 0);
    item(IDS_FITTED_PICTURES, kIdFittedPictures, m_settings.showPictures == 1);
    item(IDS_PICTURES_OWN_SIZE, kIdPicturesOwnSize, m_settings.showPictures == 2);
    m_viewMenu->addSeparator();
    // Scrolling together means nothing without pictures, so the item is greyed, and OnViewCommand
    // ignores the command in that mode as well.
    item(IDS_SCROLL_TOGETHER, kIdScrollTogether, m_settings.scrollTogether)->setEnabled(m_settings.showPictures != 0);
    return m_viewMenu;
}

void ReplaceFileDlg::OnViewCommand(int command)
{
    switch (command) {
    case kIdNoPictures: SetPicturesShown(0); break;
    case kIdFittedPictures: SetPicturesShown(1); break;
    case kIdPicturesOwnSize: SetPicturesShown(2); break;
    case kIdScrollTogether:
        if (m_settings.showPictures != 0)
            m_settings.scrollTogether = !m_settings.scrollTogether;
        break;
    default: break;
    }
}

// Forgets the selection but only hides the band, which the next drag on the same picture uses
// again.
void ReplaceFileDlg::ClearSelection()
{
    if (m_band)
        m_band->hide();
    m_bandView = nullptr;
    m_selection = QRect();
    m_dragging = false;
}

// Handles two unrelated things: focus entering a name field, which moves the default button, and
// left-button drags on the pictures, which mark a part to zoom into. Press starts a band, move
// stretches it, release keeps it, and a press inside a kept band zooms.
bool ReplaceFileDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_newName || watched == m_suggestedName)) {
        QPushButton* button = watched == m_newName ? m_renameButton : m_keepBothButton;
        // The button of the suggested name is hidden for the basket, and a hidden button must not
        // become the default.
        if (button && button->isVisible())
            button->setDefault(true);
        return QDialog::eventFilter(watched, event);
    }
    QScrollArea* view = nullptr;
    // A watched object that is neither pane's picture leaves the view null, and its event goes on
    // to the base class.
    for (QScrollArea* candidate : {m_existingView, m_sourceView}) {
        if (candidate && candidate->widget() == watched)
            view = candidate;
    }
    const QEvent::Type type = event->type();
    if (!view || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return QDialog::eventFilter(watched, event);
    auto* label = static_cast<ReplaceFilePicture*>(view->widget());
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // Band and pointer are both in the picture widget's coordinates, so they can be compared
        // directly.
        if (m_bandView == view && m_band && m_band->isVisible() && m_band->geometry().contains(at)) {
            ZoomToSelection(view);
            return true;
        }
        ClearSelection();
        if (!label->HasPicture())
            return true;
        // The band is a child of the picture it lies on. A drag that starts on the other picture
        // needs a new one, since a child is drawn and clipped within its parent.
        if (!m_band || m_band->parentWidget() != label) {
            delete m_band;
            m_band = new QRubberBand(QRubberBand::Rectangle, label);
        }
        m_bandView = view;
        m_bandStart = at;
        m_dragging = true;
        m_band->setGeometry(QRect(at, QSize()));
        m_band->show();
        return true;
    }
    if (type == QEvent::MouseMove && m_dragging && m_bandView == view && (mouse->buttons() & Qt::LeftButton)) {
        // A drag up or to the left gives a negative size, which normalized turns round; the
        // intersection keeps the band inside the picture when the pointer leaves it.
        m_band->setGeometry(QRect(m_bandStart, at).normalized().intersected(label->rect()));
        return true;
    }
    if (type == QEvent::MouseButtonRelease && m_dragging && m_bandView == view) {
        m_dragging = false;
        const QRect band = m_band->geometry();
        // A click without a drag marks nothing.
        if (band.width() < 3 || band.height() < 3) {
            ClearSelection();
            return true;
        }
        // The band stays visible after the release, waiting for the press that zooms into it.
        m_selection = band;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Zooms so that the marked part fills the pane. It goes from widget pixels to picture pixels,
// picks a zoom from those, then scrolls in the pixels of the new zoom.
void ReplaceFileDlg::ZoomToSelection(QScrollArea* view)
{
    auto* label = static_cast<ReplaceFilePicture*>(view->widget());
    const QImage* image = view == m_existingView ? m_existingImage : m_sourceImage;
    // The copy comes first, because ClearSelection empties the member.
    const QRect band = m_selection;
    ClearSelection();
    if (!image || image->isNull() || !label->HasPicture() || band.isEmpty())
        return;
    // From the shown pixels to the picture's.
    const double scale = label->width() / double(std::max(1, image->width()));
    const QRectF picture(QPointF(band.topLeft()) / scale, QSizeF(band.size()) / scale);
    const QSize room = view->viewport()->size();
    // The smaller ratio lets the whole selection fit. A band of 200 by 100 at scale 0.5 covers 400
    // by 200 picture pixels; in a room of 800 by 600 the ratios are 600 / 201 and 800 / 401, so
    // the zoom is about 1.995 before the limits. The added pixel leaves a small margin.
    double zoom = std::min(room.height() / (picture.height() + 1), room.width() / (picture.width() + 1));
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // This must precede the scrolling, as the picture takes its new size here and the scroll
    // positions below are counted in it.
    SetZoom(zoom);
    // The selection's centre in the middle of this view; the other picture takes the same place.
    const QPointF centre = picture.center() * zoom;
    const int x = int(centre.x() - room.width() / 2.0);
    const int y = int(centre.y() - room.height() / 2.0);
    // Both panes go to the same place whatever the scroll setting says. The position is held to
    // the range of the pane that was clicked.
    for (QScrollArea* each : {m_existingView, m_sourceView}) {
        if (!each)
            continue;
        each->horizontalScrollBar()->setValue(std::clamp(x, 0, view->horizontalScrollBar()->maximum()));
        each->verticalScrollBar()->setValue(std::clamp(y, 0, view->verticalScrollBar()->maximum()));
    }
}

// Decodes only what is still missing, then applies the current zoom. A failed decode is kept as a
// null image, so it is not tried again until the mode changes.
void ReplaceFileDlg::ShowPictures()
{
    const bool ownSize = m_settings.showPictures == 2;
    if (!m_existingImage && m_existing.picture)
        m_existingImage = new QImage(DecodeForDisplay(m_existingPath, ownSize));
    if (!m_sourceImage && m_source.picture)
        m_sourceImage = new QImage(DecodeForDisplay(m_question.sourcePath, ownSize));
    SetZoom(m_zoom);
}

// Sizes both pictures for a zoom, where 0 or less means fitted. It is the one place that hands
// images to the picture widgets, so it is also called after decoding with the zoom unchanged.
void ReplaceFileDlg::SetZoom(double zoom)
{
    // The band is placed in pixels of the old zoom and would mark another part after the change.
    ClearSelection();
    m_zoom = zoom;
    const auto show = [this](QScrollArea* view, const QImage* image) {
        if (!view || !image || image->isNull())
            return;
        auto* label = static_cast<ReplaceFilePicture*>(view->widget());
        QSize size = image->size();
        if (m_zoom <= 0.0) {
            // Fitted: both pictures at one scale, the larger filling its pane.
            // The room without scroll bars: fitted pictures need none, whatever the zoom before.
            const QSize room = view->maximumViewportSize() - QSize(4, 4);
            // The other picture counts only if it was decoded; otherwise this one is measured
            // alone.
            const QSize other = (image == m_existingImage ? m_sourceImage : m_existingImage) &&
                                        !(image == m_existingImage ? m_sourceImage : m_existingImage)->isNull()
                                    ? (image == m_existingImage ? m_sourceImage : m_existingImage)->size()
                                    : size;
            const QSize largest(std::max(size.width(), other.width()), std::max(size.height(), other.height()));
            // The leading 1.0 keeps small pictures from being enlarged. Pictures of 800 by 600 and
            // 1600 by 1200 in a room of 400 by 300 share the scale 0.25 and show as 200 by 150 and
            // 400 by 300, so their sizes can be compared by eye.
            const double scale = std::min({1.0, room.width() / double(std::max(1, largest.width())),
                                           room.height() / double(std::max(1, largest.height()))});
            m_fitZoom = std::clamp(scale, kMinZoom, kMaxZoom);
            size = QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
        } else {
            // The conversion cuts off the fraction, and the lower bound of 1 keeps a very thin
            // picture from vanishing.
            size = QSize(std::max(1, int(size.width() * m_zoom)), std::max(1, int(size.height() * m_zoom)));
        }
        label->SetPicture(*image, size);
    };
    show(m_existingView, m_existingImage);
    show(m_sourceView, m_sourceImage);
    EnableZoomButtons();
}

void ReplaceFileDlg::StepZoom(bool in)
{
    // Each step multiplies or divides the zoom shown now, so one step in and one step out lead
    // back to the start, apart from the limits.
    const double from = ShownZoom();
    SetZoom(std::clamp(in ? from * kZoomStep : from / kZoomStep, kMinZoom, kMaxZoom));
}

void ReplaceFileDlg::EnableZoomButtons()
{
    if (m_zoomButtons.size() < 2 || m_settings.showPictures == 0)
        return;
    const double zoom = ShownZoom();
    // Only the two step buttons depend on the zoom: each is off once its limit is reached. The fit
    // button stays as the mode left it.
    const std::pair<QPushButton*, bool> states[] = {{m_zoomButtons[0], zoom > kMinZoom},
                                                    {m_zoomButtons[1], zoom < kMaxZoom}};
    for (const auto& [button, enabled] : states) {
        // A button that goes grey hands the focus to the dialog rather than leaving it nowhere.
        if (!enabled && button->hasFocus())
            setFocus();
        button->setEnabled(enabled);
    }
}

ReplaceFilePicture::ReplaceFilePicture(QWidget* parent) : QWidget(parent) {}

// Takes the picture and the size to show it at. QImage shares its pixels between copies, so
// keeping the picture here costs little, even on every zoom step.
void ReplaceFilePicture::SetPicture(const QImage& picture, QSize shown)
{
    m_picture = picture;
    m_reduced = QImage();
    if (picture.isNull()) {
        update();
        return;
    }
    shown = shown.expandedTo(QSize(1, 1));
    // A reduced picture is scaled once, with care; an enlarged one is drawn part by part as it shows.
    if (shown.width() <= picture.width() && shown.height() <= picture.height() && shown != picture.size())
        m_reduced = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The widget's size is the shown size: paintEvent derives its scale from it and the scroll
    // area its range.
    resize(shown);
    // Needed besides the resize, which causes no repaint when a new picture has the same size as
    // the last.
    update();
}

// Drops the images but keeps the widget's size, so the pane's scroll range does not move until the
// next picture comes.
void ReplaceFilePicture::Clear()
{
    m_picture = QImage();
    m_reduced = QImage();
    update();
}

void ReplaceFilePicture::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Only the part that needs painting is drawn, which keeps scrolling quick on a strongly
    // enlarged picture.
    const QRect area = event->rect().intersected(rect());
    // A reduced copy or an unscaled picture matches the widget pixel for pixel, so the same
    // rectangle serves as source and target.
    if (!m_reduced.isNull() || size() == m_picture.size()) {
        const QImage& shown = m_reduced.isNull() ? m_picture : m_reduced;
        painter.drawImage(area.topLeft(), shown, area);
        return;
    }
    // Picture pixels for each widget pixel. A picture 100 wide shown at 400 gives 0.25, so a strip
    // from 200 with a width of 40 is filled from picture column 50 with a width of 10.
    const double sx = m_picture.width() / double(width());
    const double sy = m_picture.height() / double(height());
    painter.drawImage(QRectF(area), m_picture, QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
}

void ReplaceFileDlg::Answer(int answer)
{
    // The answer is kept in a member besides the dialog's result, because Run reads it from there.
    m_answer = answer;
    done(answer);
}

int ReplaceFileDlg::Run(ReplaceFileQuestion& question)
{
    // Closing the window or pressing Escape does not pass through Answer, so Cancel is set
    // beforehand.
    m_answer = kReplaceFileCancel;
    exec();
    // The box is passed back for any answer, Cancel included.
    question.applyToAll = m_applyToAll->isChecked();
    // Only a rename changes the folder or name. For a file operation the folder then holds the
    // whole new path, file name included; for the basket the name holds the new name and the
    // folder stays.
    if (m_answer == kReplaceFileRename) {
        question.folder = m_question.folder;
        question.name = m_question.name;
    }
    return m_answer;
}

// Works out the new name and answers only if it can be used; a refused name leaves the dialog
// open. The basket asks its callback whether a name is taken, file operations look at the disk.
void ReplaceFileDlg::OnRename()
{
    const HWND self = orquil::widgets::HandleFromWidget(this);
    const std::u16string caption = Phrase(IDS_RENAME_CAPTION);
    // In the basket no name is chosen here: question and folder go back unchanged with the rename
    // answer.
    if (m_applyToAll->isChecked() && m_settings.nameTaken) {
        Answer(kReplaceFileRename);
        return;
    }
    if (m_applyToAll->isChecked()) {
        // Every further conflict, and this one, gets the next free name the program numbers.
        const std::u16string free = ProposeFreeFileName(m_question.folder, SplitPath(m_question.sourcePath).second,
                                                        m_settings.separator);
        // Without a free name to propose, the file is skipped, not replaced.
        if (free.empty()) {
            Answer(kReplaceFileSkip);
            return;
        }
        m_question.folder = m_question.folder + u"/" + free;
        Answer(kReplaceFileRename);
        return;
    }
    const std::u16string name = m_newName->text().left(260).toStdU16String();
    // Tells the reason, then puts the cursor back into the field with all text selected, so that
    // typing replaces the refused name.
    const auto refuse = [&](UINT text, UINT icon) {
        MessageBoxW(self, Phrase(text).c_str(), caption.c_str(), MB_OK | icon);
        m_newName->setFocus();
        m_newName->selectAll();
    };
    if (name.empty()) {
        refuse(IDS_NAME_EMPTY, MB_ICONWARNING);
        return;
    }
    // A name is one plain component: no folder steps of its own.
    if (name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos || name == u"." || name == u"..") {
        refuse(IDS_BAD_NAME_CHARACTERS, MB_ICONERROR);
        return;
    }
    if (m_settings.nameTaken) {
        if (m_settings.nameTaken(name)) {
            refuse(IDS_NAME_TAKEN, MB_ICONWARNING);
            return;
        }
        m_question.name = name;
        Answer(kReplaceFileRename);
        return;
    }
    std::error_code error;
    const fs::path chosen = fs::path(orquil::text::Utf16ToUtf8(m_question.folder)) / orquil::text::Utf16ToUtf8(name);
    // The status of a link itself is read, not that of its target, so a link that points nowhere
    // still counts as a taken name.
    if (fs::exists(fs::symlink_status(chosen, error))) {
        refuse(IDS_NAME_TAKEN, MB_ICONWARNING);
        return;
    }
    m_question.folder = m_question.folder + u"/" + name;
    Answer(kReplaceFileRename);
}

// Deletes the source or the existing file after a question, then answers Skip on success. On
// failure the dialog stays open, so another answer can still be given.
void ReplaceFileDlg::OnDelete(bool source)
{
    const std::u16string path = source ? m_question.sourcePath : m_existingPath;
    const HWND self = orquil::widgets::HandleFromWidget(this);
    // Holding Ctrl while clicking skips the question, as does the option.
    const bool ask = m_settings.confirmDelete && !(QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    if (ask) {
        const std::u16string text = Phrase(IDS_DELETE_QUESTION) + u"\n" + path;
        if (MessageBoxW(self, text.c_str(), Phrase(IDS_DIALOG_TITLE).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString file = QString::fromStdU16String(path);
    bool gone = false;
    if (!source && m_question.existingMember) {
        // A member goes from its archive, which keeps nothing to restore.
        gone = m_question.existingMember->remove && m_question.existingMember->remove();
    } else {
        // With the trash chosen, a failed move there does not fall back to a permanent deletion.
        // The direct removal runs only when the trash is off.
        gone = m_settings.useTrash ? QFile::moveToTrash(file) : false;
        if (!gone)
            gone = !m_settings.useTrash && QFile::remove(file);
        // The file must really be gone from its path before the conflict counts as settled.
        gone = gone && !QFileInfo::exists(file);
    }
    // Override cursors stack, so each one set needs its restore, and it comes before the failure
    // message so that box has a normal pointer.
    QGuiApplication::restoreOverrideCursor();
    if (!gone) {
        const std::u16string text = Phrase(IDS_DELETE_FAILED) + u"\n" + path;
        MessageBoxW(self, text.c_str(), Phrase(IDS_DIALOG_TITLE).c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    // With one of the two gone there is no conflict left to settle for this file.
    Answer(kReplaceFileSkip);
}

int ShowReplaceFileDialog(QWidget* owner, ReplaceFileQuestion& question, const std::u16string& optionsKey)
{
    ReplaceFileSettings settings;
    {
        // The option families write themselves back when they go: read them in a scope of their own.
        const CMoveCopyOptions moveCopy{optionsKey};
        const CFileOperationOptions fileOptions{optionsKey};
        // A stored value above 2 is cut to 2, the highest mode there is.
        settings.showPictures = static_cast<int>(std::min<DWORD>(moveCopy.MoveCopyShowImages, 2));
        settings.scrollTogether = moveCopy.MoveCopyScrollUnison != 0;
        settings.confirmDelete = fileOptions.ConfirmDelete != 0;
        settings.useTrash = fileOptions.UseRecycleBin != 0;
        // A stored separator of zero means none was set, and the underscore takes its place.
        settings.separator = fileOptions.RenameSeparator ? fileOptions.RenameSeparator : u'_';
    }
    if (owner)
        owner->show();
    ReplaceFileDlg dialog(owner, question, settings);
    const int answer = dialog.Run(question);
    // A reference into the dialog, valid as long as the dialog lives, which is to the end of this
    // function.
    const ReplaceFileSettings& now = dialog.Settings();
    // The view settings are kept whatever the answer was, even Cancel, but nothing is written when
    // they did not change.
    if (now.showPictures != settings.showPictures || now.scrollTogether != settings.scrollTogether) {
        CMoveCopyOptions kept{optionsKey};
        kept.MoveCopyShowImages = static_cast<DWORD>(now.showPictures);
        kept.MoveCopyScrollUnison = now.scrollTogether ? 1 : 0;
        kept.Save();
    }
    return answer;
}

int ShowBasketNameConflictDialog(QWidget* owner, const std::u16string& existing, ReplaceFileQuestion& question,
                                 std::function<bool(const std::u16string&)> nameTaken)
{
    ReplaceFileSettings settings;
    settings.existingPath = existing;
    // The dialog knows the basket by this callback being set, so a missing one is replaced by one
    // that calls every name free. Left empty, it would turn on the buttons for replacing and
    // deleting.
    settings.nameTaken = nameTaken ? std::move(nameTaken) : [](const std::u16string&) { return false; };
    ReplaceFileDlg dialog(owner, question, settings);
    return dialog.Run(question);
}
