#include "db/GrowableBuffer.h"

#include <sys/mman.h>

namespace db {

void populateForWriting(void *begin, size_t bytes)
{
    // Fails harmlessly on kernels before 5.14: the writes' faults then map the pages one by one.
    ::madvise(begin, bytes, MADV_POPULATE_WRITE);
}

} // namespace db
