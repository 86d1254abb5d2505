/*
 * Shows a settings page with a live preview, then renames the batch in one run and reports the
 * outcome. RunRenameWizard loads the settings into a CBatchRename, and the page and the run
 * callback work on that same object by reference, so it must outlive the sheet. Edits flow from
 * the controls through Store or StoreStart into the tool, and RefreshPreview reads the resulting
 * names back. Fill goes the other way when the page becomes active. The flags m_loading and
 * m_writingFixed keep values written by the code from being handled as user input.
 */
#include "batch/wizards/CRenameWizard.h"

#include "batch/tools/BatchHistory.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/wizard/BatchFieldPicker.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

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
// The name under which the template list is stored below the key path. OnSetActive reads it and
// OnWizardNext writes it, so a changed name would leave existing lists unread.
constexpr char16_t kTemplateHistoryValue[] = u"RenameHistTemplates";
constexpr unsigned IDS_TEMPLATE_TITLE = 46771;
constexpr unsigned IDS_TEMPLATE_SUBTITLE = 46772;
constexpr unsigned IDS_TEMPLATE = 46773;
constexpr unsigned IDS_START = 46774;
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

constexpr unsigned IDS_TAB_TEMPLATE = 4238;
constexpr unsigned IDS_TAB_SEARCH = 4203;
constexpr unsigned IDS_TAB_ADVANCED = 4000;
constexpr unsigned IDS_RENAME_BUTTON = 4274;
constexpr unsigned IDS_LETTERS_ONLY = 4043;
constexpr unsigned IDS_NUMBERS = 46940;
constexpr unsigned IDS_LETTER_NUMBERS = 46941;
constexpr unsigned IDS_FIXED_START = 46942;
constexpr unsigned IDS_START_FROM_NAME = 46943;
constexpr unsigned IDS_INSERT_FIELDS = 46944;
constexpr unsigned IDS_SEARCH_ON = 46945;
constexpr unsigned IDS_CASE_SENSITIVE = 46946;
constexpr unsigned IDS_SAVE_SETTINGS = 46947;
constexpr unsigned IDS_RESOLVE_CONFLICTS = 46948;
constexpr unsigned IDS_WARN_EXTENSION = 46949;

// Nine digits, which matches the nine characters the fixed box accepts for numbers, and small
// enough for the 32-bit start fields of the tool.
constexpr int kLargestStart = 999999999;

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

// Returns the widget with its own type, so a control can be created, named and stored in one
// expression. The object name is what findChild and style sheets can look it up by.
template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

/// The settings page: three tabs (template, search and replace, advanced), the case of the new
/// names and a preview of the old and new names.
class TemplatePage : public CBatchToolPage {
public:
    TemplatePage(CBatchRename& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        QVBoxLayout* layout = BatchPageLayout(this, IDS_TEMPLATE_TITLE, IDS_TEMPLATE_SUBTITLE);
        m_tabs = Named(new QTabWidget, "tabs");
        m_tabs->addTab(MakeTemplateTab(), Text(IDS_TAB_TEMPLATE));
        m_tabs->addTab(MakeSearchTab(), Text(IDS_TAB_SEARCH));
        m_tabs->addTab(MakeAdvancedTab(), Text(IDS_TAB_ADVANCED));
        layout->addWidget(m_tabs);
        auto* caseRow = new QFormLayout;
        m_case = Named(new QComboBox, "case");
        // The item index is stored directly as caseMode, so the strings must stay in the order of
        // the modes. The ids run from 46777 to 46783, and the next one, 46784, is already the
        // search label.
        for (unsigned i = 0; i < 7; ++i)
            m_case->addItem(Text(IDS_CASE_FIRST + i));
        caseRow->addRow(Text(IDS_CASE), m_case);
        layout->addLayout(caseRow);
        m_preview = Named(new QTreeWidget, "preview");
        m_preview->setRootIsDecorated(false);
        m_preview->setHeaderLabels({Text(IDS_OLD_NAME), Text(IDS_NEW_NAME)});
        layout->addWidget(m_preview, 1);
        // Connected only after the box is filled and m_preview exists. The first item added
        // changes the current index from -1 to 0, and a Store at that point would use a preview
        // pointer that is not yet set.
        connect(m_case, &QComboBox::currentIndexChanged, this, [this] { Store(); });
        connect(m_preview, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* row) { TemplateFromRow(m_preview->indexOfTopLevelItem(row)); });
    }

    // Runs whenever the page is shown, also when a run sends the user back to it. The history is
    // read only the first time, while the controls are filled from the settings on every
    // activation.
    bool OnSetActive() override
    {
        if (!m_historyLoaded) {
            m_historyLoaded = true;
            // Filling the list puts its first entry into the box: the settings are not read meanwhile.
            m_loading = true;
            // With no stored history the current template becomes the single entry, so the list is
            // not empty when there is something to offer. The text this puts into the box does not
            // matter, as Fill writes the template afterwards.
            std::vector<std::u16string> history = ReadHistory(m_keyPath, kTemplateHistoryValue);
            if (history.empty() && !m_tool.nameTemplate.empty())
                history.push_back(m_tool.nameTemplate);
            for (const std::u16string& text : history)
                m_history->addItem(QString::fromStdU16String(text));
            // The stored start is the value of the stored kind; the other starts afresh.
            (m_tool.useLetters != 0 ? m_lettersValue : m_numbersValue) = m_tool.fixedStart;
            // Only numbers have a choice of start mode, so it is remembered apart from the tool's
            // startMode, which is 0 while letters are chosen.
            m_numbersStartMode = m_tool.startMode;
            m_loading = false;
        }
        Fill();
        // Fill has already stored the settings and drawn the preview once. The Store after this
        // call draws it again, so that the names shown are asked for after the groups are
        // prepared.
        m_tool.PrepareGroups();
        Store();
        // The page starts the run itself: no way back, Next renames.
        ShowStartLook(*Sheet(), IDS_RENAME_BUTTON);
        // The zero timer delays the focus until control returns to the event loop, after this
        // activation is over. With m_template as its context, the call is dropped if the edit is
        // destroyed first.
        QTimer::singleShot(0, m_template, [this] { m_template->setFocus(); });
        return true;
    }

    // ShowStartLook takes the Back button away for this page, so it has to be brought back for
    // whichever page comes next.
    bool OnKillActive() override
    {
        Sheet()->BackButton()->show();
        return true;
    }

    // Settles the template before the run: an empty one keeps the user here, a disabled one is
    // replaced, and a used one goes into the history. The history is therefore written on Next,
    // before anything is renamed.
    int OnWizardNext() override
    {
        Store();
        if (m_tool.useTemplate && m_tool.nameTemplate.empty()) {
            // Without a template every file would lose its name: the user is told why Next stays.
            const std::u16string text = orquil::lang::LoadString(IDS_EMPTY_TEMPLATE);
            const std::u16string caption = orquil::lang::LoadString(IDS_CAPTION);
            MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            return kWizardStay;
        }
        if (!m_tool.useTemplate) {
            // Replaces the text Store has just copied from the box. The tool holds "*" from here
            // on, and it is not added to the history because the user did not enter it as a
            // template.
            m_tool.nameTemplate = u"*";
        } else if (!m_keyPath.empty()) {
            // After a clear the old list is not read again, so the stored history ends up with
            // just the template in use. Until Next is pressed, the stored list is untouched by the
            // Clear button.
            std::vector<std::u16string> history = m_cleared ? std::vector<std::u16string>()
                                                            : ReadHistory(m_keyPath, kTemplateHistoryValue);
            PushHistory(history, m_tool.nameTemplate, kTemplateHistoryCount);
            WriteHistory(m_keyPath, kTemplateHistoryValue, history, kTemplateHistoryCount);
        }
        return kWizardDefaultPage;
    }

private:
    QWidget* MakeTemplateTab()
    {
        auto* tab = new QWidget;
        auto* form = new QFormLayout(tab);
        // The template box lists the templates used before, newest first.
        m_history = Named(new QComboBox, "templateHistory");
        // Must come before lineEdit() is called, because a combo box that is not editable has no
        // line edit and returns null.
        m_history->setEditable(true);
        // Enter in the box would otherwise add the typed text to the list. Entries are meant to
        // come from the stored history only.
        m_history->setInsertPolicy(QComboBox::NoInsert);
        // This is the combo box's own edit, not a second control: it belongs to m_history, and
        // choosing a history entry changes its text and so triggers Store.
        m_template = Named(m_history->lineEdit(), "template");
        m_template->setMaxLength(260);
        m_useTemplate = Named(new QCheckBox(Text(IDS_USE_TEMPLATE)), "useTemplate");
        m_clearHistory = Named(new QPushButton(Text(IDS_CLEAR_HISTORY)), "clearHistory");
        m_insertFields = Named(new QPushButton(Text(IDS_INSERT_FIELDS)), "insertFields");
        auto* templateRow = new QHBoxLayout;
        templateRow->addWidget(m_history, 1);
        templateRow->addWidget(m_insertFields);
        templateRow->addWidget(m_clearHistory);
        m_numbers = Named(new QRadioButton(Text(IDS_NUMBERS)), "numbers");
        m_letters = Named(new QRadioButton(Text(IDS_LETTER_NUMBERS)), "letters");
        // Radio buttons with the same parent exclude one another by default. The two groups keep
        // the number kind and the start mode independent; without them, choosing letters would
        // uncheck the fixed start.
        auto* kinds = new QButtonGroup(tab);
        kinds->addButton(m_numbers);
        kinds->addButton(m_letters);
        auto* kindRow = new QHBoxLayout;
        kindRow->addWidget(m_numbers);
        kindRow->addWidget(m_letters);
        kindRow->addStretch();
        m_fixedMode = Named(new QRadioButton(Text(IDS_FIXED_START)), "fixedStart");
        m_fromNameMode = Named(new QRadioButton(Text(IDS_START_FROM_NAME)), "fromNameStart");
        auto* modes = new QButtonGroup(tab);
        modes->addButton(m_fixedMode);
        modes->addButton(m_fromNameMode);
        m_fixedValue = Named(new QLineEdit, "fixedValue");
        m_fixedUp = Named(new QToolButton, "fixedUp");
        m_fixedUp->setArrowType(Qt::UpArrow);
        m_fixedDown = Named(new QToolButton, "fixedDown");
        m_fixedDown->setArrowType(Qt::DownArrow);
        auto* fixedRow = new QHBoxLayout;
        fixedRow->addWidget(m_fixedMode);
        fixedRow->addWidget(m_fixedValue, 1);
        fixedRow->addWidget(m_fixedUp);
        fixedRow->addWidget(m_fixedDown);
        m_fromName = Named(new QSpinBox, "fromNameValue");
        m_fromName->setRange(0, kLargestStart);
        auto* fromNameRow = new QHBoxLayout;
        fromNameRow->addWidget(m_fromNameMode);
        fromNameRow->addWidget(m_fromName, 1);
        form->addRow(QString(), m_useTemplate);
        form->addRow(Text(IDS_TEMPLATE), templateRow);
        form->addRow(QString(), kindRow);
        form->addRow(Text(IDS_START), fixedRow);
        form->addRow(QString(), fromNameRow);

        connect(m_template, &QLineEdit::textChanged, this, [this] { Store(); });
        // The insertion point of a field: the selection as it was when the box was last used.
        connect(m_template, &QLineEdit::cursorPositionChanged, this, [this] { RecordSelection(); });
        connect(m_template, &QLineEdit::selectionChanged, this, [this] { RecordSelection(); });
        connect(m_useTemplate, &QCheckBox::toggled, this, [this] {
            EnableTemplateControls();
            Store();
        });
        connect(m_clearHistory, &QPushButton::clicked, this, [this] {
            m_history->clear();
            m_template->clear();
            m_cleared = true;
        });
        connect(m_insertFields, &QPushButton::clicked, this, [this] { InsertFields(); });
        // These four use clicked rather than toggled, because clicked is not emitted by
        // setChecked. Fill and the Choose methods can then set the buttons without starting
        // another switch.
        connect(m_numbers, &QRadioButton::clicked, this, [this] { ChooseNumbers(); });
        connect(m_letters, &QRadioButton::clicked, this, [this] { ChooseLetters(); });
        connect(m_fixedMode, &QRadioButton::clicked, this, [this] { ChooseStartMode(0); });
        connect(m_fromNameMode, &QRadioButton::clicked, this, [this] { ChooseStartMode(1); });
        connect(m_fixedValue, &QLineEdit::textChanged, this, [this] { OnFixedValueChanged(); });
        connect(m_fixedUp, &QToolButton::clicked, this, [this] { StepFixedValue(1); });
        connect(m_fixedDown, &QToolButton::clicked, this, [this] { StepFixedValue(-1); });
        connect(m_fromName, &QSpinBox::valueChanged, this, [this] { StoreStart(); });
        return tab;
    }

    QWidget* MakeSearchTab()
    {
        auto* tab = new QWidget;
        auto* form = new QFormLayout(tab);
        m_searchOn = Named(new QCheckBox(Text(IDS_SEARCH_ON)), "searchOn");
        m_caseSensitive = Named(new QCheckBox(Text(IDS_CASE_SENSITIVE)), "caseSensitive");
        m_search = Named(new QLineEdit, "search");
        m_replace = Named(new QLineEdit, "replace");
        form->addRow(QString(), m_searchOn);
        form->addRow(Text(IDS_SEARCH), m_search);
        form->addRow(Text(IDS_REPLACE), m_replace);
        form->addRow(QString(), m_caseSensitive);
        connect(m_searchOn, &QCheckBox::toggled, this, [this](bool on) {
            m_search->setEnabled(on);
            m_replace->setEnabled(on);
            // The focus moves only when the search is turned on, so the user can type the search
            // text at once.
            if (on)
                m_search->setFocus();
            Store();
        });
        connect(m_caseSensitive, &QCheckBox::toggled, this, [this] { Store(); });
        for (QLineEdit* edit : {m_search, m_replace})
            connect(edit, &QLineEdit::textChanged, this, [this] { Store(); });
        return tab;
    }

    QWidget* MakeAdvancedTab()
    {
        auto* tab = new QWidget;
        auto* column = new QVBoxLayout(tab);
        m_autoClose = Named(new QCheckBox(Text(IDS_AUTO_CLOSE)), "autoClose");
        m_saveSettings = Named(new QCheckBox(Text(IDS_SAVE_SETTINGS)), "saveSettings");
        m_resolveConflicts = Named(new QCheckBox(Text(IDS_RESOLVE_CONFLICTS)), "resolveConflicts");
        m_warnExtension = Named(new QCheckBox(Text(IDS_WARN_EXTENSION)), "warnExtension");
        for (QCheckBox* box : {m_autoClose, m_saveSettings, m_resolveConflicts, m_warnExtension}) {
            column->addWidget(box);
            connect(box, &QCheckBox::toggled, this, [this] { Store(); });
        }
        column->addStretch();
        return tab;
    }

    /// The controls from the settings.
    void Fill()
    {
        // Setting a control emits its change signal, and Store would then copy half-filled
        // controls back over the settings. For example, checking useTemplate while the box is
        // still empty would erase nameTemplate before the next line reads it.
        m_loading = true;
        m_useTemplate->setChecked(m_tool.useTemplate != 0);
        m_template->setText(QString::fromStdU16String(m_tool.nameTemplate));
        const bool letters = m_tool.useLetters != 0;
        (letters ? m_letters : m_numbers)->setChecked(true);
        m_fromName->setValue(std::clamp(m_tool.startFromName, 0, kLargestStart));
        // Letters have a fixed start only, so the start mode for numbers is not consulted here and
        // the fixed button is always chosen.
        if (letters) {
            m_fixedMode->setChecked(true);
            SetFixedValueStyle(true);
            WriteFixedValue(QString::fromStdU16String(FormatLetterNumber(1, std::max(m_lettersValue, std::int64_t(0)))));
        } else {
            (m_numbersStartMode == 1 ? m_fromNameMode : m_fixedMode)->setChecked(true);
            SetFixedValueStyle(false);
            WriteFixedValue(QString::number(m_numbersValue));
        }
        m_searchOn->setChecked(m_tool.useSearchAndReplace != 0);
        // Set here as well as in the toggled handler, since setChecked(false) on a box that is
        // already unchecked emits nothing and the two edits would stay enabled.
        m_search->setEnabled(m_tool.useSearchAndReplace != 0);
        m_replace->setEnabled(m_tool.useSearchAndReplace != 0);
        m_caseSensitive->setChecked(m_tool.caseSensitive != 0);
        m_search->setText(QString::fromStdU16String(m_tool.searchFor));
        m_replace->setText(QString::fromStdU16String(m_tool.replaceWith));
        m_case->setCurrentIndex(m_tool.caseMode);
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_saveSettings->setChecked(m_tool.rememberSettings != 0);
        m_resolveConflicts->setChecked(m_tool.autoResolveConflicts != 0);
        // The box asks whether to warn, while the setting says not to, so the value is inverted
        // here and again in Store.
        m_warnExtension->setChecked(m_tool.noWarnExtensionChange == 0);
        m_loading = false;
        EnableTemplateControls();
        // Runs once m_loading is off. It derives the current start number from the filled controls
        // and, through Store, draws the preview.
        StoreStart();
    }

    // Enables only what the present choice can use. With the template on and letters chosen, the
    // fixed box and its arrows work while both from-name controls are off; with numbers and a
    // start from the name, the spin box works and the fixed box is off.
    void EnableTemplateControls()
    {
        const bool on = m_useTemplate->isChecked();
        const bool numbers = m_numbers->isChecked();
        // The element type is spelled out because the members have different pointer types, from
        // which no common list type could be deduced.
        for (QWidget* control : std::initializer_list<QWidget*>{m_history, m_numbers, m_letters, m_insertFields,
                                                                 m_fixedMode, m_clearHistory})
            control->setEnabled(on);
        // Narrows what the loop has just set: without a metadata handler there are no fields to
        // pick, so the button stays off even with a template in use.
        m_insertFields->setEnabled(on && m_tool.MetadataHandler() != nullptr);
        m_fromNameMode->setEnabled(on && numbers);
        const bool fixed = m_fixedMode->isChecked();
        m_fixedValue->setEnabled(on && fixed);
        m_fixedUp->setEnabled(on && fixed);
        m_fixedDown->setEnabled(on && fixed);
        m_fromName->setEnabled(on && numbers && !fixed);
    }

    // Lowering the limit to five cuts a longer text already in the box. Callers must therefore
    // read the old value first and write the new one afterwards.
    void SetFixedValueStyle(bool letters)
    {
        if (letters) {
            m_fixedValue->setValidator(nullptr);
            m_fixedValue->setMaxLength(5);
        } else {
            m_fixedValue->setValidator(new QIntValidator(0, kLargestStart, m_fixedValue));
            m_fixedValue->setMaxLength(9);
        }
    }

    // The flag makes OnFixedValueChanged return at once, so text written by the code is neither
    // filtered nor stored. Callers that change the value must see that StoreStart runs afterwards.
    void WriteFixedValue(const QString& text)
    {
        m_writingFixed = true;
        m_fixedValue->setText(text);
        m_writingFixed = false;
    }

    /// The box's value read as letters or as digits: a click on a kind's button reads the box
    /// in the kind it showed before.
    std::int64_t FixedValue(bool letters) const
    {
        const std::u16string text = m_fixedValue->text().toStdU16String();
        if (letters)
            return text.empty() ? 0 : ParseLetterNumber(text);
        // An empty box counts as 0, which is what toLongLong returns for text it cannot convert.
        return m_fixedValue->text().toLongLong();
    }

    void ChooseNumbers()
    {
        // By the time of the click the button is already checked, so the tool's setting tells
        // which kind was shown before. Clicking the kind already in use must not read its text as
        // the other kind.
        if (m_tool.useLetters == 0)
            return;
        // Taken before the box is rewritten, so that the letters come back if the user switches
        // again.
        m_lettersValue = FixedValue(true);
        m_tool.useLetters = 0;
        SetFixedValueStyle(false);
        WriteFixedValue(QString::number(m_numbersValue));
        (m_numbersStartMode == 1 ? m_fromNameMode : m_fixedMode)->setChecked(true);
        EnableTemplateControls();
        StoreStart();
    }

    // The mirror of ChooseNumbers, which also has to remember the start mode, as letters force the
    // fixed one. The number is read before SetFixedValueStyle, whose five-character limit would
    // turn 1234567 into 12345.
    void ChooseLetters()
    {
        if (m_tool.useLetters != 0)
            return;
        // The number typed is kept for the way back; 0 counts from 1 there.
        m_numbersValue = std::max<std::int64_t>(FixedValue(false), 1);
        m_numbersStartMode = m_fromNameMode->isChecked() ? 1 : 0;
        m_tool.useLetters = 1;
        SetFixedValueStyle(true);
        WriteFixedValue(QString::fromStdU16String(FormatLetterNumber(1, std::max<std::int64_t>(m_lettersValue, 0))));
        m_fixedMode->setChecked(true);
        EnableTemplateControls();
        StoreStart();
    }

    // Mode 0 is the fixed start and 1 the start from the name. The choice is remembered only for
    // numbers, so a click made under letters does not change what ChooseNumbers restores.
    void ChooseStartMode(int mode)
    {
        if (m_numbers->isChecked())
            m_numbersStartMode = mode;
        EnableTemplateControls();
        StoreStart();
    }

    // Numbers are limited by the validator and go straight to StoreStart. Letters are checked
    // here: a character above code 128 empties the whole box and shows a message, while other
    // unwanted characters are filtered out and the rest is kept.
    void OnFixedValueChanged()
    {
        if (m_writingFixed)
            return;
        if (m_letters->isChecked()) {
            const QString text = m_fixedValue->text();
            const bool foreign = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 128; });
            if (foreign) {
                // Emptied before the message opens, so the rejected text is gone while the message
                // is up. The start stored afterwards is 0.
                WriteFixedValue(QString());
                const std::u16string message = orquil::lang::LoadString(IDS_LETTERS_ONLY);
                const std::u16string caption = orquil::lang::LoadString(IDS_CAPTION);
                MessageBoxW(orquil::widgets::HandleFromWidget(this), message.c_str(), caption.c_str(),
                            MB_OK | MB_ICONWARNING);
            } else {
                // setText moves the cursor to the end, so the caret is handed to the filter and
                // set again after the rewrite. Without this, typing in the middle of the text
                // would jump to its end.
                int caret = m_fixedValue->cursorPosition();
                const QString kept = QString::fromStdU16String(UpperLettersOnly(text.toStdU16String(), &caret));
                // Text that needs no change is not written back, because setText would also
                // discard the undo history of the box.
                if (kept != text) {
                    WriteFixedValue(kept);
                    m_fixedValue->setCursorPosition(caret);
                }
            }
        }
        StoreStart();
    }

    // A step that would leave the range is ignored rather than clamped or wrapped: down from 0
    // gives -1 and up from 999999999 gives 1000000000, and both leave the box as it is. Letters
    // are stepped by their numeric value.
    void StepFixedValue(int delta)
    {
        const std::int64_t next = FixedValue(m_letters->isChecked()) + delta;
        if (next < 0 || next > kLargestStart)
            return;
        WriteFixedValue(m_letters->isChecked() ? QString::fromStdU16String(FormatLetterNumber(1, next))
                                               : QString::number(next));
        StoreStart();
    }

    /// The start of the chosen mode becomes the current start number.
    void StoreStart()
    {
        if (m_loading)
            return;
        m_tool.useLetters = m_letters->isChecked() ? 1 : 0;
        m_tool.startMode = m_fromNameMode->isChecked() ? 1 : 0;
        // Only the field of the chosen mode is written, and startNumber follows it. With 12 in the
        // fixed box and 5 in the spin box, fixed mode stores 12 as fixedStart and startNumber and
        // leaves startFromName alone.
        if (m_tool.startMode == 0) {
            // Clamped while still 64 bits wide, so the cast to 32 bits cannot lose digits.
            m_tool.fixedStart = static_cast<std::int32_t>(std::clamp<std::int64_t>(FixedValue(m_letters->isChecked()), 0, kLargestStart));
            m_tool.startNumber = m_tool.fixedStart;
        } else {
            m_tool.startFromName = m_fromName->value();
            m_tool.startNumber = m_tool.startFromName;
        }
        Store();
    }

    // Without a selection selectionStart() returns -1, so the cursor position stands in for it
    // with length 0, and InsertFields then inserts without replacing anything.
    void RecordSelection()
    {
        if (m_template->hasSelectedText()) {
            m_selectionStart = m_template->selectionStart();
            m_selectionLength = static_cast<int>(m_template->selectedText().size());
        } else {
            m_selectionStart = m_template->cursorPosition();
            m_selectionLength = 0;
        }
    }

    void InsertFields()
    {
        CMetadataHandler* handler = m_tool.MetadataHandler();
        if (handler == nullptr)
            return;
        // An empty result covers a picker closed without a choice; like an empty string, it leaves
        // the template as it was.
        const std::optional<std::u16string> picked = batchwizard::PickMetadataTokens(*handler, this);
        if (!picked || picked->empty())
            return;
        const std::u16string& chosen = *picked;
        QString text = m_template->text();
        // The recorded range is cut to the present text, so the replacement stays inside it. For a
        // text of 5 characters with start 4 and length 1, a field of 3 characters replaces the
        // last one and the cursor goes to 7.
        const int start = std::clamp(m_selectionStart, 0, static_cast<int>(text.size()));
        const int length = std::clamp(m_selectionLength, 0, static_cast<int>(text.size()) - start);
        text.replace(start, length, QString::fromStdU16String(chosen));
        // The text change runs Store and so updates the preview. It also moves the cursor to the
        // end, which is why the position is set next; a second field then follows the first.
        m_template->setText(text);
        m_template->setCursorPosition(start + static_cast<int>(chosen.size()));
    }

    /// A double click makes the row's file name the template, its number the start.
    void TemplateFromRow(int row)
    {
        const DirEntryRefCountPtr entry = m_tool.GetEntry(row);
        if (!entry)
            return;
        std::int32_t number = 0;
        m_tool.nameTemplate = CBatchRename::TemplateFromFileName(FileNameOfPath(entry->GetPath()), &number);
        // Holds back the Store that setText would trigger, so the settings are stored once, by the
        // explicit call below.
        m_loading = true;
        m_template->setText(QString::fromStdU16String(m_tool.nameTemplate));
        m_loading = false;
        Store();
        // Set after Store and previewed again, because the preview drawn by Store still used the
        // previous start. Store itself never writes startNumber, so the Store in OnWizardNext
        // keeps this number for the run.
        m_tool.startNumber = number;
        RefreshPreview();
    }

    /// The settings from the controls, then the preview.
    void Store()
    {
        // While the code fills the controls they do not yet hold a consistent set of settings, so
        // nothing is read from them.
        if (m_loading)
            return;
        m_tool.useTemplate = m_useTemplate->isChecked() ? 1 : 0;
        m_tool.nameTemplate = m_template->text().toStdU16String();
        m_tool.caseMode = m_case->currentIndex();
        m_tool.useSearchAndReplace = m_searchOn->isChecked() ? 1 : 0;
        m_tool.caseSensitive = m_caseSensitive->isChecked() ? 1 : 0;
        m_tool.searchFor = m_search->text().toStdU16String();
        m_tool.replaceWith = m_replace->text().toStdU16String();
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_saveSettings->isChecked() ? 1 : 0;
        m_tool.autoResolveConflicts = m_resolveConflicts->isChecked() ? 1 : 0;
        m_tool.noWarnExtensionChange = m_warnExtension->isChecked() ? 0 : 1;
        RefreshPreview();
    }

    // Rebuilds the whole list on each stored change, including each typed character, so its cost
    // grows with the number of entries. PreviewName takes the entry's index in the tool.
    void RefreshPreview()
    {
        m_preview->clear();
        for (int i = 0; i < m_tool.GetEntryCount(); ++i) {
            const DirEntryRefCountPtr entry = m_tool.GetEntry(i);
            if (!entry)
                continue;
            auto* row = new QTreeWidgetItem(m_preview);
            row->setText(0, QString::fromStdU16String(FileNameOfPath(entry->GetPath())));
            row->setText(1, QString::fromStdU16String(m_tool.PreviewName(i)));
        }
        m_preview->resizeColumnToContents(1);
    }

    CBatchRename& m_tool;
    // When empty, the templates used are not written to the history.
    std::u16string m_keyPath;
    QTabWidget* m_tabs;
    QComboBox* m_history;
    QLineEdit* m_template;
    QCheckBox* m_useTemplate;
    QPushButton* m_clearHistory;
    QPushButton* m_insertFields;
    QRadioButton* m_numbers;
    QRadioButton* m_letters;
    QRadioButton* m_fixedMode;
    QRadioButton* m_fromNameMode;
    QLineEdit* m_fixedValue;
    QToolButton* m_fixedUp;
    QToolButton* m_fixedDown;
    QSpinBox* m_fromName;
    QCheckBox* m_searchOn;
    QCheckBox* m_caseSensitive;
    QLineEdit* m_search;
    QLineEdit* m_replace;
    QCheckBox* m_autoClose;
    QCheckBox* m_saveSettings;
    QCheckBox* m_resolveConflicts;
    QCheckBox* m_warnExtension;
    QComboBox* m_case;
    QTreeWidget* m_preview;
    bool m_historyLoaded = false;
    // Set by the Clear button and acted on in OnWizardNext, which then starts from an empty list.
    bool m_cleared = false;
    bool m_loading = false;
    bool m_writingFixed = false;
    /// Kept across the switch between numbers and letters.
    std::int64_t m_numbersValue = 1;
    // The value of the letters last left or loaded, written as letters again when that kind is
    // shown.
    std::int64_t m_lettersValue = 0;
    int m_numbersStartMode = 0;
    // The last selection or cursor position in the template box, kept because the field picker is
    // opened from another control.
    int m_selectionStart = 0;
    int m_selectionLength = 0;
};

} // namespace

CRenameWizardSheet::CRenameWizardSheet(CBatchRename& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

// The order of the pages matters: settings, run, finish. The run sends the user back by setting
// returnToPage to 0, which stands for the settings page added first.
std::unique_ptr<CRenameWizardSheet> MakeRenameWizard(CBatchRename& tool, QWidget* owner, const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CRenameWizardSheet>(tool, owner);
    sheet->AddPage(new TemplatePage(tool, keyPath), Text(IDS_TEMPLATE_TITLE), kTemplatePage);
    // One run renames the whole batch: it goes with the first entry.
    CBatchToolSheet* const owner_ = sheet.get();
    // The callback holds a plain pointer to the sheet, since the local unique_ptr is moved out on
    // return while the sheet itself stays at the same address. The tool is captured by reference
    // and must live as long.
    sheet->AddPage(new CBatchRunPage(
                       tool,
                       [&tool, owner_](int index) {
                           // Between files the window stays alive; Cancel stops the run, which puts
                           // every file back.
                           if (index != 0)
                               return;
                           // Processing events here lets a click on Cancel be handled during the
                           // run. The callback then returns false, which tells RenameFiles to
                           // stop.
                           const int result = tool.RenameFiles([owner_] {
                               QApplication::processEvents();
                               return !owner_->cancelled;
                           });
                           // Cancellation is tested first and handled apart from the other
                           // results. The test after it relies on the numeric order of the result
                           // codes: a new code above RENAME_FAILED would also lead back to the
                           // settings.
                           if (result == CBatchRename::RENAME_CANCELLED) {
                               // The finish page tells that the files have their old names again.
                               owner_->cancelled = false;
                           } else if (result > CBatchRename::RENAME_FAILED) {
                               // A declined question or a bad name: back to the settings.
                               owner_->returnToPage = 0;
                           }
                       },
                       [&tool] { return tool.autoClose != 0; }, IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(560, 520);
    return sheet;
}

// Returns whether the user finished, whether or not anything was saved. With rememberSettings off
// SaveSettings is not called, but the template history may already have been written on Next.
bool RunRenameWizard(CBatchRename& tool, QWidget* owner, const std::u16string& keyPath, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, entries);
    auto sheet = MakeRenameWizard(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    if (finished && tool.rememberSettings)
        tool.SaveSettings();
    return finished;
}
