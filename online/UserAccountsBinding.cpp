/*
 * Reduces a server's base address to a normalised origin and compares it with the origin stored
 * beside a group of keychain items. The outcome is a suffix for the group's account name, so one
 * server's items are not looked up for another. The first lookup with a server set writes the
 * binding, so asking for a suffix can change the keychain.
 */
#include "online/UserAccountsBinding.h"

#include "media/Keychain.h"
#include "online/VlServer.h"

#include <cctype>
#include <cstring>

namespace
{
// Longer than any origin a base address can give; a longer item cannot name one.
constexpr int k_nBindingItemSize = 600;

std::string Lower(std::string_view s)
{
	std::string sLower(s);
	for (char& c : sLower)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return sLower;
}

bool IsSchemeChar(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool IsDigits(std::string_view s)
{
	// Five digits are enough for 65535, the highest port.
	if (s.empty() || s.size() > 5)
		return false;
	for (char c : s)
	{
		if (c < '0' || c > '9')
			return false;
	}
	return true;
}
}   // namespace

std::string UserAccountsBinding_Origin(std::string_view sBase)
{
	const size_t nSchemeEnd = sBase.find("://");
	if (nSchemeEnd == std::string_view::npos || nSchemeEnd == 0)
		return std::string();
	const std::string_view sScheme = sBase.substr(0, nSchemeEnd);
	for (char c : sScheme)
	{
		if (!IsSchemeChar(c))
			return std::string();
	}
	std::string_view sAuthority = sBase.substr(nSchemeEnd + 3);
	sAuthority = sAuthority.substr(0, sAuthority.find_first_of("/?#"));
	// The path is cut off already, so an "@" in it cannot count. The last "@" is used, so user
	// info that contains one is dropped whole.
	const size_t nAt = sAuthority.rfind('@');
	if (nAt != std::string_view::npos)
		sAuthority.remove_prefix(nAt + 1);
	// A bracketed address holds colons of its own; the port's colon follows the bracket.
	const size_t nHostEnd = !sAuthority.empty() && sAuthority[0] == '[' ? sAuthority.find(']') : 0;
	if (nHostEnd == std::string_view::npos)
		return std::string();
	// In "[a:b]:80" the bracket closes at index 4, so the search finds the colon at 5, not the one
	// at 2.
	const size_t nColon = sAuthority.find(':', nHostEnd);
	std::string_view sHost = sAuthority.substr(0, nColon);
	std::string_view sPort = nColon == std::string_view::npos ? std::string_view() : sAuthority.substr(nColon + 1);
	if (sHost.empty())
		return std::string();
	const std::string sSchemeLower = Lower(sScheme);
	if (sPort.empty() && sSchemeLower == "https")
		sPort = "443";
	else if (!sPort.empty() && !IsDigits(sPort))
		return std::string();
	// "0443" and "443" reach the same port.
	while (sPort.size() > 1 && sPort[0] == '0')
		sPort.remove_prefix(1);
	// With case, port and leading zeros settled, plain string equality is enough to compare
	// servers.
	std::string sOrigin = sSchemeLower + "://" + Lower(sHost);
	if (!sPort.empty())
		sOrigin += ":" + std::string(sPort);
	return sOrigin;
}

std::string UserAccountsBinding_Current()
{
	return UserAccountsBinding_Origin(VlServer_ScriptAddress(""));
}

std::string UserAccountsBinding_Suffix(const char* szAccount, const char* szBindingService)
{
	const std::string sOrigin = UserAccountsBinding_Current();
	if (sOrigin.empty())
		return std::string();
	char szBound[k_nBindingItemSize];
	std::memset(szBound, 0, sizeof(szBound));
	if (Keychain_GetKey(szAccount, szBindingService, szBound, sizeof(szBound)) != 1)
	{
		Keychain_SetKey(szAccount, szBindingService, sOrigin.c_str());
		return std::string();
	}
	if (sOrigin == szBound)
		return std::string();
	// An empty or damaged binding lands here too, so the items under the plain name are not used
	// for this server.
	return "|" + sOrigin;
}

void UserAccountsBinding_Bind(const char* szAccount, const char* szBindingService)
{
	const std::string sOrigin = UserAccountsBinding_Current();
	// Replaces a binding to another server, so the items under the plain name must be the current
	// server's by then.
	if (!sOrigin.empty())
		Keychain_SetKey(szAccount, szBindingService, sOrigin.c_str());
}
