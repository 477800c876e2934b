#include "server/ChallengeScripts.h"

#include "server/DisplayName.h"
#include "server/ServerDates.h"

#include "protocol/BoardKeys.h"
#include "protocol/ReplayBlob.h"

#include <algorithm>

namespace
{
const int32_t k_nChallengeMagic = 1000;
const int k_nMaxMail = 30;
const int k_nMaxAddressees = 100;
const size_t k_nMaxChallengeText = 255;

struct Addressee { int32_t nSocial; std::string_view sId; };

// A challenge's title and message are shown in other players' mail lists as names are: they
// follow the display-name rules, so no control byte or terminal escape reaches anyone.
bool AreChallengeTextsValid(std::string_view sTitle, std::string_view sMessage)
{
	return DisplayName_IsValid(sTitle) && DisplayName_IsValid(sMessage);
}

// The players here the addressees name, each once however often and by whichever id they are
// named; names of nobody are passed over.
std::vector<int64_t> FindRecipients(ScriptContext& ctx, const std::vector<Addressee>& addressees)
{
	std::vector<int64_t> recipients;
	for (const Addressee& addressee : addressees)
	{
		int64_t nId = 0, nRecipient = 0;
		std::string sName;
		if (!ScriptContext::ParseInt(addressee.sId, 1, INT64_MAX / 2, &nId))
			continue;
		if (addressee.nSocial == 1)
		{
			StoreSocialUser socialUser;
			if (ctx.store.GetSocialUser(nId, &socialUser))
				nRecipient = socialUser.nLinkedUserId;
		}
		else if (addressee.nSocial == 0 && ctx.store.GetUserName(nId, &sName))
			nRecipient = nId;
		if (nRecipient > 0 && std::find(recipients.begin(), recipients.end(), nRecipient) == recipients.end())
			recipients.push_back(nRecipient);
	}
	return recipients;
}
}

void ChallengeScripts_SendChallenge(ScriptContext& ctx)
{
	WireReader reader(reinterpret_cast<const uint8_t*>(ctx.request.sBody.data()), ctx.request.sBody.size());
	int32_t nMagic = 0, nGameId = 0, nCount = 0, nPark = 0;
	std::string_view sUserId, sCredential, sTitle, sMessage;
	int64_t nUserId = 0;
	if (!reader.TryReadI32(&nMagic) || nMagic != k_nChallengeMagic || !reader.TryReadI32(&nGameId) ||
		!reader.ReadText(&sUserId) || !reader.ReadText(&sCredential) || !reader.ReadText(&sTitle) ||
		!reader.ReadText(&sMessage) || !reader.TryReadI32(&nCount) || nCount < 0 || nCount > k_nMaxAddressees ||
		sTitle.size() > k_nMaxChallengeText || sMessage.size() > k_nMaxChallengeText ||
		!ScriptContext::ParseInt(sUserId, INT64_MIN / 2, INT64_MAX / 2, &nUserId))
	{
		ctx.Malformed();
		return;
	}
	std::vector<Addressee> addressees;
	for (int32_t i = 0; i < nCount; ++i)
	{
		Addressee addressee{};
		if (!reader.TryReadI32(&addressee.nSocial) || !reader.ReadText(&addressee.sId))
		{
			ctx.Malformed();
			return;
		}
		addressees.push_back(addressee);
	}
	const uint8_t* pReplay = nullptr;
	size_t nReplayLength = 0;
	// A challenge is skated in one of the game's parks, which its receivers load to take it up.
	if (!reader.TryReadI32(&nPark) || !BoardKeys_IsPark(nPark) ||
		!ScriptContext::ReadReplayTail(reader, &pReplay, &nReplayLength) ||
		!AreChallengeTextsValid(sTitle, sMessage))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.AcceptReplayPost(nUserId, sCredential, pReplay, nReplayLength))
		return;
	// Every receiver plays the header's values: one no run can reach is refused here.
	if (!ReplayBlob_ChallengeInRange(pReplay))
	{
		ctx.Malformed();
		return;
	}
	// A challenge that reaches nobody is kept for nobody: its replay would only take room.
	const std::vector<int64_t> recipients = FindRecipients(ctx, addressees);
	if (recipients.empty())
	{
		ctx.NotFound();
		return;
	}
	if (!ctx.MaySendChallenge(nUserId, nReplayLength))
		return;
	// The challenge and every recipient are kept together: a challenge is never answered as sent
	// while some of the players it names would never see it.
	StoreOperations::Write write(ctx.store);
	const int64_t nChallengeId = ctx.store.AddChallenge(nUserId, std::string(sTitle), std::string(sMessage), nPark,
		ctx.nNow, std::string(reinterpret_cast<const char*>(pReplay), nReplayLength));
	bool bKept = nChallengeId > 0;
	for (size_t i = 0; bKept && i < recipients.size(); ++i)
		bKept = ctx.store.AddChallengeRecipient(nChallengeId, recipients[i]) > 0;
	if (!bKept || !write.Commit())
	{
		ctx.Error(500);
		return;
	}
	ctx.Json(JsonWriter().Int("challengeId", nChallengeId));
}

void ChallengeScripts_GetChallenges(ScriptContext& ctx)
{
	int64_t nMax = 0, nUserId = 0;
	if (!ctx.IntField("maxNumChallenges", 0, INT32_MAX, &nMax))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	const std::vector<StoreMail> mail = ctx.store.ListMail(nUserId, std::min<int>(static_cast<int>(nMax), k_nMaxMail));
	WireWriter writer;
	writer.WriteI32(k_nChallengeMagic);
	writer.WriteI32(0);
	writer.WriteI32(0);
	writer.WriteI32(static_cast<int32_t>(mail.size()));
	for (const StoreMail& item : mail)
	{
		writer.WriteI32(item.nDirection);
		writer.WriteTerminatedText(std::to_string(item.nOtherUserId));
		writer.WriteTerminatedText(item.sOtherName);
		writer.WriteTerminatedText(std::to_string(item.nChallengeId));
		writer.WriteTerminatedText(std::to_string(item.nRecipientId));
		writer.WriteTerminatedText(item.sTitle);
		writer.WriteTerminatedText(item.sMessage);
		writer.WriteTerminatedText("");
		writer.WriteTerminatedText(ServerDates_Format(item.nCreated, false));
		writer.WriteI32(item.nResult);
		writer.WriteI32(item.nPark);
	}
	ctx.Binary(writer);
}

void ChallengeScripts_GetChallenge(ScriptContext& ctx)
{
	int64_t nChallengeId = 0, nUserId = 0;
	if (!ctx.IntField("challengeId", INT64_MIN / 2, INT64_MAX / 2, &nChallengeId))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	std::string sReplay;
	if (!ctx.store.GetChallengeReplay(nChallengeId, nUserId, &sReplay) || sReplay.empty())
	{
		ctx.NotFound();
		return;
	}
	ctx.Binary(sReplay);
}

void ChallengeScripts_SetChallengeResult(ScriptContext& ctx)
{
	int64_t nChallengeId = 0, nReport = 0, nUserId = 0;
	if (!ctx.IntField("challengeId", INT64_MIN / 2, INT64_MAX / 2, &nChallengeId) ||
		!ctx.IntField("challengeResult", INT32_MIN, INT32_MAX, &nReport))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	int32_t nResult = 0;
	if (!ctx.store.ReportChallengeResult(nChallengeId, nUserId, nReport == 1, &nResult))
	{
		ctx.NotFound();
		return;
	}
	ctx.Json(JsonWriter().Int("result", nResult));
}
