#pragma once

#include "support/TdsReply.h"
#include "support/TdsTokenWriter.h"

namespace testsupport::tds {

// The tokens of a procedure executed inside a SQL batch, as the server sends them: DONEINPROC for
// the procedure's statement (with its row count), RETURNSTATUS, then DONEPROC, which carries the
// "more" bit when the batch goes on.
void writeProcedureInBatch(TdsTokenWriter &writer, const TdsReply::Item &item, quint16 more);

} // namespace testsupport::tds
