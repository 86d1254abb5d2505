/*
 * Fills the two folder boxes from binary registry values and writes them back with the current
 * choice first, so that the next fill can preselect it by position. An empty key path means there
 * is no history: filling then offers only today's date or the fallback, and saving does nothing.
 * Row 0 of the new folder box is the date row, which both filling and saving rely on. The folder
 * checks at the top work on the file system and are independent of the boxes.
 */
#include "import/acquire/AcquireFolderHistory.h"

#include "core/RegistrySettings.h"
#include "import/ImportNaming.h"
#include "import/acquire/AcquireNaming.h"
#include "import/acquire/CAcquireWizard.h"
#include "platform/registry/Registry.h"

#include <QComboBox>
#include <QFile>
#include <QDate>
#include <QIcon>

#include <sys/statvfs.h>
#include <unistd.h>

namespace orquil::acquire {

bool IsFolderWritable(const std::u16string& folder)
{
    QByteArray pattern = QFile::encodeName(QString::fromStdU16String(folder) + QStringLiteral("/zelXXXXXX"));
    // mkstemp replaces the six X characters inside the buffer, so afterwards it holds the real
    // name that unlink needs. Creating a file tests the folder as it is now; a missing folder or a
    // read-only mount gives false as well.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    close(fd);
    ::unlink(pattern.constData());
    return true;
}

std::optional<std::uint64_t> FolderFreeBytes(const std::u16string& folder)
{
    struct statvfs info{};
    if (::statvfs(QFile::encodeName(QString::fromStdU16String(folder)).constData(), &info) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. It is widened
    // before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000, more than 32 bits
    // hold.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::u16string TodayFolderName()
{
    // IsDateFolderName recognises exactly this shape; with another format, dates would be stored
    // as typed names.
    std::u16string text = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdU16String();
    for (char16_t& c : text)
        if (orquil::import::IsInvalidNameChar(c))
            c = u'-';
    return text;
}

std::vector<std::uint8_t> ReadBinaryValue(CRegistrySettings& settings, const char16_t* name)
{
    DWORD size = 0;
    BYTE* bytes = settings.ReadAlloc(name, &size);
    if (!bytes)
        return {};
    // The array belongs to this function after the call, so it is copied and then freed with
    // delete[].
    std::vector<std::uint8_t> out(bytes, bytes + size);
    delete[] bytes;
    return out;
}

void FillNewFolderBox(QComboBox& box, const std::u16string& keyPath, const FolderHistoryValues& values)
{
    box.clear();
    box.addItem(QString::fromStdU16String(TodayFolderName()));
    if (keyPath.empty())
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    const int mode = settings.ReadInt(values.mode, 1);
    const std::vector<std::uint8_t> bytes = ReadBinaryValue(settings, values.names);
    // Stored names are checked again because the registry may hold anything. The count includes
    // the date row, so "<=" with 15 admits 15 names, 16 rows in all.
    for (const std::u16string& name : ParseStringList(bytes.data(), bytes.size()))
        if (!IsDateFolderName(name) && orquil::import::IsSafeNameComponent(name) &&
            box.count() <= static_cast<int>(kNameHistoryCount))
            box.addItem(QString::fromStdU16String(name));
    // Row 1 is the name saved first, that is, the last one typed. It is chosen only for mode 0 and
    // only if a name was accepted.
    box.setCurrentIndex(mode != 0 || box.count() < 2 ? 0 : 1);
}

void FillWithinFolderBox(QComboBox& box, const std::u16string& keyPath, const FolderHistoryValues& values,
                         const std::u16string& fallback)
{
    if (!keyPath.empty()) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
        const std::vector<std::uint8_t> bytes = ReadBinaryValue(settings, values.within);
        // Appending keeps the stored order, in which the folder chosen last comes first. The box
        // is not cleared here, so rows it already has count towards the eight.
        for (const std::u16string& folder : ParseStringList(bytes.data(), bytes.size()))
            if (!folder.empty() && folder.front() == u'/' && box.count() < static_cast<int>(kFolderHistoryCount))
                AddFolderToBox(box, folder, false);
    }
    // Also reached when values were stored but none was an absolute path.
    if (box.count() == 0 && !fallback.empty())
        AddFolderToBox(box, fallback, false);
    box.setCurrentIndex(box.count() > 0 ? 0 : -1);
}

void AddFolderToBox(QComboBox& box, const std::u16string& folder, bool atTop)
{
    const QString path = QString::fromStdU16String(folder);
    for (int i = 0; i < box.count(); ++i) {
        // A listed folder is only selected and keeps its row; SaveFolderBoxes brings it to the
        // front. The comparison is exact, letter case included.
        if (box.itemData(i).toString() == path) {
            box.setCurrentIndex(i);
            return;
        }
    }
    // Makes room before adding: with eight rows the one at index 7 goes, leaving seven plus the
    // new folder.
    while (box.count() >= static_cast<int>(kFolderHistoryCount))
        box.removeItem(static_cast<int>(kFolderHistoryCount) - 1);
    const QIcon icon = QIcon::fromTheme(QStringLiteral("folder"));
    if (atTop)
        box.insertItem(0, icon, path, path);
    else
        box.addItem(icon, path, path);
    box.setCurrentIndex(0);
}

void SaveFolderBoxes(const QComboBox& newFolder, const QComboBox& within, const std::u16string& keyPath,
                     const FolderHistoryValues& values)
{
    if (keyPath.empty())
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    const std::u16string current = newFolder.currentText().trimmed().toStdU16String();
    std::vector<std::u16string> names;
    // A date, an empty text or an unsafe name is not remembered as a typed name.
    if (!current.empty() && !IsDateFolderName(current) && orquil::import::IsSafeNameComponent(current))
        names.push_back(current);
    // Starts at 1 to pass over the date row. With "Trip" typed and "Paris" and "Trip" listed, the
    // stored order is "Trip", "Paris": the front name is not repeated.
    for (int i = 1; i < newFolder.count() && names.size() < kNameHistoryCount; ++i) {
        const std::u16string name = newFolder.itemText(i).toStdU16String();
        if (IsDateFolderName(name) || (!names.empty() && name == names.front()))
            continue;
        names.push_back(name);
    }
    const std::vector<std::uint8_t> nameBytes = MakeStringList(names);
    settings.WriteBinary(values.names, nameBytes.data(), static_cast<DWORD>(nameBytes.size()));
    settings.WriteInt(values.mode, IsDateFolderName(current) ? 1 : 0);
    std::vector<std::u16string> folders;
    // The chosen folder goes first because FillWithinFolderBox selects row 0; the loop below then
    // leaves it out. Paths are read from the item data, where AddFolderToBox put them.
    if (within.currentIndex() >= 0)
        folders.push_back(within.currentData().toString().toStdU16String());
    for (int i = 0; i < within.count(); ++i)
        if (i != within.currentIndex())
            folders.push_back(within.itemData(i).toString().toStdU16String());
    const std::vector<std::uint8_t> folderBytes = MakeStringList(folders);
    settings.WriteBinary(values.within, folderBytes.data(), static_cast<DWORD>(folderBytes.size()));
}

} // namespace orquil::acquire
