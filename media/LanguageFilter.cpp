#include "media/LanguageFilter.h"

#include "media/File.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

WString* LanguageFilter_pstrBlackList = nullptr;
int LanguageFilter_nBlackListCount = 0;
WString* LanguageFilter_pstrWhiteList = nullptr;
int LanguageFilter_nWhiteListCount = 0;

namespace
{
constexpr size_t k_nWordMax = 31;   // longer list words match on their first 31 characters
constexpr wchar_t k_nEuro = 0x20AC;
// Every replaced character becomes a dash, whatever character the caller names: a name filtered
// on one screen and on another comes out alike.
constexpr char k_cDash = '-';

wchar_t WidenByte(unsigned char nByte)
{
	return nByte == 0x80 ? k_nEuro : static_cast<wchar_t>(nByte);
}

// The standard lower case of the "C" locale, safe for any character value.
wchar_t LowerWide(wchar_t c)
{
	return c >= 0 && c <= 0xFF ? static_cast<wchar_t>(std::tolower(static_cast<int>(c))) : c;
}

char LowerByte(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The words of a list file: one per LF-ended line, up to the first CR or LF. Lines without a word,
// and a last line without its LF, carry no word.
std::vector<std::wstring> ReadWords(const char* szName)
{
	std::vector<std::wstring> words;
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources))
	{
		return words;
	}
	const int nSize = file.GetSize();
	if (nSize <= 0)
	{
		return words;
	}
	std::vector<unsigned char> bytes(static_cast<size_t>(nSize));
	file.Read(bytes.data(), nSize);
	file.Close();

	std::wstring sWord;
	bool bInWord = true;
	for (unsigned char nByte : bytes)
	{
		if (nByte == '\n')
		{
			if (!sWord.empty())
			{
				words.push_back(sWord);
			}
			sWord.clear();
			bInWord = true;
		}
		else if (nByte == '\r')
		{
			bInWord = false;
		}
		else if (bInWord)
		{
			sWord += WidenByte(nByte);
		}
	}
	return words;
}

WString* MakeList(const std::vector<std::wstring>& words, int& nCount)
{
	nCount = static_cast<int>(words.size());
	if (nCount == 0)
	{
		return nullptr;
	}
	WString* pList = new WString[words.size()];
	for (size_t i = 0; i < words.size(); i++)
	{
		std::wstring sLower = words[i];
		for (wchar_t& c : sLower)
		{
			c = LowerWide(c);
		}
		pList[i] = sLower.c_str();
	}
	return pList;
}

// A list entry as used in a search: its first 31 characters.
std::wstring WideWord(const WString& entry)
{
	return std::wstring(entry.GetChars(), std::min<size_t>(entry.GetLength(), k_nWordMax));
}

// The byte form of a word, 0x80 standing for the euro sign as in the list files; characters
// beyond one byte cannot occur in a byte text, so such a word is left out (empty).
std::string ByteWord(const WString& entry)
{
	std::string sWord;
	for (wchar_t c : WideWord(entry))
	{
		if (c == k_nEuro)
		{
			sWord += static_cast<char>(0x80);
		}
		else if (c > 0 && c <= 0xFF)
		{
			sWord += static_cast<char>(c);
		}
		else
		{
			return std::string();
		}
	}
	return sWord;
}

// A word made only of the replacement character would be found again in its own replacement.
template <typename String, typename Char>
bool IsUsableBlackWord(const String& sWord, Char cReplacement)
{
	for (Char c : sWord)
	{
		if (c != cReplacement)
		{
			return true;
		}
	}
	return false;
}

// The filter over a lower-case copy whose positions match the text; String is std::string or
// std::wstring and the word lists are given in the same form.
template <typename String, typename Char>
void Filter(String& sText, String& sLower, const std::vector<String>& blackWords,
	const std::vector<String>& whiteWords, Char cReplacement)
{
	for (const String& sBlack : blackWords)
	{
		if (!IsUsableBlackWord(sBlack, cReplacement))
		{
			continue;
		}
		size_t nSearch = 0;
		for (;;)
		{
			const size_t nFound = sLower.find(sBlack, nSearch);
			if (nFound == String::npos)
			{
				break;
			}
			const size_t nEnd = nFound + sBlack.size();
			bool bProtected = false;
			for (const String& sWhite : whiteWords)
			{
				if (sWhite.empty())
				{
					continue;
				}
				// Only an occurrence starting in [nEnd - its length, nFound] can hold this one; it may
				// start before the search start when an earlier occurrence was protected by it.
				const size_t nFrom = nEnd >= sWhite.size() ? nEnd - sWhite.size() : 0;
				const size_t nWhite = sLower.find(sWhite, nFrom);
				if (nWhite != String::npos && nWhite <= nFound)
				{
					bProtected = true;
					break;
				}
			}
			if (bProtected)
			{
				// Not behind the white word: an occurrence may start inside it and end outside.
				nSearch = nFound + 1;
				continue;
			}
			for (size_t i = nFound; i < nEnd; i++)
			{
				sText[i] = cReplacement;
				sLower[i] = cReplacement;
			}
			nSearch = 0;
		}
	}
}
}   // namespace

void LanguageFilter_Finalise()
{
	delete[] LanguageFilter_pstrBlackList;
	delete[] LanguageFilter_pstrWhiteList;
	LanguageFilter_pstrBlackList = nullptr;
	LanguageFilter_pstrWhiteList = nullptr;
	LanguageFilter_nBlackListCount = 0;
	LanguageFilter_nWhiteListCount = 0;
}

void LanguageFilter_Initialise()
{
	LanguageFilter_Finalise();
	LanguageFilter_pstrBlackList = MakeList(ReadWords("badwords.txt"), LanguageFilter_nBlackListCount);
	LanguageFilter_pstrWhiteList = MakeList(ReadWords("goodwords.txt"), LanguageFilter_nWhiteListCount);
}

void LanguageFilter_ReplaceWithCharacter(char* szText, char)
{
	if (szText == nullptr || szText[0] == '\0')
	{
		return;
	}
	std::vector<std::string> blackWords;
	std::vector<std::string> whiteWords;
	for (int i = 0; i < LanguageFilter_nBlackListCount; i++)
	{
		blackWords.push_back(ByteWord(LanguageFilter_pstrBlackList[i]));
	}
	for (int i = 0; i < LanguageFilter_nWhiteListCount; i++)
	{
		whiteWords.push_back(ByteWord(LanguageFilter_pstrWhiteList[i]));
	}
	std::string sText = szText;
	std::string sLower = sText;
	for (char& c : sLower)
	{
		c = LowerByte(c);
	}
	Filter(sText, sLower, blackWords, whiteWords, k_cDash);
	std::memcpy(szText, sText.data(), sText.size());
}

void LanguageFilter_ReplaceWithCharacter(WString& text, wchar_t)
{
	if (text.GetChars() == nullptr || text.GetLength() == 0)
	{
		return;
	}
	std::vector<std::wstring> blackWords;
	std::vector<std::wstring> whiteWords;
	for (int i = 0; i < LanguageFilter_nBlackListCount; i++)
	{
		blackWords.push_back(WideWord(LanguageFilter_pstrBlackList[i]));
	}
	for (int i = 0; i < LanguageFilter_nWhiteListCount; i++)
	{
		whiteWords.push_back(WideWord(LanguageFilter_pstrWhiteList[i]));
	}
	std::wstring sText(text.GetChars(), text.GetLength());
	std::wstring sLower = sText;
	for (wchar_t& c : sLower)
	{
		c = LowerWide(c);
	}
	Filter(sText, sLower, blackWords, whiteWords, static_cast<wchar_t>(k_cDash));
	text = sText.c_str();
}
