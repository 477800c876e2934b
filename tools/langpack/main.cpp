// langpack: turns a language's text source into the game's language file.
//
//   langpack [--tricks <rules>] <source.txt> <output.bin>
//
// Source: UTF-8, one text a line as "<id><TAB><text>"; empty lines and lines starting with '#' are
// skipped. In a text, "\n" is a line break, "\t" a tab, "\\" a backslash and "\uXXXX" the 16-bit
// unit XXXX (the in-text colour codes, for example). Ids missing between others become empty texts.
//
// --tricks adds the names of the rotation tricks, made from the trick table and the words of the
// rules file (TrickNames.h); the source then gives only the names of the other tricks.

#include "TrickNames.h"
#include "media/File.h"
#include "media/LanguageFileFormat.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr long k_nMaxTextId = 65535;

bool Fail(const char* szSource, int nLine, const char* szWhat)
{
	std::fprintf(stderr, "%s:%d: %s\n", szSource, nLine, szWhat);
	return false;
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
	{
		return c - '0';
	}
	if (c >= 'a' && c <= 'f')
	{
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F')
	{
		return c - 'A' + 10;
	}
	return -1;
}

// Decodes one UTF-8 sequence at s[i], moving i past it; -1 for a malformed one.
long DecodeUtf8(const std::string& s, size_t& i)
{
	const unsigned char c = static_cast<unsigned char>(s[i++]);
	if (c < 0x80)
	{
		return c;
	}
	int nMore = 0;
	long nCode = 0;
	long nMinimum = 0;
	if ((c & 0xE0) == 0xC0)
	{
		nMore = 1, nCode = c & 0x1F, nMinimum = 0x80;
	}
	else if ((c & 0xF0) == 0xE0)
	{
		nMore = 2, nCode = c & 0x0F, nMinimum = 0x800;
	}
	else if ((c & 0xF8) == 0xF0)
	{
		nMore = 3, nCode = c & 0x07, nMinimum = 0x10000;
	}
	else
	{
		return -1;
	}
	for (int k = 0; k < nMore; k++)
	{
		if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
		{
			return -1;
		}
		nCode = (nCode << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
	}
	if (nCode < nMinimum || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF))
	{
		return -1;
	}
	return nCode;
}

// The text's 16-bit units (characters beyond 16 bits as surrogate pairs), or false.
bool ParseText(const std::string& sText, std::vector<uint16_t>& units, const char* szSource, int nLine)
{
	for (size_t i = 0; i < sText.size();)
	{
		if (sText[i] == '\\')
		{
			if (i + 1 >= sText.size())
			{
				return Fail(szSource, nLine, "backslash at the end of a text");
			}
			const char cEscape = sText[i + 1];
			i += 2;
			if (cEscape == 'n')
			{
				units.push_back(10);
			}
			else if (cEscape == 't')
			{
				units.push_back(9);
			}
			else if (cEscape == '\\')
			{
				units.push_back('\\');
			}
			else if (cEscape == 'u')
			{
				int nUnit = 0;
				for (int k = 0; k < 4; k++)
				{
					const int nDigit = i < sText.size() ? HexValue(sText[i++]) : -1;
					if (nDigit < 0)
					{
						return Fail(szSource, nLine, "\\u needs four hexadecimal digits");
					}
					nUnit = nUnit * 16 + nDigit;
				}
				if (nUnit == 0)
				{
					return Fail(szSource, nLine, "a text cannot hold the character 0");
				}
				units.push_back(static_cast<uint16_t>(nUnit));
			}
			else
			{
				return Fail(szSource, nLine, "unknown escape");
			}
			continue;
		}
		const long nCode = DecodeUtf8(sText, i);
		if (nCode <= 0)
		{
			return Fail(szSource, nLine, nCode == 0 ? "a text cannot hold the character 0" : "malformed UTF-8");
		}
		if (nCode > 0xFFFF)
		{
			units.push_back(static_cast<uint16_t>(0xD800 + ((nCode - 0x10000) >> 10)));
			units.push_back(static_cast<uint16_t>(0xDC00 + ((nCode - 0x10000) & 0x3FF)));
		}
		else
		{
			units.push_back(static_cast<uint16_t>(nCode));
		}
	}
	return true;
}

bool ReadSource(const char* szSource, std::map<long, std::vector<uint16_t>>& texts)
{
	std::ifstream stream(szSource, std::ios::binary);
	if (!stream)
	{
		return Fail(szSource, 0, "cannot be read");
	}
	std::string sLine;
	for (int nLine = 1; std::getline(stream, sLine); nLine++)
	{
		if (!sLine.empty() && sLine.back() == '\r')
		{
			sLine.pop_back();
		}
		if (sLine.empty() || sLine[0] == '#')
		{
			continue;
		}
		const size_t nTab = sLine.find('\t');
		if (nTab == std::string::npos || nTab == 0 || nTab > 6)
		{
			return Fail(szSource, nLine, "expected <id><TAB><text>");
		}
		long nId = 0;
		for (size_t k = 0; k < nTab; k++)
		{
			if (sLine[k] < '0' || sLine[k] > '9')
			{
				return Fail(szSource, nLine, "the id must be a number");
			}
			nId = nId * 10 + (sLine[k] - '0');
		}
		if (nId > k_nMaxTextId)
		{
			return Fail(szSource, nLine, "id too large");
		}
		if (texts.count(nId) != 0)
		{
			return Fail(szSource, nLine, "id given twice");
		}
		std::vector<uint16_t>& units = texts[nId];
		if (!ParseText(sLine.substr(nTab + 1), units, szSource, nLine))
		{
			return false;
		}
	}
	return true;
}

// Both stances' names of every trick with a rotation, at their text ids.
bool AddTrickNames(const char* szRules, std::map<long, std::vector<uint16_t>>& texts)
{
	TrickNameWords words;
	if (!TrickNames_ReadRules(szRules, words))
	{
		return false;
	}
	for (int32_t nTrick = 0; nTrick < k_nNumTricks; nTrick++)
	{
		const TrickDesc* pDesc = Trick_FindDesc(nTrick);
		if (!pDesc)
		{
			continue;
		}
		for (const bool bGoofy : {false, true})
		{
			const long nId = Trick_GetNameId(nTrick, bGoofy);
			if (texts.count(nId) != 0)
			{
				return Fail(szRules, 0, "the source gives a trick name that the rules make");
			}
			if (!ParseText(TrickNames_Build(*pDesc, bGoofy, words), texts[nId], szRules, 0))
			{
				return false;
			}
		}
	}
	return true;
}

bool WriteLanguageFile(const char* szOutput, const std::map<long, std::vector<uint16_t>>& texts)
{
	const long nCount = texts.empty() ? 0 : texts.rbegin()->first + 1;
	File file;
	if (!file.LoadFromPath(szOutput, File::eModeWrite))
	{
		return Fail(szOutput, 0, "cannot be written");
	}
	file.WriteS32(static_cast<int32_t>(nCount + k_nLanguageFileStartValue));
	uint16_t nSum = k_nLanguageFileStartValue;
	const auto PutUnit = [&](uint16_t nCharacter) {
		nSum = static_cast<uint16_t>(nSum + nCharacter);
		file.WriteU8(static_cast<uint8_t>(nSum & 0xFF));
		file.WriteU8(static_cast<uint8_t>(nSum >> 8));
	};
	for (long nId = 0; nId < nCount; nId++)
	{
		const auto it = texts.find(nId);
		if (it != texts.end())
		{
			for (uint16_t nCharacter : it->second)
			{
				PutUnit(nCharacter);
			}
		}
		PutUnit(0);
	}
	if (!file.Close())
	{
		return Fail(szOutput, 0, "could not be written completely");
	}
	return true;
}
}   // namespace

int main(int argc, char** argv)
{
	const char* szRules = nullptr;
	if (argc == 5 && std::string(argv[1]) == "--tricks")
	{
		szRules = argv[2];
		argv += 2;
		argc -= 2;
	}
	if (argc != 3)
	{
		std::fprintf(stderr, "usage: langpack [--tricks <rules>] <source.txt> <output.bin>\n");
		return 2;
	}
	std::map<long, std::vector<uint16_t>> texts;
	if (!ReadSource(argv[1], texts) || (szRules && !AddTrickNames(szRules, texts)) ||
		!WriteLanguageFile(argv[2], texts))
	{
		return 1;
	}
	return 0;
}
