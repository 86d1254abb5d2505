#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchProfileStore.h"
#include "batch/runners/TextLayer.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchFieldPicker.h"
#include "batch/wizard/BatchOverlayPages.h"
#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/BatchTonePages.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/wizard/CBatchProcessPages.h"
#include "core/CColorManager.h"
#include "core/CMultiMonitorColorManager.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/CEditDIBView.h"
#include "edit/drawing/DIBSurface.h"
#include "filemodel/CDirEntry.h"
#include "imaging/CDIB.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/Image.h"
#include "imageio/SaverDocument.h"
#include "options/COptions.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <cmath>
#include <QMouseEvent>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QPen>
#include <QProgressBar>
#include <QTimer>
#include <QFrame>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QScreen>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace orquil::ui;
namespace bw = batchwizard;

namespace {

/// Holds the preview strip: the window its previous and next buttons post to, and it keeps a
/// fitted picture fitted when the page changes size.
class PreviewFrame : public CWnd {
public:
    explicit PreviewFrame(QWidget* parent) : CWnd(parent)
    {
        setObjectName(QStringLiteral("previewFrame"));
        Create(u"", RECT{0, 0, 320, 240}, parent, 0);
        strip = new CBatchViewTabManager(this);
        strip->Initialize(true);
        strip->ShowThirdTab(false);
        strip->UseTwoTabs();
        strip->setGeometry(rect());
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if ((message == CBatchViewTabManager::WM_BATCH_PREVIOUS || message == CBatchViewTabManager::WM_BATCH_NEXT) &&
            onStep) {
            onStep(message == CBatchViewTabManager::WM_BATCH_PREVIOUS ? -1 : 1);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    CBatchViewTabManager* strip = nullptr;
    std::function<void(int step)> onStep;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        CWnd::resizeEvent(event);
        strip->setGeometry(rect());
        if (strip->GetZoomMode() == 1)
            strip->ZoomToFit();
    }
};

/// The operation settings of a row value, in table order.
CBatchProOperation* OperationOf(BatchProfile& profile, int value)
{
    if (value < 0 || value >= BatchProfile::OPERATION_COUNT)
        return nullptr;
    return profile.GetAt(value);
}

} // namespace

CBatchProcessMainPage::CBatchProcessMainPage(BatchWizardContext& context, CDirRefTable* entries)
    : m_context(context), m_entries(entries)
{
    setObjectName(QStringLiteral("batchOperationsPage"));
    qApp->installEventFilter(this);
    auto* layout = bw::PageLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    auto* operations = new QWidget;
    auto* opLayout = new QHBoxLayout(operations);
    auto* left = new QVBoxLayout;
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("operationList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({bw::Text(IDS_BW_TAB_OPERATIONS)});
    m_list->header()->setStretchLastSection(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(m_list);
    auto* profileRow = new QHBoxLayout;
    m_profiles = new QComboBox;
    m_profiles->setObjectName(QStringLiteral("profileBox"));
    m_delete = new QPushButton(bw::Text(IDS_BW_DELETE));
    m_save = new QPushButton(bw::Text(IDS_BW_SAVE));
    m_reset = new QPushButton(bw::Text(IDS_BW_RESET));
    profileRow->addWidget(m_profiles, 1);
    profileRow->addWidget(m_delete);
    profileRow->addWidget(m_save);
    profileRow->addWidget(m_reset);
    left->addLayout(profileRow);
    m_pageTitle = new QLabel;
    m_pageTitle->setObjectName(QStringLiteral("pageTitle"));
    QFont bold = m_pageTitle->font();
    bold.setBold(true);
    m_pageTitle->setFont(bold);
    left->addWidget(m_pageTitle);
    m_pageArea = new QWidget;
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    new QVBoxLayout(m_pageArea);
    m_pageArea->layout()->setContentsMargins(0, 0, 0, 0);
    // A settings page keeps its own size and scrolls when the wizard is smaller: squeezed, its rows
    // would overlap.
    auto* pageScroll = new QScrollArea;
    pageScroll->setObjectName(QStringLiteral("pageScroll"));
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setWidget(m_pageArea);
    left->addWidget(pageScroll, 1);
    opLayout->addLayout(left, 2);
    auto* frame = new PreviewFrame(operations);
    m_viewStrip = frame->strip;
    frame->setMinimumSize(m_viewStrip->minimumSizeHint());
    frame->onStep = [this](int step) { StepFile(step); };
    for (int number = 0; number < 2; ++number)
        m_viewStrip->GetView(number)->drawingInput = [this, number](UINT message, UINT, POINT point) {
            return OnViewMouse(number, message, point);
        };
    // The resize comparison is drawn for the result view's size and zoom: it follows them, once
    // the change is over. The pictures follow the views' zoom and the part in view.
    m_viewStrip->GetView(1)->onViewChanged = [this] {
        QueueFollowView();
        if (m_currentPage != BatchProfile::RESIZE || m_redrawQueued)
            return;
        m_redrawQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_redrawQueued = false;
                if (m_currentPage == BatchProfile::RESIZE)
                    ShowViews();
            },
            Qt::QueuedConnection);
    };
    m_viewStrip->GetView(0)->onViewChanged = [this] { QueueFollowView(); };
    for (int number = 0; number < 2; ++number)
        m_viewStrip->GetView(number)->onScrolled = [this] { QueueFollowView(); };
    opLayout->addWidget(frame, 3);
    if (COptions* options = m_context.host.options) {
        const ColorOptionsRef colorOptions(options->GetColorMgtOptions());
        m_colorManager =
            std::make_shared<CMultiMonitorColorManager>(colorOptions, CMultiMonitorColorManager::Display, nullptr);
        m_profileResolver = std::make_unique<CImageProfileResolver>(colorOptions, m_context.host.dataManager);
        for (int number = 0; number < 2; ++number)
            m_viewStrip->GetView(number)->SetColorManager(m_colorManager);
    }
    m_preview = std::make_unique<BatchPreview>(2048);
    m_preview->onRendered = [this] {
        ApplyColorProfile();
        ShowViews();
        // The view may have moved on while the render ran.
        QueueFollowView();
        HandOperationInputSize();
        // The curves tab draws the histogram of the picture shown.
        if (auto* exposure = dynamic_cast<CDialogBatchProcessExposure*>(CurrentSettingsPage()))
            exposure->OnPreviewImage(m_preview->InputView());
        // The local contrast page takes the values worked out for the picture while automatic.
        if (auto* lce = dynamic_cast<CDialogBatchLCE*>(CurrentSettingsPage()))
            if (const CBatchLCE* automatic = m_preview->AutomaticContrast();
                automatic != nullptr && m_context.Profile().Lce.Activated)
                lce->OnPreviewRender(*automatic);
    };
    // A render that takes long shows how far it is; each end of a render puts the window away.
    m_preview->onSlow = [this] { ShowRenderProgress(); };
    m_preview->onRenderEnded = [this] {
        if (!m_preview->IsRendering())
            HideRenderProgress();
    };
    m_tabs->addTab(operations, bw::Text(IDS_BW_TAB_OPERATIONS));

    auto* filesTab = new QWidget;
    auto* filesLayout = new QVBoxLayout(filesTab);
    m_files = new QListWidget;
    m_files->setObjectName(QStringLiteral("fileList"));
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLayout->addWidget(m_files);
    auto* add = new QPushButton(bw::Text(IDS_BW_ADD_FILES));
    add->setObjectName(QStringLiteral("addFilesButton"));
    auto* remove = new QPushButton(bw::Text(IDS_BW_REMOVE_FILES));
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addStretch();
    fileButtons->addWidget(add);
    fileButtons->addWidget(remove);
    filesLayout->addLayout(fileButtons);
    m_tabs->addTab(filesTab, bw::Text(IDS_BW_TAB_FILES));

    // The rows: the source, the thirteen operations in table order, the result of them all.
    const QSignalBlocker block(m_list);
    const unsigned names[] = {IDS_BW_OP_ROTATE,   IDS_BW_OP_CROP,     IDS_BW_OP_RESIZE,  IDS_BW_OP_COLOR,
                              IDS_BW_OP_MIXER,    IDS_BW_OP_SEPIA,    IDS_BW_OP_EXPOSURE, IDS_BW_OP_LCE,
                              IDS_BW_OP_NOISE,    IDS_BW_OP_SHARPEN,  IDS_BW_OP_VIGNETTE, IDS_BW_OP_TEXT,
                              IDS_BW_OP_WATERMARK};
    for (int row = 0; row < kRowCount; ++row) {
        QString text;
        if (row == kSourceRow)
            text = bw::Text(IDS_BW_ROW_SOURCE);
        else if (row == kResultRow)
            text = bw::Text(IDS_BW_ROW_RESULT);
        else
            text = bw::Text(IDS_BW_ROW_FORMAT).replace(QLatin1String("%d"), QString::number(row)).replace(
                QLatin1String("%s"), bw::Text(names[row - 1]));
        auto* item = new QTreeWidgetItem(m_list, {text});
        item->setData(0, Qt::UserRole, RowValue(row));
        if (row == kSourceRow || row == kResultRow) {
            // Set and locked.
            item->setCheckState(0, Qt::Checked);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, Qt::Checked);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }

    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!m_filling)
            OnCheckBoxClicked(m_list->indexOfTopLevelItem(item), column);
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        const int row = SelectedRow();
        SelectOperation(row < 0 ? -2 : RowValue(row));
        RequestRender();
    });
    connect(m_files, &QListWidget::currentRowChanged, this, [this] {
        UpdateSteps();
        RequestRender();
    });
    connect(m_files->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateSteps(); });
    connect(m_files->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateSteps(); });
    connect(m_profiles, &QComboBox::activated, this, [this](int) { LoadSelectedProfile(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteProfile(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { ResetProfile(); });
    auto* saveMenu = new QMenu(m_save);
    saveMenu->addAction(bw::Text(IDS_BW_SAVE).remove(QLatin1Char('&')), this, [this] { SaveProfile(); });
    saveMenu->addAction(bw::Text(IDS_BW_SAVE_AS).remove(QLatin1Char('&')), this, [this] { SaveProfileAs(); });
    m_save->setMenu(saveMenu);
    connect(add, &QPushButton::clicked, this, [this] {
        if (askFilesToAdd)
            AddFiles(askFilesToAdd());
    });
    askFilesToAdd = [this] {
        QString start;
        if (m_fileEntries.GetCount() > 0 && m_fileEntries.GetAt(0)) {
            const std::u16string first = m_fileEntries.GetAt(0)->GetPath();
            start = QString::fromStdU16String(first.substr(0, first.find_last_of(u'/') + 1));
        }
        std::vector<std::u16string> paths;
        for (const QString& chosen : QFileDialog::getOpenFileNames(this, bw::Text(IDS_BW_ADD_FILES_TITLE), start))
            paths.push_back(chosen.toStdU16String());
        return paths;
    };
    connect(remove, &QPushButton::clicked, this, [this] {
        std::vector<int> rows;
        for (const QListWidgetItem* item : m_files->selectedItems())
            rows.push_back(m_files->row(item));
        RemoveFiles(rows);
    });

    askProfileName = [this]() {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, bw::Text(IDS_BW_CAPTION), bw::Text(IDS_BW_PROFILE_NAME), QLineEdit::Normal, {}, &ok);
        return ok ? bw::ToCString(name.trimmed()) : CString();
    };

    // The files of the run.
    if (m_entries) {
        for (int i = 0; i < m_entries->GetCount(); ++i) {
            const DirEntryRefCountPtr entry = m_entries->GetAt(i);
            if (!entry)
                continue;
            m_fileEntries.Add(entry);
            m_files->addItem(QString::fromStdU16String(entry->GetPath()));
        }
    }

    // The saved profiles; the last one used comes first when it still exists.
    FillProfiles(batchwizard::ReadLastUsedProfile());
    // The list's signals are held while the page is built: the strip takes the row chosen here.
    if (m_currentPage < 0)
        ShowStripFor(SelectedRow() < 0 ? -2 : RowValue(SelectedRow()));
    UpdateSteps();
    RequestRender();
}

int CBatchProcessMainPage::RowValue(int row)
{
    if (row == kSourceRow)
        return -1;
    if (row == kResultRow)
        return -2;
    return row - 1;
}

std::vector<CString> CBatchProcessMainPage::ProfileNames() const
{
    std::vector<CString> names;
    for (int i = 0; i < m_profiles->count(); ++i)
        names.push_back(bw::ToCString(m_profiles->itemText(i)));
    return names;
}

void CBatchProcessMainPage::FillProfiles(const CString& select)
{
    std::vector<CString> names;
    m_context.Store().List(names);
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return a.CompareNoCase(b.GetString()) < 0; });
    const QSignalBlocker block(m_profiles);
    m_profiles->clear();
    for (const CString& name : names)
        m_profiles->addItem(bw::ToQString(name));
    if (names.empty()) {
        m_profiles->setCurrentIndex(-1);
        SelectRow(kResultRow);
        m_delete->setEnabled(false);
        SyncChecks();
        return;
    }
    int chosen = 0;
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[i].CompareNoCase(select.GetString()) == 0) {
            chosen = i;
            break;
        }
    m_profiles->setCurrentIndex(chosen);
    m_delete->setEnabled(true);
    LoadSelectedProfile();
}

void CBatchProcessMainPage::SetRowChecked(int row, bool on)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    const bool filling = m_filling;
    m_filling = true;
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    m_filling = filling;
}

bool CBatchProcessMainPage::IsRowChecked(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

int CBatchProcessMainPage::SelectedRow() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

void CBatchProcessMainPage::SelectRow(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
}

void CBatchProcessMainPage::SyncChecks()
{
    BatchProfile& profile = m_context.Profile();
    for (int row = 1; row < kResultRow; ++row) {
        const CBatchProOperation* operation = OperationOf(profile, RowValue(row));
        SetRowChecked(row, operation && operation->Activated == 1);
    }
}

void CBatchProcessMainPage::OnCheckBoxClicked(int row, int column)
{
    (void)column;
    const int value = RowValue(row);
    if (value < 0)
        return;
    if (CBatchProOperation* operation = OperationOf(m_context.Profile(), value))
        operation->Activated = IsRowChecked(row) ? 1 : 0;
    RequestRender();
}

void CBatchProcessMainPage::LoadSelectedProfile()
{
    const int index = m_profiles->currentIndex();
    if (index < 0)
        return;
    const CString name = bw::ToCString(m_profiles->itemText(index));
    const BatchProfile* loaded = m_context.Store().Load(name);
    // A profile that cannot be read leaves the settings as they were, and says so: otherwise a run
    // would go on with other settings than the ones chosen.
    if (!loaded || loaded->ProfileName.CompareNoCase(BatchProfileStore::MakeFileName(name).GetString()) != 0) {
        bw::Ask(this, bw::WithName(IDS_BW_PROFILE_UNREADABLE, bw::ToQString(name)), MB_OK | MB_ICONWARNING);
        return;
    }
    SyncChecks();
    SelectRow(kResultRow);
    SelectOperation(-2);
    RequestRender();
}

void CBatchProcessMainPage::SaveProfile()
{
    if (CTabFilterPageEx* shown = CurrentSettingsPage())
        shown->ReportPendingChange();
    const int index = m_profiles->currentIndex();
    if (index < 0) {
        SaveProfileAs();
        return;
    }
    const CString name = bw::ToCString(m_profiles->itemText(index));
    if (!BatchProfileStore::IsValidName(name) || !m_context.Store().Save(name))
        bw::Ask(this, bw::Text(IDS_BW_SAVE_FAILED), MB_OK | MB_ICONWARNING);
}

void CBatchProcessMainPage::SaveProfileAs()
{
    if (CTabFilterPageEx* shown = CurrentSettingsPage())
        shown->ReportPendingChange();
    const CString name = askProfileName ? askProfileName() : CString();
    if (name.IsEmpty())
        return;
    if (!BatchProfileStore::IsValidName(name)) {
        bw::Ask(this, bw::Text(IDS_BW_INVALID_NAME), MB_OK | MB_ICONWARNING);
        return;
    }
    // Whole names only: "Fo" is a name of its own beside "Foobar".
    if (batchwizard::ProfileNameExists(ProfileNames(), BatchProfileStore::DisplayName(BatchProfileStore::MakeFileName(name)))) {
        bw::Ask(this, bw::Text(IDS_BW_NAME_EXISTS), MB_OK | MB_ICONWARNING);
        return;
    }
    if (!m_context.Store().SaveAs(name)) {
        bw::Ask(this, bw::Text(IDS_BW_SAVE_FAILED), MB_OK | MB_ICONWARNING);
        return;
    }
    const QSignalBlocker block(m_profiles);
    const QString shown = bw::ToQString(BatchProfileStore::DisplayName(BatchProfileStore::MakeFileName(name)));
    m_profiles->addItem(shown);
    m_profiles->setCurrentIndex(m_profiles->count() - 1);
    m_delete->setEnabled(true);
}

void CBatchProcessMainPage::DeleteProfile()
{
    const int index = m_profiles->currentIndex();
    if (index < 0)
        return;
    const QString shown = m_profiles->itemText(index);
    const std::u16string ask = bw::WithName(IDS_BW_DELETE_ASK, shown).toStdU16String();
    const std::u16string caption = bw::Text(IDS_BW_CAPTION).toStdU16String();
    if (MessageBoxW(reinterpret_cast<HWND>(this), ask.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_context.Store().Delete(bw::ToCString(shown))) {
        bw::Ask(this, bw::WithName(IDS_BW_DELETE_FAILED, shown), MB_OK | MB_ICONWARNING);
        return;
    }
    {
        const QSignalBlocker block(m_profiles);
        m_profiles->removeItem(index);
    }
    if (m_profiles->count() == 0) {
        m_profiles->setCurrentIndex(-1);
        for (int row = 1; row < kResultRow; ++row)
            SetRowChecked(row, false);
        SelectRow(kResultRow);
        m_delete->setEnabled(false);
        return;
    }
    {
        const QSignalBlocker block(m_profiles);
        m_profiles->setCurrentIndex(0);
    }
    LoadSelectedProfile();
}

void CBatchProcessMainPage::ResetProfile()
{
    {
        const QSignalBlocker block(m_profiles);
        m_profiles->setCurrentIndex(-1);
    }
    m_context.Store().ResetToDefault();
    BatchProfile& profile = m_context.Profile();
    for (int value = 0; value < BatchProfile::OPERATION_COUNT; ++value)
        if (CBatchProOperation* operation = OperationOf(profile, value)) {
            operation->SetDefaults();
            operation->Activated = 0;
        }
    for (int row = 1; row < kResultRow; ++row)
        SetRowChecked(row, false);
    SelectRow(kResultRow);
    SelectOperation(-2);
    RequestRender();
}

void CBatchProcessMainPage::RemoveFiles(const std::vector<int>& rows)
{
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.empty())
        return;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it < 0 || *it >= m_files->count())
            continue;
        delete m_files->takeItem(*it);
        m_fileEntries.DeleteAt(*it);
    }
    // The file after the last one removed is selected, else the last file.
    m_files->clearSelection();
    const int next = sorted.back() - static_cast<int>(sorted.size()) + 1;
    const int select = std::min(next, m_files->count() - 1);
    if (select >= 0) {
        m_files->setCurrentRow(select);
        m_files->item(select)->setSelected(true);
    }
    // The rows' signals came while the list was changing: the preview follows the list as it is
    // now, and an empty list clears it.
    UpdateSteps();
    RequestRender();
}

namespace {

/// A picture of one or more still pages: it opens, its decoder gives it a width, and it is no film or sound.
bool IsStillPicture(const DirEntryRefCountPtr& entry)
{
    if (!entry || entry->IsFolder(0) || entry->IsVideoOrAudio())
        return false;
    Image image(entry->GetPath().c_str(), 0);
    try {
        return image.ReadAllPageInfo() == 0 && image.GetWidth(0) > 0;
    } catch (...) {
        return false;
    }
}

} // namespace

bool CBatchProcessMainPage::AddFiles(const std::vector<std::u16string>& paths)
{
    CDataManager* data = m_context.host.dataManager;
    bool refused = false;
    for (const std::u16string& path : paths) {
        const DirEntryRefCountPtr entry = data != nullptr ? data->GetDirEntryFromPathString(path, {})
                                                          : DirEntryRefCountPtr();
        if (!IsStillPicture(entry)) {
            refused = true;
            continue;
        }
        bool listed = false;
        for (int i = 0; i < m_fileEntries.GetCount() && !listed; ++i)
            listed = m_fileEntries.GetAt(i) && m_fileEntries.GetAt(i)->GetPath() == entry->GetPath();
        if (listed)
            continue;
        m_fileEntries.Add(entry);
        m_files->addItem(QString::fromStdU16String(entry->GetPath()));
    }
    if (m_files->currentRow() < 0 && m_files->count() > 0)
        m_files->setCurrentRow(0);
    if (refused)
        bw::Ask(this, bw::Text(IDS_BW_NOT_PICTURES), MB_OK | MB_ICONWARNING);
    return !refused;
}

bool CBatchProcessMainPage::OnSetActive()
{
    if (CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PSWIZB_NEXT);
    // Back on the page: the preview goes on, for a render cut short when it was left too.
    if (m_left) {
        m_left = false;
        m_preview->SetPaused(false);
        RequestRender();
    }
    return true;
}

int CBatchProcessMainPage::OnWizardNext()
{
    HideRenderProgress();
    // The last edit goes into the run even when Next comes before the page's timer.
    if (CTabFilterPageEx* shown = CurrentSettingsPage())
        shown->ReportPendingChange();
    if (m_fileEntries.GetCount() == 0) {
        bw::Ask(this, bw::Text(IDS_BW_NO_FILES), MB_OK | MB_ICONWARNING);
        return kWizardStay;
    }
    if (m_entries) {
        m_entries->RemoveAll();
        for (int i = 0; i < m_fileEntries.GetCount(); ++i)
            m_entries->Add(m_fileEntries.GetAt(i));
    }
    // The preview aids never reach the files of the run.
    BatchProfile& profile = m_context.Profile();
    profile.Exposure.PreviewWarning = 0;
    profile.Lce.PreviewWarning = 0;
    profile.Vignette.PreviewWarning = 0;
    // Nothing renders for a page that is not shown, while the run may start.
    m_preview->SetPaused(true);
    m_left = true;
    return kWizardDefaultPage;
}

CBatchProcessMainPage::~CBatchProcessMainPage()
{
    if (m_preview)
        m_preview->Stop();
    // The pages go before the area that shows them.
    m_pageMap.clear();
}

DirEntryRefCountPtr CBatchProcessMainPage::PreviewEntry() const
{
    if (m_fileEntries.GetCount() == 0)
        return {};
    const int row = m_files->currentRow();
    return m_fileEntries.GetAt(row >= 0 && row < m_fileEntries.GetCount() ? row : 0);
}

std::u16string CBatchProcessMainPage::PreviewPath() const
{
    const DirEntryRefCountPtr entry = PreviewEntry();
    return entry ? entry->GetPath() : std::u16string();
}

void CBatchProcessMainPage::RequestRender()
{
    const std::u16string path = PreviewPath();
    if (path.empty()) {
        ClearViews();
        return;
    }
    const int row = SelectedRow();
    if (path != m_lastPreviewPath) {
        // Another picture has automatic local contrast values of its own.
        m_lastPreviewPath = path;
        for (auto& [operation, page] : m_pageMap)
            if (auto* lce = dynamic_cast<CDialogBatchLCE*>(page.get()))
                lce->OnPreviewSourceChanged();
    }
    BatchPreviewViewport viewport = CurrentViewport();
    // Fitted, the zoom follows the picture: its size may change with this render. A first
    // picture is fitted too.
    if (const CEditDIBView* shown = m_viewStrip->GetCurrentView();
        (m_viewStrip->GetZoomMode() == 1 || m_shownSize.isEmpty()) && shown != nullptr && shown->width() > 0 &&
        shown->height() > 0)
        viewport.fitRoom = SIZE{shown->width(), shown->height()};
    // The text overlay's fields are filled in for the file shown, as the run fills them in.
    m_preview->Request(path, m_context.Profile(), row < 0 ? BatchPreview::kAll : RowValue(row), PreviewEntry(),
                       m_context.host.options, viewport);
}

void CBatchProcessMainPage::ApplyColorProfile()
{
    const std::u16string path = PreviewPath();
    if (!m_colorManager || path == m_profiledPath)
        return;
    m_profiledPath = path;
    // A file without a profile of its own is shown in the input profile of the options.
    std::u16string profile;
    if (m_profileResolver && !path.empty())
        if (const std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path))
            profile = m_profileResolver->GetProfilePath(document.get());
    m_colorManager->ApplyToAll(CString(profile), kColorFormatBGR8);
}

BatchPreviewViewport CBatchProcessMainPage::CurrentViewport() const
{
    // The resize comparison is a picture of its own: the input's view counts.
    CEditDIBView* view = m_viewStrip->GetCurrentView();
    if (view == nullptr || !view->GetImage().IsValid() ||
        (view == m_viewStrip->GetView(1) && m_currentPage == BatchProfile::RESIZE))
        view = m_viewStrip->GetView(0);
    BatchPreviewViewport viewport;
    view->GetZoom(viewport.zoomNumerator, viewport.zoomDenominator);
    if (view->GetImage().IsValid())
        viewport.visible = view->GetVisibleImageRect();
    return viewport;
}

void CBatchProcessMainPage::QueueFollowView()
{
    if (m_followQueued)
        return;
    m_followQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followQueued = false;
            FollowView();
        },
        Qt::QueuedConnection);
}

void CBatchProcessMainPage::FollowView()
{
    // A render under way or asked for is followed by another look once it is shown.
    if (PreviewPath().empty() || m_preview->IsRendering() || m_preview->StartTimer().isActive() ||
        m_preview->Finished() == 0)
        return;
    const BatchPreviewViewport now = CurrentViewport();
    const BatchPreviewViewport& rendered = m_preview->RenderedViewport();
    // At a zoom of 1 or more the picture is rendered at its decoded scale whatever the zoom.
    auto scale = [](const BatchPreviewViewport& v) {
        return std::min(1.0, double(std::max(1, v.zoomNumerator)) / std::max(1, v.zoomDenominator));
    };
    if (scale(now) != scale(rendered)) {
        RequestRender();
        return;
    }
    const BatchProfile& profile = m_context.Profile();
    const CBatchProOperation* shown = OperationOf(m_context.Profile(), m_shownValue);
    if (shown == nullptr || shown->Activated == 0 || profile.Resize.Activated != 0 ||
        !m_preview->WorksOnVisibleArea(m_shownValue))
        return;
    // Only a part that has not been rendered yet calls for another render.
    const RECT done = m_preview->ResultPlacement();
    const RECT& v = now.visible;
    if (v.right <= v.left || v.bottom <= v.top ||
        (v.left >= done.left && v.top >= done.top && v.right <= done.right && v.bottom <= done.bottom))
        return;
    RequestRender();
}

bool CBatchProcessMainPage::RenderedPlace(int view, QSize& rendered, RECT& place) const
{
    const bool result = view == 1 || (m_shownValue < 0 && !m_preview->ResultView().isNull());
    rendered = (result ? m_preview->ResultView() : m_preview->InputView()).size();
    place = result ? m_preview->ResultPlacement() : RECT{0, 0, m_preview->InputFrame().cx, m_preview->InputFrame().cy};
    return !rendered.isEmpty() && place.right > place.left && place.bottom > place.top;
}

double CBatchProcessMainPage::RenderedScale(int view) const
{
    QSize rendered;
    RECT place{};
    return RenderedPlace(view, rendered, place) ? double(rendered.width()) / (place.right - place.left) : 1.0;
}

POINT CBatchProcessMainPage::RenderedPoint(int view, POINT point) const
{
    QSize rendered;
    RECT place{};
    if (!RenderedPlace(view, rendered, place))
        return point;
    // A view pixel is smaller than a rendered one: the rendered pixel under its far edge, so that
    // each screen pixel, which the view's pixels truncate, reaches the rendered pixel it shows.
    const double sx = double(rendered.width()) / (place.right - place.left);
    const double sy = double(rendered.height()) / (place.bottom - place.top);
    return POINT{static_cast<LONG>(std::floor((point.x - place.left + 1) * sx - 1e-9)),
                 static_cast<LONG>(std::floor((point.y - place.top + 1) * sy - 1e-9))};
}

void CBatchProcessMainPage::ShowInView(int view, const QImage& shown, const QImage& rendered, SIZE frame,
                                       const RECT& placement)
{
    CEditDIBView* target = m_viewStrip->GetView(view);
    auto setImage = [&](const CDIBPtr& image) {
        const bool had = target->GetImage().IsValid();
        if (view == 0)
            m_viewStrip->SetFirstImage(image);
        else
            m_viewStrip->SetSecondImage(image);
        // A view given its first picture shows the part the other view shows of a picture that
        // size, as the tabs share their zoom and place.
        const CEditDIBView* other = m_viewStrip->GetView(1 - view);
        if (!had && image.IsValid() && other->GetImage().IsValid() &&
            other->GetImage()->GetWidth() == image->GetWidth() &&
            other->GetImage()->GetHeight() == image->GetHeight()) {
            const POINT from = other->GetScrollPosition();
            const POINT now = target->GetScrollPosition();
            target->ScrollBy(from.x - now.x, from.y - now.y);
        }
    };
    if (shown.isNull() || frame.cx <= 0 || frame.cy <= 0) {
        target->SetSecondaryImage(CDIBPtr());
        target->SetPreviewPlacement(RECT{0, 0, 0, 0});
        setImage(shown.isNull() ? CDIBPtr() : drawing::LayerToDIB(shown));
        m_viewBase[view] = CDIBPtr();
        return;
    }
    if (shown.width() == frame.cx && shown.height() == frame.cy && placement.left == 0 && placement.top == 0 &&
        placement.right == frame.cx && placement.bottom == frame.cy) {
        // At the decoded scale the rendered picture is the view's picture.
        target->SetSecondaryImage(CDIBPtr());
        target->SetPreviewPlacement(RECT{0, 0, 0, 0});
        setImage(drawing::LayerToDIB(shown));
        m_viewBase[view] = CDIBPtr();
        return;
    }
    // Reduced, or a part only: the view's picture has the decoded scale, and the rendered
    // picture is drawn at its place over it. Under a part the operation's input shows, where the
    // part does not reach yet (scrolled into view, before its render); under the whole the
    // decoded picture serves while the size is its own, else the rendered picture enlarged.
    const bool whole =
        placement.left == 0 && placement.top == 0 && placement.right == frame.cx && placement.bottom == frame.cy;
    const QImage& under = whole || m_preview->InputView().isNull() ? rendered : m_preview->InputView();
    const CDIBPtr decoded = m_preview->DecodedSource();
    CDIBPtr base;
    if (whole && decoded.IsValid() && decoded->GetWidth() == frame.cx && decoded->GetHeight() == frame.cy)
        base = decoded;
    else if (m_viewBase[view].IsValid() && m_viewBaseKey[view] == under.cacheKey() &&
             m_viewBase[view]->GetWidth() == frame.cx && m_viewBase[view]->GetHeight() == frame.cy)
        base = m_viewBase[view];
    else
        base = drawing::LayerToDIB(
            under.size() == QSize(frame.cx, frame.cy)
                ? under
                : under.scaled(QSize(frame.cx, frame.cy), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_viewBaseKey[view] = under.cacheKey();
    target->SetPreviewPlacement(placement);
    target->SetSecondaryImage(drawing::LayerToDIB(shown));
    if (!(base == target->GetImage()))
        setImage(base);
    m_viewBase[view] = base;
}

void CBatchProcessMainPage::ShowViews()
{
    // A render of a file removed meanwhile shows nothing.
    if (PreviewPath().empty()) {
        ClearViews();
        return;
    }
    const QImage& input = m_preview->InputView();
    const QImage& result = m_preview->ResultView();
    // The channel mixer shows the channels of the picture as it reaches the mix.
    if (m_currentPage == BatchProfile::CHANNEL_MIXER && input.cacheKey() != m_mixerInputKey)
        if (auto* mixer = dynamic_cast<CDialogBatchChannelMixer*>(CurrentSettingsPage())) {
            m_mixerInputKey = input.cacheKey();
            mixer->SetPreviewInput(input);
        }
    // The source alone, or the result of all operations, in the one tab.
    const bool firstIsResult = m_shownValue < 0 && !result.isNull();
    const QImage first = m_shownValue < 0 ? (firstIsResult ? result : input) : DecorateInput(input);
    const SIZE firstFrame = firstIsResult ? m_preview->ResultFrame() : m_preview->InputFrame();
    ShowInView(0, first, firstIsResult ? result : input, firstFrame,
               firstIsResult ? m_preview->ResultPlacement() : RECT{0, 0, firstFrame.cx, firstFrame.cy});
    // A new picture size starts whole in view, a picture smaller than the view at its own size;
    // the same size keeps the zoom the user chose. The size counts in the file's pixels, the same
    // at every zoom.
    const SIZE picture = m_preview->ShownPictureSize();
    if (!first.isNull() && QSize(picture.cx, picture.cy) != m_shownSize) {
        m_shownSize = QSize(picture.cx, picture.cy);
        if (m_viewStrip->FitZoomFor(firstFrame.cx, firstFrame.cy) > 100)
            m_viewStrip->ZoomToActualSize();
        else
            m_viewStrip->ZoomToFit();
    }
    // After the zoom: the resize comparison is drawn for the view at its zoom.
    const QImage second = m_shownValue < 0 ? QImage() : DecorateResult(result);
    if (m_currentPage == BatchProfile::RESIZE && !second.isNull() && second.size() != result.size())
        ShowInView(1, second, second, SIZE{second.width(), second.height()},
                   RECT{0, 0, second.width(), second.height()});
    else
        ShowInView(1, second, result, m_preview->ResultFrame(), m_preview->ResultPlacement());
}

void CBatchProcessMainPage::ClearViews()
{
    for (int view = 0; view < 2; ++view) {
        m_viewStrip->GetView(view)->SetSecondaryImage(CDIBPtr());
        m_viewStrip->GetView(view)->SetPreviewPlacement(RECT{0, 0, 0, 0});
        m_viewBase[view] = CDIBPtr();
    }
    m_viewStrip->SetFirstImage(CDIBPtr());
    m_viewStrip->SetSecondImage(CDIBPtr());
    m_shownSize = QSize();
}

void CBatchProcessMainPage::UpdateSteps()
{
    const int row = m_files->currentRow();
    const int count = m_files->count();
    m_viewStrip->EnablePrevious(count > 0 && row > 0);
    m_viewStrip->EnableNext(count > 0 && row + 1 < count);
}

void CBatchProcessMainPage::StepFile(int step)
{
    const int row = std::max(0, m_files->currentRow()) + step;
    if (row >= 0 && row < m_files->count())
        m_files->setCurrentRow(row);
}

QImage CBatchProcessMainPage::DrawReferenceLine(const QImage& image, int view) const
{
    if (image.isNull() || m_lineView != view || m_currentPage != BatchProfile::ROTATE)
        return image;
    QImage drawn = image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&drawn);
    painter.setPen(QPen(Qt::yellow, 1));
    painter.drawLine(QPoint(m_lineStart.x, m_lineStart.y), QPoint(m_lineEnd.x, m_lineEnd.y));
    return drawn;
}

QImage CBatchProcessMainPage::DecorateInput(const QImage& image) const
{
    if (m_currentPage == BatchProfile::ROTATE)
        return DrawReferenceLine(image, 0);
    if (image.isNull() || m_currentPage != BatchProfile::CROP)
        return image;
    // The crop page shades what its crop takes away from the operation's input: the crop of the
    // picture as it reaches the crop, scaled to the preview, whose rounded size may have another
    // orientation or proportion.
    SIZE input = m_preview->OperationInputSize(BatchProfile::CROP);
    if (input.cx <= 0 || input.cy <= 0)
        input = SIZE{image.width(), image.height()};
    RECT crop{};
    if (!m_context.Profile().Crop.GetCropRect(input.cx, input.cy, crop))
        return image;
    crop = RECT{MulDiv(crop.left, image.width(), input.cx), MulDiv(crop.top, image.height(), input.cy),
                MulDiv(crop.right, image.width(), input.cx), MulDiv(crop.bottom, image.height(), input.cy)};
    // Dark enough to read as cut away, light enough to still show what is lost.
    constexpr int kCropShade = 150;
    return DrawCropFrame(image, crop, kCropShade);
}

QImage CBatchProcessMainPage::DecorateResult(const QImage& image)
{
    if (image.isNull())
        return image;
    if (m_currentPage == BatchProfile::ROTATE)
        return DrawReferenceLine(image, 1);
    BatchProfile& profile = m_context.Profile();
    const SIZE picture = m_preview->SourceSize();
    if (m_currentPage == BatchProfile::RESIZE) {
        // The picture before and after, side by side with their sizes.
        ResizePreviewParams params;
        params.image = m_preview->InputView();
        params.inputSize = picture.cx > 0 ? picture : SIZE{params.image.width(), params.image.height()};
        SIZE canvas{}, inside{};
        if (params.image.isNull() ||
            !profile.Resize.ComputeSizes(params.inputSize.cx, params.inputSize.cy, &canvas, &inside))
            return image;
        params.outputFrameSize = canvas;
        params.outputImageSize = inside;
        const COLORREF bars = profile.Resize.GetBarColor();
        params.barColour = QColor(bars & 0xFF, (bars >> 8) & 0xFF, (bars >> 16) & 0xFF);
        params.background = palette().color(QPalette::Window);
        // Drawn to fill the result view at its zoom.
        const CEditDIBView* view = m_viewStrip->GetView(1);
        const RECT client = view->GetClientRect();
        int n = 1, d = 1;
        view->GetZoom(n, d);
        const QSize room(std::max(1, static_cast<int>((client.right - client.left - 1LL) * d / std::max(1, n))),
                         std::max(1, static_cast<int>((client.bottom - client.top - 1LL) * d / std::max(1, n))));
        const QImage comparison =
            DrawResizePreview(room, params, bw::Text(IDS_BW_RESIZE_BEFORE), bw::Text(IDS_BW_RESIZE_AFTER));
        return comparison.isNull() ? image : comparison;
    }
    if (m_currentPage == BatchProfile::TEXT_OVERLAY) {
        TextLayerDesc desc;
        InitTextLayerDesc(desc);
        const SIZE shown{image.width(), image.height()};
        // Measured with the fields filled in, as the preview drew the text.
        FillTextLayerDesc(profile.TextOverlay, desc, picture.cx > 0 ? picture : shown, shown, PreviewEntry(),
                          m_context.host.options);
        QImage framed = image;
        m_textTool.SetResizable(true);
        // A filled or bordered box in the result shows where the text stands: its frame waits for
        // the pointer. The result holds the overlay only while it is switched on.
        const CBatchTextOverlayText& shownText = profile.TextOverlay.Text;
        m_textTool.SetIdleFrame(profile.TextOverlay.Activated != 1 ||
                                (shownText.fillEnabled == 0 && shownText.borderEnabled == 0));
        if (!m_textTool.Dragging()) {
            m_textTool.SetBox(desc.box);
        } else if (m_preview->InputView().size() == image.size() && !m_swapped) {
            // While the box is dragged, its box, shadows and text follow the pointer over the
            // overlay's input; the result renders again once the box is let go.
            desc.box = m_textTool.Box();
            if (!m_dragText)
                m_dragText = std::make_unique<TextLayerRenderer>();
            framed = ComposeTextOverlay(m_preview->InputView(), desc, *m_dragText);
        }
        m_textTool.Draw(framed);
        return framed;
    }
    if (m_currentPage == BatchProfile::IMAGE_OVERLAY) {
        auto* mark = dynamic_cast<CDialogBatchProcessWaterMarkMain*>(CurrentSettingsPage());
        const double scale = WatermarkPreviewScale(image.size());
        if (mark == nullptr || scale <= 0.0)
            return image;
        m_watermarkTool.SetResizable(true, mark->KeptAspect());
        if (!m_watermarkTool.Dragging()) {
            // The page places the box in the picture as this render saw it reach the watermark.
            HandOperationInputSize();
            const RECT box = mark->Box();
            auto shown = [scale](LONG v) { return static_cast<LONG>(std::floor(v * scale + 0.5)); };
            m_watermarkTool.SetBox(RECT{shown(box.left), shown(box.top), shown(box.right), shown(box.bottom)});
        }
        QImage framed = image;
        m_watermarkTool.Draw(framed);
        return framed;
    }
    return image;
}

double CBatchProcessMainPage::WatermarkPreviewScale(QSize preview) const
{
    // The longer side of the picture as it reaches the watermark decides the preview's scale.
    SIZE input = m_preview->OperationInputSize(BatchProfile::IMAGE_OVERLAY);
    if (input.cx <= 0 || input.cy <= 0)
        input = m_preview->SourceSize();
    if (input.cx <= 0 || input.cy <= 0 || preview.isEmpty())
        return 0.0;
    return input.cx > input.cy ? double(preview.width()) / input.cx : double(preview.height()) / input.cy;
}

void CBatchProcessMainPage::OnWatermarkBoxMoved(const RECT& now, const RECT& before)
{
    auto* mark = dynamic_cast<CDialogBatchProcessWaterMarkMain*>(CurrentSettingsPage());
    const double scale = WatermarkPreviewScale(m_preview->ResultView().size());
    if (mark == nullptr || scale <= 0.0)
        return;
    auto picture = [scale](LONG v) { return static_cast<LONG>(std::floor(v * (1.0 / scale) + 0.5)); };
    const LONG left = picture(now.left);
    const LONG top = picture(now.top);
    const RECT kept = mark->Box();
    RECT box{left, top, left + (kept.right - kept.left), top + (kept.bottom - kept.top)};
    if (now.right - now.left != before.right - before.left || now.bottom - now.top != before.bottom - before.top) {
        // A resize: the edges it left alone stay exactly where they were in the picture.
        auto edge = [&](LONG shown, LONG was, LONG exact) { return shown == was ? exact : picture(shown); };
        box = RECT{edge(now.left, before.left, kept.left), edge(now.top, before.top, kept.top),
                   edge(now.right, before.right, kept.right), edge(now.bottom, before.bottom, kept.bottom)};
    }
    mark->PlaceBox(box);
}

void CBatchProcessMainPage::ShowPickCursor(bool picking)
{
    for (QWidget* view : {static_cast<QWidget*>(m_viewStrip->GetView(0)), static_cast<QWidget*>(m_viewStrip->GetView(1))}) {
        if (picking)
            view->setCursor(Qt::CrossCursor);
        else
            view->unsetCursor();
    }
}

bool CBatchProcessMainPage::OnViewMouse(int view, UINT message, POINT point)
{
    // The views count in the decoded picture's pixels; the tools in those of the picture
    // rendered for the view.
    point = RenderedPoint(view, point);
    // The exposure levels' picks take the colour under a click on either view.
    if (m_currentPage == BatchProfile::EXPOSURE) {
        auto* exposure = dynamic_cast<CDialogBatchProcessExposure*>(CurrentSettingsPage());
        if (exposure != nullptr && exposure->ToolMode() != 0) {
            if (message != WM_LBUTTONDOWN)
                return message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
            const QImage& image = view == 0 ? m_preview->InputView() : m_preview->ResultView();
            if (!image.isNull() && point.x >= 0 && point.y >= 0 && point.x < image.width() && point.y < image.height()) {
                const QColor colour = image.pixelColor(point.x, point.y);
                exposure->OnColorPicked(colour.red(), colour.green(), colour.blue());
            }
            return true;
        }
    }
    // The colour page's eyedropper: a click on either view takes the colour of the operation's
    // input there, the light the correction is to take away.
    if (m_currentPage == BatchProfile::COLOR) {
        auto* colour = dynamic_cast<CDialogBatchColor*>(CurrentSettingsPage());
        if (colour == nullptr)
            return false;
        if (message != WM_LBUTTONDOWN)
            return message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
        const QImage& image = m_preview->InputView();
        if (!image.isNull() && point.x >= 0 && point.y >= 0 && point.x < image.width() && point.y < image.height()) {
            const QColor picked = image.pixelColor(point.x, point.y);
            colour->OnColorPicked(picked.red(), picked.green(), picked.blue());
        }
        return true;
    }
    // The rotate page's reference line is drawn over either view's picture.
    if (m_currentPage == BatchProfile::ROTATE) {
        auto* rotate = dynamic_cast<CDialogBatchRotate*>(CurrentSettingsPage());
        if (rotate == nullptr || !rotate->DrawingReference()) {
            m_lineView = -1;
            return false;
        }
        switch (message) {
        case WM_LBUTTONDOWN:
            m_lineView = view;
            m_lineStart = m_lineEnd = point;
            return true;
        case WM_MOUSEMOVE:
            if (m_lineView != view)
                return false;
            m_lineEnd = point;
            ShowViews();
            return true;
        case WM_LBUTTONUP: {
            if (m_lineView != view)
                return false;
            m_lineView = -1;
            m_lineEnd = point;
            ShowViews();
            // A click without a line leaves the page waiting for one.
            if (m_lineStart.x != m_lineEnd.x || m_lineStart.y != m_lineEnd.y)
                rotate->OnReferenceLine(CRotateAngleTool::LineAngle(m_lineStart, m_lineEnd));
            return true;
        }
        default: return false;
        }
    }
    // The text overlay's box and the watermark are dragged on the result.
    const bool text = m_currentPage == BatchProfile::TEXT_OVERLAY;
    if (view != 1 || (!text && m_currentPage != BatchProfile::IMAGE_OVERLAY))
        return false;
    CBatchTextTool& tool = text ? m_textTool : m_watermarkTool;
    const QImage& image = m_preview->ResultView();
    const bool inside =
        !image.isNull() && point.x >= 0 && point.y >= 0 && point.x < image.width() && point.y < image.height();
    // The box's edges are taken a few screen pixels around its frame, at any zoom.
    int n = 1, d = 1;
    m_viewStrip->GetView(1)->GetZoom(n, d);
    const int reach = std::max(2, static_cast<int>(std::lround(4.0 * d / std::max(1, n) * RenderedScale(1))));
    CEditDIBView* result = m_viewStrip->GetView(1);
    switch (message) {
    case WM_LBUTTONDOWN: return inside && tool.Press(point, reach);
    case WM_MOUSELEAVE:
        if (m_gripCursor)
            result->unsetCursor();
        m_gripCursor = false;
        if (tool.EndHover())
            ShowViews();
        return false;
    case WM_MOUSEMOVE:
        if (!tool.Dragging()) {
            // Near the box its frame lights up; an edge or a corner shows the way it resizes, the
            // box itself that it moves.
            static constexpr Qt::CursorShape kShapes[9] = {
                Qt::SizeAllCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
            const RECT& box = tool.Box();
            const int grip = CBatchTextTool::GripAt(box, point, reach);
            const bool onBox = grip != 0 || (point.x >= box.left && point.x < box.right && point.y >= box.top &&
                                             point.y < box.bottom);
            if (onBox) {
                result->setCursor(kShapes[grip]);
                m_gripCursor = true;
            } else if (m_gripCursor) {
                result->unsetCursor();
                m_gripCursor = false;
            }
            if (tool.Hover(point, reach))
                ShowViews();
            return onBox;
        }
        if (!tool.Move(point))
            return false;
        ShowViews();
        return true;
    case WM_LBUTTONUP: {
        RECT now{}, before{};
        if (!tool.Release(point, now, before))
            return false;
        if (text)
            OnTextBoxMoved(now, before);
        else
            OnWatermarkBoxMoved(now, before);
        return true;
    }
    default: return false;
    }
}

void CBatchProcessMainPage::OnTextBoxMoved(const RECT& now, const RECT& before)
{
    const QImage& image = m_preview->ResultView();
    if (image.isNull())
        return;
    const SIZE shown{image.width(), image.height()};
    const SIZE picture = m_preview->SourceSize();
    CBatchTextOverlay& overlay = m_context.Profile().TextOverlay;
    ApplyTextBoxDrag(overlay.Text, now, before, shown, picture.cx > 0 ? picture : shown);
    // The page shows the new place; storing it back is the user's edit, which switches it on.
    if (CTabFilterPageEx* page = CurrentSettingsPage()) {
        page->LoadSettings(&overlay, true);
        OnParametersChanged();
    }
}

namespace {

/// A field the user types into: Z there is a letter.
bool IsTypingField(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo != nullptr && combo->isEditable();
}

} // namespace

bool CBatchProcessMainPage::OnSwapKey(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Z)
        return false;
    if (event.type() == QEvent::KeyRelease) {
        if (event.isAutoRepeat() || !m_swapped)
            return false;
        m_swapped = false;
        m_viewStrip->ShowOtherOfFirstTwo();
        return true;
    }
    // Z held shows the other view, but not while typing into a field.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0 ||
        IsTypingField(QApplication::focusWidget()))
        return false;
    if (!event.isAutoRepeat() && !m_swapped) {
        m_swapped = true;
        m_viewStrip->ShowOtherOfFirstTwo();
    }
    return true;
}

void CBatchProcessMainPage::keyPressEvent(QKeyEvent* event)
{
    if (OnSwapKey(*event)) {
        event->accept();
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

void CBatchProcessMainPage::keyReleaseEvent(QKeyEvent* event)
{
    if (OnSwapKey(*event)) {
        event->accept();
        return;
    }
    CPropertyPage::keyReleaseEvent(event);
}

bool CBatchProcessMainPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget != this && isAncestorOf(widget) && OnSwapKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return CPropertyPage::eventFilter(watched, event);
}

bool CBatchProcessMainPage::OnQueryCancel()
{
    m_preview->Stop();
    HideRenderProgress();
    return true;
}

void CBatchProcessMainPage::ShowRenderProgress()
{
    if (m_renderProgress == nullptr) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("renderProgress"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(new QLabel(bw::Text(IDS_BW_RENDERING_PREVIEW)));
        m_renderBar = new QProgressBar;
        m_renderBar->setObjectName(QStringLiteral("renderProgressBar"));
        m_renderBar->setRange(0, 100);
        m_renderBar->setValue(0);
        layout->addWidget(m_renderBar);
        m_renderProgress = frame;
        m_renderPoll = new QTimer(this);
        m_renderPoll->setInterval(50);
        connect(m_renderPoll, &QTimer::timeout, this, [this] { m_renderBar->setValue(m_preview->Percent()); });
    }
    m_renderBar->setValue(m_preview->Percent());
    m_renderProgress->adjustSize();
    // At its own size in the bottom-left corner, over the page.
    m_renderProgress->move(0, height() - m_renderProgress->height());
    m_renderProgress->raise();
    m_renderProgress->show();
    m_renderPoll->start();
}

void CBatchProcessMainPage::HideRenderProgress()
{
    if (m_renderProgress == nullptr)
        return;
    m_renderPoll->stop();
    m_renderProgress->hide();
}

void CBatchProcessMainPage::OnHelp()
{
    ShowBatchWizardHelp(this, CurrentSettingsPage() != nullptr ? BatchOperationHelpTopic(m_currentPage)
                                                               : kBatchWizardHelpTopic);
}

CTabFilterPageEx* CBatchProcessMainPage::CurrentSettingsPage() const
{
    const auto found = m_pageMap.find(m_currentPage);
    return found == m_pageMap.end() ? nullptr : found->second.get();
}

void CBatchProcessMainPage::SelectOperation(int value)
{
    if (CTabFilterPageEx* shown = CurrentSettingsPage()) {
        shown->ReportPendingChange();
        shown->hide();
    }
    ShowPickCursor(false);
    // The pointer is on the list: a box shown again starts with its frame at rest.
    m_textTool.EndHover();
    m_watermarkTool.EndHover();
    m_currentPage = -1;
    m_pageTitle->clear();
    CBatchProOperation* settings = OperationOf(m_context.Profile(), value);
    ShowStripFor(value);
    if (!settings)
        return;
    auto found = m_pageMap.find(value);
    if (found == m_pageMap.end()) {
        std::unique_ptr<CTabFilterPageEx> page = CreateBatchSettingsPage(value);
        if (!page)
            return;
        page->setParent(m_pageArea);
        m_pageArea->layout()->addWidget(page.get());
        page->onParametersChanged = [this] { OnParametersChanged(); };
        if (auto* exposure = dynamic_cast<CDialogBatchProcessExposure*>(page.get()))
            exposure->onToolMode = [this](int mode) { ShowPickCursor(mode != 0); };
        if (auto* text = dynamic_cast<CDialogBatchProcessTextOverlay*>(page.get())) {
            if (m_context.host.dataManager)
                text->pickFields = [this](QWidget* owner) {
                    return bw::PickMetadataTokens(m_context.host.dataManager, owner);
                };
            text->previewEntry = [this] { return PreviewEntry(); };
            text->options = m_context.host.options;
        }
        found = m_pageMap.emplace(value, std::move(page)).first;
    }
    m_currentPage = value;
    CTabFilterPageEx* page = found->second.get();
    HandOperationInputSize();
    // Showing a page loads it; neither switches its operation on.
    page->LoadSettings(settings, true);
    page->show();
    if (auto* exposure = dynamic_cast<CDialogBatchProcessExposure*>(page))
        ShowPickCursor(exposure->ToolMode() != 0);
    else if (dynamic_cast<CDialogBatchColor*>(page) != nullptr)
        ShowPickCursor(true); // the eyedropper is armed while the colour page is shown
    m_pageTitle->setText(page->Title());
    m_viewStrip->SetFirstTabText(page->Title(), false);
    m_viewStrip->SetSecondTabText(page->Title(), false);
    GrowToShow(*page);
}

void CBatchProcessMainPage::HandOperationInputSize()
{
    // The overlays are placed in the picture as it reaches them, after a resize or a crop; until
    // a render has shown that, the source's own size stands in.
    SIZE size = m_preview->OperationInputSize(m_currentPage);
    if (size.cx <= 0 || size.cy <= 0)
        size = m_preview->SourceSize();
    CTabFilterPageEx* page = CurrentSettingsPage();
    if (auto* text = dynamic_cast<CDialogBatchProcessTextOverlay*>(page))
        text->SetOperationInputSize(size);
    else if (auto* mark = dynamic_cast<CDialogBatchProcessWaterMarkMain*>(page))
        mark->SetOperationInputSize(size);
}

void CBatchProcessMainPage::ShowStripFor(int value)
{
    m_shownValue = value;
    const bool operation = value >= 0;
    // The source and the result of all operations are one picture; an operation has its input
    // and its result, the result in front.
    if (operation) {
        m_viewStrip->UseTwoTabs();
        m_viewStrip->SelectViewTab(BatchViewTabIndices::second, true);
    } else {
        m_viewStrip->UseOneTab();
        const int row = SelectedRow();
        const QTreeWidgetItem* item = m_list->topLevelItem(row < 0 ? kResultRow : row);
        m_viewStrip->SetFirstTabText(item ? item->text(0) : QString(), true);
    }
    m_viewStrip->GetTabs()->setEnabled(operation);
    m_viewStrip->EnableCompare(operation);
}

void CBatchProcessMainPage::GrowToShow(QWidget& page)
{
    // Squeezed, a page's rows would overlap: it scrolls instead, and the wizard first grows, within
    // the screen, until the page fits, and stays on the screen.
    auto* scroll = qobject_cast<QScrollArea*>(m_pageArea->parentWidget() ? m_pageArea->parentWidget()->parentWidget()
                                                                          : nullptr);
    QWidget* top = window();
    if (!scroll || !top || top == this || !top->layout())
        return;
    const QSize wanted = page.sizeHint().expandedTo(page.minimumSizeHint());
    const QScreen* screen = top->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize frameExtra = top->frameGeometry().size() - top->size();
    const QSize largest =
        available.isValid() ? (available.size() - frameExtra).boundedTo(top->maximumSize()) : top->maximumSize();
    // The columns share the room by their stretch: a few rounds find the size that gives the page its own.
    for (int round = 0; round < 4; ++round) {
        top->layout()->activate();
        const QSize shown = scroll->viewport()->size();
        const QSize more(std::max(0, wanted.width() - shown.width()), std::max(0, wanted.height() - shown.height()));
        const QSize size = (top->size() + more * (round + 1)).boundedTo(largest);
        if (more.isNull() || size == top->size())
            break;
        top->resize(size);
    }
    if (!available.isValid())
        return;
    QRect frame = top->frameGeometry();
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveTop(std::max(frame.top(), available.top()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    if (frame.topLeft() != top->frameGeometry().topLeft())
        top->move(frame.topLeft());
}

void CBatchProcessMainPage::OnParametersChanged()
{
    CTabFilterPageEx* page = CurrentSettingsPage();
    CBatchProOperation* settings = OperationOf(m_context.Profile(), m_currentPage);
    if (!page || !settings)
        return;
    const bool wasActive = settings->Activated == 1;
    page->StoreSettings(settings);
    // The row follows its operation: a user's edit has switched it on.
    for (int row = 1; row < kResultRow; ++row)
        if (RowValue(row) == m_currentPage)
            SetRowChecked(row, settings->Activated == 1);
    // An edit seen on the operation's input turns the strip to its result, where the change
    // shows; the crop frame, the resize comparison and the two overlay boxes show an active
    // operation's change where the user looks already.
    const bool ownBox = m_currentPage == BatchProfile::CROP || m_currentPage == BatchProfile::RESIZE ||
                        m_currentPage == BatchProfile::TEXT_OVERLAY || m_currentPage == BatchProfile::IMAGE_OVERLAY;
    if (!(ownBox && wasActive) && !PreviewPath().empty() && m_viewStrip->GetCurrentView() == m_viewStrip->GetView(0))
        m_viewStrip->SelectViewTab(BatchViewTabIndices::second, true);
    RequestRender();
}
