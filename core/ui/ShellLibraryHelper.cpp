#include "core/ui/ShellLibraryHelper.h"

#include "core/ui/ScreenFunctions.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLayout>

#include <algorithm>

namespace {

constexpr std::size_t kBrowsePathLength = 260;

std::mutex g_helperLock;
std::shared_ptr<CShellLibraryHelper> g_helper;

} // namespace

bool CShellLibraryHelper::EnsureLoaded()
{
    std::lock_guard lock(m_lock);
    m_loaded = true; // looked for once; no such library exists on this system
    return false;
}

HRESULT CShellLibraryHelper::GetKnownFolderIDList(const void*, DWORD, HANDLE, LPITEMIDLIST* list)
{
    if (!list || !EnsureLoaded())
        return E_FAIL;
    return E_FAIL;
}

HRESULT CShellLibraryHelper::GetLibraryFolders(const char16_t*, StringTable&)
{
    EnsureLoaded();
    return E_FAIL;
}

bool CreateShellLibraryHelper()
{
    std::lock_guard lock(g_helperLock);
    if (!g_helper)
        g_helper = std::make_shared<CShellLibraryHelper>();
    return g_helper != nullptr;
}

int ReleaseShellLibraryHelper()
{
    std::lock_guard lock(g_helperLock);
    g_helper.reset();
    return 1;
}

std::shared_ptr<CShellLibraryHelper> GetShellLibraryHelper()
{
    std::lock_guard lock(g_helperLock);
    return g_helper;
}

bool IsLibraryPath(const char16_t* path)
{
    if (!path)
        return false;
    const std::u16string_view text(path);
    const std::size_t dot = text.rfind(u'.');
    const std::size_t slash = text.find_last_of(u"/\\");
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return false;
    constexpr std::u16string_view kExtension = u".library-ms";
    const std::u16string_view extension = text.substr(dot);
    return extension.size() == kExtension.size() &&
           std::equal(extension.begin(), extension.end(), kExtension.begin(), [](char16_t a, char16_t b) {
               return (a >= u'A' && a <= u'Z' ? a + 32 : a) == b;
           });
}

HRESULT ShowCheckBoxOpenFileDialog(QWidget* owner, const char16_t* initialFolder, const char16_t* typeName,
                                   const char16_t* pattern, const char16_t* title, const char16_t* checkBoxText,
                                   std::u16string& path, int& state)
{
    QFileDialog dialog(owner, QString::fromUtf16(title ? title : u""),
                       QString::fromUtf16(initialFolder ? initialFolder : u""));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (pattern)
        dialog.setNameFilter(QString("%1 (%2)").arg(QString::fromUtf16(typeName ? typeName : u""),
                                                    QString::fromUtf16(pattern)));
    auto* box = new QCheckBox(QString::fromUtf16(checkBoxText ? checkBoxText : u""), &dialog);
    box->setObjectName("checkBoxOption");
    box->setChecked(state != 0);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(box);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        path.clear();
        state = 0;
        return S_FALSE;
    }
    path = dialog.selectedFiles().first().toStdU16String();
    state = box->isChecked() ? 1 : 0;
    return S_OK;
}

int BrowseForFolderPidl(QWidget* owner, const CString& title, LPCITEMIDLIST start, LPITEMIDLIST* result,
                        BOOL newFolderButton)
{
    if (!result)
        return 0;
    char16_t path[kBrowsePathLength] = {};
    if (start) {
        std::string native;
        if (SHGetDesktopFolder()->PathOf(start, native)) {
            const std::u16string wide = QString::fromStdString(native).toStdU16String();
            if (wide.size() < kBrowsePathLength)
                std::copy(wide.begin(), wide.end(), path);
        }
    }
    if (!BrowseForFolder(owner, path, title, newFolderButton))
        return 0;
    UniquePidl list = PathToPidl(path, nullptr);
    if (!list)
        return 0;
    *result = list.release();
    return 1;
}

bool BrowseForFolderPath(QWidget* owner, const CString& title, LPCITEMIDLIST start, BOOL newFolderButton,
                         std::string& path)
{
    LPITEMIDLIST result = nullptr;
    if (!BrowseForFolderPidl(owner, title, start, &result, newFolderButton) || !result)
        return false;
    const UniquePidl picked(result);
    std::string native;
    if (!SHGetDesktopFolder()->PathOf(picked.get(), native))
        return false;
    path = std::move(native);
    return true;
}
