#include "frame/ui/OrvantaApp.h"
#include "options/NativeHost.h"
#include "platform/LocalZone.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    platform::ReadLocalZoneOnce();
    // Started by a browser as the host of its "[Orvanta] 查看Exif信息" menu:
    // no window, one message in, the program started with its address.
    if (argc >= 2 && std::strcmp(argv[1], "--native-host") == 0) {
        // The browser's own arguments follow; Qt is given none of them.
        int qtArgc = 1;
        QCoreApplication host(qtArgc, argv);
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return 1;
        return RunNativeHost(STDIN_FILENO, out, QCoreApplication::applicationFilePath());
    }
    COrvantaApp app(argc, argv);
    app.InitInstance();
    return 0;
}
