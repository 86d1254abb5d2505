/*
 * Asks for the settings of a slide show and starts it. Build() makes the pages once, from the
 * options passed to Init(), together with a small preview engine that plays while the basic page
 * is in front. OK goes through Accept(), which checks the delay and lets Save() copy the controls
 * back into the options. StartShow() then reads the settings from those options and takes the
 * source from ChosenSource(). Options, engine, screensaver mode and the analysed selection shape
 * the pages, so they must be set before Build() runs.
 */
#include "output/slideshow/CSlideShowDlg.h"

#include "core/CFeatureTable.h"
#include "core/ui/ScreenFunctions.h"
#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/SlideDrawing.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#ifdef ORQUIL_SLIDESHOW_GPU
#include "output/slideshow/CD3DSlideShow.h"
#endif

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace orquil::slideshow {

namespace {

constexpr int kEmptyDelayText = 39;
constexpr int kFontButtonText = 32130;
constexpr int kFieldsButtonText = 32131;
constexpr int kBandColorText = 32132;
constexpr int kScreenSaverTitle = 1430;
constexpr int kDialogTitle = 32060;
// Upper limit of the delay in seconds, applied when it is loaded, typed, stepped and saved.
constexpr int kMaxDelay = 30;
/// The feature that offers the pictures' own sounds in a show.
constexpr int kSlideSoundsFeature = 20;
constexpr char16_t kHelpTopic[] = u"6000.html";
constexpr char16_t kScreenSaverHelpTopic[] = u"7000.html";
constexpr int kUncheckAllText = 32133;
constexpr int kCheckAllText = 32134;
constexpr int kDontAskText = 32135;
constexpr int kNothingSelectedText = 1447;
constexpr int kMediaSelectedText = 1448;
constexpr int kFoldersSelectedText = 1449;
constexpr int kMediaAndFoldersSelectedText = 1450;
// The text of source n has the id 32087 + n, so source 7 reads 32094. The source numbers are also
// the radio button ids and the values kept in the options.
constexpr int kFirstSourceText = 32087;
/// The fixed list of the viewer: its files, and everything in any folder among them.
constexpr int kFixedListSource = 7;
// Offered only when SetListSelection() was given more than one entry.
constexpr int kListSelectionSource = 8;

QString DialogText(int id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(id)));
}

// One hook for the whole process, made at first use, so it can be set at any time without regard
// to the order of static initialisation. While it is empty, the Qt dialogs are used.
CaptionFontChooser& FontChooser()
{
    static CaptionFontChooser chooser;
    return chooser;
}

DialogColorChooser& ColorChooser()
{
    static DialogColorChooser chooser;
    return chooser;
}

// Unlike the other two hooks this one has no dialog to fall back on: while it is empty the fields
// buttons stay disabled.
CaptionFieldPicker& FieldPicker()
{
    static CaptionFieldPicker picker;
    return picker;
}

// COLORREF keeps red in the lowest byte and blue in the third: red 255, green 128, blue 0 gives
// 0x000080FF. The alpha of the colour is dropped.
COLORREF RefFromColor(const QColor& color)
{
    return static_cast<COLORREF>(color.red() | color.green() << 8 | color.blue() << 16);
}

// An installed chooser has the final word, a cancel included; the Qt dialog does not open after
// it. No value means that the user cancelled, and callers then keep the colour they had.
std::optional<COLORREF> ChooseColor(QWidget* parent, COLORREF start)
{
    if (const DialogColorChooser& chooser = ColorChooser())
        return chooser(parent, start);
    const QColor chosen = QColorDialog::getColor(ColorFromRef(start), parent);
    // QColorDialog reports a cancel as an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return RefFromColor(chosen);
}


// Marks a widget with the number by which Control() finds it, and returns it with its own type so
// that the call can wrap a new expression.
template <class W> W* Tag(W* widget, int id)
{
    widget->setProperty("controlId", id);
    return widget;
}

/// The preview's sample pictures: two soft gradients, so every transition shows.
QImage Sample(QColor from, QColor to)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // A QImage made from a size starts with undefined pixels, so the fill has to cover the whole
    // picture.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QPoint(160, 120), 60, 60);
    return image;
}

} // namespace

// Changes font and color together or not at all: a cancel in either of the two Qt dialogs returns
// false with both as they were.
bool ChooseCaptionFont(QWidget* parent, SlideLogFont& font, COLORREF& color)
{
    if (const CaptionFontChooser& chooser = FontChooser())
        return chooser(parent, font, color);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, FontFromLog(font), parent);
    if (!ok)
        return false;
    // The text colour comes with the font, as one choice.
    const std::optional<COLORREF> text = ChooseColor(parent, color);
    if (!text)
        return false;
    font = LogFromFont(chosen);
    color = *text;
    return true;
}

// An empty chooser brings the Qt font dialog back.
void SetCaptionFontChooser(CaptionFontChooser chooser)
{
    FontChooser() = std::move(chooser);
}

void SetDialogColorChooser(DialogColorChooser chooser)
{
    ColorChooser() = std::move(chooser);
}

// The fields buttons pick up a change at the next EnableCaptionControls(), so a picker set before
// the dialog is built counts from the start.
void SetCaptionFieldPicker(CaptionFieldPicker picker)
{
    FieldPicker() = std::move(picker);
}

// Makes no controls. They wait for Build(), so that the setters can still decide which pages and
// controls there are.
CSlideShowDlg::CSlideShowDlg(QWidget* parent) : QDialog(parent) {}

CSlideShowDlg::~CSlideShowDlg() = default;

// The options are kept by pointer and written by Save(), so they must outlive the dialog's use of
// them. With null the controls keep their defaults, Save() does nothing and StartShow() returns
// false.
void CSlideShowDlg::Init(CSlideShowOptions* options)
{
    m_options = options;
    if (options)
        m_background = options->GetBGColor();
}

// This engine runs the real show; the preview has one of its own. The gpu flag picks the kind of
// preview and which controls are visible, and MakePreview() may turn it off again.
void CSlideShowDlg::SetEngine(CSlideShow* engine, bool gpu)
{
    m_engine = engine;
    m_gpu = gpu;
}

// Must come before Build(), which picks the texts and leaves out the files page by these flags.
void CSlideShowDlg::SetScreenSaverMode()
{
    m_screenSaver = true;
    m_hideFiles = true;
}

// Keeps the entries for StartShow() as well as their type and counts, from which the files page
// draws its choices and description.
void CSlideShowDlg::AnalyseEntries(const SlideEntryList& entries, bool fixed)
{
    // The qualified name is needed: inside the class the plain name would find this member and not
    // the free function.
    const SelectionAnalysis analysis = orquil::slideshow::AnalyseEntries(entries, fixed);
    SetSourceType(analysis.type);
    SetCounts(analysis.folders, analysis.media);
    m_sources.analysed = entries;
}

void CSlideShowDlg::SetSourceType(int type)
{
    m_analysis.type = type;
}

void CSlideShowDlg::SetCounts(int folders, int media)
{
    m_analysis.folders = folders;
    m_analysis.media = media;
}

// Each kind of selection has its own flag. Without options the answer is false, so ShouldAsk()
// says to ask.
bool CSlideShowDlg::DontAskFlag() const
{
    if (!m_options)
        return false;
    switch (m_analysis.type) {
    case 0: return m_options->GetNoSelDontAsk() != 0;
    case 1: return m_options->GetMediaDontAsk() != 0;
    case 2: return m_options->GetFolderDontAsk() != 0;
    case 3: return m_options->GetMediaFolderDontAsk() != 0;
    default: return false; // the fixed list has no flag of its own
    }
}

void CSlideShowDlg::SetListSelection(const SlideEntryList& entries)
{
    m_sources.listSelection = entries;
    // A single entry does not count as a selection of its own, though it is still stored with the
    // sources.
    m_listSelectionSource = entries.size() > 1;
}

bool CSlideShowDlg::ShouldAsk() const
{
    return !DontAskFlag();
}

// A checked radio button wins, then the fixed list, then the choice stored for this kind of
// selection. This also works before Build(), when there are no radio buttons, so a show can start
// without the dialog having been opened.
int CSlideShowDlg::ChosenSource() const
{
    if (m_source && m_source->checkedId() >= 0)
        return m_source->checkedId();
    if (m_analysis.type == 4 || !m_options)
        return kFixedListSource;
    switch (m_analysis.type) {
    case 0: return m_options->GetNoSel();
    case 1: return m_options->GetMedia();
    case 2: return m_options->GetFolder();
    case 3: return m_options->GetMediaFolder();
    default: return kFixedListSource;
    }
}

QWidget* CSlideShowDlg::Control(int id) const
{
    // Searches the pages too, as findChildren() goes through all levels. A widget without the
    // property reads as 0, so 0 cannot serve as an id. Before Build() nothing is found.
    for (QWidget* child : findChildren<QWidget*>())
        if (child->property("controlId").toInt() == id)
            return child;
    return nullptr;
}

// Runs once however often it is called: exec() and Accept() both call it and do not need to know
// which came first.
void CSlideShowDlg::Build()
{
    if (m_built)
        return;
    m_built = true;
    setWindowTitle(DialogText(m_screenSaver ? kScreenSaverTitle : kDialogTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DialogText(m_screenSaver ? 32099 : 32098), this));
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);
    // The basic page must be first: it makes the preview, which may clear m_gpu, and the advanced
    // page shows or hides its controls by that flag.
    BuildBasicPage();
    BuildAdvancedPage();
    BuildTextPage();
    if (!m_hideFiles)
        BuildFilesPage();
    m_save = Tag(new QCheckBox(DialogText(32096), this), kSaveSettings);
    // Accept() looks at the check mark even when the box is hidden, so it has to be set in
    // screensaver mode too.
    m_save->setChecked(true);
    // The screensaver always keeps what it was given.
    m_save->setVisible(!m_screenSaver);
    layout->addWidget(m_save);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    Tag(buttons->button(QDialogButtonBox::Help), kHelp);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSlideShowDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSlideShowDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        orquil::dialogs::ShowHelpTopic(nullptr, m_screenSaver ? kScreenSaverHelpTopic : kHelpTopic);
    });
    layout->addWidget(buttons);
    // The files page sits at index 0, yet the dialog opens on the basic page unless m_openOnFiles
    // is set and there is a files page.
    m_tabs->setCurrentWidget(m_openOnFiles && m_filesPage ? m_filesPage : m_basicPage);
    // The preview plays while its page is in front.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // Page changes before the dialog is visible are ignored; showEvent() starts the preview
        // for the page that is then in front. The preview is gone once StartShow() has run, hence
        // the null check.
        if (!m_preview || !isVisible())
            return;
        if (m_tabs->currentWidget() == m_basicPage)
            m_preview->Play(1);
        else
            m_preview->Stop(1);
    });
}

// Covers the first page, for which no currentChanged signal reaches the handler in Build().
void CSlideShowDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_preview && m_tabs && m_tabs->currentWidget() == m_basicPage)
        m_preview->Play(1);
}

void CSlideShowDlg::BuildBasicPage()
{
    auto* page = new QWidget;
    m_basicPage = page;
    auto* grid = new QGridLayout(page);
    m_delay = Tag(new QLineEdit(page), kDelayEdit);
    // The wide range lets a number above 30 be typed, so that the handler below can pull it to the
    // limit instead of the key being refused.
    m_delay->setValidator(new QIntValidator(0, 99999, m_delay));
    // Nine seconds when there are no options.
    m_delay->setText(QString::number(std::clamp(m_options ? m_options->GetDelay() : 9, 1, kMaxDelay)));
    // Seconds stay within 1 to 30 as they are typed; an emptied box waits for OK to say so.
    connect(m_delay, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            return;
        const int value = std::clamp(text.toInt(), 1, kMaxDelay);
        // "45" becomes "30", "0" becomes "1" and "07" becomes "7". setText() does not emit
        // textEdited, so the handler does not call itself.
        if (QString::number(value) != text)
            m_delay->setText(QString::number(value));
    });
    // Arrows beside the box step it a second at a time.
    auto* spin = Tag(new QWidget(page), kDelaySpin);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (const auto& [name, arrow, step] : {std::tuple{"up", Qt::UpArrow, 1}, std::tuple{"down", Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(spin);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        arrows->addWidget(button);
        // The step is copied under a new name because a structured binding could not be captured
        // directly before C++20.
        connect(button, &QToolButton::clicked, this, [this, by = step] {
            // An empty box counts as 1: up then gives 2 and down gives 1.
            const int now = m_delay->text().isEmpty() ? 1 : m_delay->text().toInt();
            m_delay->setText(QString::number(std::clamp(now + by, 1, kMaxDelay)));
        });
    }
    auto* delayRow = new QHBoxLayout;
    delayRow->setSpacing(0);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(spin);
    grid->addWidget(new QLabel(DialogText(32065), page), 0, 0);
    grid->addLayout(delayRow, 0, 1);

    m_transitions = Tag(new QListWidget(page), kTransitionList);
    grid->addWidget(new QLabel(DialogText(32066), page), 1, 0);
    grid->addWidget(m_transitions, 2, 0, 1, 2);
    // Has to come before the list is filled, since the names are the preview engine's, and before
    // m_gpu is read for the theme controls.
    MakePreview();
    std::vector<std::u16string> names;
    if (m_preview)
        m_preview->GetTransitionNames(names);
    std::vector<std::u16string> checked;
    if (m_options)
        m_options->GetTransitions(checked);
    // The rows must keep the order of the names, because ApplyPreviewTransitions() passes row
    // numbers on as transition indices. A stored name that the engine does not know gets no row,
    // so the next Save() drops it.
    for (const std::u16string& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdU16String(name), m_transitions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::find(checked.begin(), checked.end(), name) != checked.end() ? Qt::Checked
                                                                                              : Qt::Unchecked);
    }
    m_uncheckTransitions = Tag(new QPushButton(DialogText(kUncheckAllText), page), kUncheckTransitions);
    m_checkTransitions = Tag(new QPushButton(DialogText(kCheckAllText), page), kCheckTransitions);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkTransitions);
    checkRow->addWidget(m_uncheckTransitions);
    grid->addLayout(checkRow, 6, 0, 1, 2);
    connect(m_uncheckTransitions, &QPushButton::clicked, this, [this] { CheckEveryTransition(false); });
    connect(m_checkTransitions, &QPushButton::clicked, this, [this] { CheckEveryTransition(true); });
    // Connected after the fill, so that building the list does not update the preview item by
    // item; the call further down does it once.
    connect(m_transitions, &QListWidget::itemChanged, this, [this] { ApplyPreviewTransitions(); });

    // The index of an entry goes to the engine as the scene mode, and likewise for the effects
    // below, so the order of both text tables matters.
    m_theme = Tag(new QComboBox(page), kThemeCombo);
    for (int text : kThemeTexts)
        m_theme->addItem(DialogText(text));
    m_effect = Tag(new QComboBox(page), kEffectCombo);
    for (int text : kEffectTexts)
        m_effect->addItem(DialogText(text));
    if (m_options) {
        // The options hold the text shown, not the index. findText() gives -1 for a text that is
        // not in the list, which max() turns into the first item.
        const int theme = m_theme->findText(QString::fromStdU16String(m_options->GetTheme()));
        m_theme->setCurrentIndex(std::max(theme, 0));
        const int effect = m_effect->findText(QString::fromStdU16String(m_options->GetEffect()));
        m_effect->setCurrentIndex(std::max(effect, 0));
    }
    auto* themeLabel = new QLabel(DialogText(32067), page);
    grid->addWidget(themeLabel, 3, 0);
    grid->addWidget(m_theme, 3, 1);
    grid->addWidget(new QLabel(DialogText(32068), page), 4, 0);
    grid->addWidget(m_effect, 4, 1);
    // The CPU engine has no scene modes.
    themeLabel->setVisible(m_gpu);
    m_theme->setVisible(m_gpu);
    // The samples show the stored choices from the start; a text no item has is the first item.
    if (m_preview) {
        m_preview->SetSceneMode(m_theme->currentIndex());
        m_preview->SetColorEffect(m_effect->currentIndex());
    }
    connect(m_theme, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_preview)
            m_preview->SetSceneMode(index);
    });
    connect(m_effect, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_preview)
            m_preview->SetColorEffect(index);
    });
    auto* colour = Tag(new QPushButton(DialogText(32069), page), kBackgroundColor);
    connect(colour, &QPushButton::clicked, this, [this] {
        // The choice stays in m_background until Save() writes it, so cancelling the dialog leaves
        // the options alone.
        const std::optional<COLORREF> chosen = ChooseColor(this, m_background);
        if (!chosen)
            return;
        m_background = *chosen;
        // The samples show the colour at once.
        if (auto* engine = dynamic_cast<CSlideShowEngine*>(m_preview.get()))
            for (int i = 0; i < engine->GetItemCount(); ++i)
                if (CSlideShowItem* item = engine->Item(i))
                    item->SetBkColor(m_background);
    });
    grid->addWidget(colour, 5, 0, 1, 2);
    ApplyPreviewTransitions();
    if (m_preview) {
        // The layout makes the preview a child of the page, but m_preview still owns it. Members
        // are destroyed before the QWidget base deletes its children, and a deleted widget leaves
        // its parent, so it is deleted once.
        grid->addWidget(m_preview.get(), 0, 2, 7, 1);
        m_preview->setFixedSize(240, 180);
    }
    m_tabs->addTab(page, DialogText(32061));
}

// Makes the engine that plays the two samples. A GPU engine is tried when it is compiled in and
// asked for; otherwise, or when its window cannot be created, the CPU engine takes over and m_gpu
// is cleared. The rest of the dialog then shows the CPU engine's controls.
void CSlideShowDlg::MakePreview()
{
    auto build = [this](std::unique_ptr<CSlideShow> engine) {
        auto* first = new CSlideShowItem;
        first->SetPicture(Sample(QColor(30, 60, 140), QColor(200, 220, 255)));
        // The colour comes from Init(), which must therefore have run by now.
        first->SetBkColor(m_background);
        auto* second = new CSlideShowItem;
        second->SetPicture(Sample(QColor(150, 40, 20), QColor(255, 210, 120)));
        second->SetBkColor(m_background);
        engine->AddItem(first);
        engine->AddItem(second);
        // Each sample stays two seconds, whatever the delay box says.
        engine->SetDisplayTime(2000);
        engine->SetTransitionTime(kDefaultTransitionTimeMs);
        engine->SetCacheSize(10);
        engine->SetShowControls(0);
        return engine;
    };
    std::unique_ptr<CSlideShow> engine;
#ifdef ORQUIL_SLIDESHOW_GPU
    if (m_gpu)
        engine = std::make_unique<CD3DSlideShow>();
#endif
    // Also reached with m_gpu set when the GPU engine is not compiled in.
    if (!engine) {
        m_gpu = false;
        engine = std::make_unique<COldSlideShow>();
    }
    m_preview = build(std::move(engine));
    if (!m_preview->CreateWindowed(this, QRect(0, 0, 240, 180), kPreview, 1)) {
        // No GPU context for the preview: the CPU engine shows it.
        m_gpu = false;
        // The assignment destroys the engine that failed, and build() gives the new one samples of
        // its own.
        m_preview = build(std::make_unique<COldSlideShow>());
        m_preview->CreateWindowed(this, QRect(0, 0, 240, 180), kPreview, 1);
    }
    m_preview->setProperty("controlId", kPreview);
}

void CSlideShowDlg::CheckEveryTransition(bool checked)
{
    // One pass of the list, then one update of the buttons and the preview.
    {
        // Only the list widget's own signals are held back. Its model still tells the view about
        // each change, so the check marks are redrawn.
        const QSignalBlocker quiet(m_transitions);
        for (int i = 0; i < m_transitions->count(); ++i)
            m_transitions->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    ApplyPreviewTransitions();
}

// Passes the checked rows to the samples: with rows 2 and 5 checked, each sample gets {2, 5}. It
// also sets the two buttons, so it has to run after any change of the check marks.
void CSlideShowDlg::ApplyPreviewTransitions()
{
    std::vector<int> chosen;
    for (int i = 0; i < m_transitions->count(); ++i)
        if (m_transitions->item(i)->checkState() == Qt::Checked)
            chosen.push_back(i);
    if (m_uncheckTransitions) {
        // Each button is enabled only while it has something to change. An empty list disables
        // both, as no row is checked and 0 is not less than 0.
        m_uncheckTransitions->setEnabled(!chosen.empty());
        m_checkTransitions->setEnabled(static_cast<int>(chosen.size()) < m_transitions->count());
    }
    auto* engine = dynamic_cast<CSlideShowEngine*>(m_preview.get());
    if (!engine)
        return;
    for (int i = 0; i < engine->GetItemCount(); ++i)
        if (CSlideShowItem* item = engine->Item(i))
            item->SetTransitionIndices(chosen, -1);
}

// Makes all controls for both engines and for the screensaver, then hides those that do not apply.
// Hidden controls are still filled, because Save() reads most of them regardless.
void CSlideShowDlg::BuildAdvancedPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_playSounds = Tag(new QCheckBox(DialogText(32070), page), kPlaySounds);
    m_stretchImages = Tag(new QCheckBox(DialogText(32071), page), kStretchImages);
    m_stretchVideo = Tag(new QCheckBox(DialogText(32072), page), kStretchVideo);
    m_autoHide = Tag(new QCheckBox(DialogText(32074), page), kAutoHide);
    m_repeat = Tag(new QCheckBox(DialogText(32078), page), kRepeat);
    for (QCheckBox* box : {m_playSounds, m_stretchImages, m_stretchVideo, m_autoHide, m_repeat})
        layout->addWidget(box);
    auto* cacheRow = new QHBoxLayout;
    auto* cacheLabel = new QLabel(DialogText(32073), page);
    m_cache = Tag(new QSlider(Qt::Horizontal, page), kCacheSlider);
    // The range has to be set before the stored value, which the slider would otherwise cut to its
    // default range. The limit is that of the show's engine, or 50 without one.
    m_cache->setRange(0, m_engine ? std::max(m_engine->GetMaxCacheSize(), 0) : 50);
    cacheRow->addWidget(cacheLabel);
    cacheRow->addWidget(m_cache);
    layout->addLayout(cacheRow);
    m_direction = new QButtonGroup(page);
    auto* directions = new QHBoxLayout;
    const std::pair<int, int> radios[] = {{kForward, 32075}, {kReverse, 32076}, {kRandom, 32077}};
    // The ids 0, 1 and 2 in the group are the values the options keep for forward, reverse and
    // random; the control ids are separate.
    for (int i = 0; i < 3; ++i) {
        auto* radio = Tag(new QRadioButton(DialogText(radios[i].second), page), radios[i].first);
        m_direction->addButton(radio, i);
        directions->addWidget(radio);
    }
    layout->addLayout(directions);
    auto* musicRow = new QHBoxLayout;
    auto* musicLabel = new QLabel(DialogText(32079), page);
    m_music = Tag(new QComboBox(page), kMusicFolder);
    m_music->setEditable(true);
    auto* browse = Tag(new QPushButton(DialogText(32080), page), kMusicBrowse);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The picker starts at the folder as typed; a cancel keeps it.
        char16_t folder[260] = {};
        // At most 259 units are copied into the zeroed 260, so a terminating zero always remains
        // and the text can be read back from the array.
        const std::u16string typed = m_music->currentText().left(259).toStdU16String();
        std::copy(typed.begin(), typed.end(), folder);
        BrowseForFolder(this, folder, CString(), FALSE);
        const QString chosen = QString::fromStdU16String(folder);
        if (chosen.isEmpty())
            return;
        // A folder already in the list is selected again, not added twice; a new one goes on top.
        int at = m_music->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0) {
            m_music->insertItem(0, chosen);
            at = 0;
        }
        m_music->setCurrentIndex(at);
    });
    musicRow->addWidget(musicLabel);
    musicRow->addWidget(m_music, 1);
    musicRow->addWidget(browse);
    layout->addLayout(musicRow);
    layout->addStretch();
    if (m_options) {
        // With the feature off the box stays unchecked whatever is stored; Save() then leaves the
        // stored value alone.
        m_playSounds->setChecked(IsFeatureEnabled(kSlideSoundsFeature) && m_options->GetPlayExif());
        m_stretchImages->setChecked(m_options->GetStretchImages());
        m_stretchVideo->setChecked(m_options->GetStretchVideo());
        m_autoHide->setChecked(m_options->GetAutoHide());
        m_repeat->setChecked(m_options->GetRepeat());
        m_cache->setValue(m_options->GetCacheSize());
        // The clamp makes a stored number outside 0 to 2 select the nearest end: 5 selects random.
        if (QAbstractButton* radio = m_direction->button(std::clamp(m_options->GetDirection(), 0, 2)))
            radio->setChecked(true);
        // The first item added to an empty combo box becomes current, so the stored folder appears
        // in its edit field.
        const QString folder = QString::fromStdU16String(m_options->GetMusicFolder());
        if (!folder.isEmpty())
            m_music->addItem(folder);
    }
    // What one engine has and the other has not.
    const bool musicShown = m_gpu && !m_screenSaver;
    cacheLabel->setVisible(!m_gpu);
    m_cache->setVisible(!m_gpu);
    m_direction->button(1)->setVisible(!m_gpu);
    musicLabel->setVisible(musicShown);
    m_music->setVisible(musicShown);
    browse->setVisible(musicShown);
    m_playSounds->setVisible(IsFeatureEnabled(kSlideSoundsFeature) != 0);
    // A screensaver repeats without end, so the box is checked whatever was stored, and saved that
    // way. The other two hidden boxes keep their stored values, which Save() writes back
    // unchanged.
    if (m_screenSaver) {
        m_repeat->setChecked(true);
        m_repeat->hide();
        m_autoHide->hide();
        m_stretchVideo->hide();
    }
    m_tabs->addTab(page, DialogText(32062));
}

// Header and footer have the same set of controls, gathered in one CaptionControls each, so that
// layout, wiring and enabling are written once for both.
void CSlideShowDlg::BuildTextPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_useHeader = new QCheckBox(DialogText(32081), page);
    m_header = new QLineEdit(page);
    m_useFooter = new QCheckBox(DialogText(32082), page);
    m_footer = new QLineEdit(page);
    auto alignments = [&](int id) {
        auto* combo = Tag(new QComboBox(page), id);
        // The index of the entry is the value the options keep, so the three texts must stay in
        // this order.
        for (int text : {32084, 32085, 32086})
            combo->addItem(DialogText(text));
        return combo;
    };
    m_headerAlign = alignments(kHeaderAlign);
    m_footerAlign = alignments(kFooterAlign);
    m_headerBand = Tag(new QCheckBox(DialogText(32083), page), kHeaderBand);
    m_footerBand = Tag(new QCheckBox(DialogText(32083), page), kFooterBand);
    // The list follows the order in which CaptionControls declares its members. The assignment
    // also sets the unlisted font and colours anew, so the options must be read after it.
    m_headerCaption = {m_useHeader, m_header, m_headerAlign, m_headerBand,
                       Tag(new QPushButton(DialogText(kFontButtonText), page), kHeaderFont),
                       Tag(new QPushButton(DialogText(kFieldsButtonText), page), kHeaderFields),
                       Tag(new QPushButton(DialogText(kBandColorText), page), kHeaderBandColor)};
    m_footerCaption = {m_useFooter, m_footer, m_footerAlign, m_footerBand,
                       Tag(new QPushButton(DialogText(kFontButtonText), page), kFooterFont),
                       Tag(new QPushButton(DialogText(kFieldsButtonText), page), kFooterFields),
                       Tag(new QPushButton(DialogText(kBandColorText), page), kFooterBandColor)};
    if (m_options) {
        m_useHeader->setChecked(m_options->GetUseHeader());
        m_header->setText(QString::fromStdU16String(m_options->GetHeaderText()));
        // Stored numbers outside the three entries go to the nearest one; an invalid index would
        // leave the box with no choice.
        m_headerAlign->setCurrentIndex(std::clamp(m_options->GetHeaderAlign(), 0, 2));
        m_headerBand->setChecked(m_options->GetUseHeaderBG());
        m_options->GetHeaderFont(m_headerCaption.logFont);
        m_headerCaption.fontColor = m_options->GetHeaderFontColor();
        m_headerCaption.bandColorValue = m_options->GetHeaderBGColor();
        m_useFooter->setChecked(m_options->GetUseFooter());
        m_footer->setText(QString::fromStdU16String(m_options->GetFooterText()));
        m_footerAlign->setCurrentIndex(std::clamp(m_options->GetFooterAlign(), 0, 2));
        m_footerBand->setChecked(m_options->GetUseFooterBG());
        m_options->GetFooterFont(m_footerCaption.logFont);
        m_footerCaption.fontColor = m_options->GetFooterFontColor();
        m_footerCaption.bandColorValue = m_options->GetFooterBGColor();
    }
    int row = 0;
    // Each caption takes two rows: the header 0 and 1, the footer 2 and 3. The row after them, 4,
    // takes up the spare height.
    for (CaptionControls* caption : {&m_headerCaption, &m_footerCaption}) {
        grid->addWidget(caption->use, row, 0);
        grid->addWidget(caption->text, row, 1, 1, 3);
        grid->addWidget(caption->fields, row, 4);
        grid->addWidget(caption->align, row + 1, 1);
        grid->addWidget(caption->font, row + 1, 2);
        grid->addWidget(caption->band, row + 1, 3);
        grid->addWidget(caption->bandColor, row + 1, 4);
        WireCaption(*caption);
        row += 2;
    }
    grid->setRowStretch(row, 1);
    // The check marks were set before the signals were connected, so the first state has to be
    // worked out by hand.
    EnableCaptionControls();
    m_tabs->addTab(page, DialogText(32063));
}

// The handlers keep a reference to caption, so it must be one of the dialog's members and never a
// local variable.
void CSlideShowDlg::WireCaption(CaptionControls& caption)
{
    connect(caption.use, &QCheckBox::toggled, this, [this] { EnableCaptionControls(); });
    connect(caption.band, &QCheckBox::toggled, this, [this] { EnableCaptionControls(); });
    connect(caption.font, &QPushButton::clicked, this, [this, &caption] {
        // Works on copies, so that a chooser which alters its arguments before it reports a cancel
        // leaves the caption untouched.
        SlideLogFont font = caption.logFont;
        COLORREF color = caption.fontColor;
        if (ChooseCaptionFont(this, font, color)) {
            caption.logFont = font;
            caption.fontColor = color;
        }
    });
    connect(caption.bandColor, &QPushButton::clicked, this, [this, &caption] {
        if (const std::optional<COLORREF> chosen = ChooseColor(this, caption.bandColorValue))
            caption.bandColorValue = *chosen;
    });
    connect(caption.fields, &QPushButton::clicked, this, [this, &caption] {
        const CaptionFieldPicker& picker = FieldPicker();
        // No picker and a cancelled picker look the same here: no value, and the text stays.
        const std::optional<std::u16string> tokens = picker ? picker(this) : std::nullopt;
        if (!tokens)
            return;
        // insert() replaces the selection and is one step of the edit's undo.
        caption.text->insert(QString::fromStdU16String(*tokens));
        caption.text->setFocus();
    });
}

// Brings the controls of both captions in line with their check boxes. The band colour needs both
// boxes: with the caption on and its band off, only the colour button among the style controls is
// disabled. The fields button also needs an installed picker.
void CSlideShowDlg::EnableCaptionControls()
{
    const bool canPick = static_cast<bool>(FieldPicker());
    for (CaptionControls* caption : {&m_headerCaption, &m_footerCaption}) {
        if (!caption->use)
            continue;
        const bool on = caption->use->isChecked();
        for (QWidget* control : {static_cast<QWidget*>(caption->text), static_cast<QWidget*>(caption->align),
                                 static_cast<QWidget*>(caption->band), static_cast<QWidget*>(caption->font)})
            control->setEnabled(on);
        caption->fields->setEnabled(on && canPick);
        caption->bandColor->setEnabled(on && caption->band->isChecked());
    }
}

// Offers the sources that fit the analysed selection, with a line on what it holds. Type and
// counts are read once, here, so they must be set before the dialog is built.
void CSlideShowDlg::BuildFilesPage()
{
    auto* page = new QWidget;
    m_filesPage = page;
    auto* layout = new QVBoxLayout(page);
    const int folders = m_analysis.folders;
    const int media = m_analysis.media;
    // What each kind of selection may show, and what it holds.
    std::vector<int> offered;
    QString description;
    // The numbers are source ids, and their order is the order of the radio buttons. Types 1 to 3
    // add choices to 0 and 1, which every type but the fixed list has.
    switch (m_analysis.type) {
    case 0:
        offered = {0, 1};
        // Without a selection the media count may still be above zero, and the text then gives
        // that count.
        description = media ? DialogText(kMediaSelectedText).arg(media) : DialogText(kNothingSelectedText);
        break;
    case 1:
        offered = {0, 1, 2};
        description = DialogText(kMediaSelectedText).arg(media);
        break;
    case 2:
        offered = {0, 1, 3, 4};
        description = DialogText(kFoldersSelectedText).arg(folders);
        break;
    case 3:
        offered = {0, 1, 2, 5, 6, 3, 4};
        // arg() fills the lowest marker first, so %1 is the number of media and %2 the number of
        // folders.
        description = DialogText(kMediaAndFoldersSelectedText).arg(media).arg(folders);
        break;
    default:
        offered = {kFixedListSource};
        description = DialogText(kNothingSelectedText);
        break;
    }
    if (m_listSelectionSource && m_analysis.type != 4)
        offered.push_back(kListSelectionSource);
    auto* descriptionLabel = Tag(new QLabel(description, page), kSelectionDescription);
    descriptionLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(descriptionLabel);
    m_source = new QButtonGroup(page);
    // The new group has no checked button yet, so this returns the stored choice and not a click.
    const int chosen = ChosenSource();
    for (int source : offered) {
        auto* radio = new QRadioButton(DialogText(kFirstSourceText + source), page);
        m_source->addButton(radio, source);
        layout->addWidget(radio);
        if (source == chosen)
            radio->setChecked(true);
    }
    // The stored source may not be on offer now, for example 8 when fewer than two entries are
    // selected in the list. The first choice is then taken, so that one is always checked.
    if (m_source->checkedId() < 0 && !m_source->buttons().isEmpty())
        m_source->buttons().front()->setChecked(true);
    m_sourceExplanation = Tag(new QLabel(page), kSourceExplanation);
    m_sourceExplanation->setTextFormat(Qt::PlainText);
    m_sourceExplanation->setWordWrap(true);
    layout->addWidget(m_sourceExplanation);
    // Called directly for the first choice, since the signal is connected only afterwards.
    ExplainSource(m_source->checkedId());
    connect(m_source, &QButtonGroup::idToggled, this, [this](int source, bool on) {
        // A change of choice toggles two buttons, one off and one on; only the new one counts.
        if (on)
            ExplainSource(source);
    });
    m_dontAsk = Tag(new QCheckBox(DialogText(kDontAskText), page), kDontAsk);
    m_dontAsk->setChecked(DontAskFlag());
    // The fixed list of the viewer is never asked about.
    m_dontAsk->setVisible(m_analysis.type != 4);
    layout->addWidget(m_dontAsk);
    layout->addStretch();
    // The first page of the dialog.
    m_tabs->insertTab(0, page, DialogText(32064));
}

// The table is indexed by source id and is not in numeric order: source 2 has text 1455 and source
// 3 has 1453. Sources 7 and 8 share one text. An id outside 0 to 8 clears the label.
void CSlideShowDlg::ExplainSource(int source)
{
    static constexpr int kExplanations[] = {1451, 1452, 1455, 1453, 1454, 1456, 1457, 1458, 1458};
    const bool known = source >= 0 && source < static_cast<int>(std::size(kExplanations));
    m_sourceExplanation->setText(known ? DialogText(kExplanations[source]) : QString());
}

// Checks the input and saves without closing anything, so it can be called on a dialog that was
// never shown. False means that the delay is missing and nothing was saved.
bool CSlideShowDlg::Accept()
{
    Build();
    if (m_delay->isEnabled() && m_delay->text().isEmpty()) {
        if (orquil::window::IPromptService* prompt = orquil::window::GetPromptService())
            prompt->MessageBox(nullptr, orquil::lang::LoadString(kEmptyDelayText), u"", 0x10);
        // OK can be pressed on any page, so the one with the empty box is brought to the front
        // before it gets the focus.
        m_tabs->setCurrentWidget(m_basicPage);
        m_delay->setFocus();
        m_delay->selectAll();
        return false;
    }
    if (m_save->isChecked())
        Save();
    return true;
}

// The dialog closes only when Accept() agrees; otherwise it stays open with the delay box focused.
void CSlideShowDlg::accept()
{
    if (Accept())
        QDialog::accept();
}

// Copies the controls into the options, so Build() must have run. Values whose control is switched
// off for this feature set, engine or selection are skipped, so that the stored ones survive.
void CSlideShowDlg::Save()
{
    if (!m_options)
        return;
    m_options->SetDelay(std::clamp(m_delay->text().toInt(), 1, kMaxDelay));
    m_options->SetBGColor(m_background);
    std::vector<std::u16string> names;
    // Names are stored, not rows, and BuildBasicPage() matches them against the engine's names
    // next time.
    for (int i = 0; i < m_transitions->count(); ++i)
        if (m_transitions->item(i)->checkState() == Qt::Checked)
            names.push_back(m_transitions->item(i)->text().toStdU16String());
    m_options->SetTransitions(names);
    m_options->SetTheme(m_theme->currentText().toStdU16String());
    m_options->SetEffect(m_effect->currentText().toStdU16String());
    // With the feature off the box was forced to unchecked, and saving it would wipe the stored
    // choice.
    if (IsFeatureEnabled(kSlideSoundsFeature))
        m_options->SetPlayExif(m_playSounds->isChecked());
    m_options->SetStretchImages(m_stretchImages->isChecked());
    m_options->SetStretchVideo(m_stretchVideo->isChecked());
    m_options->SetAutoHide(m_autoHide->isChecked());
    m_options->SetRepeat(m_repeat->isChecked());
    // The slider is hidden for the GPU engine, so the stored size is left for the CPU engine.
    if (!m_gpu)
        m_options->SetCacheSize(m_cache->value());
    // checkedId() is -1 when no button is checked, which becomes 0, forward.
    m_options->SetDirection(std::max(m_direction->checkedId(), 0));
    const std::u16string music = m_music->currentText().toStdU16String();
    m_options->SetMusicFolder(music.c_str());
    m_options->SetUseHeader(m_useHeader->isChecked());
    m_options->SetHeaderText(m_header->text().toStdU16String());
    m_options->SetUseFooter(m_useFooter->isChecked());
    m_options->SetFooterText(m_footer->text().toStdU16String());
    m_options->SetHeaderAlign(m_headerAlign->currentIndex());
    m_options->SetFooterAlign(m_footerAlign->currentIndex());
    m_options->SetUseHeaderBG(m_headerBand->isChecked());
    m_options->SetUseFooterBG(m_footerBand->isChecked());
    m_options->SetHeaderFont(m_headerCaption.logFont);
    m_options->SetHeaderFontColor(m_headerCaption.fontColor);
    m_options->SetHeaderBGColor(m_headerCaption.bandColorValue);
    m_options->SetFooterFont(m_footerCaption.logFont);
    m_options->SetFooterFontColor(m_footerCaption.fontColor);
    m_options->SetFooterBGColor(m_footerCaption.bandColorValue);
    // Without a files page, as in screensaver mode, the stored source and its flag stay as they
    // are.
    if (m_source && m_source->checkedId() >= 0) {
        const int source = m_source->checkedId();
        const BOOL dontAsk = m_dontAsk->isChecked() ? 1 : 0;
        // The choice goes to the kind of selection it was made for, so media and folders, for
        // instance, each remember their own source. ChosenSource() and DontAskFlag() read the same
        // pairs.
        switch (m_analysis.type) {
        case 0:
            m_options->SetNoSel(source);
            m_options->SetNoSelDontAsk(dontAsk);
            break;
        case 1:
            m_options->SetMedia(source);
            m_options->SetMediaDontAsk(dontAsk);
            break;
        case 2:
            m_options->SetFolder(source);
            m_options->SetFolderDontAsk(dontAsk);
            break;
        case 3:
            m_options->SetMediaFolder(source);
            m_options->SetMediaFolderDontAsk(dontAsk);
            break;
        default: break; // the fixed list remembers nothing
        }
    }
}

// The controls are made only now, so whatever was set between construction and this call still
// takes effect.
int CSlideShowDlg::exec()
{
    Build();
    return QDialog::exec();
}

// Starts the real show on the engine from SetEngine(), without needing the dialog to have been
// shown. Returns false when there is no engine or no options, and otherwise what StartSlideShow()
// returns.
bool CSlideShowDlg::StartShow(QWidget* frame, const CaptionExpander& expander)
{
    if (!m_engine || !m_options)
        return false;
    // The preview engine is destroyed before the show starts, so the two do not run side by side.
    m_preview.reset();
    SlideShowSettings settings = SlideShowSettings::FromOptions(*m_options);
    // Pictures go through the display's transform when the frame manages colours.
    settings.colorOptions = m_colorOptions;
    {
        // The guard lives in this block alone and is released before the show starts. No options
        // object behind it means that colours are not managed.
        auto guard = m_colorOptions.GetGuard();
        const IColorManagementOptions* colour = guard.Lock();
        settings.colorManaged = colour && colour->IsEnabled() != 0;
    }
    // A monitor named in the settings is kept; otherwise the screen the frame is on gives the
    // name. Without a frame it stays empty.
    if (settings.colorManaged && settings.monitor.empty()) {
        QScreen* screen = frame ? frame->screen() : nullptr;
        if (screen)
            settings.monitor = screen->name().toStdU16String();
    }
    return StartSlideShow(*m_engine, settings, m_sources, ChosenSource(), frame, expander);
}

} // namespace orquil::slideshow
