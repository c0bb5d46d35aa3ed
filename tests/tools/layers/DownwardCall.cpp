// Stands for code of picture/ that calls a function of metadata/, below it:
// built in the same way as UpwardCall.cpp, it links.

#include "metadata/ExifInfo.h"

int main()
{
    return IsJpegFileName(QStringLiteral("a.jpg")) ? 0 : 1;
}
