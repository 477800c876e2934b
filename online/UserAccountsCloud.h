#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The cloud copies of own accounts, which the player's devices share: each holds a credential that
// opens the account on the server that issued it, and the devices need not all be pointed at one
// server. So every copy names its server in its sub-key, "<user id>|<origin>" (the origin as
// UserAccountsBinding_Origin gives it), in both dictionaries (masked credential, display name),
// and a device offers and sends only the copies of the server it is pointed at. Copies stored
// before that are under the bare user id; the first device that meets one while pointed at a
// server adopts it for that server once: the sub-key "<user id>|" records the adopting server and
// the copy is made under that server's sub-key. The record and the copy go into the dictionary in
// one write, so no device can see one without the other. A bare copy whose record names another
// server, or is empty or damaged, is never offered, rewritten or removed here; older games, which
// read only bare user ids, see the adopted copies as before and none of the named ones. Without a
// server (no base address) nothing is read, written or removed. Main thread only.

// The current server's own account known from the cloud.
struct UserAccountsCloudEntry
{
	int64_t nUserId = -1;
	int32_t nPosition = 0;              // the place of its sub-key in the credentials' dictionary
	char szCredential[256] = {};        // unmasked
	char szDisplayName[256] = {};
};

// The sub-key of the current server's copy of the account: "" without a server.
std::string UserAccountsCloud_SubKey(int64_t nUserId);

// Mirrors an own account of the current server: its masked credential and name under the
// server's sub-key, each written only when it differs. A bare copy of that user id that nobody has
// adopted and that holds the same credential can only be this account's copy from before: it is
// recorded as this server's, so no device pointed elsewhere adopts it.
void UserAccountsCloud_Put(int64_t nUserId, const char* szMaskedCredential, const char* szName);

// The current server's accounts, in dictionary order, after the bare copies nobody has adopted yet
// have been adopted for it. Only sub-keys with a positive decimal user id and credentials of two
// characters or more; empty while the store is not enabled or without a server.
std::vector<UserAccountsCloudEntry> UserAccountsCloud_List();

// Removes the current server's copy of the account from both dictionaries, and the bare copy of
// that user id when it is this server's (adopted by it, or by nobody yet: this server is the first
// to touch it), with its record; then synchronises the store.
void UserAccountsCloud_Remove(int64_t nUserId);
