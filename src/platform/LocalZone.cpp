#include "platform/LocalZone.h"

#include <cstdlib>
#include <ctime>

namespace platform {

void ReadLocalZoneOnce()
{
    // ":" and a file name is the C library's own spelling of "the zone in
    // this file"; a TZ the user set is theirs and stays.
    if (std::getenv("TZ") == nullptr)
        ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace platform
