/*
 * Builds the editor list in passes: programs registered under App Paths, then the user's own
 * registry values, the multiple-file flags, the stored order and last the default. The sequence
 * matters, because the later passes look up by name the editors that the first two collected, and
 * the default is an index that a later sort would make point elsewhere. LoadPhotoEditors hands the
 * emptied list to an installed loader if there is one, else to the registry reader. The caller
 * sets keyPath beforehand, as nothing here fills it.
 */
#include "shell/services/PhotoEditors.h"

#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

namespace {

// Names and paths are at most 260 characters; the buffers hold the terminator too.
constexpr DWORD kMaxEditorText = 260;

// A function-local static, so the loader is constructed on first use whatever order other globals
// are initialised in.
std::function<void(CPhotoEditorList&)>& EditorLoader()
{
    static std::function<void(CPhotoEditorList&)> loader;
    return loader;
}

// Keeps one key of the user hive open for reading for the length of a scope. A key that cannot be
// opened leaves a null handle, which the readers below treat as having no values, not as an error.
class OpenKey {
public:
    explicit OpenKey(const std::u16string& path)
    {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY Get() const { return m_key; }

    /// A string value (the unnamed one for an empty name); false when missing or not a string.
    bool ReadString(const std::u16string& name, std::u16string& text) const
    {
        std::array<char16_t, kMaxEditorText + 1> buffer{};
        DWORD type = 0;
        // Offers 260 of the 261 characters, 520 bytes. The last one stays zero, so text stored
        // without a terminator still ends inside the buffer; a longer value fails the query and
        // counts as missing.
        DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(char16_t));
        if (!m_key || RegQueryValueExW(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                       &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return false;
        text.assign(buffer.data(), std::char_traits<char16_t>::length(buffer.data()));
        return true;
    }

private:
    HKEY m_key = nullptr;
};

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing. A folder does not count as a program either.
bool FileExists(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(orquil::text::Utf16ToUtf8(path), error);
}

/// The maker's editors in the order they are looked for; the fifth only when the fourth is absent.
constexpr const char16_t* kInstalledEditors[] = {
    u"OrquilPhotoEditor6.exe", u"OrquilPhotoEditor2008.exe", u"OrquilPhotoEditor4.exe", u"ZELPhotoEditor3.exe",
    u"Canvique3.exe",          u"Canvique2.exe",             u"CanviqueLite2.exe",      u"Canvique.exe",
    u"CanviqueLite.exe",
};
// Index into the table above: row 4, Canvique3.exe, is skipped when row 3, ZELPhotoEditor3.exe,
// was found.
constexpr std::size_t kOnlyWithoutPrevious = 4;
constexpr char16_t kAppPathsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

/// One App Paths row: true when the program it names exists (listed once by path).
bool AddInstalled(CPhotoEditorList& list, const char16_t* executable)
{
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kAppPathsKey) + executable;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::array<char16_t, kMaxEditorText + 1> buffer{};
    DWORD type = 0;
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(char16_t));
    const bool read = RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_SZ;
    // Closed before the result is judged, so none of the returns below has to do it.
    RegCloseKey(key);
    if (!read)
        return false;
    PhotoEditor editor;
    editor.programPath.assign(buffer.data(), std::char_traits<char16_t>::length(buffer.data()));
    if (!FileExists(editor.programPath))
        return false;
    // When two registrations name the same program, the second adds no row but still returns true,
    // so the caller counts it as installed.
    const bool listed = std::any_of(list.editors.begin(), list.editors.end(), [&](const PhotoEditor& other) {
        return orquil::text::EqualsNoCase(other.programPath, editor.programPath);
    });
    if (!listed) {
        // Named after the program's file.
        std::u16string name = executable;
        // Cuts the four characters of ".exe", so Canvique2.exe is listed as Canvique2. Every table
        // entry must therefore end in an extension of that length.
        name.resize(name.size() - 4);
        editor.name = std::move(name);
        editor.builtIn = true;
        list.editors.push_back(std::move(editor));
    }
    return true;
}

void ReadEditorsFromRegistry(CPhotoEditorList& list)
{
    bool previous = false;
    for (std::size_t row = 0; row < std::size(kInstalledEditors); ++row) {
        if (row == kOnlyWithoutPrevious && previous)
            continue;
        previous = AddInstalled(list, kInstalledEditors[row]);
    }
    {
        // One value per editor: its display name, its program's path.
        const OpenKey editors(list.keyPath);
        // A key that did not open ends the loop at once. The index moves on for skipped values
        // too, so one unusable entry does not hide those after it.
        for (DWORD index = 0; editors.Get(); ++index) {
            std::array<char16_t, kMaxEditorText + 1> name{};
            std::array<char16_t, kMaxEditorText + 1> path{};
            DWORD nameSize = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>((path.size() - 1) * sizeof(char16_t));
            DWORD type = 0;
            const LONG result = RegEnumValueW(editors.Get(), index, name.data(), &nameSize, nullptr, &type,
                                              reinterpret_cast<BYTE*>(path.data()), &dataSize);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            // The unnamed value holds the default editor's name, not a program, so it is passed
            // over along with values that are not strings.
            if (result != ERROR_SUCCESS || type != REG_SZ || name[0] == u'\0')
                continue;
            PhotoEditor editor;
            editor.programPath.assign(path.data(), std::char_traits<char16_t>::length(path.data()));
            editor.name.assign(name.data(), std::char_traits<char16_t>::length(name.data()));
            if (FileExists(editor.programPath))
                list.editors.push_back(std::move(editor));
        }
    }
    {
        // Only a value's presence counts.
        const OpenKey multiple(list.keyPath + u"\\MultipleSupport");
        // The App Paths editors are looked up as well, under the name cut from their file: a value
        // called Canvique2 sets the flag for that one.
        for (PhotoEditor& editor : list.editors)
            editor.multipleFiles = multiple.Get() && RegQueryValueExW(multiple.Get(), editor.name.c_str(), nullptr,
                                                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    {
        const OpenKey order(list.keyPath + u"\\Order");
        for (PhotoEditor& editor : list.editors) {
            DWORD position = 0;
            DWORD type = 0;
            DWORD size = sizeof(position);
            // An editor without a four-byte DWORD here keeps position 0 and sorts among the first.
            if (order.Get() &&
                RegQueryValueExW(order.Get(), editor.name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&position),
                                 &size) == ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof(position))
                editor.order = position;
        }
        // Stable, so equal positions keep the order in which the editors were found. Editors A
        // with 2, B with 1 and C without a position end up as C, B, A.
        if (order.Get())
            std::stable_sort(list.editors.begin(), list.editors.end(),
                             [](const PhotoEditor& a, const PhotoEditor& b) { return a.order < b.order; });
    }
    // The default is named by the key's unnamed value.
    std::u16string defaultName;
    // Read after the sort, so the index found is final. A name that matches no listed editor, such
    // as one whose program is gone, leaves -1 and the fallback below decides.
    if (OpenKey(list.keyPath).ReadString(u"", defaultName) && !defaultName.empty()) {
        const auto found = std::find_if(list.editors.begin(), list.editors.end(), [&](const PhotoEditor& editor) {
            return orquil::text::EqualsNoCase(editor.name, defaultName);
        });
        if (found != list.editors.end())
            list.defaultIndex = static_cast<int>(found - list.editors.begin());
    }
    // Without a named default the first of the maker's editors is it.
    if (list.defaultIndex < 0) {
        // Searches the whole path, with case, so an editor from the user's own values can be
        // chosen too, not only one flagged builtIn.
        const auto maker = std::find_if(list.editors.begin(), list.editors.end(), [](const PhotoEditor& editor) {
            for (const char16_t* mark : {u"OrquilPhotoEditor", u"Canvique", u"ZELPhotoEditor"})
                if (editor.programPath.find(mark) != std::u16string::npos)
                    return true;
            return false;
        });
        if (maker != list.editors.end())
            list.defaultIndex = static_cast<int>(maker - list.editors.begin());
    }
}

} // namespace

void LoadPhotoEditors(CPhotoEditorList& list)
{
    // Emptied first, so loading into the same list again does not add its rows twice.
    list.editors.clear();
    list.defaultIndex = -1;
    if (EditorLoader())
        EditorLoader()(list);
    else
        ReadEditorsFromRegistry(list);
}

void SetPhotoEditorLoader(std::function<void(CPhotoEditorList&)> loader)
{
    // Takes effect at the next LoadPhotoEditors; lists already filled stay as they are.
    EditorLoader() = std::move(loader);
}
