/*
 * Gathers the facts of one selected image and turns them into the read-only texts of a label grid.
 * RefreshContent fills an ImagePanelFacts from the entry, its asset, the opened document and the
 * metadata, BuildImagePanelTexts formats it without touching entry or widgets, and ExchangeTexts
 * copies the result into the labels. Resolution comes from the metadata first and from the
 * document only when both metadata values are zero. The constructor has to create the rows before
 * any text can be exchanged.
 */
#include "properties/CPropsImageDlg.h"

#include "core/CFeatureTable.h"
#include "core/LocaleFormat.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/Image.h"
#include "imageio/SaverDocument.h"
#include "metadata/CMetadataItem.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TextFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyBar2.h"

#include <QGridLayout>

#include <cstdarg>

namespace {

constexpr UINT IDS_PRINT_SIZE = 55;
constexpr UINT IDS_DIMENSIONS = 745;
constexpr UINT IDS_COLOUR_DEPTH = 746;
constexpr UINT IDS_PAGES = 747;
constexpr UINT IDS_NOT_AVAILABLE = 863;
constexpr UINT IDS_COLOUR_DEPTH_FLAGGED = 1058;
constexpr UINT IDS_BLACK_AND_WHITE = 1059;
constexpr UINT IDS_EMBEDDED_PROFILE = 17082;
constexpr UINT IDS_PRINT_UNIT_CM = 22576;
constexpr UINT IDS_PRINT_UNIT_INCHES = 22578;
constexpr UINT IDS_RESOLUTION_UNIT_CM = 22579;
constexpr UINT IDS_RESOLUTION_UNIT_INCHES = 22580;
// Row captions of the panel.
constexpr UINT IDS_CAPTION_DIMENSIONS = 26181;
constexpr UINT IDS_CAPTION_DEPTH = 26182;
constexpr UINT IDS_CAPTION_SIZE = 26183;
constexpr UINT IDS_CAPTION_PAGES = 26184;
constexpr UINT IDS_CAPTION_PROFILE = 26185;

constexpr METADATA_TAG kResolutionUnitTag = 60;
constexpr METADATA_TAG kXResolutionTag = 58;
constexpr METADATA_TAG kYResolutionTag = 59;
constexpr int kOpenForInfo = 2;

// The format comes from the language resources, so the compiler cannot compare it with the
// arguments. Their number, order and types must fit the loaded string, for example a double where
// it prints a fraction.
std::u16string FormatImageText(UINT id, ...)
{
    const std::u16string format = orquil::lang::LoadString(id);
    std::u16string text;
    va_list args;
    va_start(args, id);
    orquil::text::FormatV(text, format.c_str(), args);
    va_end(args);
    return text;
}

std::u16string FormatImageLiteral(const char16_t* format, ...)
{
    std::u16string text;
    va_list args;
    va_start(args, format);
    orquil::text::FormatV(text, format, args);
    va_end(args);
    return text;
}

// On failure both outputs keep their values, so the 0/0 defaults of ImagePanelFacts survive and
// later count as an absent resolution.
bool ReadRational(const DirEntryRefCountPtr& entry, METADATA_TAG tag, std::int64_t& numerator,
                  std::int64_t& denominator)
{
    MetadataValue value;
    Rational rational;
    if (!entry->GetMetadata(tag, value, 0, true) || !value.GetRational(rational))
        return false;
    numerator = rational.GetNumerator();
    denominator = rational.GetDenominator();
    return true;
}

constexpr int kFeatureColorManagement = 9;

/// The description of the profile embedded in the file, read from its cached copy (extracted
/// into the profile cache on first need); empty when it cannot be had.
std::u16string EmbeddedProfileDescription(CDataManager* dataManager, const std::u16string& path)
{
    // Each step needs the one before it: no data manager means no resolver, and no resolver means
    // the file is not opened. Every failure ends in an empty text, which BuildImagePanelTexts
    // replaces with a general one.
    CImageProfileResolver* resolver = dataManager ? dataManager->GetProfileResolver() : nullptr;
    std::unique_ptr<ISaverDocument> document = resolver ? OpenSaverDocument(path) : nullptr;
    if (!document)
        return {};
    std::u16string description;
    const std::u16string profile = resolver->GetProfilePath(document.get());
    if (profile.empty() || !GetProfileDescription(profile, description))
        return {};
    return description;
}

} // namespace

int ResolutionValue(std::int64_t numerator, std::int64_t denominator)
{
    // 72009/1000 gives 72 with a remainder and becomes 73, while 72000/1000 stays 72. The test
    // also keeps a zero denominator away from the division, so 0/0 yields 0.
    if (denominator > 1)
        return static_cast<int>(numerator / denominator + (numerator % denominator != 0 ? 1 : 0));
    return static_cast<int>(numerator);
}

ImagePanelTexts BuildImagePanelTexts(const ImagePanelFacts& facts)
{
    ImagePanelTexts texts;
    // Width is converted to double before the multiplication, so a large picture cannot overflow
    // 32 bits. 6000 by 4000 gives 24.0 megapixels.
    texts.dimensions = FormatImageText(IDS_DIMENSIONS, facts.width, facts.height,
                              static_cast<double>(facts.width) * facts.height / 1000000.0);
    if (facts.colourManagement) {
        // An embedded profile whose description could not be read still gets the general text;
        // without an embedded profile the text stays empty and falls to the next check.
        if (facts.hasEmbeddedProfile)
            texts.colourProfile = facts.profileDescription.empty() ? orquil::lang::LoadString(IDS_EMBEDDED_PROFILE)
                                                                   : facts.profileDescription;
        if (texts.colourProfile.empty())
            texts.colourProfile = orquil::lang::LoadString(IDS_NOT_AVAILABLE);
    }
    // One bit per pixel reads as black and white only with the page flag set; without it the depth
    // is printed as a number.
    if (facts.bitsPerPixel == 1 && facts.pageFlag20)
        texts.colourDepth = orquil::lang::LoadString(IDS_BLACK_AND_WHITE);
    else
        texts.colourDepth = FormatImageText(facts.pageFlag20 ? IDS_COLOUR_DEPTH_FLAGGED : IDS_COLOUR_DEPTH, facts.bitsPerPixel);
    texts.pages = FormatImageText(IDS_PAGES, facts.pages);
    // Negative facts count as zero, since they would wrap to huge unsigned values. The division
    // comes before the page count, so each page is cut to whole bytes: 10 by 10 pixels at 1 bit
    // are 100 bits, hence 12 bytes, and three pages make 36, not 37.
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(0, facts.bitsPerPixel)) *
                                static_cast<std::uint64_t>(std::max(0, facts.height)) *
                                static_cast<std::uint64_t>(std::max(0, facts.width)) / 8 *
                                static_cast<std::uint64_t>(std::max(0, facts.pages));
    texts.uncompressedSize = FormatFileSizeShort(orquil::lang::GetResourceHandle(), bytes);
    // Both unit labels are set before the resolution is worked out, so the early return below
    // still delivers them.
    texts.resolutionUnit =
        orquil::lang::LoadString(facts.unitCentimetres ? IDS_RESOLUTION_UNIT_CM : IDS_RESOLUTION_UNIT_INCHES);
    texts.printSizeUnit = orquil::lang::LoadString(facts.unitCentimetres ? IDS_PRINT_UNIT_CM : IDS_PRINT_UNIT_INCHES);

    int x = ResolutionValue(facts.xNumerator, facts.xDenominator);
    int y = ResolutionValue(facts.yNumerator, facts.yDenominator);
    const auto notAvailable = [&] {
        texts.resolution = texts.printSize = orquil::lang::LoadString(IDS_NOT_AVAILABLE);
    };
    // Uses one value for both directions and needs it to be nonzero; both calls below pass a
    // positive number. 3000 by 1500 pixels at 300 give a print size of 10 by 5. The unit is not
    // converted, only named by the label.
    const auto single = [&](int dpi) {
        texts.resolution = FormatImageLiteral(u"%d", dpi);
        texts.printSize = FormatImageText(IDS_PRINT_SIZE, static_cast<double>(facts.width) / dpi,
                                 static_cast<double>(facts.height) / dpi);
    };
    bool yAlone = false;
    if (x == 0) {
        // A vertical value alone is enough: 0 and 72 show as 72 for both directions, and the
        // document's resolution is not consulted.
        if (y != 0) {
            yAlone = true;
        } else if (facts.documentDpi) {
            x = facts.documentDpi->first;
            y = facts.documentDpi->second;
        } else {
            notAvailable();
            return texts;
        }
    }
    // A missing or equal y shows x alone. With 300 and 150 the text is "300 x 150", and 3000 by
    // 1500 pixels print as 10 by 10, each side divided by its own value. If x is not positive, y
    // decides, which also covers a document pair with a zero in it.
    if (x > 0 && !yAlone) {
        if (y < 1 || y == x) {
            single(x);
        } else {
            texts.resolution = FormatImageLiteral(u"%d x %d", x, y);
            texts.printSize = FormatImageText(IDS_PRINT_SIZE, static_cast<double>(facts.width) / x,
                                     static_cast<double>(facts.height) / y);
        }
    } else if (y <= 0) {
        notAvailable();
    } else {
        single(y);
    }
    return texts;
}

CPropsImageDlg::CPropsImageDlg(CPropertyBar2* bar, QWidget* parent) : CPropertyDialog(bar, parent)
{
    // Passing the dialog installs the grid as its layout. AddRow fetches it back through layout(),
    // so this has to come first.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // The index in m_values must match the order of the text array in ExchangeTexts, otherwise
    // values appear beside the wrong captions.
    m_values[0] = AddRow(0, IDS_CAPTION_DIMENSIONS, kDimensions);
    m_values[1] = AddRow(1, IDS_CAPTION_DEPTH, kColourDepth);
    m_values[2] = AddRow(2, IDS_CAPTION_SIZE, kUncompressedSize);
    m_values[3] = AddRow(3, IDS_CAPTION_PAGES, kPages);
    m_values[4] = AddRow(4, IDS_CAPTION_PROFILE, kColourProfile);
    // The captions of the last two rows name the unit, so their labels are kept. Inches are only
    // the initial text until an image supplies its own unit.
    m_values[5] = AddRow(5, IDS_RESOLUTION_UNIT_INCHES, kResolution, &m_resolutionUnit);
    m_values[6] = AddRow(6, IDS_PRINT_UNIT_INCHES, kPrintSize, &m_printSizeUnit);
    // Only these two captions get a control id, which lets GetControlText find them like value
    // fields. The pointers are set by the AddRow calls above.
    m_resolutionUnit->setProperty("controlId", kResolutionUnit);
    m_printSizeUnit->setProperty("controlId", kPrintSizeUnit);
    resize(240, sizeHint().height());
    ApplyPaneColours();
}

// Both labels are children of the dialog, which deletes them. The value label starts empty, and
// captionOut is filled only for a caller that wants to change the caption later.
QLabel* CPropsImageDlg::AddRow(int row, UINT captionId, int valueId, QLabel** captionOut)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* caption = new QLabel(QString::fromStdU16String(orquil::lang::LoadString(captionId)), this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* value = new QLabel(this);
    value->setProperty("controlId", valueId);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    if (captionOut)
        *captionOut = caption;
    return value;
}

// Narrower than the test in RefreshContent, which checks for a single image but does not exclude
// video and audio.
BOOL CPropsImageDlg::IsApplicable(const CDirRefTable& selection)
{
    if (selection.GetCount() != 1)
        return FALSE;
    DirEntryRefCountPtr entry = selection.GetAt(0);
    return !entry.IsNull() && entry->IsImage() && !entry->IsVideo() && !entry->IsAudio();
}

void CPropsImageDlg::RefreshContent()
{
    // Starting from empty texts blanks the value fields when nothing, or more than one entry, is
    // selected.
    m_texts = ImagePanelTexts{};
    // The conditional yields a temporary table, and binding it to a const reference keeps it alive
    // to the end of the method.
    const CDirRefTable& selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    DirEntryRefCountPtr entry = selection.GetCount() == 1 ? selection.GetAt(0) : DirEntryRefCountPtr();
    if (!entry.IsNull() && entry->IsImage()) {
        ImagePanelFacts facts;
        AssetPtr asset = entry->GetAsset();
        std::unique_ptr<Image> document = asset ? asset->OpenImage(kOpenForInfo, false) : nullptr;
        entry->GetWidth(facts.width, 0);
        entry->GetHeight(facts.height, 0);
        if (asset) {
            asset->GetBitDepth(facts.bitsPerPixel, 0);
            asset->GetPageCount(facts.pages, 0);
            facts.hasEmbeddedProfile = asset->GetRecord().HASEMCPROF == kTriYes;
        }
        // The catalogue flag is set only for pictures a converted catalogue brought; the document knows.
        facts.colourManagement = IsFeatureEnabled(kFeatureColorManagement) != FALSE;
        // With colour management off neither the document is asked for a profile nor the
        // description looked up.
        facts.hasEmbeddedProfile =
            facts.colourManagement && (facts.hasEmbeddedProfile || (document && document->HasColorProfile()));
        // GetBar() cannot be null here, because the entry came from the bar's selection.
        if (facts.hasEmbeddedProfile)
            facts.profileDescription = EmbeddedProfileDescription(GetBar()->GetDataManager(), entry->GetPath());
        if (document) {
            facts.pageFlag20 = (document->GetPageInfoFlags() & 0x20) != 0;
            if (const ImageResolutionRecord* dpi = document->GetPageResolution())
                facts.documentDpi = std::make_pair(dpi->horizontal, dpi->vertical);
        }
        MetadataValue unit;
        MetadataValue::LookupItemList items;
        // The unit may arrive as a lookup list or as a plain number. A filled list decides by its
        // first item, and the number is tried only otherwise. In TIFF and Exif 3 means
        // centimetres; any other value, or none, leaves inches.
        if (entry->GetMetadata(kResolutionUnitTag, unit, 0, true)) {
            std::int32_t number = 0;
            if (unit.GetStringList(items) && !items.empty())
                facts.unitCentimetres = items.front().value == u"3" || items.front().key == "3";
            else if (unit.GetInt(number))
                facts.unitCentimetres = number == 3;
        }
        // The results can be ignored: a missing tag leaves 0/0, which ResolutionValue turns into
        // 0.
        ReadRational(entry, kXResolutionTag, facts.xNumerator, facts.xDenominator);
        ReadRational(entry, kYResolutionTag, facts.yNumerator, facts.yDenominator);
        m_texts = BuildImagePanelTexts(facts);
    }
    ExchangeTexts();
}

void CPropsImageDlg::ExchangeTexts()
{
    const std::u16string* texts[7] = {&m_texts.dimensions, &m_texts.colourDepth, &m_texts.uncompressedSize,
                                      &m_texts.pages,      &m_texts.colourProfile, &m_texts.resolution,
                                      &m_texts.printSize};
    for (int i = 0; i < 7; ++i)
        m_values[i]->setText(QString::fromStdU16String(*texts[i]));
    // Without an image the unit texts are empty, so the two captions keep their last wording while
    // the value fields are cleared.
    if (!m_texts.resolutionUnit.empty())
        m_resolutionUnit->setText(QString::fromStdU16String(m_texts.resolutionUnit));
    if (!m_texts.printSizeUnit.empty())
        m_printSizeUnit->setText(QString::fromStdU16String(m_texts.printSizeUnit));
}

// Labels without a control id read as 0, so only nonzero ids identify a field. An unknown id gives
// a null string.
QString CPropsImageDlg::GetControlText(int id) const
{
    for (QLabel* label : findChildren<QLabel*>())
        if (label->property("controlId").toInt() == id)
            return label->text();
    return {};
}
