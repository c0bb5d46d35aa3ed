#pragma once

// Set while the program runs only the command-line metadata viewer, which has
// no main window: message boxes then put themselves on top of every window.
// The application object sets it; the message box reads it.
void SetMetadataViewerFlag(bool on);
bool IsMetadataViewerFlagSet();
