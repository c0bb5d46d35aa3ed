/*
 * Clears the held picture and reports failure for every path given.
 */
#include "picture/xImageRAW.h"

int CxImageRAW::Load(const QString& path, bool bSizeRequested, bool bInfoOnly)
{
    Q_UNUSED(path);
    Q_UNUSED(bSizeRequested);
    Q_UNUSED(bInfoOnly);
    m_image = QImage();
    return kFailed;
}
