#include "output/builder/SlidoraDialogs.h"

#include "output/builder/BuilderTexts.h"
#include "output/slideshow/SlideShow.h"
#include "output/slideshow/SlideShowEngine.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/edits/CUpDownCtrl.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orquil::builder {

using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;
using orquil::slideshow::CSlideShow;
using orquil::slideshow::CSlideShowEngine;
using orquil::slideshow::CSlideShowItem;

namespace {

QString DlgText(UINT id)
{
    return ToQString(orquil::lang::LoadString(id));
}

int DlgSay(QWidget* owner, const std::u16string& text, UINT type)
{
    return MessageBoxW(orquil::widgets::HandleFromWidget(owner), text.c_str(), nullptr, type);
}

QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

/// The leading decimal integer of the text; 0 when there is none.
int LeadingInteger(const QString& text)
{
    long long value = 0;
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool any = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 1'000'000'000);
    }
    return any ? static_cast<int>(value) : 0;
}

/// The preview's sample pictures: soft gradients with a ring, so every transition shows.
QImage Sample(QColor from, QColor to)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(QPoint(160, 120), 60, 60);
    return image;
}

void SelectAllAndFocus(QLineEdit* edit)
{
    edit->setFocus();
    edit->selectAll();
}

std::function<int(QDialog&)>& DialogRunner()
{
    static std::function<int(QDialog&)> runner;
    return runner;
}

} // namespace

int RunSlideDialog(QDialog& dialog)
{
    if (const auto& runner = DialogRunner())
        return runner(dialog);
    return dialog.exec();
}

void SetSlideDialogRunnerForTest(std::function<int(QDialog&)> runner)
{
    DialogRunner() = std::move(runner);
}

// ---- durations

CSlidoraDurationDlg::CSlidoraDurationDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DlgText(IDS_BUILDER_DURATION_TITLE));
    auto* layout = new QFormLayout(this);
    m_slide = new QLineEdit(this);
    m_slide->setValidator(new QIntValidator(0, 999, m_slide));
    m_slide->setProperty("controlId", 3442);
    m_slideAll = new QCheckBox(DlgText(IDS_BUILDER_APPLY_ALL), this);
    m_transition = new QLineEdit(this);
    m_transition->setProperty("controlId", 3441);
    m_transitionAll = new QCheckBox(DlgText(IDS_BUILDER_APPLY_ALL), this);
    // Each edit with its spin; the spins write whole seconds into their edits.
    auto withSpin = [this](QLineEdit* edit, CUpDownCtrl*& spin, int id) {
        spin = new CUpDownCtrl(this, id, UDS_SETBUDDYINT | UDS_ARROWKEYS);
        spin->setFixedWidth(16);
        spin->SetBuddy(edit);
        edit->installEventFilter(this);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit, 1);
        row->addWidget(spin);
        return row;
    };
    layout->addRow(DlgText(IDS_BUILDER_LINK_SLIDE_TIME), withSpin(m_slide, m_slideSpin, 10346));
    layout->addRow(QString(), m_slideAll);
    layout->addRow(DlgText(IDS_BUILDER_LINK_TRANSITION_TIME), withSpin(m_transition, m_transitionSpin, 10345));
    layout->addRow(QString(), m_transitionAll);
    layout->addRow(OkCancel(this));
    connect(m_transition, &QLineEdit::textChanged, this, [this] { OnTransitionSecondsChanged(); });
}

void CSlidoraDurationDlg::OnInitDialog()
{
    m_initialised = true;
    m_transitionSpin->SetRange32(1, 30);
    m_slideSpin->SetRange32(minimumOneSecond ? 1 : 0, 99);
    m_slide->setText(QString::number(slideSeconds));
    m_transition->setText(QString::number(transitionSeconds));
    m_slideAll->setChecked(applySlideToAll != 0);
    m_transitionAll->setChecked(applyTransitionToAll != 0);
    if (focusTransition)
        QTimer::singleShot(0, m_transition, [edit = m_transition] { edit->setFocus(); });
}

bool CSlidoraDurationDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_slide || watched == m_transition)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            (watched == m_slide ? m_slideSpin : m_transitionSpin)->Step(key == Qt::Key_Up, 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int CSlidoraDurationDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CSlidoraDurationDlg::OnTransitionSecondsChanged()
{
    if (!m_initialised)
        return;
    transitionSeconds = LeadingInteger(m_transition->text());
    if (transitionSeconds > 30)
        m_transition->setText(QStringLiteral("30"));
    else if (transitionSeconds < 1)
        m_transition->setText(QStringLiteral("1"));
}

void CSlidoraDurationDlg::accept()
{
    bool ok = false;
    const int slide = m_slide->text().toInt(&ok);
    if (!ok) {
        DlgSay(this, orquil::lang::LoadString(IDS_BUILDER_DURATION_RANGE), MB_OK | MB_ICONWARNING);
        SelectAllAndFocus(m_slide);
        return;
    }
    slideSeconds = slide;
    transitionSeconds = LeadingInteger(m_transition->text());
    applySlideToAll = m_slideAll->isChecked() ? 1 : 0;
    applyTransitionToAll = m_transitionAll->isChecked() ? 1 : 0;
    QLineEdit* wrong = nullptr;
    if (slideSeconds < 1 || slideSeconds > 99)
        wrong = m_slide;
    else if (transitionSeconds < 1 || transitionSeconds > 30)
        wrong = m_transition;
    if (wrong) {
        DlgSay(this, orquil::lang::LoadString(IDS_BUILDER_DURATION_RANGE), MB_OK | MB_ICONWARNING);
        SelectAllAndFocus(wrong);
        return;
    }
    QDialog::accept();
}

// ---- caption

CSlidoraCaptionDlg::CSlidoraCaptionDlg(QWidget* parent, std::u16string text, const SlidoraServices& services)
    : QDialog(parent), caption(std::move(text)), m_services(services)
{
    setWindowTitle(DlgText(IDS_BUILDER_CAPTION_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(ToQString(caption), this);
    m_edit->setProperty("controlId", 3445);
    m_edit->setMinimumWidth(320);
    auto* insert = new QPushButton(DlgText(IDS_BUILDER_INSERT_FIELD), this);
    row->addWidget(m_edit, 1);
    row->addWidget(insert);
    layout->addLayout(row);
    m_all = new QCheckBox(DlgText(IDS_BUILDER_APPLY_ALL), this);
    layout->addWidget(m_all);
    layout->addWidget(OkCancel(this));
    connect(insert, &QPushButton::clicked, this, [this] { OnInsertField(); });
}

void CSlidoraCaptionDlg::OnInsertField()
{
    const std::optional<std::u16string> tokens = m_services.pickFields ? m_services.pickFields(this) : std::nullopt;
    if (!tokens)
        return;
    // insert() replaces the selection and is one step of the edit's undo.
    m_edit->insert(ToQString(*tokens));
    m_edit->setFocus();
}

void CSlidoraCaptionDlg::accept()
{
    caption = FromQString(m_edit->text());
    applyToAll = m_all->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---- sound

CSlidoraAudioDlg::CSlidoraAudioDlg(QWidget* parent, const CSlidoraFile* slide, const SlidoraServices& services)
    : QDialog(parent), m_services(services)
{
    setWindowTitle(DlgText(IDS_BUILDER_AUDIO_TITLE));
    auto* layout = new QVBoxLayout(this);
    m_none = new QRadioButton(DlgText(IDS_BUILDER_NO_AUDIO), this);
    m_file = new QRadioButton(DlgText(IDS_BUILDER_AUDIO_FILE), this);
    m_own = new QRadioButton(DlgText(IDS_BUILDER_OWN_AUDIO), this);
    layout->addWidget(m_none);
    layout->addWidget(m_file);
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setMinimumWidth(300);
    m_browse = new QPushButton(DlgText(IDS_BUILDER_BROWSE), this);
    row->addSpacing(20);
    row->addWidget(m_path, 1);
    row->addWidget(m_browse);
    layout->addLayout(row);
    layout->addWidget(m_own);
    m_all = new QCheckBox(DlgText(IDS_BUILDER_APPLY_ALL), this);
    layout->addWidget(m_all);
    layout->addWidget(OkCancel(this));

    if (slide) {
        mode = slide->audioMode;
        audioPath = slide->audioFile;
    }
    m_path->setText(ToQString(audioPath));
    m_own->setEnabled(slide && m_services.hasAudioAnnotation && m_services.hasAudioAnnotation(slide->path));
    (mode == 0 ? m_file : mode == 1 ? m_own : m_none)->setChecked(true);
    UpdateControls();
    for (QRadioButton* radio : {m_none, m_file, m_own})
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseAudio(); });
}

void CSlidoraAudioDlg::UpdateControls()
{
    const bool file = m_file->isChecked();
    m_path->setEnabled(file);
    m_browse->setEnabled(file);
}

void CSlidoraAudioDlg::OnBrowseAudio()
{
    audioPath = FromQString(m_path->text());
    const std::u16string filter = orquil::lang::LoadString(IDS_BUILDER_AUDIO_FILTER) + u"|*.wav;*.wma;*.mp3||";
    const std::u16string start =
        !lastFolder.empty() && (FolderExists(lastFolder) || FileExists(lastFolder)) ? lastFolder : DocumentsFolder();
    const std::optional<std::u16string> chosen = m_services.chooseAudioFile(this, start, filter);
    if (!chosen)
        return;
    audioPath = *chosen;
    m_path->setText(ToQString(audioPath));
    lastFolder = FolderOfPath(audioPath);
}

void CSlidoraAudioDlg::accept()
{
    audioPath = FromQString(m_path->text());
    mode = m_file->isChecked() ? 0 : m_own->isChecked() ? 1 : -1;
    applyToAll = m_all->isChecked() ? 1 : 0;
    if (mode == 0 && !(FileExists(audioPath) && m_services.isAudioFile(audioPath))) {
        DlgSay(this, FormatText(IDS_BUILDER_NOT_AUDIO, audioPath), MB_OK | MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

// ---- transition

std::vector<std::u16string> OfferedTransitionNames(int mode)
{
    std::vector<UINT> ids;
    if (mode == 1)
        ids = {IDS_BUILDER_FLASH_FADE, IDS_BUILDER_FLASH_SLIDE, IDS_BUILDER_FLASH_DOORS, IDS_BUILDER_FLASH_STRETCH,
               IDS_BUILDER_FLASH_IRIS};
    else if (mode == 2)
        ids = {IDS_BUILDER_FLASH_SLIDE, IDS_BUILDER_FLASH_DOORS, IDS_BUILDER_PDF_BLINDS, IDS_BUILDER_PDF_BOX,
               IDS_BUILDER_PDF_DISSOLVE};
    std::vector<std::u16string> names;
    for (UINT id : ids)
        names.push_back(orquil::lang::LoadString(id));
    return names;
}

CSlidoraTransitionDlg::CSlidoraTransitionDlg(QWidget* parent, int mode, const SlidoraServices& services)
    : QDialog(parent), m_mode(mode), m_services(services)
{
    setWindowTitle(DlgText(IDS_BUILDER_TRANSITION_TITLE));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setProperty("controlId", 3574);
    left->addWidget(m_list, 1);
    m_all = new QCheckBox(DlgText(IDS_BUILDER_APPLY_ALL), this);
    left->addWidget(m_all);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(DlgText(IDS_BUILDER_PREVIEW), this));
    m_previewArea = new QWidget(this);
    m_previewArea->setFixedSize(240, 180);
    right->addWidget(m_previewArea);
    right->addStretch();
    right->addWidget(OkCancel(this));
    layout->addLayout(right);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnTransitionSelected(); });

    const bool gpu = mode == 0 && m_services.testDevice && m_services.testDevice();
    MakeEngine(gpu);
}

CSlidoraTransitionDlg::~CSlidoraTransitionDlg()
{
    if (m_engine)
        m_engine->Close();
}

void CSlidoraTransitionDlg::MakeEngine(bool gpu)
{
    m_gpu = gpu;
    m_engine = m_services.makePreviewEngine(gpu, m_mode == 2);
    m_names.clear();
    m_offered.clear();
    if (!m_engine)
        return;
    m_engine->GetTransitionNames(m_names);
    const std::vector<std::u16string> wanted = OfferedTransitionNames(m_mode);
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_mode == 0 || std::find(wanted.begin(), wanted.end(), m_names[i]) != wanted.end())
            m_offered.push_back(static_cast<int>(i));
}

void CSlidoraTransitionDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    auto addSlides = [this] {
        auto* first = new CSlideShowItem;
        first->SetPicture(Sample(QColor(30, 60, 140), QColor(200, 220, 255)));
        auto* second = new CSlideShowItem;
        second->SetPicture(Sample(QColor(150, 40, 20), QColor(255, 210, 120)));
        for (CSlideShowItem* item : {first, second}) {
            item->SetBkColor(background);
            m_engine->AddItem(item);
        }
        m_engine->SetDisplayTime(2000);
        m_engine->SetTransitionTime(750);
        m_engine->SetCacheSize(10);
        m_engine->SetShowControls(0);
        m_engine->SetRepeat(1);
    };
    if (m_engine && !m_engine->CreateWindowed(m_previewArea, QRect(0, 0, 240, 180), 220, 1)) {
        // No GPU context for the preview: the CPU engine shows it, with its own transitions.
        if (m_engine)
            m_engine->Close();
        MakeEngine(false);
        if (m_engine && !m_engine->CreateWindowed(m_previewArea, QRect(0, 0, 240, 180), 220, 1))
            m_engine.reset();
    }
    if (m_engine) {
        addSlides();
        ApplyTransition(transition);
    }

    const QSignalBlocker blocker(m_list);
    m_list->clear();
    m_shownNames.clear();
    auto addRow = [this](const QString& text, int value) {
        auto* row = new QListWidgetItem(text, m_list);
        row->setData(Qt::UserRole, value);
    };
    addRow(DlgText(IDS_BUILDER_NO_TRANSITION), -1);
    const std::u16string box = orquil::lang::LoadString(IDS_BUILDER_PDF_BOX);
    for (int index : m_offered) {
        std::u16string name = m_names[static_cast<std::size_t>(index)];
        if (m_mode == 2 && name == box)
            name = orquil::lang::LoadString(IDS_BUILDER_BOX);
        m_shownNames[index] = name;
        addRow(ToQString(name), index);
    }
    addRow(DlgText(IDS_BUILDER_RANDOM_ROW), -2);
    if (transition == -1 && !initialName.empty()) {
        if (orquil::text::EqualsNoCase(initialName, orquil::lang::LoadString(IDS_BUILDER_RANDOM_NAME)))
            transition = -2;
        for (const auto& [index, name] : m_shownNames)
            if (orquil::text::EqualsNoCase(initialName, name))
                transition = index;
    }
    int selected = 0;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(Qt::UserRole).toInt() == transition)
            selected = row;
    m_list->setCurrentRow(selected);
    if (m_engine)
        m_engine->show();
}

int CSlidoraTransitionDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CSlidoraTransitionDlg::ApplyTransition(int value)
{
    auto* engine = dynamic_cast<CSlideShowEngine*>(m_engine.get());
    if (!engine)
        return;
    for (int i = 0; i < engine->GetItemCount(); ++i) {
        CSlideShowItem* item = engine->Item(i);
        if (!item)
            continue;
        if (value == -2)
            item->SetTransitionIndices(m_offered, -1);
        else if (value >= 0)
            item->SetTransitionIndices({value}, -1);
        else
            item->SetTransitionIndices({}, -1);
    }
}

void CSlidoraTransitionDlg::OnTransitionSelected()
{
    const QListWidgetItem* row = m_list->currentItem();
    if (!row || !m_engine)
        return;
    ApplyTransition(row->data(Qt::UserRole).toInt());
    m_engine->Stop(1);
    m_engine->Play(1);
}

void CSlidoraTransitionDlg::accept()
{
    const QListWidgetItem* row = m_list->currentItem();
    transition = row ? row->data(Qt::UserRole).toInt() : -1;
    applyToAll = m_all->isChecked() ? 1 : 0;
    QDialog::accept();
}

std::u16string CSlidoraTransitionDlg::GetTransitionName() const
{
    if (transition == -2)
        return orquil::lang::LoadString(IDS_BUILDER_RANDOM_NAME);
    if (transition >= 0)
        if (const auto found = m_shownNames.find(transition); found != m_shownNames.end())
            return found->second;
    return {};
}

} // namespace orquil::builder
