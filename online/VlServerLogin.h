#pragma once

// The logins of the server client, all on request slot 2: an own account's login, a new own
// account, and the social-network login with the session's access token. The server's reply
// (or a failed connection) settles the login and calls the account-change or login-failure
// callback. Main thread only.

// Logs out first unless logged out; login type own account, status logging in; posts login.php
// with the current user id and credential.
void VlServer_Login();
// Logs out first unless logged out; login type own account, the status stays logged out; posts
// addUser.php with only the game id.
void VlServer_LoginWithNewUser();
// Logs out first when logged in; login type social, status logging in. Without the social glue
// the login fails at once; without an open session the glue's login is asked for and its session
// event comes back to the client; with one, slot 2 is taken over (a request under way there is
// forgotten, its reply no longer finds the slot) and addUser.php is posted with the token.
void VlServer_LoginWithFacebook();
// Social logout, a login under way on slot 2 cancelled, status logged out and the account-change
// callback.
void VlServer_Logout();

// Slot 14 with the social session's access token, whatever the login.
bool VlServer_GetFacebookUserInfo();
// Slot 12: the current user id and credential with the social session's access token, whatever
// the login.
bool VlServer_AttachFacebookAccount();
