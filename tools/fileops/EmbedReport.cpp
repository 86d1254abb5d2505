#include "tools/fileops/EmbedReport.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orquil::fileops {

namespace {

constexpr UINT kLocationTitle = 21816;
constexpr UINT kNameTitle = 21821;
constexpr UINT kReasonTitle = 21822;
constexpr UINT kTextFilter = 21823;
constexpr UINT kCsvFilter = 21824;
constexpr UINT kCannotWriteExport = 21825;
constexpr UINT kEmbedTitle = 21834;
constexpr UINT kFilesLabel = 21835;
constexpr UINT kProcessedLabel = 21836;
constexpr UINT kWrittenLabel = 21837;
constexpr UINT kFailedLabel = 21838;
constexpr UINT kHandledFootnote = 21839;
constexpr UINT kShowErrorsButton = 21817;
constexpr UINT kExportButton = 21818;
constexpr UINT kErrorLogTitle = 21819;
constexpr std::size_t kLongestName = 255;
/// Room the window system's title bar takes beside the title: icon, close and other buttons.
constexpr int kTitleBarButtons = 140;

QString Loaded(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

ExportFileChooser& Chooser()
{
    static ExportFileChooser chooser;
    return chooser;
}

std::optional<ExportChoice> AskExportFile(QWidget* owner)
{
    if (Chooser())
        return Chooser()(owner);
    const QString textFilter = Loaded(kTextFilter) + QStringLiteral(" (*.txt)");
    const QString csvFilter = Loaded(kCsvFilter) + QStringLiteral(" (*.csv)");
    QString chosenFilter = textFilter;
    const QString path = QFileDialog::getSaveFileName(owner, Loaded(kExportButton).remove(QLatin1Char('&')), {},
                                                      textFilter + QStringLiteral(";;") + csvFilter, &chosenFilter);
    if (path.isEmpty())
        return std::nullopt;
    return ExportChoice{path.toStdU16String(), chosenFilter == csvFilter};
}

void AppendUtf16(std::string& out, std::u16string_view text)
{
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
}

std::u16string Padded(const std::u16string& text, std::size_t width)
{
    std::u16string out = text;
    if (out.size() < width)
        out.append(width - out.size(), u' ');
    return out;
}

std::u16string CsvField(const std::u16string& text)
{
    if (text.find_first_of(u",\"\r\n") == std::u16string::npos)
        return text;
    std::u16string quoted = u"\"";
    for (const char16_t c : text) {
        if (c == u'"')
            quoted.push_back(u'"');
        quoted.push_back(c);
    }
    quoted.push_back(u'"');
    return quoted;
}

EmbedErrorRow Titles()
{
    return {orquil::lang::LoadString(kNameTitle), orquil::lang::LoadString(kReasonTitle),
            orquil::lang::LoadString(kLocationTitle)};
}

} // namespace

std::vector<EmbedErrorRow> EmbedErrorRows(const std::vector<CBrowser::EmbedError>& errors)
{
    std::vector<EmbedErrorRow> rows;
    for (const CBrowser::EmbedError& error : errors) {
        if (error.path.empty() && error.name.empty())
            continue;
        std::u16string name = error.name;
        std::u16string location = error.location;
        if (name.empty() || location.empty()) {
            const std::size_t slash = error.path.rfind(u'/');
            if (name.empty())
                name = slash == std::u16string::npos ? error.path : error.path.substr(slash + 1);
            if (location.empty() && slash != std::u16string::npos)
                location = slash == 0 ? std::u16string(u"/") : error.path.substr(0, slash);
        }
        rows.push_back({std::move(name), error.reason, std::move(location)});
    }
    return rows;
}

std::string ExportEmbedErrorsText(const std::vector<EmbedErrorRow>& rows)
{
    const EmbedErrorRow titles = Titles();
    std::size_t a = titles.name.size();
    std::size_t b = titles.reason.size();
    std::size_t c = titles.location.size();
    for (const EmbedErrorRow& row : rows) {
        a = std::max(a, row.name.size());
        b = std::max(b, row.reason.size());
        c = std::max(c, row.location.size());
    }
    const auto line = [&](const EmbedErrorRow& row) {
        return Padded(row.name, a + 1) + Padded(row.reason, b + 1) + Padded(row.location, c) + u"\r\n";
    };
    std::string out;
    AppendUtf16(out, u"\uFEFF");
    AppendUtf16(out, line(titles));
    AppendUtf16(out, std::u16string(a + b + c + 2, u'=') + u"\r\n\r\n");
    for (const EmbedErrorRow& row : rows)
        AppendUtf16(out, line(row));
    return out;
}

std::string ExportEmbedErrorsCsv(const std::vector<EmbedErrorRow>& rows)
{
    const auto line = [](const EmbedErrorRow& row) {
        return CsvField(row.name) + u"," + CsvField(row.reason) + u"," + CsvField(row.location) + u"\r\n";
    };
    std::string out;
    AppendUtf16(out, line(Titles()));
    for (const EmbedErrorRow& row : rows)
        AppendUtf16(out, line(row));
    return out;
}

std::u16string ExportFileName(std::u16string name, bool csv)
{
    const std::size_t slash = name.rfind(u'/');
    const std::size_t dot = name.rfind(u'.');
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1);
    if (!hasExtension && name.size() < kLongestName)
        name += csv ? u".csv" : u".txt";
    return name;
}

bool WriteEmbedErrors(const std::u16string& path, bool csv, const std::vector<EmbedErrorRow>& rows)
{
    const std::string bytes = csv ? ExportEmbedErrorsCsv(rows) : ExportEmbedErrorsText(rows);
    // The list goes in whole or not at all: an old file of that name stays until the new one stands.
    QSaveFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void SetExportFileChooser(ExportFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

CEmbedErrorLog::CEmbedErrorLog(QWidget* parent, const std::vector<CBrowser::EmbedError>& errors)
    : QDialog(parent), m_rows(EmbedErrorRows(errors))
{
    setWindowTitle(Loaded(kErrorLogTitle));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("Errors"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({Loaded(kNameTitle), Loaded(kReasonTitle), Loaded(kLocationTitle)});
    m_list->setColumnWidth(0, 160);
    m_list->setColumnWidth(1, 200);
    m_list->setColumnWidth(2, 250);
    for (const EmbedErrorRow& row : m_rows)
        new QTreeWidgetItem(m_list, {QString::fromStdU16String(row.name), QString::fromStdU16String(row.reason),
                                     QString::fromStdU16String(row.location)});
    int width = 0;
    for (int column = 0; column < 3; ++column) {
        m_list->resizeColumnToContents(column);
        width += m_list->columnWidth(column);
    }
    // Wide enough for the three columns, within reason for long paths.
    m_list->setMinimumWidth(std::clamp(width + 24, 610, 960));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* exportButton = buttons->addButton(Loaded(kExportButton), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("Export"));
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CEmbedErrorLog::OnExport()
{
    const std::optional<ExportChoice> choice = AskExportFile(this);
    if (!choice || choice->path.empty())
        return;
    if (!WriteEmbedErrors(ExportFileName(choice->path, choice->csv), choice->csv, m_rows)) {
        const std::u16string text = orquil::lang::LoadString(kCannotWriteExport);
        const std::u16string caption = orquil::lang::LoadString(kErrorLogTitle);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
}

CEmbedSummary::CEmbedSummary(QWidget* parent, int fileCount, int processed,
                             const std::vector<CBrowser::EmbedError>& errors)
    : QDialog(parent), m_errors(errors)
{
    setWindowTitle(Loaded(kEmbedTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const int failed = static_cast<int>(errors.size());
    const auto value = [this](const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    form->addRow(Loaded(kFilesLabel), value(QString::number(fileCount), "Files"));
    form->addRow(Loaded(kProcessedLabel), value(QString::number(processed) + QLatin1Char('*'), "Processed"));
    form->addRow(Loaded(kWrittenLabel), value(QString::number(processed - failed), "Written"));
    form->addRow(Loaded(kFailedLabel), value(QString::number(failed), "Failed"));
    layout->addLayout(form);
    // What the asterisk of the handled count stands for.
    QLabel* footnote = value(Loaded(kHandledFootnote), "Footnote");
    footnote->setWordWrap(true);
    layout->addWidget(footnote);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* show = buttons->addButton(Loaded(kShowErrorsButton), QDialogButtonBox::ActionRole);
    show->setObjectName(QStringLiteral("ShowErrors"));
    show->setEnabled(failed > 0);
    connect(show, &QPushButton::clicked, this, [this] {
        CEmbedErrorLog log(this, m_errors);
        log.exec();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Wide enough for the whole title beside the window's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtons);
}

void RunEmbedSummary(CBrowser& frame, int fileCount, int processed, const std::vector<CBrowser::EmbedError>& errors)
{
    CEmbedSummary dialog(&frame, fileCount, processed, errors);
    dialog.exec();
}

} // namespace orquil::fileops
