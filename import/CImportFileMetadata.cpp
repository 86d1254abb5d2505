/*
 * Keeps one file's values in a flat vector searched by field tag; FindValue serves every other
 * lookup. SetValue overwrites in place, so a field keeps the position it first got. CopyFrom
 * appends without that search.
 */
#include "import/CImportFileMetadata.h"

void CImportFileMetadata::CopyFrom(const CImportFileMetadata& other)
{
    m_session = other.m_session;
    m_categoryIds = other.m_categoryIds;
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
}

int CImportFileMetadata::FindValue(std::int32_t tag) const
{
    for (std::size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i].tag == tag)
            return static_cast<int>(i);
    return -1;
}

void CImportFileMetadata::RemoveValue(std::int32_t tag)
{
    const int index = FindValue(tag);
    if (index >= 0)
        m_values.erase(m_values.begin() + index);
}

void CImportFileMetadata::SetValue(std::int32_t tag, const std::u16string& text)
{
    const int index = FindValue(tag);
    if (index >= 0) {
        m_values[static_cast<std::size_t>(index)].text = text;
        // Text alone must not leave an older editor-built value standing beside it.
        m_values[static_cast<std::size_t>(index)].value = MetadataValue();
    } else {
        m_values.push_back({tag, text, MetadataValue()});
    }
}

void CImportFileMetadata::SetValue(const MetadataValue& value, const std::u16string& text)
{
    std::int32_t tag = 0;
    // A field that yields no tag is ignored as well: there would be nothing to find it by.
    if (value.GetField() == nullptr || !value.GetTag(tag))
        return;
    const int index = FindValue(tag);
    if (index >= 0) {
        m_values[static_cast<std::size_t>(index)].text = text;
        m_values[static_cast<std::size_t>(index)].value = value;
    } else {
        m_values.push_back({tag, text, value});
    }
}

// Points into the vector, so the next SetValue, RemoveValue or Clear may invalidate it.
const CImportFileMetadata::Value* CImportFileMetadata::GetValue(std::int32_t tag) const
{
    const int index = FindValue(tag);
    return index >= 0 ? &m_values[static_cast<std::size_t>(index)] : nullptr;
}
