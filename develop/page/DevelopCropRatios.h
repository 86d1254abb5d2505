#pragma once
// The crop group's named aspect ratios: one registry sub-key per ratio under
// HKCU "Software\ZEL Systems\Varnox\Version 1.0\Crop\Crop Ratios", named by the ratio's text, with
// the DWORDs "Width" and "Height". The list shown starts with the picture's own proportions and
// ends with the entry that asks for a custom ratio.

#include <string>
#include <vector>

inline constexpr const char16_t* kCropRatiosKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Crop\\Crop Ratios";

struct CropRatioEntry {
    std::u16string text;
    /// 0 for the first entry (the picture's proportions) and the last (custom).
    int width = 0;
    int height = 0;
};

/// "%d x %d".
std::u16string CropRatioText(int a, int b);
/// The other side of a crop of that side at Num : Den, rounded as the size edits do.
int CropHeightForWidth(int width, int num, int den);
int CropWidthForHeight(int height, int num, int den);

class CropRatioList {
public:
    /// Reads the stored ratios, writing the eleven defaults first into an empty key; entries with
    /// a zero side are left out.
    void Load();
    const std::vector<CropRatioEntry>& Entries() const { return m_entries; }
    /// The entry of "a x b" or else "b x a"; -1 when neither is listed.
    int Find(int a, int b) const;
    /// The entry of the ratio, made when missing: stored with save, listed before the
    /// second-to-last entry with add. -1 when it is neither listed nor added, or a side is not positive.
    int AddOrSelect(int a, int b, bool add, bool save);
    /// Deletes a stored entry (not the first or last) from the registry and the list.
    bool Delete(int index);

private:
    std::vector<CropRatioEntry> m_entries;
};
