/*
 * Builds a search form from two history boxes, two tick-list buttons and a pair of radio buttons,
 * and turns its content into part of a search request. The ticks live in the buttons and are read
 * back as a bit mask; the mask and the search type are also written to the user's search options.
 * Typing raises m_changed unless m_loading marks it as the form's own doing, and m_referenceBits
 * holds the mask that later ticks are compared with. Code that loads, resets or stores a search
 * therefore renews both at its end. Actions go out through the sink, which may be null.
 */
#include "manage/search/CSearchQuickDlg.h"

#include "browser/UpdateTypes.h"
#include "manage/search/CSearchProperty.h"
#include "manage/search/SearchHistory.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/buttons/CChoiceWindowBtn.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>

#include <algorithm>

namespace {

/// The option menu's items in order, with the bit each sets and its text.
struct OptionItem {
    DWORD bit;
    UINT text;
};
// A row's position is also its index in the options button's list: the constructor adds the
// choices in this order, and GetOptionFlags and SetOptionFlags walk the same rows. A row can be
// moved or added here alone, but changing a bit changes the meaning of masks already stored. The
// images-only bit is absent because it belongs to the other button.
constexpr std::array<OptionItem, 8> kOptionItems{{
    {kQuickAllWords, 1213},
    {kQuickWholeWords, 1214},
    {kQuickCaption, 1215},
    {kQuickKeywords, 1217},
    {kQuickNotes, 1216},
    {kQuickCategoryNames, 1218},
    {kQuickFolderNames, 1379},
    {kQuickLabel, 1210},
}};
constexpr UINT kImageOnlyText = 1212;
constexpr UINT kChoiceIcon = 339;
constexpr UINT kScopeLinkTip = 1326;
constexpr UINT kTextLabel = 23950;
constexpr UINT kFileNameLabel = 23951;
constexpr UINT kQuickRadioText = 23952;
constexpr UINT kBasicRadioText = 23953;
constexpr UINT kScopeLinkText = 23954;

// The key stays 0 when there is no browser, no data manager or no metadata handler.
std::int64_t FieldKey(IBrowser* browser, int tag)
{
    std::int64_t key = 0;
    if (CDataManager* data = browser ? browser->GetDataManager() : nullptr)
        if (CMetadataHandler* handler = data->GetMetadataHandler())
            handler->GetSlotKey(tag, key);
    return key;
}

std::int64_t ImageAssetTypeID(IBrowser* browser)
{
    CDataManager* data = browser ? browser->GetDataManager() : nullptr;
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    return catalog ? catalog->GetImageAssetTypeID() : 0;
}

// An all-blank text has to leave early, because the length below is worked out from two found
// positions. For "  red car " they are 2 and 8, which gives 8 - 2 + 1 = 7 characters, "red car";
// the blank inside stays.
std::u16string Trimmed(const std::u16string& text)
{
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

} // namespace

void SetUpSearchChoiceButton(CChoiceWindowBtn* button, QWidget* form, int id, UINT caption)
{
    button->Create(u"", RECT{0, 0, 24, 22}, form, id);
    button->setProperty("controlId", id);
    button->setToolTip(SearchText(caption));
    // A bundle without the icon leaves the caption on the button, so it still says what it opens.
    if (button->SetIcon(nullptr, kChoiceIcon, 16)) {
        button->setFixedSize(24, 22);
    } else {
        button->setText(SearchText(caption));
        // The button grows with its caption but never gets narrower than the icon form: a caption
        // 50 pixels wide gives 62, one 8 pixels wide gives 24.
        button->setFixedSize(std::max(24, button->fontMetrics().horizontalAdvance(button->text()) + 12), 22);
    }
}

CSearchQuickDlg::CSearchQuickDlg(IBrowser* browser, ISearchActionSink* sink, QWidget* parent)
    : QWidget(parent), m_browser(browser), m_sink(sink), m_text(new QComboBox(this)), m_fileName(new QComboBox(this)),
      m_optionsButton(new CChoiceWindowBtn(this)), m_imageButton(new CChoiceWindowBtn(this)),
      m_quickRadio(new QRadioButton(SearchText(kQuickRadioText), this)),
      m_basicRadio(new QRadioButton(SearchText(kBasicRadioText), this)), m_scopeLink(new QLabel(this))
{
    setObjectName(QStringLiteral("SearchQuickDlg"));
    // The task pane paints its groups in the scheme\'s light colours; the form keeps its own.
    setAutoFillBackground(true);
    for (auto [box, id] : {std::pair{m_text, kTextBoxId}, std::pair{m_fileName, kFileNameBoxId}}) {
        box->setEditable(true);
        // Entries are added by StoreHistory only; without this the combo box could insert typed
        // text by itself.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setProperty("controlId", id);
        // The filter sits on the box and on its line edit, so Enter is caught whichever of the two
        // receives the key.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        connect(box, &QComboBox::editTextChanged, this, [this] {
            if (!m_loading)
                m_changed = true;
        });
    }
    m_fileName->lineEdit()->setMaxLength(kMaxFileName);

    // Both buttons show icon 339 and open a check list; the form reads the ticks when it needs them.
    SetUpSearchChoiceButton(m_optionsButton, this, kOptionsButtonId, kSearchOptionsButtonText);
    SetUpSearchChoiceButton(m_imageButton, this, kImageButtonId, kImageOnlyText);
    // The choices must exist before SetOptionFlags runs further down, since it sets them by index.
    for (const auto& item : kOptionItems)
        m_optionsButton->AddChoice(SearchText(item.text).toStdU16String(), 0);
    m_imageButton->AddChoice(SearchText(kImageOnlyText).toStdU16String(), 0);

    m_quickRadio->setProperty("controlId", kQuickRadioId);
    m_basicRadio->setProperty("controlId", kBasicRadioId);
    connect(m_quickRadio, &QRadioButton::clicked, this, [this] { SetSearchType(0); });
    connect(m_basicRadio, &QRadioButton::clicked, this, [this] { SetSearchType(1); });

    m_scopeLink->setProperty("controlId", kScopeLinkId);
    m_scopeLink->setToolTip(SearchText(kScopeLinkTip));
    connect(m_scopeLink, &QLabel::linkActivated, this, [this] {
        if (m_sink)
            m_sink->PostTakeBrowserScope();
    });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(new QLabel(SearchText(kTextLabel), this), 0, 0, 1, 2);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(m_optionsButton, 1, 1);
    grid->addWidget(new QLabel(SearchText(kFileNameLabel), this), 2, 0, 1, 2);
    grid->addWidget(m_fileName, 3, 0);
    grid->addWidget(m_imageButton, 3, 1);
    grid->addWidget(m_quickRadio, 4, 0, 1, 2);
    grid->addWidget(m_basicRadio, 5, 0, 1, 2);
    grid->addWidget(m_scopeLink, 6, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    FillHistory(m_text, kQuickTextHistoryValue);
    FillHistory(m_fileName, kFileNameHistoryValue);
    // These values hold unless WithSearchOptions runs the callback and replaces them.
    DWORD flags = 0x5D;
    DWORD type = 0;
    WithSearchOptions(m_browser, [&](CSearchOptions& values) {
        flags = values.SearchQuickFlags;
        type = values.SearchType;
    });
    SetOptionFlags(flags);
    m_loading = true;
    m_text->setEditText({});
    m_fileName->setEditText({});
    m_loading = false;
    // Any stored type other than 0 counts as 1. The call raises m_changed, as m_loading is already
    // off, so the flag is cleared after it and not before.
    SetSearchType(type == 0 ? 0 : 1);
    m_changed = false;
    // The mask is read back from the buttons, so the baseline is what they really show.
    m_referenceBits = GetOptionFlags();
}

CSearchQuickDlg::~CSearchQuickDlg()
{
    // The buttons are child widgets, which the QWidget destructor deletes after this body, so
    // their ticks can still be read here.
    const DWORD flags = GetOptionFlags();
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchQuickFlags = flags; });
}

void CSearchQuickDlg::FillHistory(QComboBox* box, const char16_t* valueName)
{
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::u16string& entry : LoadSearchHistory(valueName))
        box->addItem(QString::fromStdU16String(entry));
    // Qt selects the first item added to an empty combo box and shows it in the edit field; -1
    // undoes that, so the form doesn't open with an old search filled in.
    box->setCurrentIndex(-1);
}

void CSearchQuickDlg::StoreHistory(QComboBox* box, const char16_t* valueName)
{
    // The text is taken before the box is cleared, because clearing also empties the edit field.
    // It is cut to 260 characters for both boxes.
    std::u16string current = BoxText(box).substr(0, kMaxFileName);
    std::vector<std::u16string> entries;
    for (int i = 0; i < box->count(); ++i)
        entries.push_back(box->itemText(i).toStdU16String());
    PushSearchHistory(entries, current);
    m_loading = true;
    {
        const QSignalBlocker quiet(box);
        box->clear();
        for (const std::u16string& entry : entries)
            box->addItem(QString::fromStdU16String(entry));
        // Selecting a row puts that row's text in the edit field, so the user's own text is
        // written after it and stays visible whatever the first row holds.
        box->setCurrentIndex(current.empty() ? -1 : 0);
        box->setEditText(QString::fromStdU16String(current));
    }
    m_loading = false;
    SaveSearchHistory(valueName, entries);
}

std::u16string CSearchQuickDlg::BoxText(QComboBox* box) const
{
    return box->currentText().toStdU16String();
}

// Changes the text without marking the form as edited. It leaves m_loading false instead of
// restoring the earlier value, so a caller that needs the flag for longer must set it again after
// this call.
void CSearchQuickDlg::SetBoxText(QComboBox* box, const std::u16string& text)
{
    m_loading = true;
    box->setEditText(QString::fromStdU16String(text));
    m_loading = false;
}

// Only spaces and tabs separate words; quotes and punctuation stay part of them. "red  car" gives
// "red" from 0 to 3, then the search goes on at 3, finds 5 and takes "car" up to the end.
std::vector<std::u16string> CSearchQuickDlg::SplitWords(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(u" \t", i);
        if (start == std::u16string::npos)
            break;
        std::size_t end = text.find_first_of(u" \t", start);
        if (end == std::u16string::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        i = end;
    }
    return words;
}

// Builds the mask from the ticks at each call, with no cached copy. A bit that has no tick in
// either button can't appear in the result.
DWORD CSearchQuickDlg::GetOptionFlags() const
{
    DWORD flags = 0;
    for (std::size_t i = 0; i < kOptionItems.size(); ++i)
        if (m_optionsButton->GetChoiceValue(static_cast<int>(i)))
            flags |= kOptionItems[i].bit;
    if (m_imageButton->GetChoiceValue(0))
        flags |= kQuickImagesOnly;
    return flags;
}

// Sets each tick both ways, so a bit missing from the mask clears its tick. The baseline isn't
// touched: a caller that wants the form to count as unmodified must renew m_referenceBits itself.
void CSearchQuickDlg::SetOptionFlags(DWORD flags)
{
    for (std::size_t i = 0; i < kOptionItems.size(); ++i)
        m_optionsButton->SetChoiceValue(static_cast<int>(i), (flags & kOptionItems[i].bit) != 0);
    m_imageButton->SetChoiceValue(0, (flags & kQuickImagesOnly) != 0);
}

void CSearchQuickDlg::SetSearchType(int type)
{
    // An unknown type leaves the form, the stored option and the sink untouched.
    if (type != 0 && type != 1)
        return;
    m_searchType = type;
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchType = static_cast<DWORD>(type); });
    // The blockers keep the two setChecked calls from sending signals, so listeners don't take
    // them for a user's choice.
    const QSignalBlocker quietQuick(m_quickRadio);
    const QSignalBlocker quietBasic(m_basicRadio);
    m_quickRadio->setChecked(type == 0);
    m_basicRadio->setChecked(type == 1);
    // Taking the scope fills the basic form, which a quick search does not use: the link is
    // drawn in the text colour, or half way to the background while it cannot be used.
    m_scopeLink->setEnabled(type == 1);
    QPalette colours = palette();
    const QColor text = colours.color(QPalette::WindowText);
    const QColor back = colours.color(QPalette::Window);
    // The colour is written into the link's markup, so it is worked out here for the disabled look
    // too. Black on white gives (0 + 255) / 2 = 127 for each channel, a middle grey.
    const QColor dim((text.red() + back.red()) / 2, (text.green() + back.green()) / 2, (text.blue() + back.blue()) / 2);
    m_scopeLink->setText(QStringLiteral("<a href=\"scope\" style=\"color:%1\">%2</a>")
                             .arg((type == 1 ? text : dim).name(), SearchText(kScopeLinkText).toHtmlEscaped()));
    if (!m_loading)
        m_changed = true;
    // The sink is told even when the type hasn't changed and while a search is being loaded, as
    // the rest of the search has to follow the form's type.
    if (m_sink)
        m_sink->PostApplySearchType();
}

// Adds the form's part to a request. Flags are only ever added, so bits that the caller has set
// stay; the word fields are replaced when there is search text.
void CSearchQuickDlg::FillRequest(SearchUpdatedUT& request)
{
    // Storing the histories writes the text back into the boxes, so it comes before they are read
    // for the request.
    StoreHistory(m_text, kQuickTextHistoryValue);
    StoreHistory(m_fileName, kFileNameHistoryValue);
    if (m_searchType == 0)
        request.m_flags |= 0x0200;
    const DWORD bits = GetOptionFlags();
    WithSearchOptions(m_browser, [&](CSearchOptions& values) { values.SearchQuickFlags = bits; });
    if (bits & kQuickAllWords)
        request.m_flags |= 0x0040;
    if (bits & kQuickWholeWords)
        request.m_flags |= 0x0080;
    const std::u16string text = Trimmed(BoxText(m_text));
    if (!text.empty()) {
        for (const std::u16string& word : SplitWords(text))
            request.m_words.Add(new CString(word));
        // The words are allocated one by one above, and this makes the list responsible for
        // freeing them.
        request.m_words.SetOwnsItems(true);
        request.m_wordFields.clear();
        request.m_keywordField = 0;
        // Each ticked place sets 0x0010 and adds what it needs: a field key for caption, notes and
        // label, a separate key for keywords, or one more bit for category and folder names.
        // Caption with folder names gives one key and 0x0010 | 0x0810 = 0x0810.
        if (bits & kQuickCaption) {
            request.m_wordFields.push_back(FieldKey(m_browser, kCaptionTag));
            request.m_flags |= 0x0010;
        }
        if (bits & kQuickKeywords) {
            request.m_keywordField = FieldKey(m_browser, kKeywordsTag);
            request.m_flags |= 0x0010;
        }
        if (bits & kQuickNotes) {
            request.m_wordFields.push_back(FieldKey(m_browser, kNotesTag));
            request.m_flags |= 0x0010;
        }
        if (bits & kQuickCategoryNames)
            request.m_flags |= 0x0030;
        if (bits & kQuickFolderNames)
            request.m_flags |= 0x0810;
        if (bits & kQuickLabel) {
            request.m_wordFields.push_back(FieldKey(m_browser, kLabelTag));
            request.m_flags |= 0x0010;
        }
    }
    request.m_fileNamePattern = CString(BoxText(m_fileName));
    if (bits & kQuickImagesOnly) {
        auto* phrase = new CDBQueryPhraseRec;
        phrase->Set(u"AssetTypeID", 1, FormatSearchInt(ImageAssetTypeID(m_browser)), nullptr, nullptr);
        request.m_phrases.Add(phrase);
        request.m_phrases.SetOwnsItems(true);
    }
}

// Returns the ticks and both texts to their starting state and makes that the baseline. The search
// type is left as it is.
void CSearchQuickDlg::Reset()
{
    SetOptionFlags(kResetFlags);
    SetBoxText(m_text, {});
    SetBoxText(m_fileName, {});
    m_changed = false;
    m_referenceBits = GetOptionFlags();
}

void CSearchQuickDlg::LoadSavedSearch(const SavedSearchState& record)
{
    Reset();
    std::u16string words;
    // Joins the words with single spaces and skips empty ones, so "red", "" and "car" become "red
    // car", which SplitWords takes apart again.
    for (const std::u16string& word : record.Words) {
        if (word.empty())
            continue;
        if (!words.empty())
            words += u' ';
        words += word;
    }
    SetOptionFlags(record.QuickFlags);
    SetBoxText(m_fileName, record.FileName);
    SetBoxText(m_text, words);
    // SetSearchType marks the form as edited unless m_loading is on. SetBoxText has just turned
    // the flag off, so it is raised again here.
    m_loading = true;
    SetSearchType(record.SearchType == 0 ? 0 : 1);
    m_loading = false;
    m_changed = false;
    // Reading the ticks back matters: a record bit without a tick would never match
    // GetOptionFlags, and the form would look modified for good.
    m_referenceBits = GetOptionFlags();
}

void CSearchQuickDlg::StoreSavedSearch(SavedSearchState& record)
{
    record.SearchType = static_cast<DWORD>(m_searchType);
    record.QuickFlags |= GetOptionFlags();
    const std::u16string text = Trimmed(BoxText(m_text));
    if (!text.empty())
        record.Words = SplitWords(text);
    record.FileName = BoxText(m_fileName);
    // What has just been stored becomes the new baseline, so IsModified is false until the next
    // edit.
    m_changed = false;
    m_referenceBits = GetOptionFlags();
}

// Records the form only when it differs from its baseline; otherwise just the present flag is
// written and the other members keep their old values.
void CSearchQuickDlg::SaveState(QuickSearchFormState& state) const
{
    state.present = IsModified();
    if (!state.present)
        return;
    state.fileNameBox = state.fileName = m_fileName->currentText().toStdU16String();
    state.textBox = state.text = m_text->currentText().toStdU16String();
    state.searchType = m_searchType;
    state.optionBits = GetOptionFlags();
}

void CSearchQuickDlg::RestoreState(const QuickSearchFormState& state)
{
    if (state.present) {
        m_loading = true;
        SetSearchType(state.searchType);
        m_loading = false;
        SetOptionFlags(state.optionBits);
        SetBoxText(m_fileName, state.fileNameBox);
        SetBoxText(m_text, state.textBox);
    } else {
        // Nothing was recorded, so the ticks as they stand become the baseline.
        m_referenceBits = GetOptionFlags();
    }
    // A recorded state came from a modified form, so the restored form counts as modified too,
    // even if its ticks equal the baseline.
    m_changed = state.present;
}

bool CSearchQuickDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_sink)
                m_sink->PostAction(SearchAction::Start);
            // The key is swallowed even without a sink, so neither the box nor a default button of
            // the window acts on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The form has nothing to edit itself, so focus moves on to the file-name box; passing the reason
// lets the box react as it would to a direct Tab or click.
void CSearchQuickDlg::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_fileName->setFocus(event->reason());
}
