#pragma once
// Scripts and recipes. A script is a list of editing operations applied to a picture one after
// the other without a viewer; a recipe is a script kept as a file "<name>.rcp" in the user's
// "Saved Recipes" folder: UTF-16LE without a byte-order mark, the XML declaration naming utf-8,
// then one ScriptableOperation element per step, with no whitespace between elements.

#include "edit/operations/EditingOperations.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using OperationList = std::vector<std::unique_ptr<CEditingOperation>>;

/// Runs the operations in order on the picture; each gets what the one before it returned (an
/// empty picture too). No operations: the picture itself.
CDIBPtr RunEditingScript(CDIBPtr image, const std::vector<CEditingOperation*>& operations,
                         const OperationProgress& progress = {});

/// The recipe folder (made when missing); empty when there is no data folder.
std::filesystem::path GetRecipeFolder();

enum class RecipeError {
    None = 0,
    BadName,     // empty, a separator, "..", a control character, or too long
    NoFolder,    // no recipe folder can exist
    WriteFailed, // the file could not be written; an older recipe of that name is kept
    NotFound,    // no readable recipe of that name
    Unreadable,  // not a recipe (not UTF-16, malformed, too large)
};

/// Whether a typed name can name a recipe file.
bool IsValidRecipeName(std::u16string_view name);
/// The names of the saved recipes (file names up to their last "."), sorted.
std::vector<std::u16string> ListRecipes();
/// The recipe document of the operations.
std::u16string WriteRecipeText(const std::vector<CEditingOperation*>& operations);
/// Writes the recipe through a temporary file: the old one stays whole unless the new one stands.
RecipeError SaveRecipe(const std::vector<CEditingOperation*>& operations, std::u16string_view name);
/// The steps of a recipe text appended to the list (a step without id, with a key that has no
/// row, or lacking its parts is skipped); false, list unchanged, when the text is not XML.
bool ReadRecipeOperations(std::u16string_view text, OperationList& list);
/// The recipe file's text (read only); empty on failure, with the reason.
std::u16string ReadRecipeText(std::u16string_view name, RecipeError* error = nullptr);
RecipeError LoadRecipe(OperationList& list, std::u16string_view name);

/// The largest recipe file read (a recipe is a few kilobytes; masks as text make it larger).
inline constexpr std::uintmax_t kMaxRecipeBytes = 256ull * 1024 * 1024;
