#pragma once

namespace platform {

// Has the C library read the system's time zone once for the whole process.
// With TZ unset it looks at /etc/localtime again at every mktime, and the RAW
// decoder turns each date of a file into a time that way: half a dozen
// status calls for every RAW file whose information is read. The zone is
// the same one (the system's); a change of it is seen at the next start.
// Changes the environment, so it runs first in main, before any thread.
void ReadLocalZoneOnce();

} // namespace platform
