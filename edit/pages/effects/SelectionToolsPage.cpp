/*
 * Keeps named 8-bit selection masks on disk and drives the edit view's selection tools from a page
 * of controls. A mask is filed in a folder named after its size, so listing or loading for the
 * current picture sees only masks that fit it. The dialog's setters record a choice, bring the
 * widgets into line and pass it to the ISelectionHost; the mask commands read the host's mask and
 * hand back a new one. BuildControls loads the registry settings once the widgets exist, and the
 * destructor saves them.
 */
#include "edit/pages/effects/SelectionToolsPage.h"

#include "core/ReplaceFileSafely.h"
#include "edit/pages/PageRegistry.h"
#include "edit/pages/PageStrings.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "platform/base/StoreFolders.h"
#include "platform/registry/Registry.h"
#include "platform/qxm/PlugInInterface.h"
#include "ui/sliders/CFancySlider.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <system_error>

using orquil::pages::PageString;

namespace {

constexpr char16_t kSelectionsKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Selections";
// Maps a button's position to its tool type: the second button is type 2, the third type 3. Types
// 1, 4 and 5 are accepted by SwitchTool but have no button.
constexpr int kToolTypesShown[3] = {0, 2, 3};
constexpr int kModeTexts[3] = {28952, 28953, 28954};
// Indexed by tool type, with entries for 0 to 3 only; SyncWidgets tests the type before it looks
// here, since types 4 and 5 would run past the end.
constexpr int kDescriptions[4] = {28931, 28932, 28933, 28934};

std::u16string SizeFolderName(SIZE size)
{
    return QString::asprintf("%dx%d", static_cast<int>(size.cx), static_cast<int>(size.cy)).toStdU16String();
}

// The write side encodes a copy of the mask and counts only a return of 0 from the encoder as
// success. The read side takes the first page of the file and gives a null picture when the file
// does not open.
SavedSelections::Codec BmpCodec()
{
    SavedSelections::Codec codec;
    codec.write = [](const CDIBPtr& mask, const std::u16string& path) {
        CDIBFactory::CreateInstance();
        CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(mask);
        return copy.IsValid() &&
               EncodeDIBToFile(copy, MakeFormatId("BMP"), nullptr, path.c_str(), nullptr, nullptr) == 0;
    };
    codec.read = [](const std::u16string& path) -> CDIBPtr {
        Image image(path.c_str(), 0);
        if (!image.Open())
            return {};
        return image.GetPageDIB(0);
    };
    return codec;
}

} // namespace

// ---- saved selections ----

SavedSelections::SavedSelections(std::filesystem::path root, Codec codec)
    : m_root(std::move(root)), m_codec(std::move(codec))
{
}

SavedSelections SavedSelections::Default()
{
    return SavedSelections(orquil::store::DataFolder() / "Saved Selections", BmpCodec());
}

// Save, Load and Remove call this before they build a path, so a name cannot lead out of its size
// folder. The limit of 200 UTF-16 units leaves room for the ".new.bmp" that Save appends. "a.b"
// and " a" pass; ".a", "a." and "a " do not. The empty test must come first, because front() and
// back() need at least one character.
bool SavedSelections::IsAcceptableName(const std::u16string& name)
{
    if (name.empty() || name.size() > 200 || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
            c == u'<' || c == u'>' || c == u'|')
            return false;
    // Names that only hide a file or end in a dot or a blank do not survive every file system.
    return name.front() != u'.' && name.back() != u'.' && name.back() != u' ';
}

std::filesystem::path SavedSelections::FolderFor(SIZE size) const
{
    return m_root / std::filesystem::path(SizeFolderName(size));
}

// Appends the extension instead of replacing one: "a.b" becomes "a.b.bmp", and its stem, which
// List reads back, is "a.b" again. The name must already have passed IsAcceptableName.
std::filesystem::path SavedSelections::PathOf(const std::u16string& name, SIZE size) const
{
    return FolderFor(size) / std::filesystem::path(name + u".bmp");
}

// Decodes every candidate through Load, so the list offers only names that can be loaded, at the
// cost of reading each file. A missing folder gives an empty list. The sort compares UTF-16 units,
// which puts "B" before "a".
std::vector<std::u16string> SavedSelections::List(SIZE size) const
{
    std::vector<std::u16string> names;
    std::error_code error;
    const std::filesystem::path folder = FolderFor(size);
    // The error_code forms keep file system trouble from throwing; an error from opening the
    // folder or stepping on ends the loop, and the names found so far are returned.
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".bmp")
            continue;
        const std::u16string name = it->path().stem().u16string();
        if (IsAcceptableName(name) && Load(name, size).IsValid())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Refused means the arguments were turned down before the disk was touched, Cancelled that the
// user kept the old file, Failed that the disk work went wrong. Only Failed fills in the error
// text, and the caller may pass null for it.
SavedSelections::Result SavedSelections::Save(const std::u16string& name, const CDIBPtr& mask,
                                              const std::function<bool()>& overwrite, std::u16string* error) const
{
    if (!IsAcceptableName(name) || !mask.IsValid() || mask->GetBitCount() != 8 || !m_codec.write)
        return Result::Refused;
    // The folder follows the mask's own size, not one given by the caller, so a mask cannot be
    // filed under a size that Load would then reject.
    const SIZE size{mask->GetWidth(), mask->GetHeight()};
    std::error_code code;
    // A folder that already exists is not an error here; only a real failure sets the code.
    std::filesystem::create_directories(FolderFor(size), code);
    if (code) {
        if (error)
            *error = QString::fromStdString(code.message()).toStdU16String();
        return Result::Failed;
    }
    const std::filesystem::path target = PathOf(name, size);
    // An empty overwrite function counts as a no, so a caller that cannot ask does not replace a
    // file by accident.
    if (std::filesystem::exists(target, code) && !(overwrite && overwrite()))
        return Result::Cancelled;
    // Written beside the target first, so a failed write leaves the old file as it was.
    const std::filesystem::path fresh = target.parent_path() / std::filesystem::path(name + u".new.bmp");
    // A failed write may leave part of a file behind, so it is removed before returning. The
    // outcome of the removal is ignored: the write error is the one to report.
    if (!m_codec.write(mask, fresh.u16string())) {
        std::filesystem::remove(fresh, code);
        if (error)
            *error = u"The selection could not be written.";
        return Result::Failed;
    }
    // Only here does the old file give way. If the exchange fails, the new file is removed too, or
    // List would offer it as "name.new".
    if (!ReplaceFileSafely(target.u16string(), fresh.u16string())) {
        std::filesystem::remove(fresh, code);
        if (error)
            *error = u"The selection could not be put in place.";
        return Result::Failed;
    }
    return Result::Saved;
}

CDIBPtr SavedSelections::Load(const std::u16string& name, SIZE size) const
{
    if (!IsAcceptableName(name) || !m_codec.read)
        return {};
    // A codec that cannot decode the file returns a null picture, which the checks below turn into
    // the same empty result as a mask of the wrong depth or size.
    const CDIBPtr read = m_codec.read(PathOf(name, size).u16string());
    // Only a mask: 8 bits at the picture's size.
    if (!read.IsValid() || read->GetBitCount() != 8 || read->GetWidth() != size.cx || read->GetHeight() != size.cy)
        return {};
    return read;
}

// True only when a file was really deleted: a refused name, a missing file and a file system error
// all give false.
bool SavedSelections::Remove(const std::u16string& name, SIZE size) const
{
    if (!IsAcceptableName(name))
        return false;
    std::error_code code;
    return std::filesystem::remove(PathOf(name, size), code);
}

// ---- the page ----

CSelectionToolsDlg::CSelectionToolsDlg(QWidget* parent)
    : CTabFilterPage(kTemplateId, parent), m_store(SavedSelections::Default())
{
    m_threshold.SetValue(20);
    // Tells cancelling apart from an empty answer: cancel gives nullopt and ends the save quietly,
    // while an empty text is still passed on and reported as a bad name. The cut at 500 lies above
    // the 200 that names may have, so an overlong name is refused, not silently shortened to an
    // acceptable one.
    askName = [this]() -> std::optional<std::u16string> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QString::fromStdU16String(GetPageTitle()),
                                                   QString::fromStdU16String(PageString(26863)), QLineEdit::Normal,
                                                   QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text.left(500).toStdU16String();
    };
    askOverwrite = [this](const std::u16string& name) {
        return QMessageBox::question(this, QString::fromStdU16String(GetPageTitle()),
                                     QString::fromStdU16String(orquil::pages::FormatPageString(28935, name)),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    askDelete = [this](const std::u16string& name) {
        return QMessageBox::question(this, QString::fromStdU16String(GetPageTitle()),
                                     QString::fromStdU16String(orquil::pages::FormatPageString(28936, name)),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    report = [this](const std::u16string& text) {
        QMessageBox::warning(this, QString::fromStdU16String(GetPageTitle()), QString::fromStdU16String(text));
    };
}

// Runs while the members still exist, so SaveSettings can read the threshold, tool type and mode.
CSelectionToolsDlg::~CSelectionToolsDlg()
{
    SaveSettings();
}

BOOL CSelectionToolsDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x32D24, 325);
}

std::u16string CSelectionToolsDlg::GetPageTitle() const
{
    return PageString(28930);
}

void CSelectionToolsDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ExposureBrightness");
    parser.Write(text);
}

// Null both when no host is set and when the host is no ISelectionHost, so every caller tests the
// result.
ISelectionHost* CSelectionToolsDlg::Host() const
{
    return dynamic_cast<ISelectionHost*>(GetHost());
}

// Applies stored values through the setters, which update the widgets and the host as they go. A
// value missing from the registry leaves the current one alone. The limits are applied while the
// number is still unsigned: 0xFFFFFFFF becomes 5 for the tool type, where casting first would give
// -1.
void CSelectionToolsDlg::LoadSettings()
{
    HKEY key = nullptr;
    // Creates the key when it does not exist, so a first run finds an empty key and keeps the
    // defaults.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSelectionsKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    DWORD value = 0;
    if (ReadPageDword(key, u"ToolType", value))
        SwitchTool(static_cast<int>(std::min<DWORD>(value, 5)));
    if (ReadPageDword(key, u"MagicWandThreshold", value))
        SetThreshold(static_cast<int>(std::min<DWORD>(value, 255)));
    if (ReadPageDword(key, u"MagicWandType", value))
        SetMode(value <= 1 ? static_cast<int>(value) : 2);
    RegCloseKey(key);
}

void CSelectionToolsDlg::SaveSettings() const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSelectionsKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    // Values and names are paired by position, so both arrays must keep the same order.
    const DWORD values[3] = {static_cast<DWORD>(m_toolType), static_cast<DWORD>(GetThreshold()),
                             static_cast<DWORD>(m_mode)};
    const char16_t* names[3] = {u"ToolType", u"MagicWandThreshold", u"MagicWandType"};
    for (int i = 0; i < 3; ++i)
        RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), sizeof(DWORD));
    RegCloseKey(key);
}

// Clamps and records the type even without a host. Only types 0, 2 and 3 select a drawing tool;
// type 2 passes 0 for a rectangle and 1 for an ellipse, so the ellipse ends as
// SelectDrawingTool(2, 1).
void CSelectionToolsDlg::SwitchTool(int type)
{
    m_toolType = std::clamp(type, 0, 5);
    if (ISelectionHost* host = Host()) {
        if (m_toolType == 0)
            host->SelectDrawingTool(3, 0);
        else if (m_toolType == 2)
            host->SelectDrawingTool(2, m_rectangle ? 0 : 1);
        else if (m_toolType == 3)
            host->SelectDrawingTool(13, 0);
    }
    SyncWidgets();
}

void CSelectionToolsDlg::SetThreshold(int value)
{
    m_threshold.SetValue(std::clamp(value, 0, 255));
    PushMagicWand();
}

// Anything but 0 or 1 becomes 2, including the -1 a combo box gives when nothing is chosen.
void CSelectionToolsDlg::SetMode(int mode)
{
    m_mode = mode == 0 || mode == 1 ? mode : 2;
    SyncWidgets();
    PushMagicWand();
}

void CSelectionToolsDlg::SetContiguous(bool on)
{
    m_contiguous = on;
    SyncWidgets();
    PushMagicWand();
}

// The shape must be stored before SwitchTool(2), which reads it to choose the tool's variant.
// Choosing a shape therefore also makes type 2 the current tool.
void CSelectionToolsDlg::SetRectangle(bool on)
{
    m_rectangle = on;
    SwitchTool(2);
}

void CSelectionToolsDlg::PushMagicWand()
{
    if (ISelectionHost* host = Host())
        host->SetMagicWand(GetThreshold(), m_contiguous ? 0 : 1, m_mode);
}

void CSelectionToolsDlg::KeepPreviousSelection(const CDIBPtr& mask)
{
    m_kept = mask;
    if (m_restore)
        m_restore->setEnabled(m_kept.IsValid());
}

// Returns 0 when nothing is kept or there is no host, 1 after an exchange.
int CSelectionToolsDlg::UndoLastSelection()
{
    return m_kept.IsValid() ? Restore() : 0;
}

// Works on a copy, so the host's own mask stays unchanged until the new one is handed over. Each
// byte v becomes 255 - v: 0 turns to 255 and a partly selected 200 to 55. Without a mask nothing
// happens; an empty selection does not become a full one.
void CSelectionToolsDlg::Invert()
{
    ISelectionHost* host = Host();
    if (!host)
        return;
    const CDIBPtr mask = host->GetSelectionMask();
    if (!mask.IsValid() || mask->GetBitCount() != 8)
        return;
    CDIBFactory::CreateInstance();
    CDIBPtr inverted = CDIBFactory::Acquire()->CopyDIB(mask);
    if (!inverted.IsValid())
        return;
    for (int y = 0; y < inverted->GetHeight(); ++y) {
        BYTE* row = inverted->GetScanLine(y);
        for (int x = 0; x < inverted->GetWidth(); ++x)
            row[x] = static_cast<BYTE>(255 - row[x]);
    }
    host->SetSelectionMask(inverted);
}

void CSelectionToolsDlg::Clear()
{
    if (ISelectionHost* host = Host())
        host->SetSelectionMask(CDIBPtr());
}

// Exchanges the current and the kept mask, so a second call brings the first state back. The
// current mask has to be fetched before the host receives the kept one, or it would be lost.
int CSelectionToolsDlg::Restore()
{
    ISelectionHost* host = Host();
    if (!host)
        return 0;
    const CDIBPtr current = host->GetSelectionMask();
    host->SetSelectionMask(m_kept);
    m_kept = current;
    return 1;
}

// A missing host or mask is refused without a message; a bad name is reported. The list is
// refilled after the store has answered, whatever the answer, and that also clears the choice in
// the list.
SavedSelections::Result CSelectionToolsDlg::SaveSelection(const std::u16string& name)
{
    ISelectionHost* host = Host();
    const CDIBPtr mask = host ? host->GetSelectionMask() : CDIBPtr();
    if (!mask.IsValid())
        return SavedSelections::Result::Refused;
    if (!SavedSelections::IsAcceptableName(name)) {
        if (report)
            report(PageString(28937));
        return SavedSelections::Result::Refused;
    }
    std::u16string error;
    // The store calls this only when the name is taken, and before Save returns, so capturing by
    // reference holds.
    const auto result = m_store.Save(name, mask, [&] { return askOverwrite && askOverwrite(name); }, &error);
    if (result == SavedSelections::Result::Failed && report)
        report(error.empty() ? PageString(28938) : error);
    RefillList();
    return result;
}

bool CSelectionToolsDlg::LoadSelection(const std::u16string& name)
{
    ISelectionHost* host = Host();
    if (!host)
        return false;
    const CDIBPtr mask = m_store.Load(name, host->GetImageSize());
    if (!mask.IsValid()) {
        if (report)
            report(PageString(28938));
        return false; // the selection stays as it was
    }
    host->SetSelectionMask(mask);
    // RefillList switches the delete button off; a successful load switches it on, as there is now
    // a chosen entry to delete.
    if (m_delete)
        m_delete->setEnabled(true);
    return true;
}

bool CSelectionToolsDlg::DeleteSelection(const std::u16string& name)
{
    ISelectionHost* host = Host();
    // Without an askDelete function nothing is deleted.
    if (!host || !(askDelete && askDelete(name)))
        return false;
    const bool removed = m_store.Remove(name, host->GetImageSize());
    RefillList();
    return removed;
}

std::vector<std::u16string> CSelectionToolsDlg::SavedNames() const
{
    ISelectionHost* host = Host();
    return host ? m_store.List(host->GetImageSize()) : std::vector<std::u16string>();
}

void CSelectionToolsDlg::ShowMask(bool pressed)
{
    ISelectionHost* host = Host();
    if (!host)
        return;
    if (pressed) {
        // Remembers what was put on show, so the release takes down a mask only if the press
        // displayed one.
        m_shown = host->GetSelectionMask();
        if (m_shown.IsValid())
            host->ShowMask(m_shown);
    } else if (m_shown.IsValid()) {
        host->ShowMask(CDIBPtr());
        m_shown = CDIBPtr();
    }
}

void CSelectionToolsDlg::RefillList()
{
    if (!m_saved)
        return;
    // A combo box makes its first added item current. Unblocked, that change could come back as a
    // kSavedListId command and load a selection nobody chose.
    const QSignalBlocker quiet(m_saved);
    m_saved->clear();
    for (const std::u16string& name : SavedNames())
        m_saved->addItem(QString::fromStdU16String(name));
    m_saved->setCurrentIndex(-1);
    if (m_delete)
        m_delete->setEnabled(false);
}

// Brings the widgets into line with the members. Signals are blocked so that these changes do not
// return as commands. The shape options show for type 2, the wand's options, threshold and modes
// for type 3.
void CSelectionToolsDlg::SyncWidgets()
{
    for (int i = 0; i < 3; ++i)
        if (m_toolButtons[i]) {
            const QSignalBlocker quiet(m_toolButtons[i]);
            m_toolButtons[i]->setChecked(kToolTypesShown[i] == m_toolType);
        }
    const bool shape = m_toolType == 2;
    const bool wand = m_toolType == 3;
    const bool states[4] = {m_rectangle, !m_rectangle, m_contiguous, !m_contiguous};
    for (int i = 0; i < 4; ++i)
        if (m_options[i]) {
            const QSignalBlocker quiet(m_options[i]);
            m_options[i]->setChecked(states[i]);
            m_options[i]->setVisible(i < 2 ? shape : wand);
        }
    if (CFancySlider* slider = m_threshold.GetSlider())
        slider->setVisible(wand);
    if (m_modes) {
        const QSignalBlocker quiet(m_modes);
        m_modes->setCurrentIndex(m_mode);
        m_modes->setVisible(wand);
    }
    if (m_description)
        m_description->setText(m_toolType <= 3 ? QString::fromStdU16String(PageString(kDescriptions[m_toolType]))
                                               : QString());
}

int CSelectionToolsDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    const int toolNames[3] = {28940, 28941, 28942};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromStdU16String(PageString(toolNames[i])), surface);
        radio->setProperty("controlId", kFirstToolId + kToolTypesShown[i]);
        // All these radio buttons share one parent, where Qt would treat them as a single group
        // and checking an option would clear the tool. SyncWidgets keeps them exclusive instead.
        radio->setAutoExclusive(false);
        radio->move(12, y);
        radio->adjustSize();
        m_toolButtons[i] = radio;
        y += 22;
    }
    m_description = new QLabel(surface);
    m_description->setWordWrap(true);
    m_description->setGeometry(7, y, 220, 36);
    y += 40;
    const int optionIds[4] = {kRectangleId, kEllipseId, kContiguousId, kWholeImageId};
    const int optionTexts[4] = {28943, 28944, 28945, 28946};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromStdU16String(PageString(optionTexts[i])), surface);
        radio->setProperty("controlId", optionIds[i]);
        radio->setAutoExclusive(false);
        // The two option pairs use the same two rows; SyncWidgets shows at most one pair at a
        // time.
        radio->move(12, y + (i % 2) * 22);
        radio->adjustSize();
        m_options[i] = radio;
    }
    y += 48;
    CFancySlider* slider = m_threshold.Create(surface, kThresholdId, 7, y, PageString(26725), 0, 255, 35);
    FitSlider(slider);
    y += slider->height() + 6;
    m_modes = new QComboBox(surface);
    m_modes->setProperty("controlId", kModeListId);
    for (int text : kModeTexts)
        m_modes->addItem(QString::fromStdU16String(PageString(text)));
    m_modes->setGeometry(7, y, 180, 22);
    y += 30;
    const int commandIds[3] = {kInvertId, kClearId, kRestoreId};
    const int commandTexts[3] = {28947, 28948, 28949};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromStdU16String(PageString(commandTexts[i])), surface);
        button->setProperty("controlId", commandIds[i]);
        button->move(7 + 76 * i, y);
        button->adjustSize();
        if (i == 2) {
            m_restore = button;
            button->setEnabled(m_kept.IsValid());
        }
    }
    y += 32;
    m_saved = new QComboBox(surface);
    m_saved->setProperty("controlId", kSavedListId);
    m_saved->setGeometry(7, y, 150, 22);
    auto* save = new QPushButton(QString::fromStdU16String(PageString(28950)), surface);
    save->setProperty("controlId", kSaveId);
    save->setGeometry(162, y, 40, 22);
    auto* remove = new QPushButton(QString::fromStdU16String(PageString(28951)), surface);
    remove->setProperty("controlId", kDeleteId);
    remove->setGeometry(206, y, 40, 22);
    m_delete = remove;
    y += 30;
    auto* show = new QPushButton(QString::fromStdU16String(PageString(28939)), surface);
    show->setProperty("controlId", kShowMaskId);
    show->move(7, y);
    show->adjustSize();
    connect(show, &QPushButton::pressed, this, [this] { ShowMask(true); });
    connect(show, &QPushButton::released, this, [this] { ShowMask(false); });
    y += 32;
    // The settings come after the widgets, so the setters can reach them. The calls that follow
    // are still needed: with nothing stored no setter runs, and the widgets and the host would
    // miss the defaults.
    LoadSettings();
    SyncWidgets();
    RefillList();
    PushMagicWand();
    return y;
}

bool CSelectionToolsDlg::OnCommand(int id, int code)
{
    // The id carries the type, not the button's position: 26393 gives type 3.
    if (id >= kFirstToolId && id <= kFirstToolId + 5) {
        SwitchTool(id - kFirstToolId);
        return true;
    }
    switch (id) {
    case kRectangleId: SetRectangle(true); return true;
    case kEllipseId: SetRectangle(false); return true;
    case kContiguousId: SetContiguous(true); return true;
    case kWholeImageId: SetContiguous(false); return true;
    case kModeListId:
        if (m_modes)
            SetMode(m_modes->currentIndex());
        return true;
    case kInvertId: Invert(); return true;
    case kClearId: Clear(); return true;
    case kRestoreId: Restore(); return true;
    case kSaveId:
        if (askName)
            if (const auto name = askName())
                SaveSelection(*name);
        return true;
    case kDeleteId:
        if (m_saved && m_saved->currentIndex() >= 0)
            DeleteSelection(m_saved->currentText().toStdU16String());
        return true;
    case kSavedListId:
        if (m_saved && m_saved->currentIndex() >= 0)
            LoadSelection(m_saved->currentText().toStdU16String());
        return true;
    // Press and release already did the work through their own connections; the click is only
    // marked as handled.
    case kShowMaskId: return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

bool CSelectionToolsDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        PushMagicWand();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}
