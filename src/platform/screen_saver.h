#pragma once
// The X screen saver: whether it is active, and suspending it for the show.
bool screenSaverActive();
// Suspends (false) or resumes (true) the screen saver for this program's connection.
void screenSaverSetActive(bool active);
