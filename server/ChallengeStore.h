#pragma once
// What the store keeps of challenges: each one with its replay, its recipients and what they
// reported, read back as each player's mail.
#include <cstdint>
#include <string>
#include <vector>

struct StoreMail
{
	int nDirection = 0;   // 0 received, 1 sent
	int64_t nOtherUserId = 0;
	std::string sOtherName;
	int64_t nChallengeId = 0;
	int64_t nRecipientId = 0;
	std::string sTitle;
	std::string sMessage;
	int64_t nCreated = 0;
	int32_t nResult = 0;
	int32_t nPark = 0;
};

class ChallengeStore
{
public:
	virtual ~ChallengeStore() = default;

	virtual int64_t AddChallenge(int64_t nSenderId, const std::string& sTitle, const std::string& sMessage,
		int32_t nPark, int64_t nNow, const std::string& sReplay) = 0;
	virtual int64_t AddChallengeRecipient(int64_t nChallengeId, int64_t nUserId) = 0;
	virtual std::vector<StoreMail> ListMail(int64_t nUserId, int nMax) = 0;
	// The replay, for the sender or a recipient only.
	virtual bool GetChallengeReplay(int64_t nChallengeId, int64_t nUserId, std::string* pReplay) = 0;
	// Counts one report of the recipient; false when the user is no recipient of the challenge.
	virtual bool ReportChallengeResult(int64_t nChallengeId, int64_t nUserId, bool bWon, int32_t* pResult) = 0;
	// How many challenges the user sent from nSince to nUntil.
	virtual int CountChallengesSince(int64_t nUserId, int64_t nSince, int64_t nUntil = INT64_MAX) = 0;
};
