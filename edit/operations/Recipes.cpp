/*
 * Runs lists of editing operations on a picture, and turns such lists into recipe files and back.
 * Saving goes from operations to XML text, then to bytes, then through SafeFileWriter to disk;
 * loading goes from file to text and from text to operations, and each half can be used alone.
 * Both file directions check the name first and then look up the folder, and report failures as a
 * RecipeError.
 */
#include "edit/operations/Recipes.h"

#include "core/CXMLParser.h"
#include "core/ReplaceFileSafely.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/StoreFolders.h"
#include "platform/kernel/Timing.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace {

constexpr std::u16string_view kExtension = u".rcp";
constexpr std::size_t kMaxNameLength = 500;

std::filesystem::path RecipePath(const std::filesystem::path& folder, std::u16string_view name)
{
    // The extension is appended to the text, not set with replace_extension, so a dot in the name
    // survives: "a.b" becomes "a.b.rcp".
    return folder / std::filesystem::path(std::u16string(name) + std::u16string(kExtension));
}

} // namespace

CDIBPtr RunEditingScript(CDIBPtr image, const std::vector<CEditingOperation*>& operations,
                         const OperationProgress& progress)
{
    const ULONGLONG start = GetTickCount64();
    CDIBPtr result = image;
    // One mask variable, empty at the start, goes to each operation that runs, along with the
    // picture so far.
    CDIBPtr mask;
    for (CEditingOperation* operation : operations) {
        if (!operation)
            continue;
        operation->m_pHost = nullptr; // scripts draw without a viewer
        result = operation->Apply(result, mask, progress);
    }
    char line[128];
    std::snprintf(line, sizeof(line), "%s: %5d ms\n", "Script execution time",
                  static_cast<int>(GetTickCount64() - start));
    OutputDebugStringA(line);
    return result;
}

std::filesystem::path GetRecipeFolder()
{
    const std::filesystem::path data = orquil::store::DataFolder();
    if (data.empty())
        return {};
    const std::filesystem::path folder = data / "Saved Recipes";
    if (!orquil::store::EnsureFolder(folder))
        return {};
    return folder;
}

bool IsValidRecipeName(std::u16string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength || name == u"." || name == u"..")
        return false;
    if (name.find(u"..") != std::u16string_view::npos)
        return false;
    // Separators and the colon matter because RecipePath joins the name to the folder, and joining
    // a path that has a root of its own drops the folder.
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':')
            return false;
    }
    return true;
}

std::vector<std::u16string> ListRecipes()
{
    std::vector<std::u16string> names;
    const std::filesystem::path folder = GetRecipeFolder();
    if (folder.empty())
        return names;
    std::error_code ec;
    // If the folder can't be opened, ec is set and the iterator equals the end, so the list stays
    // empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::u16string file = entry.path().filename().u16string();
        // The match is exact about case and wants at least one character before the extension:
        // "X.RCP" and a bare ".rcp" are both left out.
        if (file.size() <= kExtension.size() ||
            file.compare(file.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
            continue;
        names.push_back(file.substr(0, file.rfind(u'.')));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::u16string WriteRecipeText(const std::vector<CEditingOperation*>& operations)
{
    zel::CXMLParser document;
    XMLNode* declaration = document.CreateDeclaration(true);
    for (const CEditingOperation* operation : operations) {
        if (!operation)
            continue;
        auto step = std::make_unique<XMLNode>(u"ScriptableOperation");
        // The id is m_strKey, not m_strName: ReadRecipeOperations hands it to
        // CreateOperationForName to make the step again.
        step->AddAttribute(std::make_unique<XMLAttribute>(u"id", operation->m_strKey));
        operation->WriteXml(*step);
        declaration->AddChild(std::move(step));
    }
    if (declaration->GetChildren().empty())
        return u"<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    std::u16string text;
    document.Write(text);
    return text;
}

RecipeError SaveRecipe(const std::vector<CEditingOperation*>& operations, std::u16string_view name)
{
    if (!IsValidRecipeName(name))
        return RecipeError::BadName;
    const std::filesystem::path folder = GetRecipeFolder();
    if (folder.empty())
        return RecipeError::NoFolder;
    const std::u16string text = WriteRecipeText(operations);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Low byte first whatever the machine's own byte order, as ReadRecipeText expects: U+20AC
    // becomes AC 20.
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    SafeFileWriter writer;
    const std::u16string target = RecipePath(folder, name).u16string();
    if (!writer.Open(target) || !writer.WriteAll(bytes.data(), bytes.size()) || !writer.Commit())
        return RecipeError::WriteFailed;
    return RecipeError::None;
}

bool ReadRecipeOperations(std::u16string_view text, OperationList& list)
{
    zel::CXMLParser parser;
    if (!parser.Parse(text) || !parser.GetRoot())
        return false;
    const XMLNode* root = parser.GetRoot();
    // Steps gather here first, so an exception while one is made or read leaves the caller's list
    // as it was.
    OperationList read;
    for (const auto& child : root->GetChildren()) {
        if (child->GetName() != u"ScriptableOperation")
            continue;
        const XMLAttribute* id = child->FindAttribute(u"id");
        if (!id)
            continue;
        std::unique_ptr<CEditingOperation> operation = CreateOperationForName(id->GetValue());
        if (!operation)
            continue;
        operation->m_strName = id->GetValue();
        operation->m_strKey = id->GetValue();
        if (!operation->ReadStep(*child))
            continue; // a step without its parts would replay with made-up settings
        read.push_back(std::move(operation));
    }
    for (auto& operation : read)
        list.push_back(std::move(operation));
    return true;
}

std::u16string ReadRecipeText(std::u16string_view name, RecipeError* error)
{
    const auto fail = [error](RecipeError e) {
        if (error)
            *error = e;
        return std::u16string();
    };
    if (!IsValidRecipeName(name))
        return fail(RecipeError::BadName);
    const std::filesystem::path folder = GetRecipeFolder();
    if (folder.empty())
        return fail(RecipeError::NoFolder);
    const std::filesystem::path path = RecipePath(folder, name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail(RecipeError::NotFound);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail(RecipeError::NotFound);
    // Checked before the buffer is allocated. Two bytes make one UTF-16 unit, so an odd size can't
    // be a whole text; size 0 passes and gives an empty text without an error.
    if (size > kMaxRecipeBytes || size % 2 != 0)
        return fail(RecipeError::Unreadable);
    std::ifstream in(path, std::ios::binary); // read only: loading never changes the file
    if (!in)
        return fail(RecipeError::NotFound);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return fail(RecipeError::Unreadable);
    std::u16string text(bytes.size() / 2, u'\0');
    // The casts to unsigned char stop a byte of 0x80 or more from being sign-extended where char
    // is signed, which would overwrite the other half. AC 20 gives 0x20AC.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    if (error)
        *error = RecipeError::None;
    return text;
}

RecipeError LoadRecipe(OperationList& list, std::u16string_view name)
{
    RecipeError error = RecipeError::None;
    const std::u16string text = ReadRecipeText(name, &error);
    // The error decides, not the text, because an empty file also reads as an empty text.
    if (error != RecipeError::None)
        return error;
    if (!ReadRecipeOperations(text, list))
        return RecipeError::Unreadable;
    return RecipeError::None;
}
