#include "batch/wizards/CRenameWizard.h"

#include "batch/tools/BatchHistory.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace orquil::ui;

namespace {

constexpr int kHelpContext = 3000;

constexpr int kTemplatePage = 4620;
constexpr int kProgressPage = 4621;
constexpr int kFinishPage = 4622;

constexpr unsigned IDS_CAPTION = 46770;
constexpr unsigned IDS_EMPTY_TEMPLATE = 4074;
constexpr unsigned IDS_USE_TEMPLATE = 46793;
constexpr unsigned IDS_CLEAR_HISTORY = 46794;
constexpr char16_t kTemplateHistoryValue[] = u"RenameHistTemplates";
constexpr unsigned IDS_TEMPLATE_TITLE = 46771;
constexpr unsigned IDS_TEMPLATE_SUBTITLE = 46772;
constexpr unsigned IDS_TEMPLATE = 46773;
constexpr unsigned IDS_START = 46774;
constexpr unsigned IDS_LETTERS = 46775;
constexpr unsigned IDS_CASE = 46776;
constexpr unsigned IDS_CASE_FIRST = 46777; ///< the seven case modes follow in order
constexpr unsigned IDS_SEARCH = 46784;
constexpr unsigned IDS_REPLACE = 46785;
constexpr unsigned IDS_OLD_NAME = 46786;
constexpr unsigned IDS_NEW_NAME = 46787;
constexpr unsigned IDS_PROGRESS_TITLE = 46788;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 46789;
constexpr unsigned IDS_FINISH_TITLE = 46790;
constexpr unsigned IDS_FINISH_SUBTITLE = 46791;
constexpr unsigned IDS_FAILED_FILES = 46792;
constexpr unsigned IDS_AUTO_CLOSE = 46702;

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

class TemplatePage : public CBatchToolPage {
public:
    TemplatePage(CBatchRename& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        QVBoxLayout* layout = BatchPageLayout(this, IDS_TEMPLATE_TITLE, IDS_TEMPLATE_SUBTITLE);
        auto* form = new QFormLayout;
        // The template box lists the templates used before, newest first.
        m_history = new QComboBox;
        m_history->setObjectName(QStringLiteral("templateHistory"));
        m_history->setEditable(true);
        m_history->setInsertPolicy(QComboBox::NoInsert);
        m_template = m_history->lineEdit();
        m_template->setObjectName(QStringLiteral("template"));
        m_template->setMaxLength(260);
        m_useTemplate = new QCheckBox(Text(IDS_USE_TEMPLATE));
        m_useTemplate->setObjectName(QStringLiteral("useTemplate"));
        m_clearHistory = new QPushButton(Text(IDS_CLEAR_HISTORY));
        m_clearHistory->setObjectName(QStringLiteral("clearHistory"));
        auto* templateRow = new QHBoxLayout;
        templateRow->addWidget(m_history, 1);
        templateRow->addWidget(m_clearHistory);
        m_start = new QSpinBox;
        m_start->setRange(0, 999999999);
        m_letters = new QCheckBox(Text(IDS_LETTERS));
        m_case = new QComboBox;
        for (unsigned i = 0; i < 7; ++i)
            m_case->addItem(Text(IDS_CASE_FIRST + i));
        m_search = new QLineEdit;
        m_replace = new QLineEdit;
        form->addRow(QString(), m_useTemplate);
        form->addRow(Text(IDS_TEMPLATE), templateRow);
        form->addRow(Text(IDS_START), m_start);
        form->addRow(QString(), m_letters);
        form->addRow(Text(IDS_CASE), m_case);
        form->addRow(Text(IDS_SEARCH), m_search);
        form->addRow(Text(IDS_REPLACE), m_replace);
        layout->addLayout(form);
        m_preview = new QTreeWidget;
        m_preview->setObjectName(QStringLiteral("preview"));
        m_preview->setRootIsDecorated(false);
        m_preview->setHeaderLabels({Text(IDS_OLD_NAME), Text(IDS_NEW_NAME)});
        layout->addWidget(m_preview, 1);
        m_autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
        layout->addWidget(m_autoClose);
        for (QLineEdit* edit : {m_template, m_search, m_replace})
            connect(edit, &QLineEdit::textChanged, this, [this] { Store(); });
        connect(m_start, &QSpinBox::valueChanged, this, [this] { Store(); });
        connect(m_useTemplate, &QCheckBox::toggled, this, [this](bool on) {
            m_history->setEnabled(on);
            Store();
        });
        connect(m_clearHistory, &QPushButton::clicked, this, [this] {
            m_history->clear();
            m_template->clear();
            m_cleared = true;
        });
        connect(m_letters, &QCheckBox::toggled, this, [this] { Store(); });
        connect(m_case, &QComboBox::currentIndexChanged, this, [this] { Store(); });
    }

    bool OnSetActive() override
    {
        m_loading = true;
        if (!m_historyLoaded) {
            m_historyLoaded = true;
            std::vector<std::u16string> history = ReadHistory(m_keyPath, kTemplateHistoryValue);
            if (history.empty() && !m_tool.nameTemplate.empty())
                history.push_back(m_tool.nameTemplate);
            for (const std::u16string& text : history)
                m_history->addItem(QString::fromStdU16String(text));
        }
        m_useTemplate->setChecked(m_tool.useTemplate != 0);
        m_history->setEnabled(m_tool.useTemplate != 0);
        m_template->setText(QString::fromStdU16String(m_tool.nameTemplate));
        m_start->setValue(m_tool.startNumber);
        m_letters->setChecked(m_tool.useLetters != 0);
        m_case->setCurrentIndex(m_tool.caseMode);
        m_search->setText(QString::fromStdU16String(m_tool.searchFor));
        m_replace->setText(QString::fromStdU16String(m_tool.replaceWith));
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_loading = false;
        m_tool.PrepareGroups();
        Store();
        Sheet()->SetWizardButtons(PSWIZB_NEXT);
        return true;
    }

    int OnWizardNext() override
    {
        Store();
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        if (m_tool.useTemplate && m_tool.nameTemplate.empty()) {
            // Without a template every file would lose its name: the user is told why Next stays.
            const std::u16string text = orquil::lang::LoadString(IDS_EMPTY_TEMPLATE);
            const std::u16string caption = orquil::lang::LoadString(IDS_CAPTION);
            MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            return kWizardStay;
        }
        if (!m_tool.useTemplate) {
            m_tool.nameTemplate = u"*";
        } else if (!m_keyPath.empty()) {
            std::vector<std::u16string> history = m_cleared ? std::vector<std::u16string>()
                                                            : ReadHistory(m_keyPath, kTemplateHistoryValue);
            PushHistory(history, m_tool.nameTemplate, kTemplateHistoryCount);
            WriteHistory(m_keyPath, kTemplateHistoryValue, history, kTemplateHistoryCount);
        }
        return kWizardDefaultPage;
    }

private:
    void Store()
    {
        if (m_loading)
            return;
        m_tool.useTemplate = m_useTemplate->isChecked() ? 1 : 0;
        m_tool.nameTemplate = m_template->text().toStdU16String();
        m_tool.startNumber = m_start->value();
        m_tool.fixedStart = m_start->value();
        m_tool.startMode = 0;
        m_tool.useLetters = m_letters->isChecked() ? 1 : 0;
        m_tool.caseMode = m_case->currentIndex();
        m_tool.searchFor = m_search->text().toStdU16String();
        m_tool.replaceWith = m_replace->text().toStdU16String();
        m_tool.useSearchAndReplace = m_tool.searchFor.empty() ? 0 : 1;
        m_preview->clear();
        for (int i = 0; i < m_tool.GetEntryCount(); ++i) {
            const DirEntryRefCountPtr entry = m_tool.GetEntry(i);
            if (!entry)
                continue;
            auto* row = new QTreeWidgetItem(m_preview);
            row->setText(0, QString::fromStdU16String(FileNameOfPath(entry->GetPath())));
            row->setText(1, QString::fromStdU16String(m_tool.PreviewName(i)));
        }
    }

    CBatchRename& m_tool;
    std::u16string m_keyPath;
    QComboBox* m_history;
    QLineEdit* m_template;
    QCheckBox* m_useTemplate;
    QPushButton* m_clearHistory;
    bool m_historyLoaded = false;
    bool m_cleared = false;
    QSpinBox* m_start;
    QCheckBox* m_letters;
    QComboBox* m_case;
    QLineEdit* m_search;
    QLineEdit* m_replace;
    QTreeWidget* m_preview;
    QCheckBox* m_autoClose;
    bool m_loading = false;
};

} // namespace

CRenameWizardSheet::CRenameWizardSheet(CBatchRename& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

std::unique_ptr<CRenameWizardSheet> MakeRenameWizard(CBatchRename& tool, QWidget* owner, const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CRenameWizardSheet>(tool, owner);
    sheet->AddPage(new TemplatePage(tool, keyPath), Text(IDS_TEMPLATE_TITLE), kTemplatePage);
    // One run renames the whole batch: it goes with the first entry.
    CBatchToolSheet* const owner_ = sheet.get();
    sheet->AddPage(new CBatchRunPage(
                       tool,
                       [&tool, owner_](int index) {
                           // Between files the window stays alive; Cancel stops the run, which puts
                           // every file back.
                           if (index == 0)
                               tool.RenameFiles([owner_] {
                                   QApplication::processEvents();
                                   return !owner_->cancelled;
                               });
                       },
                       [&tool] { return tool.autoClose != 0; }, IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(560, 520);
    return sheet;
}

bool RunRenameWizard(CBatchRename& tool, QWidget* owner, const std::u16string& keyPath, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, entries);
    auto sheet = MakeRenameWizard(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    if (finished && tool.rememberSettings)
        tool.SaveSettings();
    return finished;
}
