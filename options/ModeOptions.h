#pragma once
// Display, develop-mode, edit-mode and media groups, all in the program key. The display and media
// groups save themselves when destroyed; the develop-mode and edit-mode groups reach the registry
// only through an explicit Save (COptions::SaveAll).

#include "options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CDisplayOptions : public COptionsTemplate {
public:
    explicit CDisplayOptions(std::u16string keyPath);
    ~CDisplayOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD Dither8 = 1;
    DWORD Dither16 = 1;
    DWORD Dither8PV = 1;
    DWORD Dither16PV = 1;
    DWORD Dither8TN = 1;
    DWORD Dither16TN = 1;
    DWORD UseGamma = 0;
    /// Stored as text with six decimals in the C locale; always a positive number.
    double GammaVal = 1.0;
    DWORD ViewingResampleLevel = 0;
    DWORD UseImageAnimation = 1;
    DWORD ShowBackupReminder = 1;
    DWORD BackupTimeInterval = 3;
    DWORD UseRAWEmbeddedPreview = 1;
};

/// "GammaVal" as stored text: "%f" in the C locale.
std::u16string FormatGammaValue(double gamma);
/// The stored text as a gamma: a positive, finite number in the C locale; 1.0 for anything else,
/// so a hand-edited text never becomes a zero or negative display gamma.
double ParseGammaValue(std::u16string_view text);

class CDevelopModeOptions : public COptionsTemplate {
public:
    explicit CDevelopModeOptions(std::u16string keyPath);
    /// Writes nothing: the values are kept only through Save.
    ~CDevelopModeOptions() override;

    void Load() override;
    void Save() override;
    /// Both off (the develop-mode page resets its own controls to 0 and 1).
    void SetDefaults() override;

    DWORD AutoSaveDevelopSettings = 0;
    DWORD AlwaysGenerateRIPs = 1;

    DWORD GetAutoSaveDevelopSettings() const { return AutoSaveDevelopSettings; }
    void SetAutoSaveDevelopSettings(DWORD value) { AutoSaveDevelopSettings = value; }
    DWORD GetAlwaysGenerateRIPs() const { return AlwaysGenerateRIPs; }
    void SetAlwaysGenerateRIPs(DWORD value) { AlwaysGenerateRIPs = value; }
};

class CEditModeOptions : public COptionsTemplate {
public:
    explicit CEditModeOptions(std::u16string keyPath);
    /// Writes nothing: the value is kept only through Save.
    ~CEditModeOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD ShowEditModeIcons = 1;

    DWORD GetShowEditModeIcons() const { return ShowEditModeIcons; }
    void SetShowEditModeIcons(DWORD value) { ShowEditModeIcons = value; }
};

class CMediaOptions : public COptionsTemplate {
public:
    explicit CMediaOptions(std::u16string keyPath);
    ~CMediaOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD OpenMediaWithDefaultPlayer = 0;
};
