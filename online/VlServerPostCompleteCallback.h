#pragma once

#include "online/VlServer.h"

// The game's hearing of every processed server reply (registered by start-up): a fresh list of
// video challenges becomes markers in the park's overlay for those of the current park, each
// marker carrying its challenge record so that choosing it can open the video; the first-login
// screen's new account is remembered at once (UserAccount_WriteNewUser). Every other reply is left
// to those who wait on its slot.
void VlServerPostCompleteCallback(VlServerPostType eType, VlServerPostState eState, void* pUser);
