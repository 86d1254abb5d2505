/*
 * Takes the viewer from loading its language bundle to writing its settings back, and answers what
 * kind of file a path is. InitInstance has to succeed before CreateFrame, which needs the title
 * and the decoders it loads; ExitInstance takes things down again, guided by flags that record how
 * far the start got. The file queries ask the plug-in manager about the extension first and open
 * the file only where that does not settle it. CFileSysEntry builds on them: it creates its image
 * on demand and shows a developed picture in place of a raw file if there is one.
 */
#include "standalone/viewer/ViewerApp.h"

#include "standalone/viewer/MainFrame.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/ViewerStartUp.h"
#include "standalone/viewer/VisualStyle.h"
#include "standalone/viewer/ViewerStrings.h"

#include "core/SystemVersion.h"
#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "imageio/ui/SaveAsDialog.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/HiveJournals.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CQtPromptService.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"
#include "ui/plugins/PlugInErrorDialog.h"
#include "ui/plugins/PlugInLoadingWindow.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace fs = std::filesystem;

namespace orquil::standalone {
namespace {

std::mutex g_pathLock;
fs::path g_executableForTest;

std::u16string ExtensionOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while
    // "/a/b.tar.gz" gives "gz".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// The decoder format that lists the path's extension: its flags, or nothing.
bool DecoderFormatFlags(const std::u16string& path, std::uint32_t& flags)
{
    PlugInManager& manager = ThePlugInManager();
    const std::uint32_t formatId = manager.GetFormatIdForExtension(ExtensionOf(path));
    // An id of 1 is taken as no format for this extension.
    if (formatId == 1)
        return false;
    int index = -1;
    ID_PlugIn* decoder = manager.FindDecoderByFormatId(formatId, &index);
    if (!decoder || index < 0 || !decoder->GetInfo())
        return false;
    // The flags belong to the one format at this index, not to the decoder as a whole.
    flags = decoder->GetInfo()->Format(static_cast<std::size_t>(index)).info.flags;
    return true;
}

// The value is looked up under the full path of the executable. A missing key or value gives 1033,
// but a value of another type or of more than 64 bytes gives an empty id, which IsLanguageNumber
// turns down, so the language then fails to load.
std::u16string LangIdFor(const fs::path& executable)
{
    HKEY key = nullptr;
    std::u16string id = u"1033";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZEL Systems\\ResourceLangID", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return id;
    const std::u16string name = text::Utf8ToUtf16(executable.string());
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        id.clear();
        if (type == REG_SZ && size <= 64) {
            // The size is in bytes: "1033" with its terminator is 10, which gives 6 characters of
            // room. The extra one stays zero, so a value stored without a terminator still ends.
            std::u16string value(size / 2 + 1, u'\0');
            if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
                ERROR_SUCCESS)
                id = value.substr(0, value.find(u'\0'));
        }
    }
    RegCloseKey(key);
    return id;
}

bool IsLanguageNumber(const std::u16string& id)
{
    // At most five digits keeps stol from overflowing; 99999 gets through here and fails the range
    // below.
    if (id.empty() || id.size() > 5 || !std::all_of(id.begin(), id.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
    const long value = std::stol(text::Utf16ToUtf8(id));
    return value > 0 && value <= 0xFFFF;
}

} // namespace

fs::path ViewerExecutablePath()
{
    {
        std::lock_guard lock(g_pathLock);
        if (!g_executableForTest.empty())
            return g_executableForTest;
    }
    std::error_code error;
    // If the link cannot be read the path is empty, which LoadLanguageLibrary rejects as not
    // absolute.
    return fs::read_symlink("/proc/self/exe", error);
}

// An empty path brings the real one back.
void SetViewerExecutablePathForTest(const fs::path& path)
{
    std::lock_guard lock(g_pathLock);
    g_executableForTest = path;
}

bool LoadLanguageLibrary()
{
    const fs::path executable = ViewerExecutablePath();
    if (!executable.is_absolute() || !executable.has_filename())
        return false;
    const std::u16string id = LangIdFor(executable);
    // Only a language number names a folder, so the setting can never lead elsewhere.
    if (!IsLanguageNumber(id))
        return false;
    // For /opt/app/viewer and 1033 this is /opt/app/lang/1033/viewer.rcc.
    const fs::path bundle =
        executable.parent_path() / "lang" / text::Utf16ToUtf8(id) / (executable.filename().string() + ".rcc");
    return orquil::lang::LoadBundle(bundle);
}

// The language bundle has to be loaded first, since the strings and the resource handle come from
// it. Success hangs on one decoder alone: without it the result is false however many others were
// found.
bool LoadDecoderPlugIns()
{
    PlugInManager& manager = ThePlugInManager();
    PlugInManagerStartup startup;
    startup.resourceModule = orquil::lang::GetResourceHandle();
    startup.companyName = orquil::lang::LoadString(kCompanyString);
    if (startup.companyName.empty())
        startup.companyName = u"ZEL Systems";
    startup.productTitle = orquil::lang::LoadString(kProductString);
    startup.programFolder = text::Utf8ToUtf16(ViewerExecutablePath().parent_path().string());
    manager.Init(startup);
    manager.SetFileNameFilter({});
    // Both windows are installed before the scan, the step they are meant to serve.
    InstallPlugInLoadingWindow(manager, startup.resourceModule);
    InstallPlugInErrorDialog(manager, startup.resourceModule);
    manager.ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
    manager.DestroyLoadingWindow();
    for (ID_PlugIn* decoder : manager.GetDecoderPlugIns()) {
        if (text::EqualsNoCase(decoder->GetFileName(), u"IDE_ZELStd.qxm"))
            return true;
    }
    return false;
}

bool ViewerCanShowFile(const std::u16string& path)
{
    const std::u16string extension = ExtensionOf(path);
    if (text::EqualsNoCase(extension, u"pdf"))
        return false;
    std::uint32_t flags = 0;
    const bool listed = DecoderFormatFlags(path, flags);
    // These flags rule a format out even when extensions are otherwise ignored.
    if (listed && (flags & (4 | 8)) != 0)
        return false;
    // While extensions count, the listing decides without touching the file. Otherwise the content
    // does, so a picture with an unknown extension can still be shown.
    if (!ThePlugInManager().GetIgnoreFileExtension())
        return listed;
    Image image(path.c_str(), 0);
    return image.CanOpen();
}

bool IsRawFile(const std::u16string& path)
{
    std::uint32_t flags = 0;
    if (!DecoderFormatFlags(path, flags))
        return false;
    const std::u16string extension = ExtensionOf(path);
    // For TIFF files the extension does not settle it, so the file itself is opened; for the
    // others the format's flag is enough. A file that fails to open is not raw.
    if (!text::EqualsNoCase(extension, u"tif") && !text::EqualsNoCase(extension, u"tiff"))
        return (flags & 32) != 0;
    Image image(path.c_str(), 0);
    return image.Open() == 0 && image.IsRawImage();
}

// For a file that does not exist, date and size keep what the caller passed in; the display name
// is set in either case. A file of 1536 bytes gives "1.5 KB".
void FormatFileInfo(const std::u16string& path, std::u16string& date, std::u16string& size,
                    std::u16string& displayName)
{
    const QFileInfo info(QString::fromStdU16String(path));
    if (info.exists()) {
        std::u16string unit = orquil::lang::LoadString(kKilobyteString);
        if (unit.empty())
            unit = u"KB";
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f ", static_cast<double>(info.size()) / 1024.0);
        size = text::Utf8ToUtf16(buffer) + unit;
        const QLocale locale;
        const QDateTime modified = info.lastModified().toLocalTime();
        date = orquil::lang::LoadString(kModifiedString) + locale.toString(modified.date(), QLocale::ShortFormat).toStdU16String() +
               u" " + locale.toString(modified.time(), QLocale::ShortFormat).toStdU16String();
    }
    displayName = text::NameForDisplay(info.fileName().toStdU16String());
    if (displayName.empty()) {
        const std::size_t slash = path.find_last_of(u'/');
        displayName = slash == std::u16string::npos ? path : path.substr(slash + 1);
    }
}

CFileSysEntry::CFileSysEntry(std::u16string path) : m_path(std::move(path)) {}

CFileSysEntry::~CFileSysEntry() = default;

// The entry owns the image. A pending reload destroys the old one, so pointers from earlier calls
// are no longer valid after it. The path is worked out again at that point, so a developed picture
// that has appeared since is picked up.
Image* CFileSysEntry::GetImage()
{
    if (!m_image || m_reload) {
        m_image.reset();
        const std::u16string display = GetDisplayPath();
        m_image = std::make_unique<Image>(display.c_str(), 0);
        m_reload = 0;
    }
    return m_image.get();
}

bool CFileSysEntry::HasDecodedImage() const
{
    // A decode still under way counts as decoded, which keeps the read-ahead from starting a
    // second one; an image due for reload does not.
    return m_image && !m_reload && (m_image->IsDecoding() || m_image->IsPageDecoded(-1));
}

void CFileSysEntry::ReleasePages()
{
    // The image object stays and only its pages go; one that is being decoded is left alone.
    if (m_image && !m_image->IsDecoding())
        m_image->ReleasePages(false);
}

void CFileSysEntry::ReplaceImage(std::unique_ptr<Image> image)
{
    m_image = std::move(image);
    // A reload still pending would make the next GetImage throw the new image away.
    m_reload = 0;
}

// With a folder string of "Out", the raw file /p/a.raw leads to /p/Out/a.raw.jpg if that exists.
// The disk is asked on each call, so the answer can change during the life of the entry.
std::u16string CFileSysEntry::GetDisplayPath()
{
    if (IsRaw()) {
        const std::u16string folderName = orquil::lang::LoadString(kDevelopedFolderString);
        const std::size_t slash = m_path.find_last_of(u'/');
        if (!folderName.empty() && slash != std::u16string::npos) {
            const std::u16string twin =
                m_path.substr(0, slash + 1) + folderName + u"/" + m_path.substr(slash + 1) + u".jpg";
            std::error_code error;
            if (fs::exists(fs::path(text::Utf16ToUtf8(twin)), error))
                return twin;
        }
    }
    return m_path;
}

bool CFileSysEntry::IsRaw()
{
    if (m_path.empty())
        m_rawState = 0;
    // The answer is kept, -1 meaning not asked yet, because IsRawFile may have to open the file.
    if (m_rawState == -1)
        m_rawState = IsRawFile(m_path) ? 1 : 0;
    return m_rawState == 1;
}

std::u16string CFileSysEntry::GetFileName() const
{
    const std::size_t slash = m_path.find_last_of(u'/');
    return slash == std::u16string::npos ? m_path : m_path.substr(slash + 1);
}

bool CFileSysEntry::IsLess(const CFileSysEntry& other) const
{
    // Only the names count, not the folders: files of the same name in two folders compare as
    // equal.
    return CompareNamesLogical(GetFileName().c_str(), other.GetFileName().c_str()) < 0;
}

bool CFileSysEntry::IsEqual(const CFileSysEntry& other) const
{
    return CompareNamesLogical(GetFileName().c_str(), other.GetFileName().c_str()) == 0;
}

void CFileSysEntry::FillTexts()
{
    // The display name doubles as the mark that the texts are filled; later changes on disk do not
    // show in them.
    if (m_displayName.empty())
        FormatFileInfo(m_path, m_dateText, m_sizeText, m_displayName);
}

int CompareFileSysEntries(const CFileSysEntry& a, const CFileSysEntry& b)
{
    if (a.IsLess(b))
        return -1;
    return a.IsEqual(b) ? 0 : 1;
}

CViewerPrompts::CViewerPrompts() : m_service(std::make_unique<orquil::widgets::CQtPromptService>())
{
    // The service found here is put back by the destructor, so nested objects have to go in
    // reverse order of creation.
    m_previous = orquil::window::SetPromptService(m_service.get());
}

CViewerPrompts::~CViewerPrompts()
{
    // Runs before m_service is destroyed, so the installed pointer never refers to a dead object.
    orquil::window::SetPromptService(m_previous);
}

} // namespace orquil::standalone

using namespace orquil::standalone;

COrquilVelquoApp::COrquilVelquoApp(HINSTANCE instance, std::u16string commandLine)
    : CApp(instance), m_commandLine(std::move(commandLine))
{
    // An overlong command line is dropped whole; cut short, it could name a different file.
    if (m_commandLine.size() > 4096)
        m_commandLine.clear();
}

COrquilVelquoApp::~COrquilVelquoApp()
{
    // ExitInstance may have run already; the frame pointer and the flags make a second call skip
    // what is gone.
    ExitInstance();
}

int COrquilVelquoApp::InitInstance()
{
    if (!LoadLanguageLibrary())
        return 1;
    m_languageLoaded = true;
    m_title = orquil::lang::LoadString(kTitleString);
    CDIBFactory::CreateInstance();
    // Set before the load, so that ExitInstance shuts the manager down even if loading fails
    // halfway.
    m_plugInsLoaded = true;
    if (!LoadDecoderPlugIns())
        return 3;
    // Saving right after loading stores the default of every missing value.
    VelquoOptions& options = TheVelquoOptions();
    LoadVelquoOptions(options, kViewerKey);
    ReadConvertOptions(options, kViewerKey);
    SaveVelquoOptions(options, kViewerKey);
    WriteConvertOptions(options, kViewerKey);
    ThreadLib::Initialize();
    InstallSaveAsDialog();
    return 0;
}

void COrquilVelquoApp::CreateFrame()
{
    m_frame = std::make_unique<CMainFrameWnd>(m_title);
    m_mainFrame = m_frame.get();
    if (!m_frame->Create(nullptr)) {
        QMessageBox::critical(nullptr, QStringLiteral("ERROR"), QStringLiteral("Failed to create Frame window"));
        // Without a frame nothing would end the message loop, so the quit message is posted here.
        PostQuitMessage(0);
        return;
    }
    m_frame->OpenFile(m_commandLine);
}

void COrquilVelquoApp::ExitInstance()
{
    if (m_frame) {
        // The placement has to be taken while the window still exists and before the options are
        // written.
        m_frame->RememberPlacement();
        SaveVelquoOptions(TheVelquoOptions(), kViewerKey);
        m_frame->Destroy();
        m_frame.reset();
        m_mainFrame = nullptr;
    }
    // The plug-ins go after the frame, whose images they decode, and before the bundle, whose
    // resource handle they were given at the start.
    if (m_plugInsLoaded) {
        ThePlugInManager().Shutdown();
        m_plugInsLoaded = false;
    }
    ReleaseVisualStyle();
    if (m_languageLoaded) {
        orquil::lang::UnloadBundle();
        m_languageLoaded = false;
    }
    // Last of the settings writes: the next start opens them without a journal to read through.
    orquil::registry::FoldHiveJournals();
}
