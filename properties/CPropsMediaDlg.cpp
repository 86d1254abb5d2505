/*
 * Builds a two-column grid of captions and values from a row table that the audio and video tabs
 * hand to their shared base. The constructor makes the labels once; each refresh then takes the
 * bar's selection, reads the fields into m_texts and copies those into the labels. m_rows, m_texts
 * and m_values run in parallel, so one index means the same row in all three. The derived classes
 * differ in heading, row table, read order and the kind test, which both the applicability check
 * and the refresh use.
 */
#include "properties/CPropsMediaDlg.h"

#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyBar2.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr UINT IDS_MEDIA_CAPTION_LENGTH = 26469;
constexpr UINT IDS_MEDIA_CAPTION_CHANNELS = 26470;
constexpr UINT IDS_MEDIA_CAPTION_FRAME_RATE = 26471;
constexpr UINT IDS_MEDIA_CAPTION_SAMPLE_RATE = 26472;
constexpr UINT IDS_MEDIA_CAPTION_BITS = 26473;
constexpr UINT IDS_MEDIA_CAPTION_ARTIST = 26474;
constexpr UINT IDS_MEDIA_CAPTION_TITLE = 26475;
constexpr UINT IDS_MEDIA_CAPTION_ALBUM = 26476;
constexpr UINT IDS_MEDIA_CAPTION_COMMENT = 26477;
constexpr UINT IDS_AUDIO_HEADING = 26480;
constexpr UINT IDS_VIDEO_HEADING = 26481;

constexpr int kMediaSeparator = 3620;
constexpr int kAudioHeading = 3587;
constexpr int kVideoHeading = 3586;
// Media fields.
constexpr int kLength = 173;
constexpr int kFrameRate = 174;
constexpr int kChannels = 175;
constexpr int kSampleRate = 176;
constexpr int kBitsPerSample = 177;
constexpr int kArtist = 178;
constexpr int kTitle = 179;
constexpr int kAlbum = 180;
constexpr int kComment = 181;

QString MediaText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

// m_rows is declared before m_texts and so initialised first; m_texts can therefore take its size
// from the member although the parameter has already been moved from.
CPropsMediaDlg::CPropsMediaDlg(CPropertyBar2* bar, QWidget* parent, UINT captionId, std::vector<Row> rows,
                               std::vector<int> readOrder)
    : CPropertyDialog(bar, parent), m_rows(std::move(rows)), m_readOrder(std::move(readOrder)), m_texts(m_rows.size())
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setProperty("controlId", kMediaSeparator);
    grid->addWidget(separator, 0, 0, 1, 2);
    auto* heading = new QLabel(MediaText(captionId), this);
    // A caption other than the audio heading gets the video heading's id.
    heading->setProperty("controlId", captionId == IDS_AUDIO_HEADING ? kAudioHeading : kVideoHeading);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, 1, 0, 1, 2);
    int line = 2;
    for (const Row& row : m_rows) {
        auto* caption = new QLabel(MediaText(row.captionId), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(this);
        value->setProperty("controlId", row.controlId);
        // Texts such as artist and comment come from the file. QLabel's default format would
        // render one that looks like HTML; plain text shows it as it is stored.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, line, 0);
        grid->addWidget(value, line, 1);
        // The parent widget owns the label; the vector only keeps it in row order for later
        // updates and lookups.
        m_values.push_back(value);
        ++line;
    }
    // The size hint is asked for after the rows are in the grid, so the height allows for them.
    resize(240, sizeHint().height());
    ApplyPaneColours();
}

BOOL CPropsMediaDlg::IsApplicable(const CDirRefTable& selection)
{
    if (selection.GetCount() != 1)
        return FALSE;
    DirEntryRefCountPtr entry = selection.GetAt(0);
    // The null test comes first because the kind tests dereference the entry.
    return !entry.IsNull() && IsOfKind(entry);
}

bool CPropsMediaDlg::ReadValue(const DirEntryRefCountPtr& entry, int tag, MetadataValue& value)
{
    return entry->GetMetadata(tag, value, 0, true);
}

void CPropsMediaDlg::RefreshContent()
{
    // Clearing first makes an empty or multiple selection, or an entry of the other kind, blank
    // the tab instead of leaving the last file's values.
    for (std::u16string& text : m_texts)
        text.clear();
    const CDirRefTable selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    DirEntryRefCountPtr entry = selection.GetCount() == 1 ? selection.GetAt(0) : DirEntryRefCountPtr();
    if (!entry.IsNull() && IsOfKind(entry)) {
        MetadataValue value;
        for (const int tag : m_readOrder) {
            // A fresh value for each field, so that nothing of the field read before carries over.
            value = MetadataValue();
            std::u16string text;
            if (!ReadValue(entry, tag, value) || !value.GetDisplayText(text))
                text.clear();
            // Matched by tag, not by position, because the two orders may differ: the audio tab
            // reads album before title but shows title first. A row whose tag is missing from the
            // read order stays empty.
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                if (m_rows[i].tag == tag)
                    m_texts[i] = text;
        }
    }
    ExchangeTexts();
}

void CPropsMediaDlg::ExchangeTexts()
{
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(QString::fromStdU16String(m_texts[i]));
}

QString CPropsMediaDlg::GetControlText(int id) const
{
    // Searches the value rows only, so the heading's and separator's ids give an empty string. Ids
    // also differ between the tabs: 3367 is the bits row for audio, while video has it under 3363.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].controlId == id)
            return m_values[i]->text();
    return {};
}

CPropsMediaAudioDlg::CPropsMediaAudioDlg(CPropertyBar2* bar, QWidget* parent)
    : CPropsMediaDlg(bar, parent, IDS_AUDIO_HEADING,
                     {{3357, kLength, IDS_MEDIA_CAPTION_LENGTH},
                      {3358, kChannels, IDS_MEDIA_CAPTION_CHANNELS},
                      {3361, kSampleRate, IDS_MEDIA_CAPTION_SAMPLE_RATE},
                      {3367, kBitsPerSample, IDS_MEDIA_CAPTION_BITS},
                      {3364, kArtist, IDS_MEDIA_CAPTION_ARTIST},
                      {3619, kTitle, IDS_MEDIA_CAPTION_TITLE},
                      {3368, kAlbum, IDS_MEDIA_CAPTION_ALBUM},
                      {3369, kComment, IDS_MEDIA_CAPTION_COMMENT}},
                     {kLength, kChannels, kSampleRate, kBitsPerSample, kArtist, kAlbum, kTitle, kComment})
{
}

bool CPropsMediaAudioDlg::IsOfKind(const DirEntryRefCountPtr& entry)
{
    return entry->IsAudio();
}

CPropsMediaVideoDlg::CPropsMediaVideoDlg(CPropertyBar2* bar, QWidget* parent)
    : CPropsMediaDlg(bar, parent, IDS_VIDEO_HEADING,
                     {{3357, kLength, IDS_MEDIA_CAPTION_LENGTH},
                      {3358, kChannels, IDS_MEDIA_CAPTION_CHANNELS},
                      {3359, kFrameRate, IDS_MEDIA_CAPTION_FRAME_RATE},
                      {3361, kSampleRate, IDS_MEDIA_CAPTION_SAMPLE_RATE},
                      {3363, kBitsPerSample, IDS_MEDIA_CAPTION_BITS}},
                     {kLength, kChannels, kFrameRate, kSampleRate, kBitsPerSample})
{
}

bool CPropsMediaVideoDlg::IsOfKind(const DirEntryRefCountPtr& entry)
{
    return entry->IsVideo();
}
