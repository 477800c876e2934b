/*
 * Reads a language's table of words and composes the names of rotation tricks from it. The signs
 * and sizes of a trick's flips, board spin and body turn choose which words are joined and in what
 * order. TrickNames_ReadRules has to succeed on the map first, because TrickNames_Build fetches
 * words with at(), which throws on a missing key.
 */
#include "TrickNames.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
const char* const k_aszNeededKeys[] = {"flip+", "flip-", "count2", "count3", "count4", "turn1", "turn2",
	"turn3", "turn4", "spin", "spin1", "varial", "reverse", "body+", "body-", "vertical", "flipsonly"};

bool Fail(const char* szPath, int nLine, const char* szWhat)
{
	std::fprintf(stderr, "%s:%d: %s\n", szPath, nLine, szWhat);
	return false;
}

// The space goes in only between two non-empty parts, so callers can pass parts that don't apply.
std::string Join(const std::string& a, const std::string& b)
{
	return a.empty() ? b : b.empty() ? a : a + " " + b;
}
}   // namespace

bool TrickNames_ReadRules(const char* szPath, TrickNameWords& words)
{
	std::ifstream stream(szPath, std::ios::binary);
	if (!stream)
		return Fail(szPath, 0, "cannot be read");
	std::string sLine;
	for (int nLine = 1; std::getline(stream, sLine); nLine++)
	{
		// The stream is binary, so a CRLF file leaves its '\r' here, where it would otherwise end
		// up inside a name.
		if (!sLine.empty() && sLine.back() == '\r')
			sLine.pop_back();
		if (sLine.empty() || sLine[0] == '#')
			continue;
		const size_t nTab = sLine.find('\t');
		if (nTab == std::string::npos || nTab == 0 || nTab + 1 >= sLine.size())
			return Fail(szPath, nLine, "expected <key><TAB><words>");
		// emplace leaves an existing entry alone and reports it, so keys already in the caller's
		// map count as duplicates too.
		if (!words.emplace(sLine.substr(0, nTab), sLine.substr(nTab + 1)).second)
			return Fail(szPath, nLine, "key given twice");
	}
	for (const char* szKey : k_aszNeededKeys)
		if (words.count(szKey) == 0)
			return Fail(szPath, 0, (std::string("missing key ") + szKey).c_str());
	return true;
}

std::string TrickNames_Build(const TrickDesc& desc, bool bGoofy, const TrickNameWords& words)
{
	const auto Word = [&words](const std::string& sKey) { return words.at(sKey); };
	// One sign flips all three rotations: nFlips of 1 gives "flip+" for a regular rider and
	// "flip-" for a goofy one.
	const int32_t nMirror = bGoofy ? -1 : 1;
	const int32_t f = desc.nFlips * nMirror;
	const int32_t s = desc.nSpin * nMirror;
	const int32_t b = desc.nBody * nMirror;
	const auto Count = [&](int32_t n) { return n >= 2 && n <= 4 ? Word("count" + std::to_string(n)) : std::string(); };
	// The required keys cover turn1 to turn4 only.
	const auto Turn = [&](int32_t n) { return Word("turn" + std::to_string(std::abs(n))); };

	if (desc.nFlags & k_nTrickDescFlipsOnly)
		return Join(Count(std::abs(f)), Word("flipsonly"));

	const std::string sFlip = f == 0 ? std::string() : Join(Count(std::abs(f)), Word(f > 0 ? "flip+" : "flip-"));
	std::string sName;
	if (b == 0)
	{
		// The direction is said once, in front: s = -2 with f = 1 joins reverse, turn2, varial and
		// flip+.
		const std::string sSide = s < 0 ? Word("reverse") : std::string();
		if (s == 0)
			sName = sFlip;
		else if (f == 0)
			sName = Join(sSide, std::abs(s) == 1 ? Word("spin1") : Join(Turn(s), Word("spin")));
		else
			sName = Join(Join(sSide, std::abs(s) == 1 ? Word("varial") : Join(Turn(s), Word("varial"))), sFlip);
	}
	else
	{
		// The rider turns with the board; when the board turns further it spins on beneath him.
		sName = Join(Word(b > 0 ? "body+" : "body-"), Turn(b));
		// A board that turned exactly as far as the rider has no spin of its own to name. With b =
		// 1, s = 2 and f = 0 the name joins body+, turn1, turn2 and spin.
		if (s == b)
			sName = Join(sName, sFlip);
		else
			sName = Join(Join(sName, Turn(s)), f == 0 ? Word("spin") : Join(Word("varial"), sFlip));
	}
	if (desc.nFlags & k_nTrickDescVertical)
		sName = Join(Word("vertical"), sName);
	return sName;
}
