// A modal message box with one OK button and the error icon, on the user's desktop.
#pragma once

// Returns when the box has been dismissed, or at once when no box can be shown
// (no display server, or a headless run on SDL's dummy or offscreen video driver).
void ShowErrorBox( const char *caption, const char *text );
