#pragma once

#include "picture/Picture.h"

#include <QGuiApplication>

// What the picture fuzzers share: Qt's image readers without a screen, their
// warnings about damaged data silenced (they would be most of the work), and
// each decode held to a small allocation, so that a mutation claiming a large
// picture costs no more than that.
inline void StartPictureFuzzing(int* argc, char*** argv, int allocationLimitMb)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    CPicture::SetAllocationLimit(allocationLimitMb);
}
