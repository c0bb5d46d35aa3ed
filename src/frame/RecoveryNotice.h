#pragma once

#include <QString>

namespace platform {
struct WriteRecovery;
}

// What the start tells the user of runs a kill cut short that it could not
// put right (platform::RecoverEndedWrites): names left under interim names,
// units whose files are apart with where each is, and journals left for a
// start after another running one. Empty when there is nothing to tell.
QString RecoveryNoticeText(const platform::WriteRecovery& recovery);
