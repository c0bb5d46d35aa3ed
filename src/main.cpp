#include "frame/ui/OrvantaApp.h"

int main(int argc, char** argv)
{
    COrvantaApp app(argc, argv);
    app.InitInstance();
    return 0;
}
