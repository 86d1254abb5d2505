/*
 * Builds the wizard pages and dialogs that take pictures from a device: welcome, card rules,
 * picture choice, naming and copying. The pages reach shared state through their host, which owns
 * the controller, the card rules and the stack of visited pages; going forward pushes a page, and
 * going back pops one. Slow reading and the copy itself run on worker threads that send their
 * results to the user-interface thread as queued calls. Each worker has to be joined before the
 * page, list or controller it uses goes away.
 */
#include "import/acquire/CAcquireDevicePages.h"

#include "import/acquire/AcquireFolderHistory.h"
#include "import/acquire/AcquireNaming.h"
#include "import/acquire/CAcquireEditTemplateDlg.h"
#include "options/AcquireOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSignalBlocker>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orquil::acquire {

namespace {

// The page headers, the welcome texts and the tick buttons.
constexpr UINT kImagesChoiceTitle = 611;
// These numbers are string ids passed to DeviceText or LoadString; a wrong one shows another text
// and does not fail to compile.
constexpr UINT kImagesChoiceSubtitle = 612;
constexpr UINT kImagesDeleteTitle = 855;
constexpr UINT kImagesDeleteSubtitle = 856;
constexpr UINT kDeviceWelcomeTitle = 22999;
constexpr UINT kDeviceWelcomeText = 23000;
constexpr UINT kImagesTickAll = 23003;
constexpr UINT kImagesUntickAll = 23004;
constexpr UINT kSyncDefaultName = 799;
constexpr UINT kSyncNameTaken = 858;
constexpr UINT kSyncWelcomeTitle = 800;
constexpr UINT kSyncNameLabel = 802;
constexpr UINT kDeviceCaption = 608;
constexpr UINT kProgressTitle = 615;
constexpr UINT kProgressSubtitle = 616;
constexpr UINT kTransferFailures = 23084;
constexpr UINT kDeviceDeleteFailed = 624;
constexpr UINT kStopping = 1090;
constexpr UINT kCleanupAction = 34;
/// The transfer page's picture of the file being copied fits this box.
constexpr QSize kPreviewBox(240, 180);
constexpr UINT kCleanupNote = 35;
constexpr UINT kSyncSettingsTitle = 801;
constexpr UINT kNameTitle = 613;
constexpr UINT kNameSubtitle = 614;
constexpr UINT kNameFolder = 23077;
constexpr UINT kNameSubfolder = 23078;
constexpr UINT kNameRename = 23079;
constexpr UINT kNameSample = 23080;
constexpr UINT kNameRotate = 23081;
constexpr UINT kNameDelete = 23082;
constexpr UINT kNameBrowse = 22967;
constexpr UINT kNameEditTemplate = 3135;
constexpr UINT kNameFolderFailed = 63;
constexpr UINT kNameNoRoom = 623;
/// Room kept beyond the pictures themselves.
constexpr std::uint64_t kNameSpareBytes = 50000;
constexpr UINT kSyncSettingsSubtitle = 805;
// The ids of one group must stay consecutive: CAcquireSyncSettings takes the label from the first
// and computes each radio button's text as label + 1 + index, so 830 leads to 831 and 832.
constexpr UINT kSyncPicturesLabel = 830;  // then 831, 832
constexpr UINT kSyncWhereLabel = 833;     // then 834-836
constexpr UINT kSyncAfterLabel = 837;     // then 838-840
constexpr UINT kSyncDeleteButton = 841;
constexpr UINT kCardFolderButton = 3628;
constexpr UINT kCardFolderTitle = 3620;
constexpr UINT kCardFolderNeeded = 3621;
constexpr UINT kCardFolderPolicy = 3627;
constexpr UINT kCardFolderOfTheDay = 843;
constexpr UINT kCardFolderDirectly = 844;
constexpr UINT kCardEditTemplate = 3135;
constexpr UINT kSyncDeleteCaption = 842;
// The position in this table is the value stored in DeleteChoice, so reordering it changes what
// saved rules mean.
constexpr UINT kSyncDeleteChoices[4] = {845, 846, 847, 848};
// The position is the stored DeleteRule. The ids are not consecutive, which is why they are listed
// and not computed.
constexpr UINT kSyncRules[3] = {849, 821, 823};
// The position is the stored AgeUnit, through the index of the combo box filled from it.
constexpr UINT kSyncAgeUnits[4] = {826, 827, 828, 857};

QString DeviceText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

// Reads a picture from encoded bytes or, when there are none, from a file, and scales it into the
// box with its shape kept. The program's reader is tried first for files only; if it gives
// nothing, Qt's reader follows. A null image means that no reader could show it, and callers then
// keep what they display. It returns a QImage and no QPixmap, since it is called on worker
// threads.
QImage ReadAcquirePicture(const std::vector<std::uint8_t>& encoded, const QString& path, const QSize& box,
                          const AcquirePictureReader& program)
{
    // A local file is the program's to read first: its decoders read what Qt's readers do not.
    if (encoded.empty() && program && !path.isEmpty())
        if (QImage image = program(path.toStdU16String(), box); !image.isNull())
            return image.size().width() > box.width() || image.size().height() > box.height()
                       ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image;
    // The buffer works on bytes and the reader on the buffer, so the three are declared in this
    // order and destroyed in the opposite one.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageReader reader;
    if (!encoded.empty()) {
        bytes = QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(path);
    }
    // The size is asked for before any pixels are decoded, so a picture with a side above 30000,
    // or one whose size cannot be told, is turned down without allocating it.
    QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.width() > 30000 || size.height() > 30000)
        return {};
    size.scale(box, Qt::KeepAspectRatio);
    // The decoder delivers the picture already reduced, which costs less than reading it whole and
    // scaling after. For a box of 80 by 60, a picture of 4000 by 3000 comes out as 80 by 60. A
    // strip of 30000 by 10 would scale to a height of 0, so each side is raised to at least 1.
    reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    return reader.read();
}

QLabel* AcquirePageTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    title->setWordWrap(true);
    return title;
}

// Turns the ratio into an icon box whose longer side is 80. A ratio of 0.75 gives 80 by 60 and
// 1.25 gives 60 by 80; 0, negative values and 2 or more fall back to 0.75.
QSize AcquireThumbnailBox(float aspect)
{
    // A ratio no thumbnail option holds keeps the default shape.
    const float r = aspect > 0.0f && aspect < 2.0f ? aspect : 0.75f;
    // Just below 2 the product drops under one pixel, for instance 0.8 at a ratio of 1.99, so the
    // width is held at 1 or more.
    if (r > 1.0f)
        return QSize(std::max(1, static_cast<int>((2.0f - r) * 80.0f)), 80);
    return QSize(80, std::max(1, static_cast<int>(r * 80.0f)));
}

// The list must outlive this object's use of it. Each item is expected to carry its file path in
// Qt::UserRole; the role after that is used here to mark items already asked for.
CAcquirePictureFiller::CAcquirePictureFiller(QListWidget* list) : m_list(list)
{
    // The thumbnails of scanned pages and copied photos, five pixels apart.
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(AcquireThumbnailBox(0.75f));
    m_list->setSpacing(5);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
}

// The flag is looked at between two pictures, so this waits at most for the one being read. It is
// cleared after the join, because a worker started later would otherwise end at once.
void CAcquirePictureFiller::Stop()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    m_stop = false;
}

// Collects the paths of items not asked for yet and hands them to a new worker. Call it on the
// user-interface thread: the list is read here, and the worker gets copies only. Unlike Stop, it
// lets a running worker finish its whole batch, so the call can block for that long.
void CAcquirePictureFiller::Start(const AcquirePictureReader& program, QSize box)
{
    if (box.isValid() && box != m_list->iconSize())
        m_list->setIconSize(box);
    // The pictures asked for before are read to the end first; each item is read once.
    if (m_worker.joinable())
        m_worker.join();
    std::vector<QString> paths;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (item->data(Qt::UserRole + 1).toBool())
            continue;
        // Marked when the item is queued and not when its picture arrives, so a file that cannot
        // be read is not tried again at each Start.
        item->setData(Qt::UserRole + 1, true);
        paths.push_back(item->data(Qt::UserRole).toString());
    }
    if (paths.empty())
        return;
    QPointer<QListWidget> list(m_list);
    m_worker = std::thread([this, list, paths = std::move(paths), box = m_list->iconSize(), program] {
        for (const QString& path : paths) {
            if (m_stop)
                return;
            const QImage image = ReadAcquirePicture({}, path, box, program);
            if (image.isNull())
                continue;
            // Widgets and pixmaps belong to the user-interface thread, so the worker sends the
            // plain image and the conversion to an icon happens there.
            QMetaObject::invokeMethod(
                list.data(), [list, path, image] {
                    if (!list)
                        return;
                    // Rows move and go meanwhile: the picture finds its item by its file.
                    for (int i = 0; i < list->count(); ++i) {
                        QListWidgetItem* item = list->item(i);
                        if (item->data(Qt::UserRole).toString() != path)
                            continue;
                        // The search goes on after a match, so two items for the same file both
                        // get the picture.
                        item->setIcon(QIcon(QPixmap::fromImage(image)));
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

CAcquireWelcome::CAcquireWelcome(IAcquireDeviceHost& host) : m_host(host)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QLabel* title = AcquirePageTitle(DeviceText(kDeviceWelcomeTitle), this);
    title->setObjectName(QStringLiteral("c3037"));
    layout->addWidget(title);
    auto* text = new QLabel(DeviceText(kDeviceWelcomeText), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
}

bool CAcquireWelcome::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_NEXT);
    return true;
}

// A negative answer of the device dialog keeps the wizard on this page, 0 leads to the page that
// follows in order, and a positive one is taken as the id of the page to show.
int CAcquireWelcome::OnWizardNext()
{
    m_host.PushPage(IDD_ACQUIRE_WELCOME);
    const int next = m_host.RunDeviceDialog();
    if (next < 0)
        return orquil::ui::kWizardStay;
    return next == 0 ? orquil::ui::kWizardDefaultPage : next;
}

// ---------------------------------------------------------------------------------------------

CAcquireWelcomeSync::CAcquireWelcomeSync(IAcquireDeviceHost& host, CAcquireSyncDevice& device)
    : m_host(host), m_device(device)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QLabel* title = AcquirePageTitle(DeviceText(kSyncWelcomeTitle), this);
    title->setObjectName(QStringLiteral("c3581"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(DeviceText(kSyncNameLabel), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("c10906"));
    m_name->setMaxLength(255);
    // Offers a name derived from the default text; the user may change it, and OnWizardNext checks
    // whatever stands in the field.
    m_name->setText(QString::fromStdU16String(m_device.DefaultName(orquil::lang::LoadString(kSyncDefaultName))));
    layout->addWidget(m_name);
    layout->addStretch(1);
}

bool CAcquireWelcomeSync::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_NEXT);
    return true;
}

std::u16string CAcquireWelcomeSync::Name() const
{
    return m_name->text().toStdU16String();
}

// The name is tested before the page is pushed, so a refused name leaves the stack of visited
// pages as it was and the user can correct the text and try again.
int CAcquireWelcomeSync::OnWizardNext()
{
    if (!m_device.IsNameFree(Name())) {
        const std::u16string text = orquil::lang::LoadString(kSyncNameTaken);
        const std::u16string caption = orquil::lang::LoadString(kDeviceCaption);
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONERROR);
        return orquil::ui::kWizardStay;
    }
    m_host.PushPage(IDD_ACQUIRE_WELCOME_SYNC);
    return orquil::ui::kWizardDefaultPage;
}

// ---------------------------------------------------------------------------------------------

CAcquireSyncDeleteSettings::CAcquireSyncDeleteSettings(AcquireSyncRules& rules, QWidget* parent)
    : QDialog(parent), m_rules(rules)
{
    setWindowTitle(DeviceText(kSyncDeleteCaption));
    auto* layout = new QVBoxLayout(this);
    // The two sets of radio buttons need a group each. In a common one, picking a rule would clear
    // the choice above it. The ids given to the buttons match the stored numbers.
    auto* choices = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_choice[i] = new QRadioButton(DeviceText(kSyncDeleteChoices[i]), this);
        choices->addButton(m_choice[i], i);
        layout->addWidget(m_choice[i]);
    }
    auto* rulesBox = new QWidget(this);
    auto* form = new QFormLayout(rulesBox);
    form->setContentsMargins(24, 0, 0, 0);
    auto* ruleGroup = new QButtonGroup(this);
    m_free = new QSpinBox(this);
    m_free->setRange(0, 100);
    m_room = new QSpinBox(this);
    m_room->setRange(0, 100000);
    auto* ageRow = new QHBoxLayout;
    m_age = new QSpinBox(this);
    m_age->setRange(0, 1000);
    m_unit = new QComboBox(this);
    for (UINT id : kSyncAgeUnits)
        m_unit->addItem(DeviceText(id));
    ageRow->addWidget(m_age);
    ageRow->addWidget(m_unit);
    for (int i = 0; i < 3; ++i) {
        m_rule[i] = new QRadioButton(DeviceText(kSyncRules[i]), this);
        ruleGroup->addButton(m_rule[i], i);
    }
    form->addRow(m_rule[0], m_free);
    form->addRow(m_rule[1], m_room);
    form->addRow(m_rule[2], ageRow);
    layout->addWidget(rulesBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(choices, &QButtonGroup::idClicked, this, [this] { EnableRuleControls(); });

    // Stored numbers are brought into range before they serve as an index: a DeleteChoice of 7
    // ticks the last button. The spin boxes limit their values by themselves, so a FreePercent of
    // 150 shows as 100, and OK then stores 100.
    m_choice[std::clamp(rules.DeleteChoice, 0, 3)]->setChecked(true);
    m_rule[std::clamp(rules.DeleteRule, 0, 2)]->setChecked(true);
    m_free->setValue(rules.FreePercent);
    m_room->setValue(rules.RoomForImages);
    m_age->setValue(rules.AgeCount);
    m_unit->setCurrentIndex(std::clamp(rules.AgeUnit, 0, 3));
    // Called by hand once, as idClicked comes only from a click and not from the setChecked calls
    // above.
    EnableRuleControls();
}

void CAcquireSyncDeleteSettings::EnableRuleControls()
{
    // The rule's controls count only for deleting by a rule.
    const bool byRule = m_choice[3]->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_rule[0]), static_cast<QWidget*>(m_rule[1]),
                             static_cast<QWidget*>(m_rule[2]), static_cast<QWidget*>(m_free),
                             static_cast<QWidget*>(m_room), static_cast<QWidget*>(m_age),
                             static_cast<QWidget*>(m_unit)})
        control->setEnabled(byRule);
}

// The rule and its numbers are stored even when deleting by a rule is not the choice, so they are
// still there when the user comes back to it.
void CAcquireSyncDeleteSettings::accept()
{
    for (int i = 0; i < 4; ++i)
        if (m_choice[i]->isChecked())
            m_rules.DeleteChoice = i;
    for (int i = 0; i < 3; ++i)
        if (m_rule[i]->isChecked())
            m_rules.DeleteRule = i;
    m_rules.FreePercent = m_free->value();
    m_rules.RoomForImages = m_room->value();
    m_rules.AgeCount = m_age->value();
    m_rules.AgeUnit = m_unit->currentIndex();
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

CAcquireCardFolderDlg::CAcquireCardFolderDlg(AcquireSyncRules& rules, QWidget* parent)
    : QDialog(parent), m_rules(rules)
{
    setObjectName(QStringLiteral("AcquireCardFolderDlg"));
    setWindowTitle(DeviceText(kCardFolderTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(QString::fromStdU16String(RuleText(rules.DestinationRoot)), this);
    m_folder->setObjectName(QStringLiteral("c3403"));
    m_folder->setMaxLength(255);
    auto* browse = new QPushButton(DeviceText(kNameBrowse), this);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    // A label over a row of controls is given its field, so its shortcut letter works.
    auto* folderLabel = new QLabel(DeviceText(kNameFolder), this);
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, folderRow);
    m_policy = new QComboBox(this);
    m_policy->setObjectName(QStringLiteral("c3402"));
    m_policy->addItem(DeviceText(kCardFolderOfTheDay));
    m_policy->addItem(DeviceText(kCardFolderDirectly));
    // The index is the stored FolderPolicy: 0 for a folder of the day, 1 for copying straight into
    // the folder.
    m_policy->setCurrentIndex(std::clamp(rules.FolderPolicy, 0, 1));
    form->addRow(DeviceText(kCardFolderPolicy), m_policy);
    layout->addLayout(form);
    m_rename = new QCheckBox(DeviceText(kNameRename), this);
    m_rename->setObjectName(QStringLiteral("c3400"));
    m_rename->setChecked(rules.RenameFiles != 0);
    layout->addWidget(m_rename);
    auto* templateRow = new QHBoxLayout;
    m_template = new QLineEdit(QString::fromStdU16String(RuleText(rules.NameTemplate)), this);
    m_template->setObjectName(QStringLiteral("c3099"));
    m_template->setMaxLength(255);
    // An empty stored template is replaced by four number signs, so there is something to work
    // from when renaming is switched on.
    if (m_template->text().isEmpty())
        m_template->setText(QStringLiteral("####"));
    m_edit = new QPushButton(DeviceText(kCardEditTemplate), this);
    m_edit->setObjectName(QStringLiteral("c3135"));
    templateRow->addWidget(m_template, 1);
    templateRow->addWidget(m_edit);
    layout->addLayout(templateRow);
    m_rotate = new QCheckBox(DeviceText(kNameRotate), this);
    m_rotate->setObjectName(QStringLiteral("c3427"));
    m_rotate->setChecked(rules.AutoRotate != 0);
    layout->addWidget(m_rotate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CAcquireCardFolderDlg::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Used as a slot and also called once directly, because toggled does not fire for the state
    // the box had before the connection was made.
    const auto enable = [this] {
        m_template->setEnabled(m_rename->isChecked());
        m_edit->setEnabled(m_rename->isChecked());
    };
    QObject::connect(m_rename, &QCheckBox::toggled, this, enable);
    enable();
    QObject::connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    QObject::connect(m_edit, &QPushButton::clicked, this, [this] {
        // Opened with an empty pickFields and without a sample, where the name page passes both
        // when it has them: this dialog knows only the rules and no device.
        CAcquireEditTemplateDlg editor(this, {});
        editor.SetTemplate(m_template->text().toStdU16String());
        if (editor.exec() == QDialog::Accepted)
            m_template->setText(QString::fromStdU16String(editor.GetTemplate()));
    });
}

// The folder is trimmed before the test, so one made of blanks counts as empty. In that case the
// message is shown, the rules stay untouched and the dialog stays open, since QDialog::accept is
// not reached.
void CAcquireCardFolderDlg::accept()
{
    const std::u16string folder = m_folder->text().trimmed().toStdU16String();
    // The card's pictures need somewhere to go.
    if (folder.empty()) {
        const std::u16string text = orquil::lang::LoadString(kCardFolderNeeded);
        const std::u16string caption = orquil::lang::LoadString(kCardFolderTitle);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetRuleText(m_rules.DestinationRoot, folder);
    SetRuleText(m_rules.NameTemplate, m_template->text().toStdU16String());
    m_rules.FolderPolicy = m_policy->currentIndex();
    m_rules.RenameFiles = m_rename->isChecked() ? 1 : 0;
    m_rules.AutoRotate = m_rotate->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

CAcquireSyncSettings::CAcquireSyncSettings(IAcquireDeviceHost& host, AcquireSyncRules& rules)
    : m_host(host), m_rules(rules)
{
    SetHeader(DeviceText(kSyncSettingsTitle), DeviceText(kSyncSettingsSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Builds one labelled set of radio buttons and fills the member array handed in. Each set has
    // its own button group, so the three questions are answered independently, and any click
    // updates the detail buttons.
    const auto group = [this, layout](UINT label, QRadioButton** radios, int count) {
        layout->addWidget(new QLabel(DeviceText(label), this));
        auto* buttons = new QButtonGroup(this);
        for (int i = 0; i < count; ++i) {
            radios[i] = new QRadioButton(DeviceText(label + 1 + static_cast<UINT>(i)), this);
            buttons->addButton(radios[i], i);
            layout->addWidget(radios[i]);
        }
        QObject::connect(buttons, &QButtonGroup::idClicked, this, [this] { EnableButtons(); });
    };
    group(kSyncPicturesLabel, m_choose, 2);
    group(kSyncWhereLabel, m_destination, 3);
    group(kSyncAfterLabel, m_delete, 3);
    m_deleteSettings = new QPushButton(DeviceText(kSyncDeleteButton), this);
    m_deleteSettings->setObjectName(QStringLiteral("c3629"));
    m_folderSettings = new QPushButton(DeviceText(kCardFolderButton), this);
    m_folderSettings->setObjectName(QStringLiteral("c3628"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_folderSettings);
    row->addWidget(m_deleteSettings);
    layout->addLayout(row);
    layout->addStretch(1);
    QObject::connect(m_deleteSettings, &QPushButton::clicked, this, [this] {
        // The dialog gets a copy, and only the six fields it is about are taken over afterwards. A
        // runDeleteSettings function, when set, takes the place of the dialog and works on the
        // same copy.
        AcquireSyncRules edited = m_rules;
        const bool ok = runDeleteSettings ? runDeleteSettings(edited) : [&] {
            CAcquireSyncDeleteSettings dialog(edited, this);
            return dialog.exec() == QDialog::Accepted;
        }();
        if (!ok)
            return;
        m_rules.DeleteChoice = edited.DeleteChoice;
        m_rules.DeleteRule = edited.DeleteRule;
        m_rules.FreePercent = edited.FreePercent;
        m_rules.RoomForImages = edited.RoomForImages;
        m_rules.AgeCount = edited.AgeCount;
        m_rules.AgeUnit = edited.AgeUnit;
        // Accepting the details implies the third choice. Setting it from code sends no idClicked,
        // hence the direct call to EnableButtons after it.
        m_delete[2]->setChecked(true);
        EnableButtons();
    });
    QObject::connect(m_folderSettings, &QPushButton::clicked, this, [this] {
        AcquireSyncRules edited = m_rules;
        const bool ok = runFolderSettings ? runFolderSettings(edited) : [&] {
            CAcquireCardFolderDlg dialog(edited, this);
            return dialog.exec() == QDialog::Accepted;
        }();
        if (!ok)
            return;
        m_rules.RenameFiles = edited.RenameFiles;
        m_rules.AutoRotate = edited.AutoRotate;
        m_rules.ExtraOption = edited.ExtraOption;
        m_rules.FolderPolicy = edited.FolderPolicy;
        // Text rules are carried over through RuleText and SetRuleText, as everywhere here, and
        // not by assigning the fields.
        SetRuleText(m_rules.NameTemplate, RuleText(edited.NameTemplate));
        SetRuleText(m_rules.DestinationRoot, RuleText(edited.DestinationRoot));
        m_destination[2]->setChecked(true);
        EnableButtons();
    });
    // ChooseImages has two states, so any value but 0 means the second button. The other two modes
    // are clamped, so a stored number out of range still ticks one button and StoreRules finds an
    // answer.
    m_choose[m_rules.ChooseImages != 0 ? 1 : 0]->setChecked(true);
    m_destination[std::clamp(m_rules.DestinationMode, 0, 2)]->setChecked(true);
    m_delete[std::clamp(m_rules.DeleteMode, 0, 2)]->setChecked(true);
    EnableButtons();
}

// The details can be opened only while the third button of their group is chosen, since they apply
// to that choice alone.
void CAcquireSyncSettings::EnableButtons()
{
    m_deleteSettings->setEnabled(m_delete[2]->isChecked());
    m_folderSettings->setEnabled(m_destination[2]->isChecked());
}

// In each group the index of the ticked button is the stored mode. Run it before reading the modes
// from the rules, because clicks alone do not change them.
void CAcquireSyncSettings::StoreRules()
{
    m_rules.ChooseImages = m_choose[1]->isChecked() ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        if (m_destination[i]->isChecked())
            m_rules.DestinationMode = i;
        if (m_delete[i]->isChecked())
            m_rules.DeleteMode = i;
    }
}

bool CAcquireSyncSettings::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
    return true;
}

// The rules are stored first, because the next page depends on them. Choosing pictures by hand
// leads to the picture page. Otherwise DestinationMode 0 leads to the name page, and 1 or 2 goes
// straight to copying, the folder being settled by the rules.
int CAcquireSyncSettings::OnWizardNext()
{
    m_host.PushPage(IDD_ACQUIRE_SYNC_SETTINGS);
    StoreRules();
    if (m_rules.ChooseImages == 1)
        return IDD_ACQUIRE_IMAGES;
    return m_rules.DestinationMode != 0 ? IDD_ACQUIRE_PROGRESS : IDD_ACQUIRE_NAME;
}

// Returns to the page last pushed. This need not be the one before it in order, since going
// forward can leave pages out. With nothing to pop, the sheet's own order applies.
int CAcquireSyncSettings::OnWizardBack()
{
    const int id = m_host.PopPage();
    return id > 0 ? id : orquil::ui::kWizardDefaultPage;
}

// ---------------------------------------------------------------------------------------------

CAcquireSyncSettingsDlg::CAcquireSyncSettingsDlg(AcquireSyncRules& rules, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DeviceText(kSyncSettingsTitle));
    auto* layout = new QVBoxLayout(this);
    m_page = new CAcquireSyncSettings(*this, rules);
    layout->addWidget(m_page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The radio choices live in the buttons until now, so they have to be stored before the dialog
// closes with success.
void CAcquireSyncSettingsDlg::accept()
{
    m_page->StoreRules();
    QDialog::accept();
}

// Decodes the rules from the record's bytes, lets them be edited and encodes them back. It returns
// false and leaves the record alone when the bytes cannot be decoded or the dialog is not
// accepted. A given run function replaces exec; the radio choices reach the copy through accept,
// so run has to go that way before it returns true.
bool EditAcquireCardRules(QWidget* parent, CDBSyncDeviceRec& record,
                          const std::function<bool(CAcquireSyncSettingsDlg&)>& run)
{
    std::optional<AcquireSyncRules> rules = SyncRulesFromBytes(record.Rules.Get(), record.Rules.GetLength());
    if (!rules)
        return false;
    // The dialog edits a copy: Cancel leaves the record as it was.
    AcquireSyncRules edited = *rules;
    CAcquireSyncSettingsDlg dialog(edited, parent);
    const bool accepted = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    const std::vector<std::uint8_t> bytes = SyncRulesToBytes(edited);
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return true;
}

// ---------------------------------------------------------------------------------------------

CAcquireImages::CAcquireImages(IAcquireDeviceHost& host, bool deleteVariant)
    : m_host(host), m_deleteVariant(deleteVariant)
{
    SetHeader(DeviceText(deleteVariant ? kImagesDeleteTitle : kImagesChoiceTitle), DeviceText(deleteVariant ? kImagesDeleteSubtitle : kImagesChoiceSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("c3091"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setWordWrap(true);
    m_list->setIconSize(QSize(48, 48));
    m_list->setGridSize(QSize(128, 96));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_tickAll = new QPushButton(DeviceText(kImagesTickAll), this);
    m_tickAll->setObjectName(QStringLiteral("c3127"));
    m_untickAll = new QPushButton(DeviceText(kImagesUntickAll), this);
    m_untickAll->setObjectName(QStringLiteral("c3129"));
    buttons->addWidget(m_tickAll);
    buttons->addWidget(m_untickAll);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    QObject::connect(m_tickAll, &QPushButton::clicked, this, [this] { TickAll(); });
    QObject::connect(m_untickAll, &QPushButton::clicked, this, [this] { UntickAll(); });
    // itemChanged is sent for code changes as well as for the user's ticks, and for icons and data
    // too. The handler therefore relies on m_showingChecks, or on blocked signals, to tell them
    // apart.
    QObject::connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnItemChanged(item); });
}

// The worker uses members of this page, among them the stop flag, so it has to end before they are
// destroyed.
CAcquireImages::~CAcquireImages()
{
    StopThumbnails();
}

// Ends the worker after the picture it is reading. The flag is cleared again so that
// StartThumbnails can be used later.
void CAcquireImages::StopThumbnails()
{
    m_stopThumbnails = true;
    if (m_thumbnails.joinable())
        m_thumbnails.join();
    m_stopThumbnails = false;
}

// Starts a worker that fills in the icons not shown yet. All that concerns the list is gathered
// first on the user-interface thread; the worker gets the paths, the icon size and the controller.
// The controller must stay alive until StopThumbnails has joined.
void CAcquireImages::StartThumbnails()
{
    StopThumbnails();
    if (!m_controller)
        return;
    // Rows that show their picture already are not read again.
    std::vector<QString> paths;
    // A row that already has its picture gets an empty path instead of being left out, so that the
    // position in this vector stays equal to the row number.
    for (int row = 0; row < m_controller->GetCount(); ++row)
        paths.push_back(HasThumbnail(row) ? QString() : QString::fromStdU16String(m_controller->GetItemSourcePath(row)));
    const QSize box = m_list->iconSize();
    QPointer<CAcquireImages> self(this);
    CAcquireFLController* controller = m_controller;
    const bool localFiles = m_controller->HasLocalFiles();
    m_thumbnails = std::thread([this, self, controller, localFiles, paths = std::move(paths), box,
                                program = m_host.PictureReader()] {
        for (std::size_t row = 0; row < paths.size() && !m_stopThumbnails; ++row) {
            if (paths[row].isEmpty())
                continue;
            // A file of a camera has its small image on the device, not a local file.
            std::vector<std::uint8_t> deviceThumbnail;
            // ReadAcquirePicture prefers the bytes over the path. A device file without a small
            // image is passed over here, as its path names nothing that could be opened locally.
            if (!localFiles) {
                deviceThumbnail = controller->ReadItemThumbnail(static_cast<int>(row));
                if (deviceThumbnail.empty())
                    continue;
            }
            // Pictures only, read at the icon's size.
            const QImage image = ReadAcquirePicture(deviceThumbnail, paths[row], box, program);
            if (image.isNull())
                continue;
            QMetaObject::invokeMethod(
                self.data(), [self, row, image, path = paths[row]] {
                    // By the time this runs, the page may be gone or the list shorter, so both are
                    // tested. The tooltip holds the source path set by FillList and shows whether
                    // the row still stands for the same file.
                    if (!self || static_cast<int>(row) >= self->m_list->count())
                        return;
                    QListWidgetItem* item = self->m_list->item(static_cast<int>(row));
                    if (item->toolTip() != path)
                        return; // the list was filled anew meanwhile
                    // Setting the icon and the mark would send itemChanged, which OnItemChanged
                    // would take for a tick by the user.
                    const QSignalBlocker blocker(self->m_list);
                    item->setIcon(QIcon(QPixmap::fromImage(image)));
                    item->setData(Qt::UserRole + 2, true);
                },
                Qt::QueuedConnection);
        }
    });
}

// Reads the mark set when a picture was put in place. A row outside the list has no item and
// counts as without a picture.
bool CAcquireImages::HasThumbnail(int row) const
{
    QListWidgetItem* item = m_list->item(row);
    return item && item->data(Qt::UserRole + 2).toBool();
}

// The worker is stopped before anything else because it holds the controller's pointer. With
// m_controller null, the next OnSetActive asks the host for a controller again and refills the
// list.
void CAcquireImages::ResetList()
{
    StopThumbnails();
    m_showingChecks = true;
    m_list->clear();
    m_showingChecks = false;
    m_controller = nullptr;
}

// Makes one item for each controller row in the same order; the other methods rely on list row and
// controller row being the same number. The flag keeps the changes to the new items from being
// taken as ticks. Without a controller the list is just emptied.
void CAcquireImages::FillList()
{
    m_showingChecks = true;
    m_list->clear();
    if (m_controller) {
        for (int row = 0; row < m_controller->GetCount(); ++row) {
            auto* item = new QListWidgetItem(QString::fromStdU16String(m_controller->GetItemFileName(row)), m_list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
            item->setToolTip(QString::fromStdU16String(m_controller->GetItemSourcePath(row)));
        }
    }
    m_showingChecks = false;
    ShowChecks();
}

// The controller holds the ticks and the list only displays them. Every change goes to the
// controller first and is then shown for all rows by this method.
void CAcquireImages::ShowChecks()
{
    if (!m_controller)
        return;
    m_showingChecks = true;
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(m_controller->IsChecked(row) ? Qt::Checked : Qt::Unchecked);
    m_showingChecks = false;
}

// Passes a tick made by the user to the controller. The guard drops changes made by this page
// itself, which would otherwise come back here from ShowChecks.
void CAcquireImages::OnItemChanged(QListWidgetItem* item)
{
    if (m_showingChecks || !m_controller || !item)
        return;
    const int row = m_list->row(item);
    const bool checked = item->checkState() == Qt::Checked;
    if (item->isSelected()) {
        // A tick changed on a selected picture changes every selected one alike.
        std::vector<int> selected;
        for (QListWidgetItem* other : m_list->selectedItems())
            selected.push_back(m_list->row(other));
        // The list has already flipped this row, so the controller's row is set to the state
        // before the click, and ToggleSelectedChecks then does the change for the row and the
        // others together. If row 2 was just ticked, it goes in as not ticked.
        m_controller->SetCheck(row, !checked);
        m_controller->ToggleSelectedChecks(row, selected);
    } else {
        m_controller->SetCheck(row, checked);
    }
    ShowChecks();
    UpdateButtons();
}

void CAcquireImages::TickAll()
{
    if (!m_controller)
        return;
    m_controller->SetAllChecks(true);
    ShowChecks();
    UpdateButtons();
}

void CAcquireImages::UntickAll()
{
    if (!m_controller)
        return;
    m_controller->SetAllChecks(false);
    ShowChecks();
    UpdateButtons();
}

// Back is off on the first page and in the delete variant. Next needs a ticked picture, except
// when deleting from a card, where ticking none is a valid answer. The choice page at index 0 with
// nothing ticked thus gets flags 0 and neither button.
void CAcquireImages::UpdateButtons()
{
    orquil::ui::CPropertySheet* sheet = Sheet();
    if (!sheet)
        return;
    unsigned flags = 0;
    if (sheet->GetActiveIndex() > 0 && !m_deleteVariant)
        flags |= orquil::ui::PSWIZB_BACK;
    if ((m_controller && m_controller->CheckedCount() > 0) || (m_deleteVariant && m_host.IsSyncMode()))
        flags |= orquil::ui::PSWIZB_NEXT;
    sheet->SetWizardButtons(flags);
}

// The first visit takes the controller from the host and fills the list; later visits keep it
// until ResetList. The pictures are started each time because OnKillActive stops them, and only
// rows without one are read. The buttons come last, since they depend on the ticks set just
// before.
bool CAcquireImages::OnSetActive()
{
    if (!m_controller) {
        m_controller = m_host.GetController();
        FillList();
        if (m_controller)
            m_controller->StartThumbnailFetch();
    }
    StartThumbnails();
    // Every visit ticks the card's new pictures afresh.
    if (m_host.IsSyncMode() && !m_deleteVariant && m_controller) {
        m_host.CheckNewDeviceImages();
        // The host changes the ticks in the controller, so they have to be shown anew; what the
        // user ticked on an earlier visit may change by this.
        ShowChecks();
    }
    UpdateButtons();
    return true;
}

// No worker goes on reading from the controller once another page is shown.
bool CAcquireImages::OnKillActive()
{
    StopThumbnails();
    return true;
}

int CAcquireImages::OnWizardNext()
{
    m_host.PushPage(IDD_ACQUIRE_IMAGES);
    if (m_host.IsSyncMode()) {
        if (m_deleteVariant) {
            // On the delete page of a card the ticks are handed to the host, which acts on them;
            // the sheet then moves on in its usual order.
            m_host.ApplyDeletePageChoice();
            return orquil::ui::kWizardDefaultPage;
        }
        // A new card whose rules already settle the destination needs no name page, so that page
        // is passed over. Mode 0 leaves the folder to the user and falls through to the default
        // order.
        if (m_host.IsNewSyncDevice() && m_host.SyncDestinationMode() != 0)
            return IDD_ACQUIRE_PROGRESS;
    }
    return orquil::ui::kWizardDefaultPage;
}

int CAcquireImages::OnWizardBack()
{
    const int id = m_host.PopPage();
    return id > 0 ? id : orquil::ui::kWizardDefaultPage;
}

// ---------------------------------------------------------------------------------------------

CAcquireName::CAcquireName(IAcquireDeviceHost& host, CAcquireOptions* options, std::u16string picturesFolder,
                           std::u16string keyPath, AcquireNameServices naming)
    : m_host(host), m_options(options), m_keyPath(std::move(keyPath)), m_naming(std::move(naming))
{
    if (m_naming.defaultTemplate.empty())
        m_naming.defaultTemplate = u"####";
    SetHeader(DeviceText(kNameTitle), DeviceText(kNameSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    m_within = new QComboBox(this);
    m_within->setObjectName(QStringLiteral("c3403"));
    auto* browse = new QPushButton(DeviceText(kNameBrowse), this);
    browse->setObjectName(QStringLiteral("c3093"));
    folderRow->addWidget(m_within, 1);
    folderRow->addWidget(browse);
    auto* folderLabel = new QLabel(DeviceText(kNameFolder), this);
    folderLabel->setBuddy(m_within);
    form->addRow(folderLabel, folderRow);
    m_newFolder = new QComboBox(this);
    m_newFolder->setObjectName(QStringLiteral("c3402"));
    m_newFolder->setEditable(true);
    form->addRow(DeviceText(kNameSubfolder), m_newFolder);
    FillNewFolderBox(*m_newFolder, m_keyPath, kAcquireFolderHistory);
    FillWithinFolderBox(*m_within, m_keyPath, kAcquireFolderHistory, picturesFolder);
    layout->addLayout(form);
    m_rename = new QCheckBox(DeviceText(kNameRename), this);
    m_rename->setObjectName(QStringLiteral("c3400"));
    layout->addWidget(m_rename);
    auto* templateRow = new QHBoxLayout;
    m_template = new QLineEdit(this);
    m_template->setObjectName(QStringLiteral("c3099"));
    templateRow->addWidget(m_template, 1);
    m_editTemplate = new QPushButton(DeviceText(kNameEditTemplate), this);
    m_editTemplate->setObjectName(QStringLiteral("c3135"));
    templateRow->addWidget(m_editTemplate);
    layout->addLayout(templateRow);
    m_sample = new QLabel(this);
    m_sample->setObjectName(QStringLiteral("c3404"));
    layout->addWidget(m_sample);
    m_rotate = new QCheckBox(DeviceText(kNameRotate), this);
    m_rotate->setObjectName(QStringLiteral("c3427"));
    layout->addWidget(m_rotate);
    m_delete = new QCheckBox(DeviceText(kNameDelete), this);
    m_delete->setObjectName(QStringLiteral("c3094"));
    layout->addWidget(m_delete);
    layout->addStretch(1);
    if (m_options) {
        m_rename->setChecked(m_options->AcquireRenameFiles != 0);
        m_template->setText(QString::fromStdU16String(m_options->AcquireNameTemplate.empty()
                                                          ? m_naming.defaultTemplate
                                                          : m_options->AcquireNameTemplate));
        m_rotate->setChecked(m_options->AcquireAutoRotate != 0);
        m_delete->setChecked(m_options->AcquireDeleteFiles != 0);
    }
    QObject::connect(browse, &QPushButton::clicked, this, [this] {
        // The folder itself is kept in the item's data; OnWizardNext reads it from there too, so
        // the shown text is never used as a path.
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), m_within->currentData().toString());
        if (chosen.isEmpty())
            return;
        // A link chosen stands for its folder.
        const QString canonical = QFileInfo(chosen).canonicalFilePath();
        // The canonical path is empty when it cannot be resolved, and the chosen path is then
        // taken as it is.
        AddFolder((canonical.isEmpty() ? chosen : canonical).toStdU16String(), true);
    });
    QObject::connect(m_editTemplate, &QPushButton::clicked, this, [this] { OnEditTemplate(); });
    QObject::connect(m_rename, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    QObject::connect(m_template, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    UpdateSample();
}

// The combo boxes are children of the page and are destroyed only after this body, so their
// contents can still be read here.
CAcquireName::~CAcquireName()
{
    SaveFolderLists();
}

void CAcquireName::AddFolder(const std::u16string& folder, bool atTop)
{
    AddFolderToBox(*m_within, folder, atTop);
}

// Saves once in the life of the page: after a direct call the one from the destructor does
// nothing, and entries changed in between are not written.
void CAcquireName::SaveFolderLists()
{
    if (m_saved)
        return;
    m_saved = true;
    SaveFolderBoxes(*m_newFolder, *m_within, m_keyPath, kAcquireFolderHistory);
}

// Makes the name for the first row, whether it is ticked or not, with counter 1, and adds that
// file's own extension: from IMG_1.JPG it takes ".JPG". It returns false with an empty name when
// there is no file to try on.
bool CAcquireName::ExpandSample(const std::u16string& nameTemplate, std::u16string& name) const
{
    name.clear();
    CAcquireFLController* controller = m_host.GetController();
    if (!controller || controller->GetCount() <= 0)
        return false;
    // A file the device holds as a local file is read for its fields; any other keeps its
    // tokens as written until it is copied.
    const std::u16string first = controller->GetItemFileName(0);
    const std::u16string source = controller->HasLocalFiles() ? controller->GetItemSourcePath(0) : std::u16string();
    // The fallback returns each token unchanged. The formatter is a local that is passed by
    // address, so it may be used only during the call below.
    const orquil::import::TemplateTokenFormatter tokens =
        m_naming.tokens && !source.empty() ? m_naming.tokens(source)
                                           : orquil::import::TemplateTokenFormatter(
                                                 [](std::u16string_view t) { return std::u16string(t); });
    ExpandNameTemplate(nameTemplate, name, &tokens, 1);
    const std::size_t dot = first.rfind(u'.');
    if (dot != std::u16string::npos)
        name += first.substr(dot);
    return true;
}

// Brings the template controls and the sample line in step with the rename box. With renaming off,
// the sample is the first file's own name; without a file the placeholder is replaced by nothing.
void CAcquireName::UpdateSample()
{
    m_template->setEnabled(m_rename->isChecked());
    m_editTemplate->setEnabled(m_rename->isChecked());
    std::u16string text;
    if (m_rename->isChecked()) {
        ExpandSample(m_template->text().toStdU16String(), text);
    } else if (CAcquireFLController* controller = m_host.GetController(); controller && controller->GetCount() > 0) {
        text = controller->GetItemFileName(0);
    }
    m_sample->setText(DeviceText(kNameSample).replace(QStringLiteral("%1"), QString::fromStdU16String(text)));
}

void CAcquireName::OnEditTemplate()
{
    CAcquireEditTemplateDlg editor(this, m_naming.pickFields);
    editor.SetTemplate(m_template->text().toStdU16String());
    CAcquireFLController* controller = m_host.GetController();
    // The editor gets a sample function only when there is a file to make one from. The function
    // refers to this page, which outlives the local editor.
    if (controller && controller->GetCount() > 0)
        editor.SetSample([this](const std::u16string& nameTemplate, std::u16string& name) {
            return ExpandSample(nameTemplate, name);
        });
    if (editor.exec() == QDialog::Accepted)
        m_template->setText(QString::fromStdU16String(editor.GetTemplate()));
    UpdateSample();
}

bool CAcquireName::OnSetActive()
{
    CAcquireFLController* controller = m_host.GetController();
    // Deleting is offered only where the device allows it, and a card's rules decide it there.
    m_delete->setVisible(!m_host.IsSyncMode());
    m_delete->setEnabled(controller && controller->CanDeleteFromDevice());
    // A disabled box must not keep its tick, because OnWizardNext stores the tick without asking
    // whether the box is enabled.
    if (!m_delete->isEnabled())
        m_delete->setChecked(false);
    UpdateSample();
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
    return true;
}

// Checks the folder and makes it before anything is stored. Each refusal shows a message with the
// path and stays on the page, so the destination, the rules or options and the page stack change
// only once all tests have passed.
int CAcquireName::OnWizardNext()
{
    const std::u16string parent = m_within->currentData().toString().toStdU16String();
    std::u16string folder = parent;
    std::u16string subfolder = m_newFolder->currentText().trimmed().toStdU16String();
    // The subfolder has to stay a single name, so a slash and characters not allowed in names
    // become a dash: "May/June" turns into "May-June". An empty text, "." and ".." add nothing,
    // and the pictures go into the parent itself.
    for (char16_t& c : subfolder)
        if (orquil::import::IsInvalidNameChar(c) || c == u'/')
            c = u'-';
    if (!subfolder.empty() && subfolder != u"." && subfolder != u"..")
        folder += u"/" + subfolder;
    const auto refuse = [](UINT id, const std::u16string& path) {
        const std::u16string text = QString::fromStdU16String(orquil::lang::LoadString(id))
                                        .replace(QStringLiteral("%1"), QString::fromStdU16String(path))
                                        .toStdU16String();
        const std::u16string caption = orquil::lang::LoadString(kDeviceCaption);
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONERROR);
        return orquil::ui::kWizardStay;
    };
    // The parent is one the user chose: one that is gone (a drive taken out) is not made again.
    if (parent.empty() || !IsFolderWritable(parent))
        return refuse(kNameFolderFailed, parent);
    std::error_code ec;
    const std::filesystem::path target(folder);
    // Remembered so that a refusal for lack of room can take away a folder made just now and leave
    // one that was there before.
    const bool existed = std::filesystem::exists(target, ec);
    std::filesystem::create_directories(target, ec);
    // Judged by the outcome and not by the error code of the creation: what counts is that a
    // folder stands there now, whoever made it.
    if (!std::filesystem::is_directory(target, ec))
        return refuse(kNameFolderFailed, folder);
    if (!m_host.IsSyncMode()) {
        // Two ticked files of 3,000,000 bytes need 6,050,000. Free space that cannot be found out
        // counts as too little. For a card this check is left out.
        std::uint64_t needed = kNameSpareBytes;
        if (CAcquireFLController* controller = m_host.GetController())
            for (int row = 0; row < controller->GetCount(); ++row)
                if (controller->IsChecked(row))
                    needed += controller->GetItemSize(row);
        const std::optional<std::uint64_t> free = FolderFreeBytes(folder);
        if (!free || *free < needed) {
            // The parent was shown to exist above, so at most this last level is new, and removing
            // it restores the earlier state. The call takes away only an empty folder.
            if (!existed)
                std::filesystem::remove(target, ec);
            return refuse(kNameNoRoom, folder);
        }
    }
    m_destination = folder;
    if (AcquireSyncRules* rules = m_host.SyncRules()) {
        // A card's run is named and turned by its rules: the choices made here go there.
        rules->RenameFiles = m_rename->isChecked() ? 1 : 0;
        rules->AutoRotate = m_rotate->isChecked() ? 1 : 0;
        // The subfolder and the parent go into separate rules, so the root must not contain the
        // subfolder. A subfolder that does not pass as a name component is stored as empty.
        SetRuleText(rules->SubfolderName, orquil::import::IsSafeNameComponent(subfolder) ? subfolder : u"");
        SetRuleText(rules->NameTemplate, m_template->text().toStdU16String());
        SetRuleText(rules->DestinationRoot, parent);
    } else if (m_options) {
        m_options->AcquireRenameFiles = m_rename->isChecked() ? 1 : 0;
        m_options->AcquireNameTemplate = m_template->text().toStdU16String();
        m_options->AcquireAutoRotate = m_rotate->isChecked() ? 1 : 0;
        m_options->AcquireDeleteFiles = m_delete->isChecked() ? 1 : 0;
    }
    m_host.PushPage(IDD_ACQUIRE_NAME);
    return orquil::ui::kWizardDefaultPage;
}

int CAcquireName::OnWizardBack()
{
    const int id = m_host.PopPage();
    return id > 0 ? id : orquil::ui::kWizardDefaultPage;
}

// ---------------------------------------------------------------------------------------------

CAcquireProgress::CAcquireProgress(IAcquireDeviceHost& host) : m_host(host)
{
    SetHeader(DeviceText(kProgressTitle), DeviceText(kProgressSubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("c3439"));
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    m_action = new QLabel(this);
    m_action->setObjectName(QStringLiteral("c10377"));
    m_action->hide();
    layout->addWidget(m_action);
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("c3116"));
    layout->addWidget(m_folder);
    m_target = new QLabel(this);
    m_target->setObjectName(QStringLiteral("c3117"));
    layout->addWidget(m_target);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("c3072"));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("c3115"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(kPreviewBox);
    layout->addWidget(m_preview, 1);
}

// Both flags are set before the join. The worker may be waiting for an answer to the duplicate
// question, which this thread cannot give while it is blocked here; m_closing ends that wait, and
// m_cancel ends the copy.
CAcquireProgress::~CAcquireProgress()
{
    m_cancel = true;
    m_closing = true;
    Join();
}

void CAcquireProgress::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

// Back and Next are switched off while the copy runs; OnTransferDone moves the wizard on.
bool CAcquireProgress::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(0);
    StartTransfer();
    return true;
}

// Prepares the run on the user-interface thread and leaves the copying to a worker. It acts once
// for each page object, so showing the page again starts no second copy. On the early ways out
// m_done is set as well, since WaitForTransfer and OnQueryCancel go by it.
void CAcquireProgress::StartTransfer()
{
    if (m_started)
        return;
    m_started = true;
    CAcquireFLController* controller = m_host.GetController();
    if (!controller || m_cancel) {
        m_done = true;
        return;
    }
    // The fetching of small images is ended before the copy starts to use the same controller.
    controller->StopThumbnailFetch();
    const AcquireTransferSettings settings = m_host.TransferSettings();
    m_folder->setText(QString::fromStdU16String(settings.destination));
    if (settings.refusal != 0) {
        // Nothing to copy, or nowhere to copy it: said once, and the wizard ends.
        m_cancel = true;
        m_done = true;
        const std::u16string text = QString::fromStdU16String(orquil::lang::LoadString(settings.refusal))
                                        .replace(QStringLiteral("%1"), QString::fromStdU16String(settings.destination))
                                        .toStdU16String();
        const std::u16string caption = orquil::lang::LoadString(kDeviceCaption);
        QPointer<CAcquireProgress> self(this);
        // Queued, so that the message opens after the page change has finished and not in the
        // middle of it. The page is tested again after the message box, which runs its own event
        // loop and may outlast it. With m_done set, the cancel it presses is let through by
        // OnQueryCancel.
        QMetaObject::invokeMethod(
            this,
            [self, text, caption, folder = settings.refusal == kNameFolderFailed] {
                MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                            MB_OK | (folder ? MB_ICONERROR : MB_ICONINFORMATION));
                if (self && self->Sheet())
                    self->Sheet()->PressButton(orquil::ui::PSBTN_CANCEL);
            },
            Qt::QueuedConnection);
        return;
    }
    AcquireTransferServices services = m_host.TransferServices();
    QPointer<CAcquireProgress> self(this);
    // The duplicate question is the user's: asked on the user-interface thread while the copy
    // waits for the answer.
    // A page that goes ends the wait with no answer, which stops the copy.
    if (services.askDuplicate) {
        // The original question is copied into the capture before the member is replaced; the new
        // function thus calls the old one and not itself.
        services.askDuplicate = [this, self, ask = services.askDuplicate] {
            struct Answer {
                std::mutex mutex;
                std::condition_variable ready;
                bool given = false;
                int value = kDuplicateAsk;
            };
            // Shared by both threads, because the worker may give up waiting while the question is
            // still open; a late answer then still has somewhere to go.
            auto answer = std::make_shared<Answer>();
            QMetaObject::invokeMethod(
                self.data(), [answer, ask] {
                    // The question is asked before the lock is taken, so the waiting worker can
                    // still wake up and look at m_closing while the user decides.
                    const int value = ask();
                    std::lock_guard lock(answer->mutex);
                    answer->value = value;
                    answer->given = true;
                    answer->ready.notify_all();
                },
                Qt::QueuedConnection);
            std::unique_lock lock(answer->mutex);
            while (!answer->given && !m_closing)
                answer->ready.wait_for(lock, std::chrono::milliseconds(50));
            return answer->given ? answer->value : kDuplicateAsk;
        };
    }
    // The picture of each file is read on the worker, at the box's size, and shown here.
    services.preview = [self, program = m_host.PictureReader()](const std::vector<std::uint8_t>& deviceImage,
                                                                 const std::u16string& path) {
        const QImage image = ReadAcquirePicture(deviceImage, QString::fromStdU16String(path), kPreviewBox, program);
        if (image.isNull())
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, image] {
                if (self)
                    self->m_preview->setPixmap(QPixmap::fromImage(image));
            },
            Qt::QueuedConnection);
    };
    // The host's own progress function is kept and called first, on the worker; the display
    // follows through a queued call.
    auto progress = services.progress;
    services.progress = [self, progress](std::uint64_t done, std::uint64_t total, const std::u16string& target) {
        if (progress)
            progress(done, total, target);
        QMetaObject::invokeMethod(
            self.data(), [self, done, total, target] {
                if (self)
                    self->OnProgress(done, total, target);
            },
            Qt::QueuedConnection);
    };
    // Settings and services are copied into the thread because the locals here are gone long
    // before it ends. The result is sent last, and queued calls to one object keep their order, so
    // OnTransferDone runs after the final progress display.
    m_worker = std::thread([this, self, controller, settings, services] {
        AcquireTransferResult result = RunAcquireTransfer(*controller, settings, services, m_cancel);
        QMetaObject::invokeMethod(
            self.data(), [self, result = std::move(result)]() mutable {
                if (self)
                    self->OnTransferDone(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// Divides by a thousandth of the total instead of multiplying done by 1000, which cannot overflow.
// With 5,000,000 in total a step is 5000, and 2,500,000 done gives 500. The division rounds down,
// so a total of 1999 has step 1 and the end would be 1999; the cap holds it at 1000.
void CAcquireProgress::OnProgress(std::uint64_t done, std::uint64_t total, const std::u16string& target)
{
    // Steps of a thousandth of the total; a total below a thousand bytes never moves the bar.
    const std::uint64_t step = total / 1000;
    if (step != 0)
        m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(done / step, 1000)));
    m_target->setText(QString::fromStdU16String(target));
}

CAquireErrorDlg::CAquireErrorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DeviceText(kDeviceCaption));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(DeviceText(kTransferFailures), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("c3442"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(460, 300);
}

// Takes the text of FailureText, one name to a line. The last line break is cut off so that no
// empty line follows: "a\r\nb\r\n" becomes two lines.
void CAquireErrorDlg::SetMessageText(const std::u16string& text)
{
    QString lines = QString::fromStdU16String(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    m_text->setPlainText(lines);
}

// Runs on the user-interface thread when the worker has finished. Failures are told first, even
// for a cancelled run; then a cancel closes the wizard, the host may take over, or the next page
// follows.
void CAcquireProgress::OnTransferDone(AcquireTransferResult result)
{
    // Sending this call was the worker's last act, so the join is short; it leaves the thread
    // object ready to be destroyed.
    Join();
    m_result = std::move(result);
    m_done = true;
    const std::u16string caption = orquil::lang::LoadString(kDeviceCaption);
    if (!m_result.failed.empty()) {
        CAquireErrorDlg dialog(Sheet() ? static_cast<QWidget*>(Sheet()) : this);
        dialog.SetMessageText(m_result.FailureText());
        dialog.exec();
    }
    if (m_result.deleteFailed) {
        const std::u16string text = orquil::lang::LoadString(kDeviceDeleteFailed);
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONWARNING);
    }
    orquil::ui::CPropertySheet* sheet = Sheet();
    // Both are asked, since the user may have cancelled after the worker ended but before this
    // call ran.
    if (m_cancel || m_result.cancelled) {
        if (sheet)
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        return;
    }
    // The whole result, with its aborted flag, goes to the host. When the host returns true it
    // decides how the wizard goes on, and the page stays as it is.
    if (m_host.OnTransferFinished(m_result))
        return;
    if (sheet) {
        // Next has been off since the page opened, so it is switched on before it is pressed.
        sheet->SetWizardButtons(orquil::ui::PSWIZB_NEXT);
        sheet->PressButton(orquil::ui::PSBTN_NEXT);
    }
}

// Reuses the page to show a deletion that follows the copy. The first call changes the texts and
// hides the picture; later ones update only the file and the bar. The folder line comes from the
// first path and is not changed afterwards.
void CAcquireProgress::ShowCleanup(std::size_t index, std::size_t count, const std::u16string& path)
{
    if (!m_cleaningUp) {
        m_cleaningUp = true;
        m_note->setText(DeviceText(kCleanupNote));
        m_note->show();
        m_action->setText(DeviceText(kCleanupAction));
        m_action->show();
        m_folder->setText(QString::fromStdU16String(std::filesystem::path(path).parent_path().u16string()));
        m_preview->hide();
    }
    m_target->setText(QString::fromStdU16String(path));
    // The files deleted before this one.
    m_progress->setValue(count == 0 ? 0 : static_cast<int>(std::min<std::size_t>(index, count) * 1000 / count));
}

// Lets the sheet close only when no copy is running. Otherwise it asks the worker to stop, shows
// that on the disabled button and refuses for now; OnTransferDone presses Cancel again once m_done
// is set, and this method then agrees.
bool CAcquireProgress::OnQueryCancel()
{
    m_cancel = true;
    if (m_done || !m_started)
        return true;
    // The copy stops at its next file; its end closes the wizard.
    if (orquil::ui::CPropertySheet* sheet = Sheet()) {
        sheet->CancelButton()->setText(DeviceText(kStopping));
        sheet->CancelButton()->setEnabled(false);
    }
    return false;
}

int CAcquireProgress::OnWizardNext()
{
    m_host.PushPage(IDD_ACQUIRE_PROGRESS);
    return orquil::ui::kWizardDefaultPage;
}

int CAcquireProgress::OnWizardBack()
{
    const int id = m_host.PopPage();
    return id > 0 ? id : orquil::ui::kWizardDefaultPage;
}

// Returns whether the run ended in time. It handles events while waiting, because m_done is set by
// a queued call on this very thread and a plain sleep would never see it. A time of 0 just reports
// the present state, and -1 waits without limit.
bool CAcquireProgress::WaitForTransfer(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!m_done) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace orquil::acquire
