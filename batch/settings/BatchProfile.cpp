/*
 * Gathers the settings of a batch run and turns them into a profile file. Three orders of the
 * operations live side by side here: the table order behind GetAt, the display-name order behind
 * the name functions, and the element order of ToXml; an index from one must not be used in
 * another. On saving, ToXml produces text with bare line feeds, and WithCrLf converts it once on
 * the way to the file.
 */
#include "batch/settings/BatchProfile.h"

#include "batch/settings/BatchStrings.h"
#include "core/MessageBoxes.h"
#include "core/ReplaceFileSafely.h"
#include "platform/lang/LanguageBundle.h"

#include <sys/stat.h>

// Exposure is not in this list because its own constructor already sets its defaults.
BatchProfile::BatchProfile()
{
    Rotate.SetDefaults();
    Crop.SetDefaults();
    Vignette.SetDefaults();
    Color.SetDefaults();
    ChannelMixer.SetDefaults();
    Sharpness.SetDefaults();
    Lce.SetDefaults();
    NoiseRemoval.SetDefaults();
    FillOperationNames();
}

BatchProfile::~BatchProfile()
{
    m_operationNames.clear();
    m_table.clear();
}

// May be called again, for instance after a language change: the names are rebuilt, while the
// table is filled once, since the addresses of the members never change.
void BatchProfile::FillOperationNames()
{
    m_operationNames.clear();
    for (int index = 0; index < static_cast<int>(kOperationNameCount); ++index)
        m_operationNames.emplace_back(
            CString(orquil::lang::LoadString(IDS_BATCH_OPERATION_ROTATE + static_cast<UINT>(index))), index);
    if (m_table.empty())
        m_table = {&Rotate, &Crop,         &Resize,    &Color,    &ChannelMixer, &Sepia,       &Exposure,
                   &Lce,    &NoiseRemoval, &Sharpness, &Vignette, &TextOverlay,  &ImageOverlay};
}

CBatchProOperation* BatchProfile::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_table[static_cast<size_t>(index)] : nullptr;
}

int BatchProfile::GetActiveOperationNames(std::vector<CString>& names) const
{
    // The display names list Sharpness (8) before NoiseRemoval (9), unlike the table.
    const CBatchProOperation* byDisplayIndex[] = {&Rotate,   &Crop,        &Resize,      &Color,     &ChannelMixer,
                                                  &Sepia,    &Exposure,    &Lce,         &Sharpness, &NoiseRemoval,
                                                  &Vignette, &TextOverlay, &ImageOverlay};
    names.clear();
    // There are fourteen names but thirteen operations here: index 13 is the output name, which
    // the limit of 12 keeps from reading past the array.
    for (const auto& [name, index] : m_operationNames)
        if (index >= 0 && index <= 12 && byDisplayIndex[index]->Activated != 0)
            names.push_back(name);
    return static_cast<int>(names.size());
}

// The result is a display index, not one for GetAt: 8 means Sharpness here but NOISE_REMOVAL in
// the table.
int BatchProfile::FindOperationIndex(const CString& name) const
{
    for (const auto& [text, index] : m_operationNames)
        if (text.CompareNoCase(name) == 0)
            return index;
    return -1;
}

CString BatchProfile::ToXml() const
{
    CString out = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += u"<ZELSystems>\n";
    out += u"    <Orquil package=\"vantor\" version=\"2.0\">\n";
    out += u"        <BatchProcess>\n";
    const CBatchProOperation* fileOrder[] = {&Rotate,    &Resize,       &Vignette,     &TextOverlay, &ImageOverlay,
                                             &Sharpness, &Color,        &ChannelMixer, &Sepia,       &Exposure,
                                             &Lce,       &NoiseRemoval, &Crop,         &OutputOption};
    for (const CBatchProOperation* operation : fileOrder)
        out += operation->ToXml(12);
    out += u"        </BatchProcess>\n";
    out += u"    </Orquil>\n";
    out += u"</ZELSystems>\n";
    return out;
}

namespace {

// Expects bare line feeds. Text that already holds CR LF would come out as CR CR LF, so it must be
// applied only once.
std::string WithCrLf(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char ch : text) {
        if (ch == '\n')
            bytes += '\r';
        bytes += ch;
    }
    return bytes;
}

} // namespace

std::string ProfileFileBytes(const BatchProfile& profile)
{
    return WithCrLf(profile.ToXml().ToUtf8());
}

bool WriteProfileFile(const CString& path, const BatchProfile& profile)
{
    return WriteTextFile(path, profile.ToXml().ToUtf8()) != 0;
}

int WriteTextFile(const CString& path, const std::string& text)
{
    const std::string bytes = WithCrLf(text);
    SafeFileWriter writer;
    if (writer.Open(path.View()) && writer.WriteAll(bytes.data(), bytes.size()) && writer.Commit())
        return 1;
    ShowLastErrorMessage(nullptr, nullptr);
    return 0;
}

void ClearReadOnly(const CString& path)
{
    const std::string name = path.ToUtf8();
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
        return;
    // A single write bit of any class is enough to leave the file alone. The mask 07777 drops the
    // file type and keeps the permission bits, so mode 0444 becomes 0644.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        ::chmod(name.c_str(), (status.st_mode & 07777) | S_IWUSR);
}
