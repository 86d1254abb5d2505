/*
 * Fills an editor list through a replaceable loader and falls back to the registry when none is
 * set. Loading and replacing share the one function object held in EditorLoader. The caller sets
 * keyPath before loading, since the registry reader builds its key from it.
 */
#include "app/services/PhotoEditors.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"

#include <memory>
#include <string>

namespace {

std::function<void(CPhotoEditorList&)>& EditorLoader()
{
    static std::function<void(CPhotoEditorList&)> loader;
    return loader;
}

void ReadEditorsFromRegistry(CPhotoEditorList& list)
{
    CRegistrySettings order;
    const std::u16string orderKey = list.keyPath + u"\\Order";
    order.SetReadKey(HKEY_CURRENT_USER, orderKey.c_str());
    // The numbering must have no gaps: with values "0", "1" and "3" the loop stops at 2 and keeps
    // two editors.
    for (int index = 0;; ++index) {
        const std::u16string name = orquil::text::Utf8ToUtf16(std::to_string(index));
        // ReadString's buffer is a byte array.
        std::unique_ptr<BYTE[]> value(order.ReadAlloc(name.c_str()));
        const auto* path = reinterpret_cast<const char16_t*>(value.get());
        if (!path || !*path)
            break;
        list.editors.push_back({path});
    }
    const std::int32_t chosen = order.ReadInt(u"Default", -1);
    // The sign test comes before the cast, which would turn -1 into a huge index. With three
    // editors 0 to 2 are kept and 3 becomes -1.
    list.defaultIndex = chosen >= 0 && static_cast<std::size_t>(chosen) < list.editors.size() ? chosen : -1;
}

} // namespace

void LoadPhotoEditors(CPhotoEditorList& list)
{
    list.editors.clear();
    list.defaultIndex = -1;
    if (EditorLoader())
        EditorLoader()(list);
    else
        ReadEditorsFromRegistry(list);
}

void SetPhotoEditorLoader(std::function<void(CPhotoEditorList&)> loader)
{
    EditorLoader() = std::move(loader);
}
