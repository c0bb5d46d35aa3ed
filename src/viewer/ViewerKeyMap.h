#pragma once

#include "viewer/PictureLayout.h"
#include "viewer/ViewerCommands.h"

// A key press in the viewer, in virtual-key terms.
struct ViewerKeyInput
{
    unsigned key = 0; // virtual-key code (VirtualKeyFromQt)
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// A Qt key press in those terms (the font window reads its keys the same way).
ViewerKeyInput ViewerKeyInputFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The key press as an accelerator table looks it up.
ViewerKeyChord ViewerKeyChordOf(const ViewerKeyInput& input);

// What the key handling needs to know of the viewer.
struct ViewerKeyState
{
    bool closing = false;   // the viewer is going away: keys are left alone
    bool slideshow = false; // the main dialog runs a slideshow
    bool cropRect = false;  // crop mode with a rectangle drawn
    bool fits = true;       // the whole picture is visible
};

// What a key press does in the viewer.
enum class ViewerKeyAction
{
    PassOn,          // the window's default handling
    Consume,         // swallowed; nothing happens
    Command,         // run the command (command)
    RefuseSlideshow, // a beep and "错误：正在放映幻灯片！"
    ExternalEditor,  // editor value, backup first when backupFirst
    ParentFolder,    // the parent folder (Alt+Up)
    CloseProgram,    // Esc, then the whole program closes (Alt+F4)
    StepPictures,    // value single steps, backward or forward
    PagePictures,    // one page, backward or forward
    JumpInitial,     // the next picture whose name begins with value
    MoveCrop,        // the crop rectangle by dx, dy
    Scroll,          // a scroll request (orientation, scroll)
    ContextMenu,     // the context menu at the mouse cursor
    Undefined,       // "错误：未定义该快捷键！", then the default handling
};

struct ViewerKeyDecision
{
    ViewerKeyAction action = ViewerKeyAction::PassOn;
    int command = 0;
    int value = 0;
    int dx = 0;
    int dy = 0;
    bool backward = false;
    bool backupFirst = false;
    // The key steps back: the next pre-load fetches the previous picture.
    bool stepsBack = false;
    Qt::Orientation orientation = Qt::Vertical;
    ScrollCode scroll = ScrollCode::Other;
};

// The command a key runs through the accelerator table; 0 when none.
using ViewerAcceleratorLookup = int (*)(ViewerKeyChord chord);

// The viewer's key map: the slideshow filter, the Alt keys, digit steps and
// initial jumps, the key table and, for every other key, the accelerator
// table; an undefined key that is not a modifier is reported.
ViewerKeyDecision DecideViewerKey(const ViewerKeyInput& input, const ViewerKeyState& state,
                                  ViewerAcceleratorLookup accelerators);
