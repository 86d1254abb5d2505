#include "ui/plugins/PlugInListBuilders.h"

#include "core/ui/BitmapFunctions.h"
#include "core/ui/CWaitCursor.h"
#include "core/ui/DialogTemplates.h"
#include "core/ui/WindowControlFunctions.h"
#include "plugins/PlugInManager.h"

#include "platform/lang/LanguageBundle.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

namespace {

struct ListColumn {
    int code;
    UINT header;
    int width;
};

constexpr ListColumn kFileTitleColumn{0, 6730, 125};
constexpr ListColumn kDisplayNameColumn{2, 6732, 200};
constexpr ListColumn kFormatsColumn{3, 6734, 160};

bool HasFormatsColumn(int kindBit)
{
    return kindBit == PLUGIN_KIND_ARCHIVE || kindBit == PLUGIN_KIND_DECODER || kindBit == PLUGIN_KIND_ENCODER;
}

template <class Kind> std::vector<PlugIn*> Plain(const std::vector<Kind*>& typed)
{
    return std::vector<PlugIn*>(typed.begin(), typed.end());
}

QString HeaderText(UINT id)
{
    std::u16string text = orquil::lang::LoadString(id);
    if (text.size() > 79)
        text.resize(79);
    return QString::fromStdU16String(text);
}

} // namespace

QIcon GetPlugInIcon(const PlugIn& plugIn, bool large)
{
    // The icon its information names, so plug-ins sharing a library can each show their own.
    const int index = plugIn.GetIconIndex();
    return index < 0 ? QIcon() : ExtractFileIcon(plugIn.GetPath(), index, large);
}

std::vector<PlugIn*> PlugInsOfKind(PlugInManager& manager, int kindBit)
{
    // The manager copies each table under its lock, leaving the excluded plug-ins out.
    std::vector<PlugIn*> plugIns;
    switch (kindBit) {
    case PLUGIN_KIND_ARCHIVE: plugIns = Plain(manager.GetArchivers()); break;
    case PLUGIN_KIND_CAMERA: plugIns = Plain(manager.GetCameraPlugIns()); break;
    case PLUGIN_KIND_DECODER: plugIns = Plain(manager.GetDecoderPlugIns()); break;
    case PLUGIN_KIND_ENCODER: plugIns = Plain(manager.GetAllEncoderPlugIns()); break;
    case PLUGIN_KIND_COMMAND: plugIns = Plain(manager.GetCommandExtensions()); break;
    case PLUGIN_KIND_PANE: plugIns = Plain(manager.GetPaneExtensions()); break;
    default: break;
    }
    std::stable_sort(plugIns.begin(), plugIns.end(), [](const PlugIn* a, const PlugIn* b) { return a->IsBefore(*b); });
    return plugIns;
}

PlugIn* PlugInOfItem(const QTreeWidgetItem* item)
{
    return item ? static_cast<PlugIn*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

int PlugInListBuilders(QWidget* page, const PlugInPageParam& param)
{
    CWaitCursor wait;
    if (param.centred && *param.centred == 0) {
        if (QWidget* sheet = page->window(); sheet && sheet->parentWidget())
            CenterWindowOnParent(sheet, sheet->parentWidget());
        *param.centred = 1;
    }
    if (auto* folder = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(page, IDC_PLUGIN_FOLDER));
        folder && param.manager)
        folder->setText(QString::fromStdU16String(param.manager->GetSettingsFolder()));

    auto* list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(page, IDC_PLUGIN_LIST));
    if (list && param.manager) {
        std::vector<ListColumn> columns = {kFileTitleColumn, kDisplayNameColumn};
        if (HasFormatsColumn(param.kindBit))
            columns.push_back(kFormatsColumn);
        QStringList headers;
        for (const ListColumn& column : columns)
            headers << HeaderText(column.header);
        list->clear();
        list->setColumnCount(static_cast<int>(columns.size()));
        list->setHeaderLabels(headers);
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setIconSize(QSize(16, 16));
        list->setUpdatesEnabled(false);
        for (PlugIn* plugIn : PlugInsOfKind(*param.manager, param.kindBit)) {
            auto* item = new QTreeWidgetItem(list);
            item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(plugIn)));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setIcon(0, GetPlugInIcon(*plugIn, false));
            for (std::size_t i = 0; i < columns.size(); ++i)
                item->setText(static_cast<int>(i),
                              QString::fromStdU16String(plugIn->GetColumnText(columns[i].code, 256)));
            item->setCheckState(0, plugIn->IsEnabled() ? Qt::Checked : Qt::Unchecked);
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            list->setColumnWidth(static_cast<int>(i), columns[i].width);
            list->resizeColumnToContents(static_cast<int>(i));
        }
        list->setUpdatesEnabled(true);
        if (QTreeWidgetItem* first = list->topLevelItem(0)) {
            list->setCurrentItem(first);
            first->setSelected(true);
        }
    }

    if (param.kindBit == PLUGIN_KIND_DECODER && param.manager) {
        if (auto* box = qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(page, IDC_IGNORE_FILE_EXTENSION)))
            box->setChecked(param.manager->GetIgnoreFileExtension() != 0);
    }
    return 1;
}
