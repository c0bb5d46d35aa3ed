#pragma once

namespace platform {

// Hands the memory this process freed back to the system. The allocator
// keeps freed blocks for later requests, so that paging through large
// pictures would hold each kind of buffer once more than in use.
void ReturnFreedMemory();

} // namespace platform
