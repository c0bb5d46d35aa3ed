#include "options/ShellIntegration.h"

void SaveOriginalAssociations() {}

void RefreshShellIntegration() {}
