#pragma once
// The target of an internet shortcut: an entry that holds only the address. It has no asset,
// no parent, no data manager and no folder, so whatever follows a shortcut to it gets a
// harmless answer: the address as path and name, empty texts, null entries, false or zero.

#include "filemodel/CNeutralDirEntry.h"

class CDirEntryURL final : public CNeutralDirEntry {
public:
    explicit CDirEntryURL(std::u16string url) : m_url(std::move(url)) {}
    ~CDirEntryURL() override = default;

    const std::u16string& GetURL() const { return m_url; }

    std::u16string GetPath(bool = false) override { return m_url; }
    std::u16string GetName(bool = false) override { return m_url; }
    std::u16string GetDisplayNameCached() override { return m_url; }
    bool GetDisplayName(int, std::u16string& name) override
    {
        name = m_url;
        return true;
    }

private:
    std::u16string m_url;
};
