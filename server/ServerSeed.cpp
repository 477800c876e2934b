/*
 * Turns operator lines into store content: each line is split at its bars, its first field picks
 * the kind, and the other fields are checked before the store is called. Blank lines and lines
 * starting with # are skipped. The first line refused by a check or by the store ends the run, and
 * nothing here takes back the earlier ones. Accepted lines are tallied by kind for the summary.
 */
#include "server/ServerSeed.h"

#include "server/ScriptContext.h"

#include <map>
#include <sstream>
#include <vector>

namespace
{
const size_t k_nMaxSeedText = 255;

// Empty fields are kept, so there is one part more than there are bars: "news|a||" gives four, the
// last two empty. A bar cannot be escaped, so a text holding one changes the count and SeedLine
// refuses the line.
std::vector<std::string> SplitFields(const std::string& sLine)
{
	std::vector<std::string> parts;
	size_t nStart = 0;
	while (true)
	{
		const size_t nBar = sLine.find('|', nStart);
		parts.push_back(sLine.substr(nStart, nBar == std::string::npos ? std::string::npos : nBar - nStart));
		if (nBar == std::string::npos)
			return parts;
		nStart = nBar + 1;
	}
}

// A refused line as the operator's terminal is shown it: a file that is not text (a picture named
// by mistake, a line of megabytes) neither floods the terminal nor sends it control sequences.
std::string SeedLineShown(const std::string& sLine)
{
	const size_t k_nShownBytes = 120;
	std::string sShown = sLine.substr(0, k_nShownBytes);
	for (char& c : sShown)
	{
		if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
			c = '?';
	}
	return sLine.size() > k_nShownBytes ? sShown + "..." : sShown;
}

bool SeedLine(StoreOperations& store, const std::vector<std::string>& parts, int64_t nNow)
{
	const std::string& sKind = parts[0];
	int64_t an[5] = {};
	// Fills an from index 0 whatever nFirst is: fields 2 and 3 of a gift land in an[0] and an[1].
	// The index is not checked here, so parts.size() must be compared first.
	auto ints = [&](size_t nFirst, size_t nCount, int64_t nMin) {
		for (size_t i = 0; i < nCount; ++i)
		{
			if (!ScriptContext::ParseInt(parts[nFirst + i], nMin, INT32_MAX, &an[i]))
				return false;
		}
		return true;
	};
	auto shortTexts = [&](size_t nFirst, size_t nCount) {
		for (size_t i = 0; i < nCount; ++i)
		{
			if (parts[nFirst + i].size() > k_nMaxSeedText)
				return false;
		}
		return true;
	};
	if (sKind == "news" && parts.size() == 4)
		return parts[3].size() <= 1022 && shortTexts(1, 2) && store.AddNews(parts[1], parts[2], parts[3]) > 0;
	if (sKind == "gift" && parts.size() == 4)
	{
		// "*" skips the parse and leaves nUser at 0, below the minimum of 1 asked of a written id.
		int64_t nUser = 0;
		if (parts[1] != "*" && !ScriptContext::ParseInt(parts[1], 1, AccountStore::k_nMaxUserId, &nUser))
			return false;
		// The game credits a currency gift only with an amount above 0.
		return ints(2, 2, 0) && an[1] > 0 && store.AddGift(nUser, static_cast<int32_t>(an[0]), static_cast<int32_t>(an[1]), nNow) > 0;
	}
	if (sKind == "asset" && parts.size() == 5)
	{
		// The second number may be negative and the first may not, so ints, with its one minimum,
		// does not fit.
		if (!ScriptContext::ParseInt(parts[2], 0, INT32_MAX, &an[0]) || !ScriptContext::ParseInt(parts[3], INT32_MIN, INT32_MAX, &an[1]) ||
			parts[1].empty() || parts[4].empty() || !shortTexts(1, 1) || !shortTexts(4, 1))
			return false;
		return store.SetAsset({static_cast<int32_t>(an[0]), parts[1], static_cast<int32_t>(an[1]), parts[4]});
	}
	if (sKind == "video" && parts.size() == 9)
	{
		StoreVideo video;
		if (!ints(1, 5, INT32_MIN) || !shortTexts(6, 3))
			return false;
		video.nLevel = static_cast<int32_t>(an[0]);
		for (int i = 0; i < 4; ++i)
			video.anThousandths[i] = static_cast<int32_t>(an[1 + i]);
		video.sTitle = parts[6];
		video.sTag = parts[7];
		video.sVideoId = parts[8];
		return store.AddVideo(video) > 0;
	}
	return false;
}

std::string Counted(int nCount, const char* szOne, const char* szMany)
{
	return std::to_string(nCount) + " " + (nCount == 1 ? szOne : szMany);
}

// What the lines added so far come to, as the operator reads it.
std::string AddedSummary(const std::map<std::string, int>& added)
{
	auto count = [&added](const char* szKind) {
		const auto it = added.find(szKind);
		return it == added.end() ? 0 : it->second;
	};
	return Counted(count("news"), "news item", "news items") + ", " + Counted(count("gift"), "gift", "gifts") + ", " +
		Counted(count("asset"), "asset", "assets") + ", " + Counted(count("video"), "video challenge", "video challenges");
}
}

bool ServerSeed_Add(StoreOperations& store, const std::string& sLines, int64_t nNow, std::string* pError, std::string* pAdded)
{
	std::map<std::string, int> added;
	std::istringstream in(sLines);
	std::string sLine;
	// Skipped lines are numbered too, so a reported number matches the operator's text.
	for (int nLine = 1; std::getline(in, sLine); ++nLine)
	{
		// getline removes only the line feed; a carriage return left by CRLF text would end up in
		// the last field.
		if (!sLine.empty() && sLine.back() == '\r')
			sLine.pop_back();
		if (sLine.empty() || sLine[0] == '#')
			continue;
		const std::vector<std::string> parts = SplitFields(sLine);
		if (!SeedLine(store, parts, nNow))
		{
			if (pError)
				*pError = "line " + std::to_string(nLine) + " \"" + SeedLineShown(sLine) + "\"";
			if (pAdded)
				*pAdded = AddedSummary(added);
			return false;
		}
		// Only lines the store took get here, so parts[0] is one of the four kinds AddedSummary
		// looks up.
		++added[parts[0]];
	}
	if (pAdded)
		*pAdded = AddedSummary(added);
	return true;
}
