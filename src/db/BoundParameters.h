#pragma once

#include "db/OdbcHandle.h"
#include "db/Query.h"

#include <memory>
#include <vector>

namespace db {

// The parameter values bound to the markers of one statement; the buffers live as long as this
// object, which must outlive the execution.
class BoundParameters
{
public:
    BoundParameters();
    ~BoundParameters();

    // Binds the value to the marker number (1-based). Texts are bound as wide strings: varchar
    // conversion is left to the driver only when the Ansi type asks for it. Throws DatabaseError
    // for a value that does not convert to the type.
    void bind(const OdbcHandle &statement, int marker, const QString &name, const QVariant &value,
              ParamType type);

private:
    struct Buffer;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
};

} // namespace db
