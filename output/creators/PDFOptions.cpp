/*
 * Keeps one set of PDF export settings in step with the registry: the constructor loads them and
 * the destructor saves them, so fields changed in between need no explicit Save.
 */
#include "output/creators/PDFOptions.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

namespace orquil::creators {

PDFOptions::PDFOptions(std::u16string keyPath) : m_root(HKEY_CURRENT_USER), m_keyPath(std::move(keyPath))
{
    Load();
}

PDFOptions::~PDFOptions()
{
    Save();
}

void PDFOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_root, m_keyPath.c_str());
    // A missing value reads as 0 too, so this return leaves the fields as they were, which after
    // construction means their defaults. Saving a transitionTime of 0 would make the next Load
    // skip all the other values.
    if (settings.ReadInt(u"PDFTransTime", 0) == 0)
        return;
    order = static_cast<std::uint32_t>(settings.ReadInt(u"PDFDirection", 0));
    transitionTime = static_cast<std::uint32_t>(settings.ReadInt(u"PDFTransTime", 0));
    delay = static_cast<std::uint32_t>(settings.ReadInt(u"PDFDelay", 0));
    repeat = settings.ReadInt(u"PDFRepeat", 0) != 0;
    fullScreen = settings.ReadInt(u"PDFFullscreen", 0) != 0;
    manual = settings.ReadInt(u"PDFManual", 0) != 0;
    backgroundColor = static_cast<std::uint32_t>(settings.ReadInt(u"PDFBGColor", 0));
    folder.clear();
    if (char16_t* text = settings.ReadString(u"PDFDirPath")) {
        folder = text;
        // ReadString hands over its buffer, which is released here as a BYTE array; a null result
        // leaves folder empty.
        delete[] reinterpret_cast<BYTE*>(text);
    }
}

void PDFOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_root, m_keyPath.c_str());
    settings.WriteInt(u"PDFDirection", static_cast<std::int32_t>(order));
    settings.WriteInt(u"PDFTransTime", static_cast<std::int32_t>(transitionTime));
    settings.WriteInt(u"PDFDelay", static_cast<std::int32_t>(delay));
    settings.WriteInt(u"PDFRepeat", repeat ? 1 : 0);
    settings.WriteInt(u"PDFFullscreen", fullScreen ? 1 : 0);
    settings.WriteInt(u"PDFManual", manual ? 1 : 0);
    settings.WriteInt(u"PDFBGColor", static_cast<std::int32_t>(backgroundColor));
    settings.WriteString(u"PDFDirPath", folder.c_str());
}

} // namespace orquil::creators
