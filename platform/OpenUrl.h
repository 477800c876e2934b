#pragma once

#include <string>
#include <vector>

// Shows a web page in the player's browser. The desktop's own opener (xdg-open) gets the address
// as its single argument, with no shell in between, so no address can become a command; the game
// does not wait for it and keeps running. Headless runs and tests switch the recorder on: the
// addresses are kept in order instead of opening anything.

// At most this many characters, after "https://".
constexpr int k_nOpenUrlMaxLength = 255;

// An address worth handing on: "https://", then printable ASCII without spaces, 255 characters
// at most in all.
bool OpenUrl_IsUsableAddress(const char* szAddress);

// Hands a usable address to the desktop (or the recorder). False, with one console line, when
// the address is not usable or the opener cannot be started.
bool OpenUrl_Open(const char* szAddress);

// Recording on: OpenUrl_Open only notes the address.
void OpenUrl_SetRecording(bool bRecord);
bool OpenUrl_IsRecording();
const std::vector<std::string>& OpenUrl_GetRecorded();
void OpenUrl_ClearRecorded();
