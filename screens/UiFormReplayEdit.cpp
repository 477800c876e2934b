#include "screens/UiFormReplayEdit.h"

bool UiFormReplayEdit::s_bExitToGame = false;
