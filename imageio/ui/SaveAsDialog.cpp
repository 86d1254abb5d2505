/*
 * Provides the save dialog as a Qt file dialog with an extra row of options, and installs it for
 * the saving code through factories. The dialog works directly on the caller's SaveAsRequest:
 * toggling a box or picking a file type changes it at once, so cancelling does not undo those
 * changes. Picking a type selects the format by its extension, renames the proposed file and
 * refreshes the options. OK passes the target to SaveAsAcceptTarget, which can keep the dialog
 * open.
 */
#include "imageio/ui/SaveAsDialog.h"

#include "core/ui/ProgressDialog.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <mutex>

namespace {

// Held only while the script is stored or copied; it runs after the lock is released, so it may
// replace itself.
std::mutex g_scriptLock;
std::function<void(QFileDialog&)> g_script;

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

/// The extension of a filter entry such as "JPEG - Joint Photographic (*.jpg)".
std::u16string FilterExtension(const QString& filter)
{
    // The last pattern counts: "(*.jpg;*.jpeg)" gives "jpeg". A filter without "*." gives an empty
    // text, which OnFileType ignores.
    const qsizetype star = filter.lastIndexOf(QStringLiteral("*."));
    if (star < 0)
        return {};
    QString extension = filter.mid(star + 2);
    extension.remove(QLatin1Char(')'));
    return FromQString(extension.trimmed());
}

class SaveAsFileDialog final : public QFileDialog {
public:
    SaveAsFileDialog(SaveAsRequest& request, const std::u16string& filter, int filterIndex, const std::u16string& title)
        // Owned by the requesting window, the dialog opens over it and cannot fall behind it.
        : QFileDialog(orquil::widgets::WidgetFromHandle(request.ownerWindow), ToQString(title)), m_request(request)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        // The filter text holds zero-terminated (description, pattern) pairs.
        std::size_t at = 0;
        while (at < filter.size() && filter[at] != 0) {
            const std::size_t descriptionEnd = filter.find(u'\0', at);
            // If the description has no end, npos + 1 wraps to 0 and this search starts over; its
            // result is not used, because the test below stops the loop.
            const std::size_t patternEnd = filter.find(u'\0', descriptionEnd + 1);
            if (descriptionEnd == std::u16string::npos || patternEnd == std::u16string::npos)
                break;
            filters << ToQString(filter.substr(at, descriptionEnd - at)) + QStringLiteral(" (") +
                           ToQString(filter.substr(descriptionEnd + 1, patternEnd - descriptionEnd - 1)) +
                           QStringLiteral(")");
            at = patternEnd + 1;
        }
        setNameFilters(filters);
        // The index counts from 1, so 1 selects filters[0]; 0 or a number past the end selects
        // nothing here.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            selectNameFilter(filters[filterIndex - 1]);
        if (!request.initialFolder.empty())
            setDirectory(ToQString(request.initialFolder));
        // Comes after the folder, so that a target with a full path decides where the dialog
        // opens.
        if (!request.targetPath.empty())
            selectFile(ToQString(request.targetPath));
        AddPanel();
        // Connected last: OnFileType uses the widgets that AddPanel creates.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& chosen) { OnFileType(chosen); });
    }

    // Runs when the user confirms. Returning without the base call keeps the dialog open, so a
    // refused target can be corrected.
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty() || !SaveAsAcceptTarget(m_request, FromQString(files.front())))
            return;
        QFileDialog::accept();
    }

private:
    void AddPanel()
    {
        auto* panel = new QWidget(this);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        m_options = new QPushButton(tr("Options..."), panel);
        // The object names are control numbers, by which code that is given the dialog, such as a
        // script, can find the widgets.
        m_options->setObjectName(QStringLiteral("3402"));
        m_profile = new QCheckBox(tr("Embed colour profile"), panel);
        m_profile->setObjectName(QStringLiteral("3422"));
        m_profileName = new QLabel(ToQString(m_request.colorProfileName), panel);
        m_profileName->setObjectName(QStringLiteral("3421"));
        m_metadata = new QCheckBox(tr("Keep metadata"), panel);
        m_metadata->setObjectName(QStringLiteral("3424"));
        m_database = new QCheckBox(tr("Keep catalogue information"), panel);
        m_database->setObjectName(QStringLiteral("3425"));
        m_develop = new QCheckBox(tr("Keep develop settings"), panel);
        m_develop->setObjectName(QStringLiteral("3427"));
        // The casts give the list one element type, which a braced list of different pointers
        // needs.
        for (QWidget* widget :
             {static_cast<QWidget*>(m_options), static_cast<QWidget*>(m_profile), static_cast<QWidget*>(m_profileName),
              static_cast<QWidget*>(m_metadata), static_cast<QWidget*>(m_database), static_cast<QWidget*>(m_develop)})
            row->addWidget(widget);
        row->addStretch();
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());

        // The boxes take their state before the signals are connected, so filling them in does not
        // write to the request. A hidden box keeps its state, and the request keeps the value it
        // came with.
        m_profile->setChecked(m_request.keepColorProfile != 0);
        m_metadata->setChecked(m_request.keepMetadata != 0);
        m_database->setChecked(m_request.keepDatabaseInfo != 0);
        m_database->setVisible(m_request.showKeepDatabaseInfo != 0);
        m_develop->setChecked(m_request.keepDevelopSettings != 0);
        m_develop->setVisible(!m_request.developSettings.empty());
        connect(m_profile, &QCheckBox::toggled, this, [this](bool on) {
            m_request.keepColorProfile = on ? 1 : 0;
            m_profileName->setEnabled(on);
        });
        connect(m_metadata, &QCheckBox::toggled, this, [this](bool on) { m_request.keepMetadata = on ? 1 : 0; });
        connect(m_database, &QCheckBox::toggled, this, [this](bool on) { m_request.keepDatabaseInfo = on ? 1 : 0; });
        connect(m_develop, &QCheckBox::toggled, this, [this](bool on) { m_request.keepDevelopSettings = on ? 1 : 0; });
        // The request is read at the click, so the options shown are those of the format selected
        // by then.
        connect(m_options, &QPushButton::clicked, this, [this] { SaveAsShowOptions(m_request, nullptr); });
        UpdateForFormat();
    }

    /// Shows what the current format takes.
    void UpdateForFormat()
    {
        const IEP_FormatInfo* format = SaveAsFormatEntry(m_request);
        // Without an entry for the current format the button is disabled.
        m_options->setEnabled(format != nullptr && (format->flags & kFormatHasOptionsDialog) != 0);
        // Needs both a format that can hold a profile and a profile to name; the box and its label
        // appear together.
        const bool profile =
            SaveAsFormatTakesKind(m_request, MetadataKind::ColourProfile) && !m_request.colorProfileName.empty();
        m_profile->setVisible(profile);
        m_profileName->setVisible(profile);
        // The toggle handler covers later changes; this sets the label for the starting state as
        // well.
        m_profileName->setEnabled(m_request.keepColorProfile != 0);
        // Whether the format takes EXIF decides for the whole metadata box.
        m_metadata->setVisible(SaveAsFormatTakesKind(m_request, MetadataKind::Exif) && m_request.showKeepMetadata);
    }

    void OnFileType(const QString& chosen)
    {
        const std::u16string extension = FilterExtension(chosen);
        // If the format cannot be selected, the file name and the options stay as they were.
        if (extension.empty() || !SaveAsSelectExtension(m_request, extension))
            return;
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            // Only the name is given back to the dialog, so the folder the user has browsed to
            // stays: with "jpg" chosen, "photo.png" becomes "photo.jpg".
            const std::u16string name = orquil::saving::NameOf(FromQString(files.front()));
            if (!name.empty())
                selectFile(ToQString(orquil::saving::ReplaceExtensionOf(name, u"." + extension)));
        }
        // Must follow SaveAsSelectExtension, since it reads the format now set in the request.
        UpdateForFormat();
    }

    SaveAsRequest& m_request;
    QPushButton* m_options = nullptr;
    QCheckBox* m_profile = nullptr;
    QLabel* m_profileName = nullptr;
    QCheckBox* m_metadata = nullptr;
    QCheckBox* m_database = nullptr;
    QCheckBox* m_develop = nullptr;
};

class CSaveAsDialog final : public ISaveAsDialog {
public:
    bool Run(SaveAsRequest& request, const std::u16string& filter, int filterIndex, const std::u16string& title,
             std::u16string& chosenPath) override
    {
        // A new dialog for each run; what outlives it is the request and the chosen path.
        SaveAsFileDialog dialog(request, filter, filterIndex, title);
        std::function<void(QFileDialog&)> script;
        {
            std::lock_guard lock(g_scriptLock);
            script = g_script;
        }
        // Queued before exec and delivered by its event loop; the dialog as context cancels the
        // call if it is gone by then.
        if (script)
            QTimer::singleShot(0, &dialog, [&dialog, script] { script(dialog); });
        // On false chosenPath is left untouched, but the request may already hold changed options.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosenPath = FromQString(dialog.selectedFiles().front());
        return true;
    }
};

} // namespace

void InstallSaveAsDialog()
{
    // The factories make a new object for each call, so no dialog state passes from one save to
    // the next.
    SetSaveAsDialogFactory([] { return std::make_unique<CSaveAsDialog>(); });
    SetSaveAsProgressFactory([](HWND owner) -> std::unique_ptr<IProgress> {
        return std::make_unique<CBasicProgress>(nullptr, orquil::widgets::WidgetFromHandle(owner));
    });
}

void SetSaveAsDialogScript(std::function<void(QFileDialog& dialog)> script)
{
    // Affects dialogs run after this call, as a running one holds its own copy. An empty function
    // leaves the dialog to the user.
    std::lock_guard lock(g_scriptLock);
    g_script = std::move(script);
}
