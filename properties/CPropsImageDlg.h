#pragma once
// The image panel of the file tab: for one selected still image its size with the megapixels, the
// colour depth, the uncompressed size, the pages, the embedded colour profile, the resolution and
// the print size, read-only.

#include "properties/CPropertyDialog.h"

#include <QLabel>

#include <cstdint>
#include <optional>
#include <string>

/// What the panel shows of an image, read from the entry, its metadata and its document.
struct ImagePanelFacts {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t pages = 0;
    bool pageFlag20 = false;   // the current page's flag 0x20
    bool unitCentimetres = false;
    bool hasEmbeddedProfile = false;
    std::u16string profileDescription;
    // Without colour management the panel names no profile at all.
    bool colourManagement = true;
    // XResolution and YResolution as numerator and denominator; absent ones are 0/0.
    std::int64_t xNumerator = 0, xDenominator = 0;
    std::int64_t yNumerator = 0, yDenominator = 0;
    // The document's resolution of the current page, when it has one.
    std::optional<std::pair<int, int>> documentDpi;
};

struct ImagePanelTexts {
    std::u16string dimensions, colourDepth, uncompressedSize, pages, colourProfile, resolution, printSize;
    std::u16string resolutionUnit, printSizeUnit;
};

/// One resolution value as a whole number: a fraction rounds up, a denominator of 0 or 1 keeps
/// the numerator.
int ResolutionValue(std::int64_t numerator, std::int64_t denominator);
/// The texts of the panel, from the language library's formats.
ImagePanelTexts BuildImagePanelTexts(const ImagePanelFacts& facts);

class CPropsImageDlg : public CPropertyDialog {
public:
    // Control ids of the value fields and the unit labels.
    static constexpr int kDimensions = 3332;
    static constexpr int kColourDepth = 3333;
    static constexpr int kUncompressedSize = 3334;
    static constexpr int kPages = 3335;
    static constexpr int kColourProfile = 3660;
    static constexpr int kResolution = 3661;
    static constexpr int kPrintSize = 3662;
    static constexpr int kResolutionUnit = 22575;
    static constexpr int kPrintSizeUnit = 22577;

    explicit CPropsImageDlg(CPropertyBar2* bar, QWidget* parent = nullptr);

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;

    /// The text shown in a control of the panel.
    QString GetControlText(int id) const;
    const ImagePanelTexts& GetTexts() const { return m_texts; }

private:
    QLabel* AddRow(int row, UINT captionId, int valueId, QLabel** captionOut = nullptr);
    void ExchangeTexts();

    ImagePanelTexts m_texts;
    QLabel* m_values[7] = {};
    QLabel* m_resolutionUnit = nullptr;
    QLabel* m_printSizeUnit = nullptr;
};
