#include "frame/ui/CommandLineMetadata.h"

#include "frame/CommandLine.h"
#include "frame/ui/OrvantaApp.h"

bool ShowCommandLineMetadata(COrvantaApp& app)
{
    return IsAddressCommandLine(app.CommandLine());
}
