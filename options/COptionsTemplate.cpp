/*
 * Binds an option group to its key path under HKEY_CURRENT_USER.
 */
#include "options/COptionsTemplate.h"

#include <utility>

COptionsTemplate::COptionsTemplate(std::u16string keyPath) : m_rootKey(HKEY_CURRENT_USER), m_keyPath(std::move(keyPath))
{
}

COptionsTemplate::~COptionsTemplate() = default;
