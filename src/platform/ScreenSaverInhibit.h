#pragma once

#include <QString>

#include <memory>

// Holds off the desktop's screen saver and the monitor's power-off while it
// is held (a slideshow runs): through the freedesktop screen-saver interface
// on the session bus (org.freedesktop.ScreenSaver, Inhibit and UnInhibit),
// where a desktop offers it; elsewhere holding does nothing.
namespace platform {

class CScreenSaverInhibit
{
public:
    CScreenSaverInhibit();
    ~CScreenSaverInhibit();
    CScreenSaverInhibit(const CScreenSaverInhibit&) = delete;
    CScreenSaverInhibit& operator=(const CScreenSaverInhibit&) = delete;

    // Asks for the hold (once; again after Release).
    void Hold(const QString& reason);
    // Gives the hold back, also when the desktop's answer is still to come.
    void Release();
    bool IsHeld() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
