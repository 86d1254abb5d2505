#pragma once
// Skeleton: members, Load, Save and SetDefaults come with the group's values.

#include "app/options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CFileOperationOptions : public COptionsTemplate {
public:
    explicit CFileOperationOptions(std::u16string keyPath);
    ~CFileOperationOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD SaveOriginals = 1;
    /// The format code the clipboard's picture was last saved in; 0 lets the dialog decide.
    DWORD SaveClipFormatID = 0;
};

class CMoveCopyOptions : public COptionsTemplate {
public:
    explicit CMoveCopyOptions(std::u16string keyPath);
    ~CMoveCopyOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};

class CFolderTreeOptions : public COptionsTemplate {
public:
    explicit CFolderTreeOptions(std::u16string keyPath);
    ~CFolderTreeOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};

class CSearchOptions : public COptionsTemplate {
public:
    explicit CSearchOptions(std::u16string keyPath);
    ~CSearchOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
};
