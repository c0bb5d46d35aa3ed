#pragma once

#include <QtGlobal>

#include <chrono>

namespace platform {

// Reads n bytes from the descriptor, waiting for each piece (poll) no longer
// than the deadline: a writer that stops midway and keeps its end open
// cannot hold the reader, as a blocking read would. The count read: n when
// all came, less when the input ended or the deadline passed first, -1 on a
// read error before any byte came.
qint64 ReadUntil(int fd, char* data, qint64 n, std::chrono::steady_clock::time_point deadline);

} // namespace platform
