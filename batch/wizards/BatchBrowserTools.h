#pragma once
// The Manage frame's batch tool commands reach the batch tools through this: the tools that
// exist here run with their wizards, everything else stays with the frame's own tools.

#include "batch/wizard/CBatchProcessWizard.h"

#include <memory>

class CBatchSetMetadata;
class CDataManager;
class CDirRefTable;
class COptions;
class IBatchToolHost;
class QWidget;

/// The command feature under which the Manage frame's set-metadata tool offers the IPTC fields.
inline constexpr int kSetMetadataIptcFeature = 42;

/// The set-metadata tool as the Manage frame runs it: the IPTC fields only while their feature is on.
std::unique_ptr<CBatchSetMetadata> MakeFrameSetMetadataTool(IBatchToolHost* host, CDirRefTable* changed,
                                                            CDirRefTable* added, CDirRefTable* removed,
                                                            int* categoriesCreated, CDataManager* data);

/// Installs the tool services for every Manage frame made afterwards.
void InstallBatchBrowserTools();

/// What the viewer hands the batch wizard for its one shown file: the frame's options (the
/// formats of metadata dates) and the file's folder as the folder shown.
BatchWizardHost ViewerBatchWizardHost(QWidget* owner, CDataManager* data, COptions* options,
                                      const CDirRefTable& entries);

/// Installs the viewer's Export: the export dialog and its job over the shown picture.
void InstallBatchViewerTools();
