#pragma once
// The scripts of accounts and logins: making an account (or logging a social identity in), logging
// in, names and social links, and whether the server is there.
#include "server/ScriptContext.h"

void AccountScripts_AddUser(ScriptContext& ctx);
void AccountScripts_Login(ScriptContext& ctx);
void AccountScripts_UpdateUser(ScriptContext& ctx);
void AccountScripts_GetUserInfo(ScriptContext& ctx);
void AccountScripts_ChangeFacebook(ScriptContext& ctx);
void AccountScripts_GetServerStatus(ScriptContext& ctx);
