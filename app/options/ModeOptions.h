/*
 * Declares four option groups of the same shape, each tied to a key path at construction and
 * overriding the base's Load, Save and SetDefaults; only CDisplayOptions adds values of its own.
 */
#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CDisplayOptions : public COptionsTemplate {
public:
    // Explicit, so a plain string is not silently converted into an option group.
    explicit CDisplayOptions(std::u16string keyPath);
    ~CDisplayOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    // These initial values are in place before the constructor calls Load, so a value that Load
    // leaves alone keeps them.
    DWORD ShowBackupReminder = 1;
    DWORD BackupTimeInterval = 3;
    DWORD UseRAWEmbeddedPreview = 0;
};

class CDevelopModeOptions : public COptionsTemplate {
public:
    explicit CDevelopModeOptions(std::u16string keyPath);
    ~CDevelopModeOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};

class CEditModeOptions : public COptionsTemplate {
public:
    explicit CEditModeOptions(std::u16string keyPath);
    ~CEditModeOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};

class CMediaOptions : public COptionsTemplate {
public:
    explicit CMediaOptions(std::u16string keyPath);
    ~CMediaOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
