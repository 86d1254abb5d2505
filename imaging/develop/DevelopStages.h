#pragma once
// The develop stages bound to the filters and workers that run them.

class DevelopStageOperations;

/// The one set of bound stages; also binds the services the corrections and the perspective
/// quadrilateral reach through pointers.
DevelopStageOperations* BoundDevelopStageOperations();
