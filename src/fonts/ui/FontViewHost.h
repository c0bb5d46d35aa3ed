#pragma once

#include "viewer/ui/ViewerHost.h"

class CFontFolder;

// What the font window asks of the window that opened it (the main dialog):
// besides what the picture viewer asks, the font model it shows and opening
// the picture viewer on the photo list.
class CFontViewHost : public CViewerHost
{
public:
    virtual CFontFolder& GetFontFolder() = 0;
    virtual void OpenPhotoView() = 0;

protected:
    ~CFontViewHost() = default;
};
