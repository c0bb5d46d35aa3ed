#pragma once

class COrvantaApp;

// The command-line metadata viewer: when the application's command line is
// an address (a picture on the web, or a "file:" address), it takes the
// command line and returns TRUE, and the program ends; otherwise FALSE and
// the normal start-up goes on. Showing the picture's metadata is still to
// come: for now an address is only taken.
bool ShowCommandLineMetadata(COrvantaApp& app);
