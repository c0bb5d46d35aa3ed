/*
 * Fills a buffer by alternating poll and read, working out the time left anew on each pass so that
 * retries do not extend the deadline.
 */
#include "platform/TimedRead.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

qint64 ReadUntil(int fd, char* data, qint64 n, std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    qint64 done = 0;
    while (done < n) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // The cap keeps the value within an int: with 90 seconds left, a silent writer costs a
        // 60-second wait, then one of about 30.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return done > 0 ? done : -1;
        if (ready == 0)
            continue;
        const ssize_t got = ::read(fd, data + done, static_cast<size_t>(n - done));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace platform
