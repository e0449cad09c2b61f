#include "support/TdsProcedureTokens.h"

namespace testsupport::tds {

namespace {
constexpr quint16 kSelectCommand = 0xC1;
constexpr quint16 kExecuteCommand = 0xE0;
} // namespace

void writeProcedureInBatch(TdsTokenWriter &writer, const TdsReply::Item &item, quint16 more)
{
    writer.done(token::DoneInProc, done::Count | done::More, quint64(item.count), kSelectCommand);
    writer.returnStatus(item.number);
    writer.done(token::DoneProc, more, 0, kExecuteCommand);
}

} // namespace testsupport::tds
