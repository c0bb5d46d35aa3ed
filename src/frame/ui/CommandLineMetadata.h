#pragma once

class COrvantaApp;

// The command-line metadata viewer: when the application's command line is
// an address (a picture on the web, or a "file:" address), it shows that
// picture's metadata in the metadata dialog, on top of other windows, and
// returns TRUE whatever the outcome shown to the user: the program then ends.
// Otherwise FALSE and the normal start-up goes on (a plain path included).
bool ShowCommandLineMetadata(COrvantaApp& app);
