#pragma once

#include <QString>

#include <set>

// What a dropped file or the command line names, as the main dialog opens it.
struct OpenTarget
{
    QString folder;
    // Empty for a folder: it is opened at its remembered or first picture.
    QString name;
    QString ext;
};

// Accepts a picture, camera RAW or font file; a camera thumbnail (".thm") that
// stands for its ".crw" or ".cr2" picture beside it; or a folder that holds
// pictures of the filter. False for anything else.
bool ResolveOpenTarget(const QString& path, const std::set<QString>& filter, OpenTarget& target);
