#include "output/builder/SlidoraPages.h"

#include "output/builder/BuilderTexts.h"
#include "output/builder/ScreensaverInstall.h"
#include "output/builder/SlidoraDialogs.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "output/slideshow/SlideShowItem.h"

#include "core/LocaleFormat.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/buttons/CColorBtn.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace orquil::builder {

namespace fs = std::filesystem;
using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;
using orquil::presentations::kKindFlash;
using orquil::presentations::kKindScreensaver;
using namespace orquil::ui;

namespace {

QString PageText(UINT id)
{
    return ToQString(orquil::lang::LoadString(id));
}

std::u16string S(UINT id)
{
    return orquil::lang::LoadString(id);
}

QLabel* Label(UINT id, QWidget* buddy)
{
    auto* label = new QLabel(PageText(id), buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

template <typename T> T* Tag(T* widget, int id)
{
    widget->setProperty("controlId", id);
    return widget;
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

/// A test creation that never touches a file that is there: made new, closed and removed.
bool CanCreate(const std::u16string& path)
{
    if (path.empty() || path.front() != u'/')
        return false;
    const std::string name = orquil::text::Utf16ToUtf8(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

/// The same-named ".wav" beside the picture; empty when there is none.
std::u16string WavCompanion(const std::u16string& path)
{
    for (const char16_t* extension : {u"wav", u"WAV"}) {
        const std::u16string candidate = WithExtension(path, extension);
        if (candidate != path && FileExists(candidate))
            return candidate;
    }
    return {};
}

COLORREF RgbToColorRef(std::uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::uint32_t ColorRefToRgb(COLORREF color)
{
    return (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (static_cast<std::uint32_t>(GetGValue(color)) << 8) |
           GetBValue(color);
}

CColorBtn* ColourButton(QWidget* parent, int id, COLORREF colour)
{
    auto* button = Tag(new CColorBtn(parent), id);
    button->color = colour;
    button->setMinimumWidth(60);
    QObject::connect(button, &QPushButton::clicked, button, [button] {
        button->OnClicked();
        button->update();
    });
    return button;
}

} // namespace

// ---- the page base

CSlidoraPropertyPage::CSlidoraPropertyPage(CSlidoraWizard& wizard, UINT title, UINT subtitle) : m_wizard(wizard)
{
    if (title)
        SetHeader(PageText(title), PageText(subtitle));
}

bool CSlidoraPropertyPage::OnSetActive()
{
    if (m_needsInit) {
        m_needsInit = false;
        OnInitDialog();
    }
    return OnPageActive();
}

int CSlidoraPropertyPage::OnWizardNext()
{
    return NextPage();
}

int CSlidoraPropertyPage::NextPage()
{
    return m_wizard.NextPageId(m_wizard.IdOfPage(this));
}

void CSlidoraPropertyPage::OnHelp()
{
    orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(&m_wizard), u"6500");
}

QWidget* CSlidoraPropertyPage::Body()
{
    auto* body = new QWidget(this);
    layout()->addWidget(body);
    return body;
}

void CSlidoraPropertyPage::PostButtons(unsigned flags)
{
    m_wizard.SetWizardButtons(flags);
}

int CSlidoraPropertyPage::Say(const std::u16string& text, UINT type) const
{
    return MessageBoxW(orquil::widgets::HandleFromWidget(&m_wizard), text.c_str(), nullptr, type);
}

int CSlidoraPropertyPage::Say(UINT id, UINT type) const
{
    return Say(S(id), type);
}

// ---- intro page

CSlidoraIntroPage::CSlidoraIntroPage(CSlidoraWizard& wizard) : CSlidoraPropertyPage(wizard, 0, 0)
{
    SetExterior(true);
    auto* layout = new QVBoxLayout(Body());
    m_title = Tag(new QLabel(PageText(IDS_BUILDER_WELCOME), this), 3581);
    m_title->setWordWrap(true);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(std::max(1, logicalDpiY() * 12 / 72));
    font.setWeight(QFont::Bold);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addSpacing(12);
    const UINT actions[] = {IDS_BUILDER_NEW_PROJECT, IDS_BUILDER_OPEN_PROJECT};
    const int actionIds[] = {4072, 4073};
    const UINT kinds[] = {IDS_BUILDER_KIND_PROGRAM, IDS_BUILDER_KIND_SAVER, IDS_BUILDER_KIND_FLASH};
    const int kindIds[] = {3556, 3572, 3528};
    auto* kindBox = new QWidget(this);
    auto* kindLayout = new QVBoxLayout(kindBox);
    kindLayout->setContentsMargins(24, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        m_kinds[k] = Tag(new QRadioButton(PageText(kinds[k]), kindBox), kindIds[k]);
        kindLayout->addWidget(m_kinds[k]);
    }
    m_actions[0] = Tag(new QRadioButton(PageText(actions[0]), this), actionIds[0]);
    m_actions[1] = Tag(new QRadioButton(PageText(actions[1]), this), actionIds[1]);
    layout->addWidget(m_actions[0]);
    layout->addWidget(kindBox);
    layout->addWidget(m_actions[1]);
    auto* recentLabel = new QLabel(PageText(IDS_BUILDER_RECENT), this);
    recentLabel->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(recentLabel);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 0, 0);
    m_recent = Tag(new QComboBox(this), 4071);
    m_recent->setEditable(true);
    m_recent->setMinimumWidth(280);
    m_browse = Tag(new QPushButton(PageText(IDS_BUILDER_BROWSE), this), 3677);
    row->addWidget(m_recent, 1);
    row->addWidget(m_browse);
    layout->addLayout(row);
    layout->addStretch();
    for (int a = 0; a < 2; ++a)
        connect(m_actions[a], &QRadioButton::toggled, this, [this, a](bool on) {
            if (on) {
                action = a;
                UpdateControls();
            }
        });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseProjectFile(); });
}

void CSlidoraIntroPage::TakeValues()
{
    for (int k = 0; k < 3; ++k)
        if (m_kinds[k]->isChecked())
            kind = k;
    action = m_actions[1]->isChecked() ? 1 : 0;
}

void CSlidoraIntroPage::PutValues()
{
    m_kinds[std::clamp(kind, 0, 2)]->setChecked(true);
    m_actions[action == 1 ? 1 : 0]->setChecked(true);
}

void CSlidoraIntroPage::UpdateControls()
{
    const bool open = action == 1;
    for (QRadioButton* radio : m_kinds)
        radio->setEnabled(!open);
    m_recent->setEnabled(open);
    m_browse->setEnabled(open);
}

void CSlidoraIntroPage::OnInitDialog()
{
    m_recent->clear();
    for (const std::u16string& path : Wizard().Options().GetRecentFiles())
        m_recent->addItem(ToQString(path));
    if (m_recent->count() > 0)
        m_recent->setCurrentIndex(0);
    m_recent->view()->setMinimumWidth(m_recent->width() * 3 / 2);
    PutValues();
    UpdateControls();
}

bool CSlidoraIntroPage::OnPageActive()
{
    PostButtons(PSWIZB_NEXT);
    return true;
}

void CSlidoraIntroPage::OnBrowseProjectFile()
{
    FileDialogRequest request;
    request.initial = FromQString(m_recent->currentText());
    request.filter = S(IDS_BUILDER_PROJECT_FILTER);
    request.extension = u".kvd";
    if (const auto chosen = Wizard().Services().chooseFile(this, request))
        m_recent->setEditText(ToQString(*chosen));
}

int CSlidoraIntroPage::OnWizardNext()
{
    TakeValues();
    CSlidoraWizard& wizard = Wizard();
    wizard.SetProjectPath({});
    if (action == 0) {
        wizard.Options().SetDefaults();
        if (kind == kKindFlash) {
            // Flash movies know only some transitions: the others become none.
            static const std::set<int> kept = {2, 0, 4, 10, 7, -2, -1};
            for (const auto& slide : wizard.Slides())
                if (!kept.count(slide->transition)) {
                    slide->transition = -1;
                    slide->transitionName.clear();
                }
        }
        if (kind == kKindFlash)
            wizard.QueueFlashPages();
        else
            wizard.QueueSlideshowPages();
        return NextPage();
    }
    const std::u16string path = FromQString(m_recent->currentText());
    if (!FileExists(path)) {
        Say(FormatText(IDS_BUILDER_PROJECT_MISSING, path), MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    int projectKind = 0;
    int missing = 0;
    if (!wizard.ReadProject(path, projectKind, missing)) {
        Say(FormatText(IDS_BUILDER_PROJECT_UNREADABLE, path), MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    if (missing != 0)
        Say(FormatText(IDS_BUILDER_FILES_MISSING, FromQString(QString::number(missing))), MB_OK | MB_ICONWARNING);
    wizard.Options().AddRecentFile(path);
    wizard.SetProjectPath(path);
    if (projectKind < 0 || projectKind > 2)
        projectKind = 0;
    if (projectKind == kKindFlash)
        wizard.QueueFlashPages();
    else
        wizard.QueueSlideshowPages();
    TakeValues();
    kind = projectKind;
    // The kind buttons are off while a project is opened; the project's kind still shows.
    const QSignalBlocker blocker(m_kinds[kind]);
    PutValues();
    return NextPage();
}

// ---- files page

CSlidoraFilesPage::CSlidoraFilesPage(CSlidoraWizard& wizard)
    : CSlidoraPropertyPage(wizard, IDS_BUILDER_FILES_TITLE, IDS_BUILDER_FILES_SUBTITLE)
{
    auto* layout = new QHBoxLayout(Body());
    // Pictures dropped on the list go in where they land; rows are dragged to a new place.
    m_list = Tag(new orquil::presentations::CGallivoFileList(this, true), 3386);
    m_list->SetPictureTest([this](const std::u16string& path) { return Wizard().Services().isStillImage(path); });
    m_list->SetRowTitle([this](const std::u16string& path) { return Wizard().Services().title(path); });
    layout->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = Tag(new QPushButton(PageText(IDS_BUILDER_ADD), this), 3319);
    m_remove = Tag(new QPushButton(PageText(IDS_BUILDER_REMOVE), this), 3321);
    m_up = Tag(new QPushButton(PageText(IDS_BUILDER_MOVE_UP), this), 3503);
    m_down = Tag(new QPushButton(PageText(IDS_BUILDER_MOVE_DOWN), this), 3505);
    for (QPushButton* button : {add, m_remove, m_up, m_down})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { OnAddFiles(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveFiles(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (Wizard().GetActivePage() == this)
            UpdateButtons();
    });
}

std::vector<std::u16string> CSlidoraFilesPage::Paths() const
{
    return m_list->Entries();
}

void CSlidoraFilesPage::AddPaths(const std::vector<std::u16string>& paths)
{
    for (const std::u16string& path : paths)
        m_list->InsertEntry(m_list->count(), path);
}

int CSlidoraFilesPage::OnKickIdle()
{
    // One picture per step, so the page answers between them.
    return m_list->DecodeNextThumbnail() ? 1 : 0;
}

void CSlidoraFilesPage::OnInitDialog()
{
    m_list->clear();
    Fill();
    OnSelectionChanged();
}

void CSlidoraFilesPage::Fill()
{
    const SlidoraServices& services = Wizard().Services();
    std::vector<std::u16string> entries;
    if (m_firstDisplay) {
        entries = services.selection;
        std::vector<std::u16string> folders;
        for (std::size_t i = entries.size(); i-- > 0;)
            if (services.isFolder(entries[i])) {
                folders.push_back(entries[i]);
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            }
        for (const std::u16string& folder : folders) {
            const std::vector<std::u16string> contents = services.listFolder(folder);
            entries.insert(entries.begin(), contents.begin(), contents.end());
        }
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::u16string& path) { return !services.isStillImage(path); }),
                      entries.end());
        m_firstDisplay = false;
    } else {
        for (const auto& slide : Wizard().Slides())
            entries.push_back(slide->path);
    }
    AddPaths(entries);
}

void CSlidoraFilesPage::UpdateButtons()
{
    const int n = m_list->count();
    bool next = n >= 2;
    if (n == 1)
        next = Wizard().Services().pageCount(Paths().front()) > 1;
    PostButtons(next ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

bool CSlidoraFilesPage::OnPageActive()
{
    UpdateButtons();
    m_remove->setEnabled(m_list->count() > 0 && !m_list->selectedItems().isEmpty());
    return true;
}

void CSlidoraFilesPage::OnSelectionChanged()
{
    const bool any = !m_list->selectedItems().isEmpty();
    const int n = m_list->count();
    m_remove->setEnabled(any);
    m_up->setEnabled(any && n > 0 && !m_list->item(0)->isSelected());
    m_down->setEnabled(any && n > 0 && !m_list->item(n - 1)->isSelected());
}

void CSlidoraFilesPage::OnAddFiles()
{
    const SlidoraServices& services = Wizard().Services();
    const std::vector<std::u16string> chosen = services.pickFiles(this);
    std::vector<std::u16string> present = Paths();
    std::vector<std::u16string> added;
    bool refused = false;
    for (const std::u16string& path : chosen) {
        if (!services.isStillImage(path)) {
            refused = true;
            continue;
        }
        if (std::find(present.begin(), present.end(), path) == present.end()) {
            added.push_back(path);
            present.push_back(path);
        }
    }
    AddPaths(added);
    if (refused)
        Say(IDS_BUILDER_NOT_PICTURES, MB_OK);
    UpdateButtons();
}

void CSlidoraFilesPage::OnRemoveFiles()
{
    m_list->RemoveSelectedEntries();
    UpdateButtons();
    OnSelectionChanged();
}

void CSlidoraFilesPage::MoveSelectedTo(int position)
{
    {
        const QSignalBlocker blocker(m_list);
        m_list->MoveSelectedTo(position);
    }
    OnSelectionChanged();
}

void CSlidoraFilesPage::OnMoveUp()
{
    const std::vector<int> rows = m_list->SelectedRows();
    if (!rows.empty())
        MoveSelectedTo(rows.front() < 2 ? 0 : rows.front() - 1);
}

void CSlidoraFilesPage::OnMoveDown()
{
    const std::vector<int> rows = m_list->SelectedRows();
    if (!rows.empty())
        MoveSelectedTo(std::min(rows.back() + 2, m_list->count()));
}

void CSlidoraFilesPage::CommitSlides()
{
    const SlidoraServices& services = Wizard().Services();
    orquil::presentations::SlidoraFileList& slides = Wizard().Slides();
    orquil::presentations::SlidoraFileList committed;
    for (const std::u16string& path : Paths()) {
        auto found = std::find_if(slides.begin(), slides.end(), [&](const std::unique_ptr<CSlidoraFile>& slide) {
            return slide && slide->path == path;
        });
        if (found != slides.end()) {
            committed.push_back(std::move(*found));
            slides.erase(found);
            continue;
        }
        auto slide = std::make_unique<CSlidoraFile>();
        slide->path = path;
        if (services.hasAudioAnnotation(path)) {
            slide->audioMode = 1;
        } else if (const std::u16string wav = WavCompanion(path); !wav.empty()) {
            slide->audioFile = wav;
        }
        committed.push_back(std::move(slide));
    }
    slides = std::move(committed);
}

int CSlidoraFilesPage::OnWizardNext()
{
    CommitSlides();
    return NextPage();
}

int CSlidoraFilesPage::OnWizardBack()
{
    CommitSlides();
    return kWizardDefaultPage;
}

// ---- file settings page

CSlidoraFileSettingsPage::CSlidoraFileSettingsPage(CSlidoraWizard& wizard)
    : CSlidoraPropertyPage(wizard, IDS_BUILDER_SLIDES_TITLE, IDS_BUILDER_SLIDES_SUBTITLE)
{
    auto* layout = new QVBoxLayout(Body());
    m_list = new CSlidoraListBox(wizard.Slides(), this, QRect(0, 0, 400, 300), false);
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel(PageText(IDS_BUILDER_SLIDES_HINT), this));
    m_list->SetLinkHandler([this](int row, int kind) { OnSlideCommand(row, kind); });
}

void CSlidoraFileSettingsPage::OnInitDialog()
{
    m_list->ResetContent();
}

bool CSlidoraFileSettingsPage::OnPageActive()
{
    PostButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_list->ResetContent();
    const bool flash = Wizard().Kind() == kKindFlash;
    std::vector<std::u16string> paths;
    for (const auto& slide : Wizard().Slides()) {
        if (flash) {
            slide->slideDuration = std::max(slide->slideDuration, 1000);
            slide->transitionDuration = std::max(slide->transitionDuration, 1000);
        }
        m_list->AddSlide(slide.get(), Wizard().Services().title(slide->path));
        paths.push_back(slide->path);
    }
    m_list->Thumbnails().RestartScan(paths);
    // A Flash movie has no slide sounds or captions.
    m_list->SetShowAudio(!flash);
    m_list->SetShowCaption(!flash);
    m_list->LayoutLinks();
    m_list->viewport()->update();
    return true;
}

bool CSlidoraFileSettingsPage::OnKillActive()
{
    if (m_list->Thumbnails().IsBusy())
        m_list->Thumbnails().CancelScan();
    return true;
}

std::vector<int> CSlidoraFileSettingsPage::TargetRows(bool all) const
{
    std::vector<int> rows;
    for (int row = 0; row < m_list->count(); ++row)
        if (all || m_list->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

int CSlidoraFileSettingsPage::OnSlideCommand(int row, int kind)
{
    CSlidoraWizard& wizard = Wizard();
    const SlidoraServices& services = wizard.Services();
    CSlidoraFile* slide = m_list->SlideAt(row);
    if (kind < kLinkAudio || kind > kLinkTransitionTime)
        return 1;
    if (kind != kLinkAudio && !slide)
        return 0;
    const bool flash = wizard.Kind() == kKindFlash;
    bool changed = false;
    switch (kind) {
    case kLinkAudio: {
        CSlidoraAudioDlg dialog(this, slide, services);
        dialog.lastFolder = wizard.Options().GetRecentAudioFolder();
        if (RunSlideDialog(dialog) != QDialog::Accepted)
            break;
        changed = true;
        wizard.Options().SetRecentAudioFolder(dialog.lastFolder);
        for (int target : TargetRows(dialog.applyToAll != 0)) {
            CSlidoraFile* s = m_list->SlideAt(target);
            if (!s)
                continue;
            switch (dialog.mode) {
            case 0:
                s->audioMode = 0;
                s->audioFile = dialog.audioPath;
                break;
            case 1:
                if (services.hasAudioAnnotation(s->path)) {
                    s->audioMode = 1;
                    s->audioFile.clear();
                    break;
                }
                [[fallthrough]];
            case -1:
                s->audioMode = -1;
                s->audioFile.clear();
                break;
            default: break;
            }
        }
        break;
    }
    case kLinkCaption: {
        CSlidoraCaptionDlg dialog(this, slide->caption, services);
        if (RunSlideDialog(dialog) != QDialog::Accepted)
            break;
        changed = true;
        for (int target : TargetRows(dialog.applyToAll != 0))
            if (CSlidoraFile* s = m_list->SlideAt(target))
                s->caption = dialog.caption;
        break;
    }
    case kLinkTransition: {
        CSlidoraTransitionDlg dialog(this, flash ? 1 : 0, services);
        dialog.transition = slide->transition;
        dialog.background =
            flash ? wizard.FlashSettings()->BackgroundColour() : wizard.Settings()->General()->Background()->color;
        dialog.OnInitDialog();
        if (RunSlideDialog(dialog) != QDialog::Accepted)
            break;
        changed = true;
        const std::u16string name = dialog.GetTransitionName();
        for (int target : TargetRows(dialog.applyToAll != 0))
            if (CSlidoraFile* s = m_list->SlideAt(target)) {
                s->transition = dialog.transition;
                s->transitionName = name;
            }
        break;
    }
    default: {
        const std::vector<int> selected = TargetRows(false);
        const CSlidoraFile* first = selected.empty() ? slide : m_list->SlideAt(selected.front());
        CSlidoraDurationDlg dialog(this);
        dialog.slideSeconds = first->slideDuration / 1000;
        dialog.transitionSeconds = first->transitionDuration / 1000;
        dialog.minimumOneSecond = flash ? 1 : 0;
        dialog.focusTransition = kind == kLinkTransitionTime ? 1 : 0;
        dialog.OnInitDialog();
        if (RunSlideDialog(dialog) != QDialog::Accepted)
            break;
        changed = true;
        for (int target : TargetRows(dialog.applySlideToAll != 0))
            if (CSlidoraFile* s = m_list->SlideAt(target))
                s->slideDuration = dialog.slideSeconds * 1000;
        for (int target : TargetRows(dialog.applyTransitionToAll != 0))
            if (CSlidoraFile* s = m_list->SlideAt(target))
                s->transitionDuration = dialog.transitionSeconds * 1000;
        // Timed slides advance by themselves; the Flash page keeps its own choice.
        wizard.Options().GetFlashSettings()->manualAdvance = 0;
        break;
    }
    }
    if (changed)
        m_list->viewport()->update();
    return 1;
}

// ---- general tab

CSlidoraGeneralTab::CSlidoraGeneralTab(CSlidoraWizard& wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_automatic = Tag(new QRadioButton(PageText(IDS_BUILDER_AUTOMATIC), this), 3569);
    m_manual = Tag(new QRadioButton(PageText(IDS_BUILDER_MANUAL), this), 3570);
    grid->addWidget(m_automatic, row, 0);
    grid->addWidget(m_manual, row++, 1);
    m_delay = Tag(new QSpinBox(this), 3278);
    m_delay->setRange(0, 999);
    grid->addWidget(Label(IDS_BUILDER_DELAY, m_delay), row, 0);
    grid->addWidget(m_delay, row++, 1);
    m_repeat = Tag(new QCheckBox(PageText(IDS_BUILDER_REPEAT), this), 3096);
    m_autoHide = Tag(new QCheckBox(PageText(IDS_BUILDER_AUTO_HIDE), this), 3088);
    grid->addWidget(m_repeat, row, 0);
    grid->addWidget(m_autoHide, row++, 1);
    m_direction = Tag(new QComboBox(this), 3432);
    for (UINT id : {IDS_BUILDER_ORDER_FORWARD, IDS_BUILDER_ORDER_BACKWARD, IDS_BUILDER_ORDER_RANDOM})
        m_direction->addItem(PageText(id));
    grid->addWidget(Label(IDS_BUILDER_DIRECTION, m_direction), row, 0);
    grid->addWidget(m_direction, row++, 1);
    m_background = ColourButton(this, 3571, 0);
    grid->addWidget(Label(IDS_BUILDER_BACKGROUND, m_background), row, 0);
    grid->addWidget(m_background, row++, 1, Qt::AlignLeft);
    m_cache = Tag(new QSlider(Qt::Horizontal, this), 3084);
    m_cacheLabel = Label(IDS_BUILDER_CACHE, m_cache);
    grid->addWidget(m_cacheLabel, row, 0);
    m_cacheRow = new QWidget(this);
    auto* cacheRow = new QHBoxLayout(m_cacheRow);
    cacheRow->setContentsMargins(0, 0, 0, 0);
    cacheRow->addWidget(Tag(new QLabel(PageText(IDS_BUILDER_CACHE_LESS), m_cacheRow), 10733));
    cacheRow->addWidget(m_cache, 1);
    cacheRow->addWidget(Tag(new QLabel(PageText(IDS_BUILDER_CACHE_MORE), m_cacheRow), 10734));
    grid->addWidget(m_cacheRow, row++, 1);
    auto* music = new QGroupBox(PageText(IDS_BUILDER_MUSIC), this);
    auto* musicLayout = new QGridLayout(music);
    const UINT modes[] = {IDS_BUILDER_MUSIC_NONE, IDS_BUILDER_MUSIC_LOOP, IDS_BUILDER_MUSIC_ONCE,
                          IDS_BUILDER_MUSIC_FIT};
    const int modeIds[] = {3528, 3525, 3527, 3533};
    for (int m = 0; m < 4; ++m) {
        m_musicModes[m] = Tag(new QRadioButton(PageText(modes[m]), music), modeIds[m]);
        musicLayout->addWidget(m_musicModes[m], m / 2, m % 2);
    }
    m_music = Tag(new QListWidget(music), 3573);
    m_music->setMaximumHeight(90);
    musicLayout->addWidget(m_music, 2, 0, 2, 1);
    m_addMusic = Tag(new QPushButton(PageText(IDS_BUILDER_ADD_MUSIC), music), 10404);
    m_removeMusic = Tag(new QPushButton(PageText(IDS_BUILDER_REMOVE_MUSIC), music), 10403);
    musicLayout->addWidget(m_addMusic, 2, 1);
    musicLayout->addWidget(m_removeMusic, 3, 1, Qt::AlignTop);
    grid->addWidget(music, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    // Each slide carries its own time; the show's delay stays for projects of earlier versions.
    m_delay->hide();
    if (QWidget* label = grid->itemAtPosition(1, 0) ? grid->itemAtPosition(1, 0)->widget() : nullptr)
        label->hide();
    connect(m_automatic, &QRadioButton::toggled, this, [this] { ApplyAdvance(); });
    connect(m_addMusic, &QPushButton::clicked, this, [this] { OnAddMusic(); });
    connect(m_removeMusic, &QPushButton::clicked, this, [this] { OnRemoveMusic(); });
    connect(m_music, &QListWidget::itemSelectionChanged, this, [this] { UpdateRemoveButton(); });
    SetCacheMaximum(50);
}

void CSlidoraGeneralTab::SetCacheMaximum(int maximum)
{
    m_cache->setRange(0, maximum);
}

void CSlidoraGeneralTab::LoadFromOptions(const CSlidoraOptions& options)
{
    m_cache->setValue(options.GetCacheSize());
    m_autoHide->setChecked(options.GetAutoHide() != 0);
    m_direction->setCurrentIndex(std::clamp(options.GetDirection(), 0, 2));
    m_repeat->setChecked(options.GetRepeat() != 0);
    m_delay->setValue(options.GetDelay());
    m_background->color = options.GetBGColor();
    m_background->update();
    (options.GetAutoAdvance() == 0 ? m_manual : m_automatic)->setChecked(true);
    m_musicModes[std::clamp(options.GetAudioMode(), 0, 3)]->setChecked(true);
    options.GetAudioFiles(m_audioFiles);
    m_music->clear();
    for (const std::u16string& path : m_audioFiles)
        m_music->addItem(ToQString(FileNameOfPath(path)));
    ApplyAdvance();
}

void CSlidoraGeneralTab::StoreToOptions(CSlidoraOptions& options)
{
    options.SetCacheSize(m_cache->value());
    options.SetAutoHide(m_autoHide->isChecked() ? 1 : 0);
    options.SetDirection(m_direction->currentIndex());
    options.SetRepeat(m_repeat->isChecked() ? 1 : 0);
    options.SetDelay(m_delay->value());
    options.SetBGColor(m_background->color);
    options.SetAutoAdvance(m_automatic->isChecked() ? 1 : 0);
    options.SetAudioFiles(m_audioFiles);
    for (int m = 0; m < 4; ++m)
        if (m_musicModes[m]->isChecked())
            options.SetAudioMode(m);
}

void CSlidoraGeneralTab::OnSetActive(int kind, bool fullEngine)
{
    const bool saver = kind == kKindScreensaver;
    if (saver) {
        m_repeat->setChecked(true);
        m_automatic->setChecked(true);
    }
    // The full engine sizes its own cache.
    m_cacheRow->setVisible(!fullEngine);
    m_cacheLabel->setVisible(!fullEngine);
    m_manual->setEnabled(!saver);
    m_repeat->setEnabled(!saver);
    m_autoHide->setEnabled(!saver);
    for (QRadioButton* mode : m_musicModes)
        mode->setEnabled(true);
    m_addMusic->setEnabled(true);
    m_removeMusic->setEnabled(true);
    m_delay->setRange(0, 60);
    ApplyAdvance();
}

void CSlidoraGeneralTab::ApplyAdvance()
{
    const bool automatic = m_automatic->isChecked();
    m_delay->setEnabled(automatic);
    for (QRadioButton* mode : m_musicModes)
        mode->setEnabled(automatic);
    m_addMusic->setEnabled(automatic);
    m_removeMusic->setEnabled(automatic && !m_music->selectedItems().isEmpty());
}

int CSlidoraGeneralTab::UpdateRemoveButton()
{
    m_removeMusic->setEnabled(m_automatic->isChecked() && !m_music->selectedItems().isEmpty());
    return 0;
}

void CSlidoraGeneralTab::OnAddMusic()
{
    CSlidoraOptions& options = m_wizard.Options();
    std::u16string folder = options.GetRecentAudioFolder();
    if (!FolderExists(folder))
        folder = DocumentsFolder();
    const std::u16string filter = S(IDS_BUILDER_AUDIO_FILTER) + u"|*.wav;*.wma;*.mp3||";
    const auto chosen = m_wizard.Services().chooseAudioFile(this, folder, filter);
    if (!chosen)
        return;
    m_audioFiles.push_back(*chosen);
    m_music->addItem(ToQString(FileNameOfPath(*chosen)));
    options.SetRecentAudioFolder(FolderOfPath(*chosen));
}

void CSlidoraGeneralTab::OnRemoveMusic()
{
    const int row = m_music->currentRow();
    if (row < 0 || row >= static_cast<int>(m_audioFiles.size()) || m_music->selectedItems().isEmpty())
        return;
    delete m_music->takeItem(row);
    m_audioFiles.erase(m_audioFiles.begin() + row);
    UpdateRemoveButton();
}

// ---- text tab

CSlidoraTextTab::CSlidoraTextTab(CSlidoraWizard& wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeBand(m_band[0], IDS_BUILDER_USE_HEADER, true));
    layout->addWidget(MakeBand(m_band[1], IDS_BUILDER_USE_FOOTER, true));
    layout->addWidget(MakeBand(m_band[2], IDS_BUILDER_CAPTIONS, false));
    layout->addStretch();
    UpdateEnabling();
}

QWidget* CSlidoraTextTab::MakeBand(Band& band, UINT title, bool withText)
{
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    int column = 0;
    if (withText) {
        band.use = new QCheckBox(PageText(title), box);
        grid->addWidget(band.use, 0, 0, 1, 4);
        band.text = new QLineEdit(box);
        grid->addWidget(band.text, 1, 0, 1, 3);
        band.insert = new QPushButton(PageText(IDS_BUILDER_INSERT_FIELD), box);
        grid->addWidget(band.insert, 1, 3);
        connect(band.use, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
        connect(band.insert, &QPushButton::clicked, this, [this, &band] {
            if (const auto tokens = m_wizard.Services().pickFields(this)) {
                band.text->insert(ToQString(*tokens));
                band.text->setFocus();
            }
        });
    } else {
        box->setTitle(PageText(title));
    }
    band.align = new QComboBox(box);
    for (UINT id : {IDS_BUILDER_ALIGN_LEFT, IDS_BUILDER_ALIGN_CENTRE, IDS_BUILDER_ALIGN_RIGHT})
        band.align->addItem(PageText(id));
    grid->addWidget(band.align, 2, column++);
    band.font = new QPushButton(PageText(IDS_BUILDER_FONT), box);
    grid->addWidget(band.font, 2, column++);
    band.band = new QCheckBox(PageText(IDS_BUILDER_BAND), box);
    grid->addWidget(band.band, 2, column++);
    band.bandColour = ColourButton(box, 0, 0);
    grid->addWidget(band.bandColour, 2, column++, Qt::AlignLeft);
    connect(band.band, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(band.font, &QPushButton::clicked, this, [this, &band] { ChooseFont(band); });
    return box;
}

void CSlidoraTextTab::UpdateEnabling()
{
    for (Band& band : m_band) {
        const bool on = !band.use || band.use->isChecked();
        for (QWidget* control :
             {static_cast<QWidget*>(band.align), static_cast<QWidget*>(band.text), static_cast<QWidget*>(band.font),
              static_cast<QWidget*>(band.insert), static_cast<QWidget*>(band.band)})
            if (control)
                control->setEnabled(on);
        band.bandColour->setEnabled(on && band.band->isChecked());
    }
}

void CSlidoraTextTab::ChooseFont(Band& band)
{
    // The font and its colour are one choice, as in the show's own settings.
    orquil::slideshow::ChooseCaptionFont(this, band.logFont, band.fontColour);
}

void CSlidoraTextTab::LoadFromOptions(const CSlidoraOptions& options)
{
    m_band[0].use->setChecked(options.GetUseHeader() != 0);
    m_band[0].align->setCurrentIndex(std::clamp(options.GetHeaderAlign(), 0, 2));
    m_band[0].text->setText(ToQString(options.GetHeaderText()));
    m_band[0].band->setChecked(options.GetUseHeaderBG() != 0);
    m_band[0].bandColour->color = options.GetHeaderBGColor();
    options.GetHeaderFont(m_band[0].logFont);
    m_band[0].fontColour = options.GetHeaderFontColor();
    m_band[1].use->setChecked(options.GetUseFooter() != 0);
    m_band[1].align->setCurrentIndex(std::clamp(options.GetFooterAlign(), 0, 2));
    m_band[1].text->setText(ToQString(options.GetFooterText()));
    m_band[1].band->setChecked(options.GetUseFooterBG() != 0);
    m_band[1].bandColour->color = options.GetFooterBGColor();
    options.GetFooterFont(m_band[1].logFont);
    m_band[1].fontColour = options.GetFooterFontColor();
    m_band[2].align->setCurrentIndex(std::clamp(options.GetCaptionAlign(), 0, 2));
    m_band[2].band->setChecked(options.GetUseCaptionBG() != 0);
    m_band[2].bandColour->color = options.GetCaptionBGColor();
    options.GetCaptionFont(m_band[2].logFont);
    m_band[2].fontColour = options.GetCaptionFontColor();
    UpdateEnabling();
}

void CSlidoraTextTab::StoreToOptions(CSlidoraOptions& options)
{
    options.SetUseHeader(m_band[0].use->isChecked() ? 1 : 0);
    options.SetHeaderAlign(m_band[0].align->currentIndex());
    options.SetHeaderText(FromQString(m_band[0].text->text()));
    options.SetUseHeaderBG(m_band[0].band->isChecked() ? 1 : 0);
    options.SetHeaderBGColor(m_band[0].bandColour->color);
    options.SetHeaderFont(m_band[0].logFont);
    options.SetHeaderFontColor(m_band[0].fontColour);
    options.SetUseFooter(m_band[1].use->isChecked() ? 1 : 0);
    options.SetFooterAlign(m_band[1].align->currentIndex());
    options.SetFooterText(FromQString(m_band[1].text->text()));
    options.SetUseFooterBG(m_band[1].band->isChecked() ? 1 : 0);
    options.SetFooterBGColor(m_band[1].bandColour->color);
    options.SetFooterFont(m_band[1].logFont);
    options.SetFooterFontColor(m_band[1].fontColour);
    options.SetCaptionAlign(m_band[2].align->currentIndex());
    options.SetUseCaptionBG(m_band[2].band->isChecked() ? 1 : 0);
    options.SetCaptionBGColor(m_band[2].bandColour->color);
    options.SetCaptionFont(m_band[2].logFont);
    options.SetCaptionFontColor(m_band[2].fontColour);
}

std::u16string CSlidoraTextTab::GetHeaderText() const
{
    return m_band[0].use->isChecked() ? FromQString(m_band[0].text->text()) : std::u16string();
}

std::u16string CSlidoraTextTab::GetFooterText() const
{
    return m_band[1].use->isChecked() ? FromQString(m_band[1].text->text()) : std::u16string();
}

// ---- settings page

CSlidoraSettingsPage::CSlidoraSettingsPage(CSlidoraWizard& wizard)
    : CSlidoraPropertyPage(wizard, IDS_BUILDER_SETTINGS_TITLE, IDS_BUILDER_SETTINGS_SUBTITLE)
{
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(this);
    m_general = new CSlidoraGeneralTab(wizard, m_tabs);
    m_text = new CSlidoraTextTab(wizard, m_tabs);
    m_tabs->addTab(m_general, PageText(IDS_BUILDER_TAB_GENERAL));
    m_tabs->addTab(m_text, PageText(IDS_BUILDER_TAB_TEXT));
    layout->addWidget(m_tabs);
}

void CSlidoraSettingsPage::OnInitDialog()
{
    m_general->SetCacheMaximum(Wizard().Services().testDevice() ? 0 : 50);
}

bool CSlidoraSettingsPage::OnPageActive()
{
    PostButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_tabs->setCurrentIndex(0);
    m_general->OnSetActive(Wizard().Kind(), Wizard().Services().testDevice());
    return true;
}

int CSlidoraSettingsPage::OnKickIdle()
{
    return m_general->UpdateRemoveButton();
}

int CSlidoraSettingsPage::OnWizardNext()
{
    QSpinBox* delay = m_general->Delay();
    auto refuseDelay = [this, delay] {
        Say(IDS_BUILDER_DELAY_INVALID, MB_OK | MB_ICONERROR);
        delay->setFocus();
        delay->selectAll();
        return kWizardStay;
    };
    if (delay->isEnabled() && delay->cleanText().isEmpty())
        return refuseDelay();
    for (const std::u16string& path : m_general->AudioFiles())
        if (!FileExists(path) || !Wizard().Services().isAudioFile(path)) {
            Say(FormatText(IDS_BUILDER_NOT_AUDIO, path), MB_OK | MB_ICONERROR);
            return kWizardStay;
        }
    if (delay->value() > 60)
        return refuseDelay();
    return NextPage();
}

// ---- Flash settings page

CSlidoraFlashSettingsPage::CSlidoraFlashSettingsPage(CSlidoraWizard& wizard)
    : CSlidoraPropertyPage(wizard, IDS_BUILDER_SETTINGS_TITLE, IDS_BUILDER_SETTINGS_SUBTITLE)
{
    auto* grid = new QGridLayout(Body());
    int row = 0;
    m_fps = Tag(new QSlider(Qt::Horizontal, this), 3084);
    m_fps->setRange(12, 60);
    m_fps->setValue(30);
    grid->addWidget(Label(IDS_BUILDER_FPS, m_fps), row, 0);
    grid->addWidget(m_fps, row++, 1);
    m_delay = Tag(new QSpinBox(this), 3648);
    m_transition = Tag(new QSpinBox(this), 3280);
    for (QSpinBox* edit : {m_delay, m_transition}) {
        edit->setRange(0, 999);
        edit->setValue(2);
        edit->hide();
        connect(edit, qOverload<int>(&QSpinBox::valueChanged), this, [this, edit] { OnTimeChanged(edit); });
    }
    m_automatic = Tag(new QRadioButton(PageText(IDS_BUILDER_AUTOMATIC), this), 3560);
    m_manual = Tag(new QRadioButton(PageText(IDS_BUILDER_MANUAL), this), 3659);
    m_repeat = Tag(new QCheckBox(PageText(IDS_BUILDER_REPEAT), this), 3654);
    m_hideButtons = Tag(new QCheckBox(PageText(IDS_BUILDER_HIDE_BUTTONS), this), 3657);
    grid->addWidget(m_automatic, row, 0);
    grid->addWidget(m_repeat, row++, 1);
    grid->addWidget(m_manual, row, 0);
    grid->addWidget(m_hideButtons, row++, 1);
    m_direction = Tag(new QComboBox(this), 3661);
    for (UINT id : {IDS_BUILDER_ORDER_FORWARD, IDS_BUILDER_ORDER_BACKWARD, IDS_BUILDER_ORDER_RANDOM})
        m_direction->addItem(PageText(id));
    grid->addWidget(Label(IDS_BUILDER_DIRECTION, m_direction), row, 0);
    grid->addWidget(m_direction, row++, 1);
    m_background = ColourButton(this, 3656, 0);
    grid->addWidget(Label(IDS_BUILDER_BACKGROUND, m_background), row, 0);
    grid->addWidget(m_background, row++, 1, Qt::AlignLeft);
    grid->setRowStretch(row, 1);
    m_automatic->setChecked(true);
    connect(m_automatic, &QRadioButton::clicked, this, [this] { OnAutoAdvance(); });
    connect(m_manual, &QRadioButton::clicked, this, [this] { OnManualAdvance(); });
}

COLORREF CSlidoraFlashSettingsPage::BackgroundColour() const
{
    return m_background->color;
}

void CSlidoraFlashSettingsPage::OnTimeChanged(QSpinBox* edit)
{
    if (edit->value() > 0)
        return;
    const QSignalBlocker blocker(edit);
    edit->setValue(1);
    Say(IDS_BUILDER_TIME_RAISED, MB_OK);
}

void CSlidoraFlashSettingsPage::OnAutoAdvance()
{
    m_manual->setChecked(false);
    m_automatic->setChecked(true);
    for (QWidget* control : {static_cast<QWidget*>(m_transition), static_cast<QWidget*>(m_delay),
                             static_cast<QWidget*>(m_hideButtons), static_cast<QWidget*>(m_repeat)})
        control->setEnabled(true);
}

void CSlidoraFlashSettingsPage::OnManualAdvance()
{
    m_automatic->setChecked(false);
    m_manual->setChecked(true);
    for (QWidget* control : {static_cast<QWidget*>(m_transition), static_cast<QWidget*>(m_delay),
                             static_cast<QWidget*>(m_hideButtons), static_cast<QWidget*>(m_repeat)})
        control->setEnabled(false);
}

void CSlidoraFlashSettingsPage::OnInitDialog()
{
    if (m_manual->isChecked())
        OnManualAdvance();
    else
        OnAutoAdvance();
}

int CSlidoraFlashSettingsPage::OnWizardNext()
{
    if (m_delay->value() <= 0) {
        Say(IDS_BUILDER_DELAY_TOO_SHORT, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    if (m_transition->value() <= 0) {
        Say(IDS_BUILDER_TRANSITION_TOO_SHORT, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    if (m_manual->isChecked()) {
        m_hideButtons->setChecked(false);
        m_repeat->setChecked(false);
    }
    return NextPage();
}

void CSlidoraFlashSettingsPage::SaveToOptions(CSlidoraOptions& options)
{
    auto& flash = *options.GetFlashSettings();
    if (m_delay->value() > 0)
        flash.delayTime = m_delay->value();
    if (m_transition->value() > 0)
        flash.transitionTime = m_transition->value();
    if (m_fps->value() > 0)
        flash.fps = m_fps->value();
    flash.manualAdvance = m_manual->isChecked() ? 1 : 0;
    flash.flashRepeat = m_repeat->isChecked() ? 1 : 0;
    flash.flashDirection = m_direction->currentIndex();
    flash.showButtons = m_hideButtons->isChecked() ? 0 : 1;
    flash.bgColor = ColorRefToRgb(m_background->color);
}

void CSlidoraFlashSettingsPage::LoadFromOptions(const CSlidoraOptions& options)
{
    const auto& flash = *options.GetFlashSettings();
    if (flash.delayTime <= 0)
        return;
    const QSignalBlocker delayBlock(m_delay);
    const QSignalBlocker transitionBlock(m_transition);
    m_delay->setValue(flash.delayTime);
    m_transition->setValue(flash.transitionTime);
    m_fps->setValue(flash.fps);
    (flash.manualAdvance ? m_manual : m_automatic)->setChecked(true);
    m_repeat->setChecked(flash.flashRepeat != 0);
    m_direction->setCurrentIndex(std::clamp(flash.flashDirection, 0, 2));
    m_hideButtons->setChecked(flash.showButtons == 0);
    m_background->color = RgbToColorRef(flash.bgColor);
    m_background->update();
}

// ---- output pages

COutputPageBase::COutputPageBase(CSlidoraWizard& wizard, bool flash)
    : CSlidoraPropertyPage(wizard, IDS_BUILDER_OUTPUT_TITLE, IDS_BUILDER_OUTPUT_SUBTITLE)
{
    m_output = Tag(new QLineEdit(this), flash ? 3675 : 3325);
    m_project = Tag(new QLineEdit(this), 10401);
    m_saveProject = Tag(new QCheckBox(PageText(IDS_BUILDER_SAVE_PROJECT), this), 3727);
    m_stretch = Tag(new QCheckBox(PageText(IDS_BUILDER_STRETCH), this), flash ? 3672 : 3087);
    connect(m_output, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_saveProject, &QCheckBox::toggled, this, [this] { UpdateProjectControls(); });
}

QWidget* COutputPageBase::OutputRows(QWidget* body)
{
    auto* box = new QWidget(body);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* browse = Tag(new QPushButton(PageText(IDS_BUILDER_BROWSE), this),
                       m_output->property("controlId").toInt() == 3675 ? 3677 : 3347);
    m_projectBrowse = Tag(new QPushButton(PageText(IDS_BUILDER_BROWSE), this), 10400);
    grid->addWidget(Label(IDS_BUILDER_OUTPUT_FILE, m_output), 0, 0, 1, 2);
    grid->addWidget(m_output, 1, 0);
    grid->addWidget(browse, 1, 1);
    grid->addWidget(m_saveProject, 2, 0, 1, 2);
    grid->addWidget(m_project, 3, 0);
    grid->addWidget(m_projectBrowse, 3, 1);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseOutput(); });
    connect(m_projectBrowse, &QPushButton::clicked, this, [this] { OnBrowseProject(); });
    return box;
}

std::u16string COutputPageBase::OutputText() const
{
    return FromQString(m_output->text());
}

void COutputPageBase::UpdateButtons()
{
    PostButtons(m_output->text().isEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

void COutputPageBase::UpdateProjectControls()
{
    const bool on = m_saveProject->isChecked();
    m_project->setEnabled(on);
    if (m_projectBrowse)
        m_projectBrowse->setEnabled(on);
}

bool COutputPageBase::OnPageActive()
{
    UpdateButtons();
    UpdateProjectControls();
    return true;
}

void COutputPageBase::OnBrowseOutput()
{
    FileDialogRequest request;
    request.save = true;
    request.initial = OutputText();
    if (request.initial.empty())
        request.initial = Joined(DocumentsFolder(), S(DefaultName()) + u"." + Extension());
    request.filter = S(Filter());
    request.extension = u"." + Extension();
    if (const auto chosen = Wizard().Services().chooseFile(this, request)) {
        std::u16string path = *chosen;
        if (!HasExtension(path, Extension()))
            path = WithExtension(path, Extension());
        m_output->setText(ToQString(path));
    }
    UpdateButtons();
}

void COutputPageBase::OnBrowseProject()
{
    FileDialogRequest request;
    request.save = true;
    request.initial = FromQString(m_project->text());
    request.filter = S(IDS_BUILDER_PROJECT_FILTER);
    request.extension = u".kvd";
    if (const auto chosen = Wizard().Services().chooseFile(this, request))
        m_project->setText(ToQString(*chosen));
}

bool COutputPageBase::SaveProjectIfAsked()
{
    if (!m_saveProject->isChecked())
        return true;
    CSlidoraWizard& wizard = Wizard();
    const std::u16string project = FromQString(m_project->text());
    if (FileExists(project) && project != wizard.GetProjectPath() &&
        Say(FormatText(IDS_BUILDER_REPLACE_FILE, FileNameOfPath(project)), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (project.empty() || !PathCharactersValid(project)) {
        Say(IDS_BUILDER_BAD_CHARACTERS, MB_OK | MB_ICONERROR);
        return false;
    }
    // A name without its folder would land wherever the program happened to start.
    if (project.front() != u'/') {
        Say(IDS_BUILDER_CANNOT_CREATE, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!wizard.WriteProject(project)) {
        Say(FormatText(IDS_BUILDER_PROJECT_UNWRITTEN, project), MB_OK | MB_ICONERROR);
        return false;
    }
    wizard.Options().AddRecentFile(project);
    wizard.SetProjectPath(project);
    return true;
}

bool COutputPageBase::CheckOutput(bool createFolder)
{
    std::u16string path = OutputText();
    if (!HasExtension(path, Extension())) {
        path = WithExtension(path, Extension());
        m_output->setText(ToQString(path));
    }
    return createFolder || !path.empty();
}

// Flash output page

CSlidoraFlashOutputPage::CSlidoraFlashOutputPage(CSlidoraWizard& wizard) : COutputPageBase(wizard, true)
{
    auto* layout = new QVBoxLayout(Body());
    m_html = Tag(new QCheckBox(PageText(IDS_BUILDER_HTML), this), 3082);
    m_html->setChecked(true);
    m_width = Tag(new QSpinBox(this), 3673);
    m_height = Tag(new QSpinBox(this), 3539);
    for (QSpinBox* edit : {m_width, m_height}) {
        edit->setRange(2, 5000);
        edit->setValue(400);
    }
    auto* size = new QFormLayout;
    size->addRow(Label(IDS_BUILDER_WIDTH, m_width), m_width);
    size->addRow(Label(IDS_BUILDER_HEIGHT, m_height), m_height);
    layout->addWidget(m_html);
    layout->addWidget(m_stretch);
    layout->addLayout(size);
    layout->addWidget(OutputRows(this));
    layout->addStretch();
}

UINT CSlidoraFlashOutputPage::DefaultName() const
{
    return IDS_BUILDER_FLASH_NAME;
}

UINT CSlidoraFlashOutputPage::Filter() const
{
    return IDS_BUILDER_FLASH_FILTER;
}

void CSlidoraFlashOutputPage::OnInitDialog()
{
    const std::u16string documents = DocumentsFolder();
    m_output->setText(ToQString(Joined(documents, S(IDS_BUILDER_FLASH_NAME) + u".swf")));
    const std::u16string project = Wizard().GetProjectPath();
    m_project->setText(ToQString(project.empty() ? Joined(documents, S(IDS_BUILDER_PROJECT_NAME) + u".kvd") : project));
    UpdateProjectControls();
}

int CSlidoraFlashOutputPage::OnWizardNext()
{
    if (!SaveProjectIfAsked())
        return kWizardStay;
    CheckOutput(true);
    if (m_width->value() < 10 || m_height->value() < 10) {
        m_width->setValue(std::max(m_width->value(), 10));
        m_height->setValue(std::max(m_height->value(), 10));
        Say(IDS_BUILDER_SIZE_TOO_SMALL, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    const std::u16string path = OutputText();
    if (!PathCharactersValid(path)) {
        Say(IDS_BUILDER_BAD_CHARACTERS, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    const std::u16string folder = FolderOfPath(path);
    if (!folder.empty() && folder.front() == u'/' && !FolderExists(folder)) {
        if (Say(IDS_BUILDER_CREATE_FOLDER, MB_YESNO) != IDYES)
            return kWizardStay;
        std::error_code error;
        fs::create_directories(fs::path(orquil::text::Utf16ToUtf8(folder)), error);
    }
    if (FileExists(path))
        return Say(FormatText(IDS_BUILDER_REPLACE_FILE, FileNameOfPath(path)), MB_YESNO) == IDYES ? NextPage()
                                                                                                : kWizardStay;
    if (!CanCreate(path)) {
        Say(IDS_BUILDER_CANNOT_CREATE, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    return NextPage();
}

void CSlidoraFlashOutputPage::SaveToOptions(CSlidoraOptions& options)
{
    auto& flash = *options.GetFlashSettings();
    flash.stretch = m_stretch->isChecked() ? 1 : 0;
    flash.generateHtml = m_html->isChecked() ? 1 : 0;
    flash.saveFlashProject = m_saveProject->isChecked() ? 1 : 0;
    if (m_width->value() > 1)
        flash.flashWidth = m_width->value();
    if (m_height->value() > 1)
        flash.flashHeight = m_height->value();
}

void CSlidoraFlashOutputPage::LoadFromOptions(const CSlidoraOptions& options)
{
    const auto& flash = *options.GetFlashSettings();
    m_stretch->setChecked(flash.stretch != 0);
    m_html->setChecked(flash.generateHtml != 0);
    m_saveProject->setChecked(flash.saveFlashProject != 0);
    m_width->setValue(flash.flashWidth);
    m_height->setValue(flash.flashHeight);
}

// Output page

CSlidoraOutputPage::CSlidoraOutputPage(CSlidoraWizard& wizard) : COutputPageBase(wizard, false)
{
    auto* layout = new QVBoxLayout(Body());
    m_size = Tag(new QComboBox(this), 3346);
    for (int index = 0; index < 5; ++index) {
        int width = 0;
        int height = 0;
        GetOutputResolution(index, width, height);
        m_size->addItem(QStringLiteral("%1 x %2").arg(width).arg(height));
    }
    m_size->addItem(PageText(IDS_BUILDER_OWN_SIZE));
    m_estimate = Tag(new QLabel(this), 3501);
    auto* size = new QFormLayout;
    size->addRow(Label(IDS_BUILDER_OUTPUT_SIZE, m_size), m_size);
    size->addRow(PageText(IDS_BUILDER_ESTIMATE), m_estimate);
    layout->addWidget(m_stretch);
    layout->addLayout(size);
    layout->addWidget(OutputRows(this));
    layout->addStretch();
    connect(m_size, qOverload<int>(&QComboBox::activated), this, [this] { UpdateSizeEstimate(); });
}

void CSlidoraOutputPage::GetOutputResolution(int index, int& width, int& height)
{
    static constexpr int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    if (index >= 0 && index < 5) {
        width = kSizes[index][0];
        height = kSizes[index][1];
    } else {
        width = height = 0;
    }
}

std::u16string CSlidoraOutputPage::Extension() const
{
    return Wizard().Kind() == kKindScreensaver ? u"scr" : u"exe";
}

UINT CSlidoraOutputPage::DefaultName() const
{
    return Wizard().Kind() == kKindScreensaver ? IDS_BUILDER_SAVER_NAME : IDS_BUILDER_PROGRAM_NAME;
}

UINT CSlidoraOutputPage::Filter() const
{
    return Wizard().Kind() == kKindScreensaver ? IDS_BUILDER_SAVER_FILTER : IDS_BUILDER_PROGRAM_FILTER;
}

void CSlidoraOutputPage::OnInitDialog()
{
    const std::u16string documents = DocumentsFolder();
    const std::u16string folder = m_outputFolder.empty() ? documents : m_outputFolder;
    m_output->setText(ToQString(Joined(folder, S(DefaultName()) + u"." + Extension())));
    const std::u16string project = Wizard().GetProjectPath();
    const std::u16string projectFolder = m_projectFolder.empty() ? documents : m_projectFolder;
    m_project->setText(
        ToQString(project.empty() ? Joined(projectFolder, S(IDS_BUILDER_PROJECT_NAME) + u".kvd") : project));
}

bool CSlidoraOutputPage::OnPageActive()
{
    COutputPageBase::OnPageActive();
    UpdateSizeEstimate();
    return true;
}

void CSlidoraOutputPage::UpdateSizeEstimate()
{
    const std::uint64_t bytes = Wizard().EstimateOutputSize();
    m_estimate->setText(ToQString(FormatFileSizeShort(nullptr, bytes).substr(0, 128)));
}

void CSlidoraOutputPage::RememberFolders()
{
    if (!OutputText().empty())
        m_outputFolder = FolderOfPath(OutputText());
    const std::u16string project = FromQString(m_project->text());
    if (m_saveProject->isChecked() && !project.empty())
        m_projectFolder = FolderOfPath(project);
}

int CSlidoraOutputPage::OnWizardBack()
{
    RememberFolders();
    return kWizardDefaultPage;
}

int CSlidoraOutputPage::OnWizardNext()
{
    if (!SaveProjectIfAsked())
        return kWizardStay;
    CheckOutput(false);
    const std::u16string path = OutputText();
    if (!PathCharactersValid(path)) {
        Say(IDS_BUILDER_BAD_CHARACTERS, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    if (FileExists(path))
        return Say(FormatText(IDS_BUILDER_REPLACE_FILE, FileNameOfPath(path)), MB_YESNO) == IDYES ? NextPage()
                                                                                                : kWizardStay;
    if (!CanCreate(path)) {
        Say(IDS_BUILDER_CANNOT_CREATE, MB_OK | MB_ICONERROR);
        return kWizardStay;
    }
    return NextPage();
}

void CSlidoraOutputPage::SaveToOptions(CSlidoraOptions& options)
{
    options.SetStretchImages(m_stretch->isChecked() ? 1 : 0);
    options.SetOutputSize(m_size->currentIndex());
    options.SetSaveProject(m_saveProject->isChecked() ? 1 : 0);
    RememberFolders();
    if (!OutputText().empty())
        options.SetOutputFolder(m_outputFolder);
    if (m_saveProject->isChecked() && !m_project->text().isEmpty())
        options.SetProjectFolder(m_projectFolder);
}

void CSlidoraOutputPage::LoadFromOptions(const CSlidoraOptions& options)
{
    m_stretch->setChecked(options.GetStretchImages() != 0);
    m_size->setCurrentIndex(std::clamp(options.GetOutputSize(), 0, 5));
    m_saveProject->setChecked(options.GetSaveProject() != 0);
    m_outputFolder = options.GetOutputFolder();
    m_projectFolder = options.GetProjectFolder();
}

// ---- build page

CSlidoraBuildPage::CSlidoraBuildPage(CSlidoraWizard& wizard)
    : CSlidoraPropertyPage(wizard, IDS_BUILDER_BUILD_TITLE, IDS_BUILDER_BUILD_SUBTITLE)
{
    auto* layout = new QVBoxLayout(Body());
    m_status = Tag(new QLabel(this), 3395);
    m_status->setWordWrap(true);
    m_progress = Tag(new QProgressBar(this), 3322);
    m_item = Tag(new QLabel(this), 3396);
    m_item->setWordWrap(true);
    m_stopButton = Tag(new QPushButton(PageText(IDS_BUILDER_STOP), this), 10377);
    m_open = Tag(new QPushButton(PageText(IDS_BUILDER_OPEN_OUTPUT), this), 3500);
    m_try = Tag(new QPushButton(PageText(IDS_BUILDER_TRY_SAVER), this), 3509);
    m_install = Tag(new QPushButton(PageText(IDS_BUILDER_INSTALL_SAVER), this), 3510);
    m_makeCurrent = Tag(new QCheckBox(PageText(IDS_BUILDER_MAKE_CURRENT), this), 3511);
    m_makeCurrent->setChecked(true);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_item);
    layout->addWidget(m_stopButton, 0, Qt::AlignLeft);
    auto* follow = new QHBoxLayout;
    for (QPushButton* button : {m_open, m_try, m_install})
        follow->addWidget(button);
    follow->addStretch();
    layout->addLayout(follow);
    layout->addWidget(m_makeCurrent);
    layout->addStretch();
    m_stopButton->hide();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { OnStopBuild(); });
    connect(m_open, &QPushButton::clicked, this, [this] { OnOpenOutput(); });
    connect(m_try, &QPushButton::clicked, this, [this] { OnTestScreensaver(); });
    connect(m_install, &QPushButton::clicked, this, [this] { OnInstallScreensaver(); });
}

bool CSlidoraBuildPage::OnPageActive()
{
    PostButtons(PSWIZB_DISABLEDFINISH);
    Wizard().CancelButton()->hide();
    m_step = 567;
    m_timer->start();
    m_status->setText(PageText(IDS_BUILDER_BUILDING));
    m_item->clear();
    m_progress->setValue(0);
    for (QWidget* control : {static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_try),
                             static_cast<QWidget*>(m_install), static_cast<QWidget*>(m_makeCurrent)})
        control->hide();
    // Installing into a folder that is not ours asks for the administrator: the button says so.
    const std::string folder = orquil::text::Utf16ToUtf8(Wizard().ScreensaverFolder());
    const bool ours =
        ::access(folder.c_str(), W_OK) == 0 ||
        (::access(folder.c_str(), F_OK) != 0 && ::access(fs::path(folder).parent_path().c_str(), W_OK) == 0);
    m_install->setIcon(ours ? QIcon() : style()->standardIcon(QStyle::SP_VistaShield));
    return true;
}

bool CSlidoraBuildPage::OnKillActive()
{
    Wizard().CancelButton()->show();
    return true;
}

void CSlidoraBuildPage::Finish(UINT status)
{
    m_timer->stop();
    m_step = 0;
    PostButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_status->setText(PageText(status));
    m_item->setText(PageText(IDS_BUILDER_ITEM_DONE));
}

void CSlidoraBuildPage::OnTimer()
{
    switch (m_step) {
    case 567: {
        m_timer->stop();
        m_stop = 0;
        m_step = -1; // building: nothing else is due until it ends
        const int result = Wizard().RunBuild();
        m_step = result == 0 ? 568 : result == 1 ? 569 : result == 2 ? 570 : 0;
        if (m_step != 0)
            m_timer->start();
        break;
    }
    case 568: {
        Finish(IDS_BUILDER_DONE);
        const bool saver = Wizard().Kind() == kKindScreensaver;
        m_try->setVisible(saver);
        m_install->setVisible(saver);
        m_makeCurrent->setVisible(saver);
        m_open->setVisible(!saver);
        break;
    }
    case 569: Finish(IDS_BUILDER_FAILED); break;
    case 570: Finish(IDS_BUILDER_WRITE_FAILED); break;
    default: break;
    }
}

void CSlidoraBuildPage::OnOpenOutput()
{
    orquil::dialogs::OpenWithShell(orquil::widgets::HandleFromWidget(this), Wizard().GetOutputPath());
}

void CSlidoraBuildPage::OnTestScreensaver()
{
    const std::u16string path = Wizard().GetOutputPath();
    if (HANDLE process = orquil::StartProcess(fs::path(orquil::text::Utf16ToUtf8(path)), {u"-s"}))
        CloseHandle(process);
}

void CSlidoraBuildPage::OnInstallScreensaver()
{
    InstallScreensaver(this, Wizard().GetOutputPath(), Wizard().ScreensaverFolder(), m_makeCurrent->isChecked());
}

void CSlidoraBuildPage::SetProgressRange(int low, int high)
{
    m_progress->setRange(low, std::max(low, high));
}

void CSlidoraBuildPage::SetProgressPos(int position)
{
    m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
}

void CSlidoraBuildPage::SetStatusText(const std::u16string& text)
{
    m_item->setText(ToQString(text));
}

bool CSlidoraBuildPage::PumpAndCheckCancel()
{
    PumpWizardMessages();
    if (m_pumpHook)
        m_pumpHook();
    return m_stop != 0;
}

void CSlidoraBuildPage::ShowMessage(const std::u16string& text)
{
    Say(text, MB_OK | MB_ICONERROR);
}

bool CSlidoraBuildPage::AskYesNo(const std::u16string& text)
{
    return Say(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CSlidoraBuildPage::TestDevice()
{
    return Wizard().Services().testDevice();
}

std::u16string CSlidoraBuildPage::BasePlayerPath(bool fullEngine)
{
    const std::u16string& path = Wizard().BasePlayerPathOverride();
    return path.empty() ? ISlidoraBuildHost::BasePlayerPath(fullEngine) : path;
}

std::u16string CSlidoraBuildPage::ExpandTemplate(const std::u16string& text, const std::u16string& picture)
{
    return Wizard().Services().expandTemplate(text, picture);
}

void PumpWizardMessages()
{
    // Input goes through too: the stop button must work. The wizard's other buttons are off and
    // its Cancel hidden while a build runs.
    QApplication::processEvents(QEventLoop::AllEvents);
}

// ---- the sheet

CSlidoraWizard::CSlidoraWizard(QWidget* owner, std::u16string keyPath, SlidoraServices services)
    : CPropertySheet(PageText(IDS_BUILDER_TITLE), owner, Style{true, true}), m_core(std::move(keyPath)),
      m_services(std::move(services)), m_intro(new CSlidoraIntroPage(*this)), m_files(new CSlidoraFilesPage(*this)),
      m_fileSettings(new CSlidoraFileSettingsPage(*this)), m_settings(new CSlidoraSettingsPage(*this)),
      m_flashSettings(new CSlidoraFlashSettingsPage(*this)), m_flashOutput(new CSlidoraFlashOutputPage(*this)),
      m_output(new CSlidoraOutputPage(*this)), m_build(new CSlidoraBuildPage(*this))
{
    m_services.FillDefaults();
    m_core.SetPages(this);
    AddPage(m_intro, QString(), kIntroId);
    AddPage(m_files, PageText(IDS_BUILDER_FILES_TITLE), kFilesId);
    AddPage(m_fileSettings, PageText(IDS_BUILDER_SLIDES_TITLE), kFileSettingsId);
    AddPage(m_settings, PageText(IDS_BUILDER_SETTINGS_TITLE), kSettingsId);
    AddPage(m_flashSettings, PageText(IDS_BUILDER_SETTINGS_TITLE), kFlashSettingsId);
    AddPage(m_flashOutput, PageText(IDS_BUILDER_OUTPUT_TITLE), kFlashOutputId);
    AddPage(m_output, PageText(IDS_BUILDER_OUTPUT_TITLE), kOutputId);
    AddPage(m_build, PageText(IDS_BUILDER_BUILD_TITLE), kBuildId);
    LoadPages(m_core.Options());
    m_intro->kind = std::clamp(m_core.Options().GetProjectType(), 0, 2);
    m_intro->action = m_core.Options().GetProjectAction() == 1 ? 1 : 0;
    QueueSlideshowPages();
    m_idle = new QTimer(this);
    m_idle->setInterval(200);
    connect(m_idle, &QTimer::timeout, this, [this] { OnKickIdle(); });
    m_idle->start();
}

CSlidoraWizard::~CSlidoraWizard()
{
    m_core.SetPages(nullptr);
}

int CSlidoraWizard::Kind() const
{
    return m_intro->kind;
}

CSlidoraPropertyPage* CSlidoraWizard::PageOfId(int id) const
{
    switch (id) {
    case kIntroId: return m_intro;
    case kFilesId: return m_files;
    case kFileSettingsId: return m_fileSettings;
    case kSettingsId: return m_settings;
    case kFlashSettingsId: return m_flashSettings;
    case kFlashOutputId: return m_flashOutput;
    case kOutputId: return m_output;
    case kBuildId: return m_build;
    default: return nullptr;
    }
}

int CSlidoraWizard::IdOfPage(const CPropertyPage* page) const
{
    for (int id = kIntroId; id <= kBuildId; ++id)
        if (PageOfId(id) == page)
            return id;
    return 0;
}

void CSlidoraWizard::QueueSlideshowPages()
{
    m_queue = {kFilesId, kFileSettingsId, kSettingsId, kOutputId, kBuildId};
    ApplyQueuedPages();
}

void CSlidoraWizard::QueueFlashPages()
{
    m_queue = {kFilesId, kFileSettingsId, kFlashSettingsId, kFlashOutputId, kBuildId};
    ApplyQueuedPages();
}

void CSlidoraWizard::ApplyQueuedPages()
{
    // The pages of the new sequence get their windows again: their defaults come back.
    m_sequence = m_queue;
    m_queue.clear();
    for (int id : m_sequence)
        PageOfId(id)->MarkForInit();
}

int CSlidoraWizard::NextPageId(int pageId) const
{
    if (pageId == kIntroId)
        return m_sequence.empty() ? kWizardStay : m_sequence.front();
    const auto at = std::find(m_sequence.begin(), m_sequence.end(), pageId);
    if (at == m_sequence.end() || at + 1 == m_sequence.end())
        return kWizardStay;
    return *(at + 1);
}

int CSlidoraWizard::OnKickIdle()
{
    auto* page = dynamic_cast<CSlidoraPropertyPage*>(GetActivePage());
    return page ? page->OnKickIdle() : 0;
}

void CSlidoraWizard::StorePages(CSlidoraOptions& options)
{
    m_flashSettings->SaveToOptions(options);
    m_flashOutput->SaveToOptions(options);
    m_settings->General()->StoreToOptions(options);
    m_settings->TextTab()->StoreToOptions(options);
    m_output->SaveToOptions(options);
    options.SetProjectType(Kind());
    options.SetProjectAction(m_intro->action);
}

void CSlidoraWizard::LoadPages(const CSlidoraOptions& options)
{
    m_flashSettings->LoadFromOptions(options);
    m_flashOutput->LoadFromOptions(options);
    m_settings->General()->LoadFromOptions(options);
    m_settings->TextTab()->LoadFromOptions(options);
    m_output->LoadFromOptions(options);
}

void CSlidoraWizard::KeepLoadedList()
{
    m_files->ClearFirstDisplay();
}

bool CSlidoraWizard::ReadProject(const std::u16string& path, int& kind, int& missing)
{
    m_files->ClearFirstDisplay();
    return m_core.ReadProjectFile(path, kind, missing);
}

bool CSlidoraWizard::WriteProject(const std::u16string& path)
{
    m_core.SetKind(Kind());
    return m_core.WriteProjectFile(path);
}

int CSlidoraWizard::RunBuild()
{
    m_core.SetKind(Kind());
    m_core.SetStartChoice(m_intro->action);
    if (Kind() == kKindFlash) {
        m_core.SetFlashOutputPath(m_flashOutput->OutputText());
        return m_core.BuildFlashMovie(*m_build) ? 0 : 1;
    }
    const std::u16string output = m_output->OutputText();
    m_core.SetOutputPath(output);
    m_build->StopButton()->show();
    // The package is made beside its target and put in place whole: a failed or stopped build
    // leaves no half-written file, and a show that was there stays as it was.
    const int result = m_core.BuildPackage(*m_build);
    m_build->StopButton()->hide();
    if (result == orquil::presentations::kBuildWritten)
        return 0;
    return result == orquil::presentations::kBuildEntryFailed ? 2 : 1;
}

std::uint64_t CSlidoraWizard::EstimateOutputSize()
{
    m_core.SetKind(Kind());
    m_core.Options().SetOutputSize(m_output->OutputSize()->currentIndex());
    return m_core.EstimateOutputSize(*m_build);
}

std::u16string CSlidoraWizard::ScreensaverFolder() const
{
    return m_saverFolder.empty() ? MachineScreensaverFolder() : m_saverFolder;
}

} // namespace orquil::builder
