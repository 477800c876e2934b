#pragma once

#include <string>
#include <string_view>

// Stored logins, identity secrets and social tokens open the player's account on the server that
// issued them, and only there: any other server the game is pointed at must never see them. Each
// group of keychain items (one keychain account) is therefore tied to one server by a binding item
// holding that server's origin. Items stored before bindings existed have none; they belong to the
// server the game is pointed at when they are first read, which writes the binding once, so an
// unchanged setup goes on as before. Another server keeps its own items under the account's name
// followed by "|" and its origin, and the first server's items stay as they are for when the
// player points back. Main thread only.

// The server as the client reaches it: lower-case scheme and host, and the port, https's 443 when
// none is given; user info, path, query and fragment are dropped. "" for a base that names no
// server (empty, no scheme or no host).
std::string UserAccountsBinding_Origin(std::string_view sBase);

// The origin of the server the client sends its requests to now.
std::string UserAccountsBinding_Current();

// What follows szAccount in the keychain account that holds the current server's items of the
// group: "" when szAccount's binding item (service szBindingService) names the current server or
// when there is none yet (then it is written: the group is adopted); "|" and the origin when the
// binding names another server, is empty or damaged. Without a server (no base address) nothing
// can be sent anywhere: "" and nothing is adopted.
std::string UserAccountsBinding_Suffix(const char* szAccount, const char* szBindingService);

// Ties szAccount's group to the current server, for items the current server has just issued
// there (nothing without a server).
void UserAccountsBinding_Bind(const char* szAccount, const char* szBindingService);
