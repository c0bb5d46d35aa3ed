#pragma once

#include "options/AppState.h"
#include "picture/PictureLoader.h"

// The application state of a widget benchmark, with or without a pre-loader.
class BenchApp : public CAppState
{
public:
    explicit BenchApp(bool preload)
    {
        if (preload)
            m_pictureLoader = new CPictureLoader;
    }
    ~BenchApp() override { delete m_pictureLoader; }
    CPictureLoader* Loader() const { return m_pictureLoader; }
};
