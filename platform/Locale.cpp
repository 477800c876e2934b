#include "platform/Locale.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// POSIX locales name Chinese by region; language tags name it by script, which is what the
// game's language detection looks for.
std::string ChineseScriptTag(const std::string& sRegion)
{
	if (sRegion == "TW" || sRegion == "HK" || sRegion == "MO")
	{
		return "zh-Hant-" + sRegion;
	}
	return sRegion.empty() ? std::string("zh-Hans") : "zh-Hans-" + sRegion;
}

std::string TagFromLocale(std::string sLocale)
{
	// LANGUAGE may list several, separated by colons: the first is preferred.
	sLocale = sLocale.substr(0, sLocale.find(':'));
	// Drop ".UTF-8" and "@euro" style suffixes.
	sLocale = sLocale.substr(0, sLocale.find_first_of(".@"));
	if (sLocale.empty() || sLocale == "C" || sLocale == "POSIX")
	{
		return "en";
	}
	for (char& c : sLocale)
	{
		if (c == '_')
		{
			c = '-';
		}
	}
	if (sLocale.compare(0, 3, "zh-") == 0 && sLocale.find("Hans") == std::string::npos &&
		sLocale.find("Hant") == std::string::npos)
	{
		return ChineseScriptTag(sLocale.substr(3));
	}
	if (sLocale == "zh")
	{
		return ChineseScriptTag("");
	}
	return sLocale;
}
}   // namespace

void Locale_GetPreferredLanguageTag(char* szOut, int nSize)
{
	if (szOut == nullptr || nSize < 1)
	{
		return;
	}
	std::string sTag = "en";
	for (const char* szVariable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
	{
		const char* szValue = std::getenv(szVariable);
		if (szValue != nullptr && szValue[0] != '\0')
		{
			sTag = TagFromLocale(szValue);
			break;
		}
	}
	std::strncpy(szOut, sTag.c_str(), static_cast<size_t>(nSize - 1));
	szOut[nSize - 1] = '\0';
}
