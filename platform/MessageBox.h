#pragma once

// A modal question with the buttons "Yes" and "No" over the game's window. True only when the
// player chose Yes; a headless run (no real display) cannot ask and answers No.
bool MessageBox_AskYesNo(const char* szTitle, const char* szText);
