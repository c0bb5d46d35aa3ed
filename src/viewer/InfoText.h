#pragma once

#include <QSize>
#include <QString>

// What the shooting-information band says about the shown picture.
struct InfoTextInput
{
    bool fileExists = true;
    // The picture lies in the daily-photo download folder: the short form.
    bool inDownloadFolder = false;
    QString nameSummary; // the short form's summary from the picture's name
    int index = 0;       // 1-based position in the folder
    int count = 0;
    // False while the folder's list is still being read: the band tells no
    // place rather than one it does not know.
    bool placeKnown = true;
    QSize pictureSize;
    // Why the picture could not be decoded (the words the viewer shows on
    // black); it stands for the size, and there is no zoom to tell.
    QString failure;
    QString ext;
    QString sizeText; // the file size as text
    float zoomPercent = 100.0f;
    bool rotated = false; // turned upright on loading
    QString quality;      // the quality summary field
    bool hasShootingInfo = false;
    QString shootingSummary; // begins with its own "；"
    QString creationText;
    QString writeText;
};

// The band's text: "[i/n 缩放x%] ext:w×h(q)；size；summary" with shooting
// information, the file's creation and modification times without, a short
// form in the download folder, and a notice when the file is gone. A picture
// that could not be decoded reads "[i/n] ext:failure；size；…". Without a
// known place "i/n" is left out, and the brackets with it when nothing
// else is in them.
QString BuildInfoText(const InfoTextInput& input);
