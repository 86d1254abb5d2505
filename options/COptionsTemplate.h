#pragma once
// The base of every option group: a group holds the values of one area in plain members, loads
// them from its key under HKEY_CURRENT_USER when built and writes them back on Save.

#include "platform/registry/Registry.h"

#include <string>

class COptionsTemplate {
public:
    explicit COptionsTemplate(std::u16string keyPath);
    virtual ~COptionsTemplate();
    COptionsTemplate(const COptionsTemplate&) = delete;
    COptionsTemplate& operator=(const COptionsTemplate&) = delete;

    /// Reads every value of the group; a missing value takes its default.
    virtual void Load() = 0;
    /// Writes every value of the group, changed or not.
    virtual void Save() = 0;
    /// Puts every value to its default in memory; writes nothing.
    virtual void SetDefaults() = 0;

    HKEY GetRootKey() const { return m_rootKey; }
    std::u16string GetKeyPath() const { return m_keyPath; }

protected:
    HKEY m_rootKey;
    std::u16string m_keyPath;
};
