#pragma once
// Colour management of printing: whether the program converts colours for a printer profile
// or leaves them to the printer, the soft proof of the preview, their store, and the
// conversions of printed and previewed pictures.
//
// Four choices live under the print settings key's "\ColorManagement\"; the printer profile and
// its intent are the application's proof profile and intent, so a profile chosen here is the
// one the viewer proofs with.

#include "core/CColorManager.h"
#include "core/ColorManagementOptions.h"
#include "core/ColorProfiles.h"
#include "platform/base/CString.h"
#include "platform/gdi/WinGdi.h"

#include <QImage>

#include <string>
#include <vector>

namespace orquil::print {

/// Colour modes of "Color Management Mode".
inline constexpr int kPrintColorConvert = 0; ///< the program converts for the printer profile
inline constexpr int kPrintColorPrinter = 1; ///< colours are left to the printer (sent as sRGB)

class CPrintColorManagementOptions : public IPrintColorManagementOptions {
public:
    void SetProfile(const CString& path) { m_profile = path; }
    void SetIntent(int intent) { m_intent = intent; }
    void SetMode(int mode) { m_mode = mode; }
    void SetUseExif22(int use) { m_useExif22 = use; }
    void SetSoftProof(int on) { m_softProof = on; }
    void SetGamutWarning(int on) { m_gamutWarning = on; }
    CString GetProfile() const { return m_profile; }
    int GetMode() const { return m_mode; }
    int GetSoftProof() const { return m_softProof; }
    int GetGamutWarning() const { return m_gamutWarning; }

    CString GetPrinterProfile() const override { return m_profile; }
    int GetIntent() const override { return m_intent; }
    int GetColorManagementMode() const override { return m_mode; }
    int GetUseExif22() const override { return m_useExif22; }
    int IsSoftProofEnabled() const override { return m_softProof; }
    int IsGamutWarningEnabled() const override { return m_gamutWarning; }

private:
    CString m_profile;
    int m_intent = 1;
    int m_mode = 0;
    int m_useExif22 = 0;
    int m_softProof = 0;
    int m_gamutWarning = 0;
};

/// The printer profiles offered: printer-class profiles of the colour folders and the sRGB
/// profile, by description in the order found, with the path of each description.
struct PrinterProfileList {
    ColorProfileDescriptions descriptions;
    ColorProfileMap paths;
};
PrinterProfileList BuildPrinterProfileList();
/// The index a new list starts on: the first entry beginning with the last "sRGB" description
/// listed, else 0.
int InitialProfileIndex(const PrinterProfileList& list);

/// Reads the four stored choices and the shared profile and intent. The profile falls back to
/// the sRGB entry, else the first entry, when its description is not listed; profileIndex is
/// the entry shown. False, nothing read, without an application option group.
bool LoadPrintColorManagement(const std::u16string& settingsKey, IColorManagementOptions* application,
                              const PrinterProfileList& list, CPrintColorManagementOptions& options,
                              int& profileIndex);
/// Writes the four choices; a changed profile or intent also becomes the application's proof
/// profile and intent and the group is saved. True when that shared pair changed.
bool SavePrintColorManagement(const std::u16string& settingsKey, IColorManagementOptions* application,
                              const CPrintColorManagementOptions& options);

/// The sRGB profile of the colour folders, or the engine's own copy kept in the user's colour
/// folder when neither has it, so there is always one.
CString SRGBProfilePath();

/// The picture's colours converted from one profile to another with the intent (0 to 3); the
/// picture unchanged when either profile is missing or unusable, or the two are the same file.
QImage ConvertPictureProfiles(const QImage& picture, const CString& source, const CString& target, int intent);
/// A 24- or 32-bit bitmap (public layout, either row order) read and converted in one pass into
/// a 32-bit picture; null when there is nothing to convert or the bitmap is of another kind, so
/// the caller reads it as it stands.
QImage ConvertBitmapProfiles(const BITMAPINFO* info, const void* bits, const CString& source, const CString& target,
                             int intent);

/// What a printed picture goes through: sRGB for colour mode 1 and for sheet files, the
/// printer profile with its intent for mode 0.
struct PrintColorConversion {
    CString source;  ///< the pictures' profile (the application's input profile, else sRGB)
    CString target;  ///< empty: no conversion
    int intent = 1;
    /// Each picture's own profile by image index (embedded or from its colour space); an empty
    /// or missing one takes source.
    std::vector<CString> imageSources;
    QImage Apply(const QImage& picture, int imageIndex = -1) const;
    /// A decoded bitmap read and converted at once (see ConvertBitmapProfiles).
    QImage ApplyToBitmap(const BITMAPINFO* info, const void* bits, int imageIndex = -1) const;
    /// The profile the picture of that index is converted from.
    const CString& SourceFor(int imageIndex) const;
};
PrintColorConversion MakePrintConversion(const IPrintColorManagementOptions* options,
                                         IColorManagementOptions* application, bool toFile);

/// The preview picture as the monitor shows it through the manager (its pixel layout 8-bit BGR) (the printer profile's soft
/// proof and gamut warning when the manager's print options ask for them).
QImage ConvertForMonitor(const QImage& picture, CColorManager* manager);

} // namespace orquil::print
