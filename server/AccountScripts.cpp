/*
 * Answers the account requests: each function reads its fields from the ScriptContext, checks the
 * user or the social token, works on the store and replies in JSON or with an error. AddUser gives
 * out a new credential, while Login returns the one the client sent. Some refusals are no errors:
 * UpdateUser, GetUserInfo and ChangeFacebook report them inside a normal reply.
 */
#include "server/AccountScripts.h"

#include "server/DisplayName.h"
#include "server/SecretDigest.h"

namespace
{
const char* const k_szNewPlayerName = "Player";

// A new credential for the user, written into the login reply.
bool LoginReply(ScriptContext& ctx, int64_t nUserId, bool bNewUser)
{
	// The plain secret goes only into the reply; the store gets its digest. AddUser calls this
	// with its write open and answers 500 on false.
	std::string sCredential, sName;
	uint8_t aDigest[32];
	if (!SecretDigest_MakeSecret(&sCredential) || !ctx.store.GetUserName(nUserId, &sName))
		return false;
	SecretDigest_Compute(sCredential, aDigest);
	if (!ctx.store.AddCredential(nUserId, aDigest, ctx.nNow))
		return false;
	ctx.Json(JsonWriter().Int("userId", nUserId).Text("userSuh", sCredential).Text("displayName", sName)
		.Int("newUser", bNewUser ? 1 : 0));
	return true;
}
}

void AccountScripts_AddUser(ScriptContext& ctx)
{
	const std::string* psToken = ctx.Field("facebookAT");
	StoreSocialUser socialUser;
	// Without a token the lookup is skipped and socialUser keeps its link of 0. A token that finds
	// nobody is refused, not turned into a plain new account.
	if (psToken && !ctx.social.FindByToken(*psToken, &socialUser))
	{
		ctx.Forbidden();
		return;
	}
	// A social identity's own account logs in again; anything else makes an account, which each
	// address may do a few times a minute.
	const bool bNew = !psToken || socialUser.nLinkedUserId <= 0;
	if (bNew && !AccountLedger::MayMakeAccount(ctx.store, ctx.sClientAddress, ctx.limits, ctx.nNow))
	{
		ctx.TooMany();
		return;
	}
	if (!ctx.HasRoom(bNew))
		return;
	// The account, its link and its first credential are kept together or not at all: a reply
	// that failed leaves no account behind that nobody can log in to.
	StoreOperations::Write write(ctx.store);
	int64_t nUserId = 0;
	if (!bNew)
		nUserId = socialUser.nLinkedUserId;
	else if (psToken)
	{
		nUserId = ctx.store.AddUser(DisplayName_FromUtf8(socialUser.sName), ctx.nNow);
		// A failed link clears the id, which leads to the 500 below before anything is committed.
		if (nUserId && !ctx.store.LinkSocialUser(socialUser.nId, nUserId))
			nUserId = 0;
	}
	else
		nUserId = ctx.store.AddUser(k_szNewPlayerName, ctx.nNow);
	// The order matters: the commit is reached only once the credential is stored and the reply
	// built.
	if (!nUserId || !LoginReply(ctx, nUserId, bNew) || !write.Commit())
	{
		ctx.Error(500);
		return;
	}
	// Noted after the commit, so a failed attempt does not use up the address's share.
	if (bNew)
		AccountLedger::NoteAccountMade(ctx.store, ctx.sClientAddress, ctx.nNow);
	else
		ctx.NoteLogin(nUserId);
}

void AccountScripts_Login(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	if (!ctx.RequireUser(&nUserId))
		return;
	// An id of zero or below gets no login, even when RequireUser lets it pass.
	if (nUserId <= 0)
	{
		ctx.Forbidden();
		return;
	}
	std::string sName;
	if (!ctx.store.GetUserName(nUserId, &sName))
	{
		ctx.Error(500);
		return;
	}
	// No credential is added here, so repeated logins do not push older ones out of the store's
	// limit per user.
	ctx.Json(JsonWriter().Int("userId", nUserId).Text("userSuh", *ctx.Field("userSuh")).Text("displayName", sName)
		.Int("newUser", 0));
}

void AccountScripts_UpdateUser(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	const std::string* psName = ctx.Field("displayName");
	const std::string* psToken = ctx.Field("facebookAT");
	if (!psName && !psToken)
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	// One bit for each part: 1 for the name, 2 for the social link, 3 when both failed. A failed
	// name does not stop the link from being tried.
	int nErrors = 0;
	if (psName)
	{
		if (!DisplayName_IsValid(*psName) || !ctx.store.SetUserName(nUserId, *psName))
			nErrors |= 1;
	}
	if (psToken)
	{
		StoreSocialUser socialUser;
		// An identity linked to another account is not taken over here; ChangeFacebook does that.
		const bool bFree = ctx.social.FindByToken(*psToken, &socialUser) &&
			(socialUser.nLinkedUserId == 0 || socialUser.nLinkedUserId == nUserId);
		if (!bFree || !ctx.store.LinkSocialUser(socialUser.nId, nUserId))
			nErrors |= 2;
	}
	std::string sName;
	StoreSocialUser linked;
	// Read back from the store, so that a refused name is answered with the one still kept.
	ctx.store.GetUserName(nUserId, &sName);
	ctx.Json(JsonWriter().Int("userId", nUserId).Text("displayName", sName)
		.Int("hasFacebook", ctx.store.FindSocialUserOfUser(nUserId, &linked) ? 1 : 0).Int("hasTwitter", 0)
		.Int("errors", nErrors));
}

void AccountScripts_GetUserInfo(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	const std::string* psToken = ctx.Field("facebookAT");
	// A token goes before userId. An unknown or unlinked one leaves the id 0 and is answered with
	// exists 0.
	if (psToken)
	{
		StoreSocialUser socialUser;
		if (ctx.social.FindByToken(*psToken, &socialUser))
			nUserId = socialUser.nLinkedUserId;
	}
	else if (!ctx.IntField("userId", INT64_MIN / 2, INT64_MAX / 2, &nUserId))
	{
		ctx.Malformed();
		return;
	}
	std::string sName;
	if (nUserId > 0 && ctx.store.GetUserName(nUserId, &sName))
		ctx.Json(JsonWriter().Int("userId", nUserId).Int("exists", 1).Text("displayName", sName));
	else
		ctx.Json(JsonWriter().Int("userId", -1).Int("exists", 0).Text("displayName", ""));
}

void AccountScripts_ChangeFacebook(ScriptContext& ctx)
{
	const std::string* psToken = ctx.Field("facebookAT");
	int64_t nUserId = 0;
	if (!psToken)
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	StoreSocialUser socialUser;
	if (!ctx.social.FindByToken(*psToken, &socialUser))
	{
		ctx.Forbidden();
		return;
	}
	// The identity's present link is not looked at, so it can move here from another account.
	ctx.Json(JsonWriter().Int("success", ctx.store.LinkSocialUser(socialUser.nId, nUserId) ? 1 : 0));
}

void AccountScripts_GetServerStatus(ScriptContext& ctx)
{
	ctx.Json(JsonWriter().Int("exists", 1));
}
