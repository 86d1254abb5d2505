#pragma once

namespace orquil::scan {

/// Whether a SANE backend's request to cancel its reader thread asynchronously was made deferred.
bool ReaderCancelTypeDeferred();

} // namespace orquil::scan
