/*
 * Keeps batch profiles as XML files in one folder and holds the settings tree in use. Load, Save,
 * SaveAs and Delete turn a name into a file name with MakeFileName, and PathOf puts it under the
 * folder. Load parses the file and lets BatchParser fill a fresh tree, which then replaces
 * m_current; the save calls write whatever GetCurrent returns. While m_current is null the default
 * tree stands in, so there is always a current one. Replacing or resetting m_current destroys the
 * old tree, and pointers to it obtained earlier die with it.
 */
#include "batch/engine/BatchProfileStore.h"

#include "batch/settings/BatchProfile.h"
#include "core/FileSystem.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"

#include <dirent.h>
#include <unistd.h>

#include <string>

namespace {

constexpr char16_t kProfileElementPrefix[] = u"ZELSystems.Orquil.BatchProcess.";

bool IsTrimmed(char16_t c) { return c == u'*' || c == u' '; }

std::u16string TrimEnds(const std::u16string& text, bool (*trimmed)(char16_t))
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && trimmed(text[start]))
        ++start;
    while (end > start && trimmed(text[end - 1]))
        --end;
    // A text made only of these characters stays as it is.
    return start == end ? text : text.substr(start, end - start);
}

// The ending is matched in upper or lower case, so "Web.XML" gives "Web"; a name that is only
// ".xml" gives an empty text.
std::u16string WithoutXml(const std::u16string& name)
{
    if (name.size() >= 4 && orquil::text::ToLower(name.substr(name.size() - 4)) == u".xml")
        return name.substr(0, name.size() - 4);
    return name;
}

} // namespace

void BatchParser::Parse(const ProfileNode* node, bool verbose)
{
    (void)verbose;
    // Depth first in document order, without recursion: a deep document cannot exhaust the stack.
    std::vector<const ProfileNode*> stack{node};
    while (!stack.empty()) {
        const ProfileNode* current = stack.back();
        stack.pop_back();
        if (current == nullptr)
            continue;
        if (current->type == orquil::xml::NodeType::Element) {
            const ProfileNode* element = current;
            // The path is compared whole and without regard to case. An element that matches no
            // key is not loaded, but its children are still visited.
            const CString path = GetElementPath(current);
            auto is = [&path](const char16_t* key) {
                return path.CompareNoCase((CString(kProfileElementPrefix) + CString(key)).GetString()) == 0;
            };
            BatchProfile& s = m_settings;
            if (is(u"Crop"))
                BatchCropImpl().Load(&s.Crop, element);
            else if (is(u"Sharpness"))
                BatchSharpnessImpl().Load(&s.Sharpness, element);
            else if (is(u"Color"))
                BatchColorImpl().Load(&s.Color, element);
            else if (is(u"ChannelMixer"))
                BatchChannelMixerImpl().Load(&s.ChannelMixer, element);
            else if (is(u"Sepia"))
                BatchSepiaImpl().Load(&s.Sepia, element);
            else if (is(u"NoiseRemoval"))
                BatchNoiseRemovalImpl().Load(&s.NoiseRemoval, element);
            else if (is(u"Exposure"))
                BatchExposureImpl().Load(&s.Exposure, element);
            else if (is(u"LCE"))
                BatchLCEImpl().Load(&s.Lce, element);
            else if (is(u"Resize"))
                BatchResizeImpl().Load(&s.Resize, element);
            else if (is(u"Vignette"))
                BatchVignetteImpl().Load(&s.Vignette, element);
            else if (is(u"Rotate"))
                BatchProRotateImpl().Load(&s.Rotate, element);
            else if (is(u"TextOverlay"))
                BatchTextOverlayImpl().Load(&s.TextOverlay, element);
            else if (is(u"ImageOverlay"))
                BatchImageOverlayImpl().Load(&s.ImageOverlay, element);
            else if (is(u"OutputOption"))
                BatchOutputOptionImpl().Load(&s.OutputOption, element);
        }
        std::vector<const ProfileNode*> children;
        for (const ProfileNode* child = current->firstChild; child != nullptr; child = child->nextSibling)
            children.push_back(child);
        // Pushed in reverse so that the first child is popped first: children A, B, C go on as C,
        // B, A. The order matters when an element occurs twice, since the later one loads into the
        // same settings object.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

CString BatchProfileStore::DefaultFolder()
{
    const auto base = orquil::SpecialFolderPath(orquil::SpecialFolder::LocalAppData, true);
    return CString((base / "ZEL Systems" / "BatchProcess" / "Profile Version 3").u16string());
}

BatchProfileStore::BatchProfileStore(const CString& folder)
    : m_default(std::make_unique<BatchProfile>()), m_folder(folder.IsEmpty() ? DefaultFolder() : folder)
{
    CreateFolderPath(m_folder.Str(), true);
}

// Defined here, where BatchProfile is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
BatchProfileStore::~BatchProfileStore() = default;

BatchProfile* BatchProfileStore::GetCurrent() const { return m_current ? m_current.get() : m_default.get(); }

CString BatchProfileStore::MakeFileName(const CString& name)
{
    std::u16string text = name.Str();
    const std::size_t cut = text.find_last_of(u"/\\");
    if (cut != std::u16string::npos)
        text = text.substr(cut + 1);
    text = TrimEnds(text, IsTrimmed);
    return CString(WithoutXml(text) + u".xml");
}

// Stars pass, and MakeFileName strips them from the ends. Slashes fail, although MakeFileName
// would cut at them, so Save refuses a path that Load accepts.
bool BatchProfileStore::IsValidName(const CString& name)
{
    return name.Str().find_first_of(u"><?:;'\"/\\") == std::u16string::npos;
}

CString BatchProfileStore::DisplayName(const CString& fileName)
{
    // Stars go before blanks: "* Web.xml" becomes " Web.xml" and then "Web.xml". Blanks outside
    // the stars would keep the stars in the name.
    std::u16string text = TrimEnds(fileName.Str(), [](char16_t c) { return c == u'*'; });
    text = TrimEnds(text, [](char16_t c) { return c == u' '; });
    return CString(WithoutXml(text));
}

CString BatchProfileStore::PathOf(const CString& fileName) const
{
    std::u16string folder = m_folder.Str();
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return CString(folder + fileName.Str());
}

// Appends to names without clearing it, in the order readdir gives, which is unspecified. When the
// folder holds no profile or cannot be opened, the current settings fall back to the default tree.
void BatchProfileStore::List(std::vector<CString>& names)
{
    bool found = false;
    if (DIR* folder = ::opendir(orquil::text::Utf16ToUtf8(m_folder.Str()).c_str())) {
        while (const dirent* item = ::readdir(folder)) {
            const std::u16string name = orquil::text::Utf8ToUtf16(item->d_name);
            if (name.size() < 4 || orquil::text::ToLower(name.substr(name.size() - 4)) != u".xml")
                continue;
            names.push_back(DisplayName(CString(name)));
            found = true;
        }
        ::closedir(folder);
    }
    if (!found)
        ResetToDefault();
}

BatchProfile* BatchProfileStore::Load(const CString& name)
{
    const CString fileName = MakeFileName(name);
    const CString path = PathOf(fileName);
    ProfileDocument document = ParseProfileDocument(path);
    // A file that cannot be parsed leaves the settings in use as they were and returns them, so a
    // non-null result does not tell that the load worked.
    if (!document)
        return GetCurrent();
    // Elements the file lacks keep the values of a newly built tree, not those of the profile
    // loaded before.
    auto settings = std::make_unique<BatchProfile>();
    BatchParser(*settings).Parse(document->DocumentElement());
    settings->ProfileName = fileName;
    settings->ProfileFolder = m_folder;
    ClearReadOnly(path);
    m_current = std::move(settings);
    return m_current.get();
}

// Uses fileName as given, without adding an ending; Save and SaveAs run the name through
// MakeFileName first.
bool BatchProfileStore::Write(const BatchProfile* settings, const CString& fileName)
{
    if (settings == nullptr || !IsValidName(fileName))
        return false;
    return WriteProfileFile(PathOf(fileName), *settings);
}

bool BatchProfileStore::Save(const CString& name)
{
    if (!IsValidName(name))
        return false;
    return Write(GetCurrent(), MakeFileName(name));
}

bool BatchProfileStore::SaveAs(const CString& name)
{
    if (!IsValidName(name) || !Write(GetCurrent(), MakeFileName(name)))
        return false;
    // Reading the new file back makes it the current profile under its own ProfileName, whereas
    // Save leaves m_current alone.
    Load(name);
    return true;
}

bool BatchProfileStore::Delete(const CString& name)
{
    const CString path = PathOf(MakeFileName(name));
    const DWORD attributes = GetFileAttributesW(path.Str());
    // A missing file and a read-only one both give false. On POSIX, unlink asks for rights on the
    // folder and not on the file, so the read-only mark has to be checked here.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    if (::unlink(orquil::text::Utf16ToUtf8(path.Str()).c_str()) != 0)
        return false;
    // Only the settings whose own file went fall back: another profile's deletion keeps a run's
    // records and log.
    if (m_current && m_current->ProfileName.CompareNoCase(MakeFileName(name).GetString()) == 0)
        ResetToDefault();
    return true;
}

void BatchProfileStore::ResetToDefault() { m_current.reset(); }
