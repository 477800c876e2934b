/*
 * Picks the requested values out of a reply in one forward walk without copying: each value's end
 * is overwritten with a zero byte and the item points into the caller's buffer. The text must
 * therefore be writable and outlive the items, and cannot be walked again. Numbers are clamped
 * rather than overflowed.
 */
#include "online/JsonExtract.h"

#include <cstring>

namespace
{
bool Matches(const JsonItem& item, const char* pKey, size_t nLength)
{
	return item.szKey != nullptr && std::strlen(item.szKey) == nLength && std::memcmp(item.szKey, pKey, nLength) == 0;
}
}   // namespace

int64_t JsonExtract_ReadInteger(const char* szValue)
{
	const char* p = szValue;
	while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
	{
		p++;
	}
	bool bNegative = false;
	if (*p == '+' || *p == '-')
	{
		bNegative = *p == '-';
		p++;
	}
	// Accumulated as a negative number, whose range holds the most negative value.
	int64_t n = 0;
	bool bOverflow = false;
	for (; *p >= '0' && *p <= '9'; p++)
	{
		const int nDigit = *p - '0';
		// Tested before multiplying, since signed overflow is undefined. With n at
		// -922337203685477580 the digit 8 still fits and gives INT64_MIN, while 9 sets the flag.
		if (n < (INT64_MIN + nDigit) / 10)
		{
			bOverflow = true;
			continue;
		}
		n = n * 10 - nDigit;
	}
	if (bOverflow)
	{
		return bNegative ? INT64_MIN : INT64_MAX;
	}
	if (bNegative)
	{
		return n;
	}
	return n == INT64_MIN ? INT64_MAX : -n;
}

int JsonExtract(JsonItem* pItems, int nCount, char* szText)
{
	for (int i = 0; i < nCount; i++)
	{
		// nValue is not reset, so an item that is not found keeps the caller's number.
		pItems[i].szValue = nullptr;
		pItems[i].bFound = 0;
	}
	bool bMalformed = false;
	int nDepth = 0;
	char* p = szText;
	while (*p != '\0')
	{
		const char c = *p;
		if (c == '{')
		{
			nDepth++;
			p++;
			continue;
		}
		if (c == '}')
		{
			nDepth--;
			if (nDepth > 0)
			{
				p++;
				continue;
			}
			*p = '\0';
			break;
		}
		if (c != '"')
		{
			p++;
			continue;
		}

		char* pKey = p + 1;
		char* pKeyEnd = std::strchr(pKey, '"');
		if (pKeyEnd == nullptr || pKeyEnd[1] != ':')
		{
			bMalformed = true;
			break;
		}
		JsonItem* pItem = nullptr;
		for (int i = 0; i < nCount && pItem == nullptr; i++)
		{
			if (Matches(pItems[i], pKey, static_cast<size_t>(pKeyEnd - pKey)))
			{
				pItem = &pItems[i];
			}
		}

		char* pValue = pKeyEnd + 2;
		char* pValueEnd;
		bool bEndedWalk = false;
		if (*pValue == '"')
		{
			pValue++;
			pValueEnd = std::strchr(pValue, '"');
		}
		else if (*pValue == '{')
		{
			// The kept text has its opening brace but not the closing one: {"b":1} becomes {"b":1
			pValueEnd = std::strchr(pValue, '}');
		}
		else
		{
			pValueEnd = std::strpbrk(pValue, ",}");
			if (pValueEnd != nullptr && *pValueEnd == '}')
			{
				// This brace is about to be overwritten, so it is counted here; the walk will not
				// meet it again.
				nDepth--;
				bEndedWalk = nDepth == 0;
			}
		}
		if (pValueEnd == nullptr)
		{
			bMalformed = true;
			break;
		}
		*pValueEnd = '\0';
		if (pItem != nullptr)
		{
			pItem->bFound = 1;
			pItem->szValue = pValue;
			if (pItem->bIsText == 0)
			{
				pItem->nValue = JsonExtract_ReadInteger(pValue);
			}
		}
		if (bEndedWalk)
		{
			break;
		}
		char* pAfter = pValueEnd + 1;
		const char cAfter = *pAfter;
		if (cAfter == '\0')
		{
			break;
		}
		// A bare value's comma has already become its terminator, so in {"a":1,"b":2} the next
		// key's quote follows directly.
		if (cAfter == '"' || cAfter == '}')
		{
			p = pAfter;
		}
		else if (cAfter == ',' || cAfter == '\n' || cAfter == '\r')
		{
			p = pAfter + 1;
		}
		else
		{
			bMalformed = true;
			break;
		}
	}
	if (bMalformed)
	{
		return 1;
	}
	for (int i = 0; i < nCount; i++)
	{
		// One missing item fails the call, though the items found keep their values.
		if (pItems[i].bFound == 0)
		{
			return 1;
		}
	}
	return 0;
}
