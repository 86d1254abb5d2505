#include "batch/wizards/CTimeStampWizard.h"

#include "batch/wizards/BatchToolPages.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

using namespace orquil::ui;

namespace {

constexpr int kHelpContext = 5000;

constexpr int kOptionsPage = 4630;
constexpr int kProgressPage = 4631;
constexpr int kFinishPage = 4632;

constexpr unsigned IDS_CAPTION = 46800;
constexpr unsigned IDS_OPTIONS_TITLE = 46801;
constexpr unsigned IDS_OPTIONS_SUBTITLE = 46802;
constexpr unsigned IDS_TARGET = 46803;
constexpr unsigned IDS_TARGET_FIRST = 46804; ///< the modified and created times follow in order
constexpr unsigned IDS_MODE = 46806;
constexpr unsigned IDS_MODE_FIRST = 46807;   ///< the four modes follow in order
constexpr unsigned IDS_SOURCE = 46811;
constexpr unsigned IDS_EXIF_ORIGINAL = 46862; ///< the digitised and date-time fields follow in order
constexpr unsigned IDS_SOURCE_FIRST = 46812; ///< the five sources follow in order
constexpr unsigned IDS_FIXED = 46817;
constexpr unsigned IDS_SHIFT = 46818;
constexpr unsigned IDS_EARLIER = 46819;
constexpr unsigned IDS_PROGRESS_TITLE = 46820;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 46821;
constexpr unsigned IDS_FINISH_TITLE = 46822;
constexpr unsigned IDS_FINISH_SUBTITLE = 46823;
constexpr unsigned IDS_FAILED_FILES = 46824;
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_SAVE_SETTINGS = 46947;
constexpr unsigned IDS_EARLIEST_DATE = 46950;
constexpr unsigned IDS_START = 4253;

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

QComboBox* Choices(unsigned first, int count)
{
    auto* box = new QComboBox;
    for (int i = 0; i < count; ++i)
        box->addItem(Text(first + static_cast<unsigned>(i)));
    return box;
}

class OptionsPage : public CBatchToolPage {
public:
    explicit OptionsPage(CBatchTimeStamp& tool) : m_tool(tool)
    {
        QVBoxLayout* layout = BatchPageLayout(this, IDS_OPTIONS_TITLE, IDS_OPTIONS_SUBTITLE);
        auto* form = new QFormLayout;
        // The file's two times, then the date taken and the catalogue date.
        m_target = Choices(IDS_TARGET_FIRST, 2);
        m_target->addItem(Text(IDS_SOURCE_FIRST));
        m_target->addItem(Text(IDS_SOURCE_FIRST + 3));
        m_target->setObjectName(QStringLiteral("target"));
        m_mode = Choices(IDS_MODE_FIRST, 4);
        m_mode->setObjectName(QStringLiteral("mode"));
        m_source = new QComboBox;
        m_source->setObjectName(QStringLiteral("source"));
        m_fixed = new QDateTimeEdit;
        m_fixed->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m_hours = new QSpinBox;
        m_hours->setRange(0, 32767);
        m_minutes = new QSpinBox;
        m_minutes->setRange(0, 59);
        m_seconds = new QSpinBox;
        m_seconds->setRange(0, 59);
        m_earlier = new QCheckBox(Text(IDS_EARLIER));
        auto* shift = new QHBoxLayout;
        for (QSpinBox* box : {m_hours, m_minutes, m_seconds})
            shift->addWidget(box);
        shift->addWidget(m_earlier);
        form->addRow(Text(IDS_TARGET), m_target);
        form->addRow(Text(IDS_MODE), m_mode);
        form->addRow(Text(IDS_SOURCE), m_source);
        // The first date of the files as the fixed date, for a series that keeps its intervals.
        m_earliest = new QPushButton(Text(IDS_EARLIEST_DATE));
        m_earliest->setObjectName(QStringLiteral("earliestDate"));
        auto* fixedRow = new QHBoxLayout;
        fixedRow->addWidget(m_fixed, 1);
        fixedRow->addWidget(m_earliest);
        form->addRow(Text(IDS_FIXED), fixedRow);
        form->addRow(Text(IDS_SHIFT), shift);
        layout->addLayout(form);
        // The EXIF fields a new date taken goes into.
        for (int i = 0; i < 3; ++i) {
            m_exifFields[i] = new QCheckBox(Text(IDS_EXIF_ORIGINAL + static_cast<unsigned>(i)));
            m_exifFields[i]->setObjectName(QStringLiteral("exifField%1").arg(i));
            layout->addWidget(m_exifFields[i]);
        }
        m_autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
        layout->addWidget(m_autoClose);
        m_saveSettings = new QCheckBox(Text(IDS_SAVE_SETTINGS));
        m_saveSettings->setObjectName(QStringLiteral("saveSettings"));
        layout->addWidget(m_saveSettings);
        connect(m_earliest, &QPushButton::clicked, this, [this] {
            if (const std::optional<std::uint64_t> earliest = m_tool.EarliestDate()) {
                m_tool.fixedDate = *earliest;
                m_fixed->setDateTime(WallClockFromFileTime(*earliest));
            }
        });
        connect(m_target, &QComboBox::currentIndexChanged, this, [this] {
            FillSources(SelectedSource());
            UpdateEnabled();
        });
        layout->addStretch();
        connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    }

    bool OnSetActive() override
    {
        m_target->setCurrentIndex(m_tool.target == CBatchTimeStamp::CREATED      ? 1
                                  : m_tool.target == CBatchTimeStamp::DATE_TAKEN ? 2
                                  : m_tool.target == CBatchTimeStamp::CATALOGUE  ? 3
                                                                                 : 0);
        m_mode->setCurrentIndex(m_tool.mode);
        FillSources(m_tool.source);
        m_fixed->setDateTime(WallClockFromFileTime(m_tool.fixedDate));
        m_hours->setValue(m_tool.hours);
        m_minutes->setValue(m_tool.minutes);
        m_seconds->setValue(m_tool.seconds);
        m_earlier->setChecked(m_tool.earlier != 0);
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_saveSettings->setChecked(m_tool.rememberSettings != 0);
        m_exifFields[0]->setChecked(m_tool.setOriginal != 0);
        m_exifFields[1]->setChecked(m_tool.setDigitized != 0);
        m_exifFields[2]->setChecked(m_tool.setDateTime != 0);
        UpdateEnabled();
        // Next starts the run.
        ShowStartLook(*Sheet(), IDS_START);
        return true;
    }

    int OnWizardNext() override
    {
        const int target = m_target->currentIndex();
        m_tool.target = target == 1   ? CBatchTimeStamp::CREATED
                        : target == 2 ? CBatchTimeStamp::DATE_TAKEN
                        : target == 3 ? CBatchTimeStamp::CATALOGUE
                                      : CBatchTimeStamp::MODIFIED;
        m_tool.mode = m_mode->currentIndex();
        m_tool.source = SelectedSource();
        m_tool.fixedDate = FileTimeFromWallClock(m_fixed->dateTime());
        m_tool.hours = m_hours->value();
        m_tool.minutes = m_minutes->value();
        m_tool.seconds = m_seconds->value();
        m_tool.earlier = m_earlier->isChecked() ? 1 : 0;
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_saveSettings->isChecked() ? 1 : 0;
        m_tool.setOriginal = m_exifFields[0]->isChecked() ? 1 : 0;
        m_tool.setDigitized = m_exifFields[1]->isChecked() ? 1 : 0;
        m_tool.setDateTime = m_exifFields[2]->isChecked() ? 1 : 0;
        return kWizardDefaultPage;
    }

private:
    /// The date the target is in the numbering of the synchronise sources.
    int TargetAsSource() const
    {
        switch (m_target->currentIndex()) {
        case 0: return CBatchTimeStamp::SOURCE_MODIFIED;
        case 1: return CBatchTimeStamp::SOURCE_CREATED;
        case 2: return CBatchTimeStamp::SOURCE_DATE_TAKEN;
        default: return CBatchTimeStamp::SOURCE_CATALOGUE;
        }
    }

    int SelectedSource() const
    {
        return m_source->currentIndex() >= 0 ? m_source->currentData().toInt() : m_tool.source;
    }

    /// Every source but the target itself; a source that is no longer listed gives way to the first.
    void FillSources(int selected)
    {
        const QSignalBlocker quiet(m_source);
        m_source->clear();
        for (int source = 0; source < 5; ++source)
            if (source != TargetAsSource())
                m_source->addItem(Text(IDS_SOURCE_FIRST + static_cast<unsigned>(source)), source);
        const int at = m_source->findData(selected);
        m_source->setCurrentIndex(at >= 0 ? at : 0);
    }

    void UpdateEnabled()
    {
        for (QCheckBox* box : m_exifFields)
            box->setEnabled(m_target->currentIndex() == 2); // the date taken
        const int mode = m_mode->currentIndex();
        m_source->setEnabled(mode == CBatchTimeStamp::SYNCHRONISE);
        m_fixed->setEnabled(mode == CBatchTimeStamp::FIXED || mode == CBatchTimeStamp::FIXED_FIRST_KEEP_INTERVALS);
        m_earliest->setEnabled(mode == CBatchTimeStamp::FIXED_FIRST_KEEP_INTERVALS);
        for (QWidget* widget : {static_cast<QWidget*>(m_hours), static_cast<QWidget*>(m_minutes),
                                static_cast<QWidget*>(m_seconds), static_cast<QWidget*>(m_earlier)})
            widget->setEnabled(mode == CBatchTimeStamp::SHIFT);
    }

    CBatchTimeStamp& m_tool;
    QComboBox* m_target;
    QComboBox* m_mode;
    QComboBox* m_source;
    QDateTimeEdit* m_fixed;
    QSpinBox* m_hours;
    QSpinBox* m_minutes;
    QSpinBox* m_seconds;
    QCheckBox* m_earlier;
    QCheckBox* m_autoClose;
    QCheckBox* m_saveSettings;
    QPushButton* m_earliest;
    QCheckBox* m_exifFields[3];
};

} // namespace

CTimeStampWizardSheet::CTimeStampWizardSheet(CBatchTimeStamp& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

std::unique_ptr<CTimeStampWizardSheet> MakeTimeStampWizard(CBatchTimeStamp& tool, QWidget* owner)
{
    auto sheet = std::make_unique<CTimeStampWizardSheet>(tool, owner);
    sheet->AddPage(new OptionsPage(tool), Text(IDS_OPTIONS_TITLE), kOptionsPage);
    // One run goes over the whole list: it starts with the first entry.
    CBatchToolSheet* const owner_ = sheet.get();
    sheet->AddPage(new CBatchRunPage(
                       tool,
                       [&tool, owner_](int index) {
                           // Between files the window stays alive, and Cancel stops before the next one.
                           if (index == 0)
                               tool.Process([owner_] {
                                   QApplication::processEvents();
                                   return !owner_->cancelled;
                               });
                       },
                       [&tool] { return tool.autoClose != 0; }, IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(520, 420);
    return sheet;
}

bool RunTimeStampWizard(CBatchTimeStamp& tool, QWidget* owner, const std::u16string& keyPath, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, entries);
    auto sheet = MakeTimeStampWizard(tool, owner);
    const bool finished = sheet->DoModal() == 1;
    if (finished)
        tool.SaveSettings();
    return finished;
}
