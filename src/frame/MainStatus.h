#pragma once

#include <QString>

// What the main dialog's preview area shows on one pass of its status
// thread, chosen from the program's state (first match wins).
struct MainStatusInput
{
    bool slideshowRunning = false;
    bool toolBusy = false;
    // Empty for a node without a path (a virtual folder).
    QString currentFolder;
    QString fontsFolder;
    // The dialog is visible and its tree is not editing a label.
    bool canBrowse = false;
};

struct MainStatus
{
    enum Kind
    {
        kText,          // show text with icon
        kFolderGone,    // tell the user and refresh the trees
        kRandomPicture, // draw a random picture of the folder
        kNothing,       // leave the preview as it is
    };
    Kind kind = kNothing;
    QString text;
    int icon = 0;
};

// The texts of the preview when no picture is drawn.
inline const QString kNoVisiblePictures = QStringLiteral("没有可见图片");
inline const QString kBrowsableFonts = QStringLiteral("可浏览字体");
inline constexpr int kNoVisiblePicturesIcon = 206;
inline constexpr int kBrowsableFontsIcon = 240;

// Reads the disk (the folder's existence), so it runs on the status thread.
MainStatus ChooseMainStatus(const MainStatusInput& input);
