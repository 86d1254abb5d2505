/*
 * Shows how the current picture differs from a second one loaded by path, with the difference
 * amplified and limited to chosen channels. OpenComparison and SelectEntry load that picture into
 * m_comparison and ask the host for a preview; RenderFilteredImage then computes the difference
 * and a verdict text. State may change before the controls exist, so it lives in members and
 * SyncWidgets copies it to whatever widgets there are. loader, chooseFiles and report are
 * replaceable calls, each tested before use.
 */
#include "edit/pages/effects/ImageDifferencePage.h"

#include "edit/pages/PageStrings.h"
#include "imageio/Image.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/FormatConversion.h"
#include "imaging/filters/effects/CDifference.h"
#include "ui/sliders/CFancySlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstring>

using orquil::pages::PageString;

namespace {

// Keeps what follows the last slash of either kind, so "/home/a.png" gives "a.png". With no slash,
// or the last one at index 0 or 1, the whole path is kept: "/a.png" stays as it is.
std::u16string DisplayName(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash != std::u16string::npos && slash > 1 ? path.substr(slash + 1) : path;
}

CDIBPtr LoadThroughDocuments(const std::u16string& path)
{
    Image image(path.c_str(), 0);
    if (!image.Open())
        return {};
    return image.GetPageBestDIB(0);
}

} // namespace

namespace orquil::effects {

bool CompareDIBs(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Counts only the bytes that hold pixels, so row padding cannot make equal pictures differ.
    // Five pixels of 24 bits give (120 + 7) / 8 = 15 bytes, and ten of 1 bit give 2.
    const std::size_t rowBytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace orquil::effects

CImageDifferenceDlg::CImageDifferenceDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_exaggeration.SetValue(100);
    loader = LoadThroughDocuments;
    // A cancelled dialog gives an empty list, which OnCommand treats as nothing chosen.
    chooseFiles = [this]() {
        ImageOpenDialog dialog;
        dialog.owner = this;
        dialog.title = PageString(28955);
        dialog.multiSelect = false;
        return dialog.Run() ? dialog.paths : std::vector<std::u16string>();
    };
}

BOOL CImageDifferenceDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x21C4, 1);
}

std::u16string CImageDifferenceDlg::GetPageDescription() const
{
    return u"Image Difference";
}

void CImageDifferenceDlg::SetExaggeration(int value)
{
    m_exaggeration.SetValue(std::clamp(value, 1, 100));
}

// Changes the flags and check boxes but requests no preview, unlike a click handled in OnCommand.
void CImageDifferenceDlg::SetChannels(bool red, bool green, bool blue)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    SyncWidgets();
}

void CImageDifferenceDlg::AddToHistory(const std::u16string& path)
{
    if (path.empty())
        return;
    // Entries are the same file only when the whole path is the same.
    const auto found = std::find(m_history.begin(), m_history.end(), path);
    // A known path is only selected and keeps its place. A new one goes to the end, pushing out
    // the oldest entry when the list is full.
    if (found != m_history.end()) {
        m_selected = static_cast<int>(found - m_history.begin());
    } else {
        if (m_history.size() == kHistoryLength)
            m_history.erase(m_history.begin());
        m_history.push_back(path);
        m_selected = static_cast<int>(m_history.size()) - 1;
    }
    SyncWidgets();
}

bool CImageDifferenceDlg::OpenComparison(const std::u16string& path)
{
    const CDIBPtr read = loader ? loader(path) : CDIBPtr();
    // A failed load returns before any member changes, so the previous comparison and its history
    // entry stand.
    if (!read.IsValid()) {
        if (report)
            report(PageString(26919));
        return false;
    }
    m_comparison = read;
    m_path = path;
    AddToHistory(path);
    SetExaggeration(100);
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
    return true;
}

bool CImageDifferenceDlg::SelectEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(m_history.size()))
        return false;
    const std::u16string path = m_history[static_cast<std::size_t>(index)];
    const CDIBPtr read = loader ? loader(path) : CDIBPtr();
    if (!read.IsValid()) {
        // The file went or changed: its entry goes, and no comparison stands.
        if (report)
            report(PageString(26919));
        // Later entries move down by one, so the old selection index no longer holds and is reset
        // to -1 below.
        m_history.erase(m_history.begin() + index);
        m_comparison = CDIBPtr();
        m_path.clear();
        m_selected = -1;
        SyncWidgets();
        return false;
    }
    m_comparison = read;
    m_path = path;
    m_selected = index;
    SyncWidgets();
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
    return true;
}

BOOL CImageDifferenceDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                              ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    CDifferenceFilterParams params;
    params.factor = GetExaggeration();
    params.red = m_red ? 1 : 0;
    params.green = m_green ? 1 : 0;
    params.blue = m_blue ? 1 : 0;
    params.progress = progress;
    params.progressUser = context;
    // The source is the default output: without a comparison, or with one of another size, the
    // page succeeds and shows the picture unchanged.
    output = source;
    m_result.clear();
    if (m_comparison.IsValid()) {
        if (m_comparison->GetWidth() != source->GetWidth() || m_comparison->GetHeight() != source->GetHeight()) {
            m_result = u"Images are different sizes - can not be compared";
        } else {
            CDIBPtr other = m_comparison;
            // Only the local handle is replaced, so m_comparison keeps its full depth for later
            // renders. The verdict below is therefore reached on the converted copy.
            if (other->GetBitCount() == 64 && source->GetBitCount() == 24)
                other = Convert48To24(other, nullptr, nullptr);
            CDifference engine;
            CDIBPtr result;
            result = engine.Compute(result, source, other, params);
            // Another depth gives no difference: say so instead of showing nothing as a success.
            if (!result.IsValid()) {
                output = CDIBPtr();
                SyncWidgets();
                return FALSE;
            }
            output = result;
            // Compares the pictures themselves, not the result, so the verdict ignores the
            // exaggeration and the channel boxes. With all three boxes off it can still say they
            // differ.
            m_result = orquil::effects::CompareDIBs(source, other) ? u"Images are Identical" : u"Images are Different";
        }
    }
    SyncWidgets();
    return TRUE;
}

void CImageDifferenceDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // Text that does not parse leaves the amount alone. If the parser leaves value at 0,
        // SetExaggeration raises it to 1.
        std::int32_t value = 0;
        parser.ReadInt(u"ExaggerationAmount", value);
        SetExaggeration(value);
    }
    RefreshPreview();
}

void CImageDifferenceDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Comparison");
    // Only the amount is written; the channels and the comparison path are not part of the
    // parameter text.
    parser.WriteInt(u"ExaggerationAmount", GetExaggeration());
    parser.Write(text);
}

void CImageDifferenceDlg::SyncWidgets()
{
    if (m_list) {
        // Refilling a combo box changes its current index, so signals are held back to keep this
        // from passing for a choice by the user.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        if (m_history.empty())
            m_list->addItem(QString::fromStdU16String(PageString(26918)));
        for (const std::u16string& path : m_history)
            m_list->addItem(QString::fromStdU16String(DisplayName(path)));
        // List positions equal m_history positions, which SelectEntry relies on. An empty history
        // shows the placeholder at 0, and -1 leaves no entry current.
        m_list->setCurrentIndex(m_history.empty() ? 0 : m_selected);
    }
    const bool states[3] = {m_red, m_green, m_blue};
    for (int i = 0; i < 3; ++i)
        if (m_channels[i]) {
            const QSignalBlocker quiet(m_channels[i]);
            m_channels[i]->setChecked(states[i]);
        }
    if (m_resultLabel)
        m_resultLabel->setText(QString::fromStdU16String(m_result));
}

// Lays the controls out downwards and returns the height used. With a slider 36 high the list sits
// at 48, the boxes at 78, 100 and 122, the result label at 148, and the return value is 174.
int CImageDifferenceDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    CFancySlider* slider = m_exaggeration.Create(surface, 27670, 7, y, u"Exaggerate", 1, 100, 36);
    FitSlider(slider);
    y += slider->height() + 8;
    m_list = new QComboBox(surface);
    m_list->setProperty("controlId", kListId);
    m_list->setGeometry(7, y, 170, 22);
    auto* browse = new QPushButton(QString::fromStdU16String(PageString(26917)), surface);
    browse->setProperty("controlId", kBrowseId);
    browse->setGeometry(182, y, 60, 22);
    y += 30;
    const int ids[3] = {kRedId, kGreenId, kBlueId};
    const int texts[3] = {26914, 26915, 26916};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString::fromStdU16String(PageString(texts[i])), surface);
        box->setProperty("controlId", ids[i]);
        box->move(12, y);
        box->adjustSize();
        m_channels[i] = box;
        y += 22;
    }
    m_resultLabel = new QLabel(surface);
    m_resultLabel->setGeometry(7, y + 4, 240, 20);
    SyncWidgets();
    return y + 30;
}

bool CImageDifferenceDlg::OnCommand(int id, int code)
{
    if (id == kRedId || id == kGreenId || id == kBlueId) {
        // Indexes flags and m_channels, so kRedId, kGreenId and kBlueId must be consecutive and in
        // that order.
        const int i = id - kRedId;
        bool* flags[3] = {&m_red, &m_green, &m_blue};
        *flags[i] = m_channels[i] && m_channels[i]->isChecked();
        if (GetHost())
            GetHost()->RequestPreview(1, 1, 1, 0);
        return true;
    }
    if (id == kListId && m_list) {
        // With no history the list holds just the placeholder, which is not a file to load.
        if (!m_history.empty())
            SelectEntry(m_list->currentIndex());
        return true;
    }
    if (id == kBrowseId) {
        if (chooseFiles)
            for (const std::u16string& file : chooseFiles())
                if (!file.empty() && OpenComparison(file))
                    break;
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CImageDifferenceDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        // The new amount needs no copying here, as RenderFilteredImage reads it through
        // GetExaggeration.
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}
