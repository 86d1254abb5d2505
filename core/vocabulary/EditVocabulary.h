#pragma once
// The names and tables the edit and develop modes share: the edit categories that name the tools
// of the edit panel, the edit operations with the pixel formats each accepts, and the names by
// which stored edit operations are recreated. Built once, read-only afterwards; lookups compare
// names exactly (letter case counts) and answer 0 for anything unknown.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct EditCategory {
    std::int32_t id;
    std::u16string_view name;
    std::int32_t remembersTab;
};

inline constexpr std::size_t kEditCategoryCount = 31;
extern const std::array<EditCategory, kEditCategoryCount> EditCategoryTable;

/// The category's id; 0 ("INVALID") for a name without a row.
std::int32_t GetEditCategoryId(std::u16string_view name);
/// Whether a tool sheet of the category keeps its selected tab; 0 for a name without a row.
std::int32_t GetEditCategoryRemembersTab(std::u16string_view name);

/// The pixel-format codes an operation row carries a flag for, in row order.
inline constexpr std::array<std::int32_t, 11> kEditPixelFormats = {65, 129, 68, 132, 72, 136, 37, 40, 296, 48, 80};

struct EditOperationInfo {
    std::int32_t operationId;
    std::int32_t categoryId;
    std::array<std::int32_t, 11> formats; // in the order of kEditPixelFormats
    std::int32_t listed;
    std::int32_t flagB; // the brushing mask may be painted for the operation
    std::int32_t flagC; // handed to the edit session's host when a tool opens
};

inline constexpr std::size_t kEditOperationCount = 92;
inline constexpr std::int32_t kDifferenceOperationId = 89;
inline constexpr std::int32_t kDevelopOperationId = 84;
using EditOperationRows = std::array<EditOperationInfo, kEditOperationCount>;

/// The rows with operation 89 listed exactly when differenceEnabled is non-zero.
EditOperationRows BuildEditOperationTable(DWORD differenceEnabled);
/// "Difference Enabled" of the current user's edit key (created when missing); 0 when absent.
DWORD ReadDifferenceEnabled();
/// The process-wide rows, built on first use with the registry value read then.
const EditOperationRows& EditOperationTable();

/// Q1: some operation of the category accepts the format (0 for a format outside the eleven).
std::int32_t IsEditCategoryAvailable(std::int32_t categoryId, std::int32_t format,
                                     std::span<const EditOperationInfo> rows = EditOperationTable());
/// Q2: the operation accepts the format; the develop operation accepts every format.
std::int32_t IsEditOperationAvailable(std::int32_t operationId, std::int32_t format,
                                      std::span<const EditOperationInfo> rows = EditOperationTable());
/// Q3, Q4, Q5: the row's listed, flagB and flagC (0 for an unknown operation).
std::int32_t IsEditOperationListed(std::int32_t operationId,
                                   std::span<const EditOperationInfo> rows = EditOperationTable());
std::int32_t GetEditOperationFlagB(std::int32_t operationId,
                                   std::span<const EditOperationInfo> rows = EditOperationTable());
std::int32_t GetEditOperationFlagC(std::int32_t operationId,
                                   std::span<const EditOperationInfo> rows = EditOperationTable());

enum class EditOperationKind : std::int32_t { Filter = 0, Selection = 1, DrawingTool = 2 };

struct EditOperationName {
    std::u16string_view name;
    EditOperationKind kind;
    std::int32_t effectOperationId; // 0 for an operation that is no effect
};

inline constexpr std::size_t kEditOperationNameCount = 76;
extern const std::array<EditOperationName, kEditOperationNameCount> EditOperationNameTable;

/// The row of a stored operation name; null for a name without a row.
const EditOperationName* FindEditOperationName(std::u16string_view name);
