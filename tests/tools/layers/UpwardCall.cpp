// Stands for code of picture/ that calls a function of viewer/: built, like
// the picture layer, with the layers below it only, it cannot link.

#include "viewer/FileCommandRules.h"

int main()
{
    return DuplicateTarget(QStringLiteral("a.jpg")).isEmpty() ? 1 : 0;
}
