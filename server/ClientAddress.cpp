/*
 * Finds the address a request is held to come from, and turns an address into the key its accounts
 * are counted under. ClientAddress_Of reads the forwarded header only when the peer matches a
 * listed proxy as exact text, and otherwise keeps the peer. ClientAddress_Key works on parsed
 * bytes, so different spellings of one address share a key.
 */
#include "server/ClientAddress.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const char* const k_szThisMachine = "this machine";
const char* const k_szOtherLoopback = "other loopback addresses";
const size_t k_nMaxAddressText = 64;

std::string Trimmed(const std::string& s)
{
	const size_t nFirst = s.find_first_not_of(" \t");
	if (nFirst == std::string::npos)
		return std::string();
	return s.substr(nFirst, s.find_last_not_of(" \t") - nFirst + 1);
}

// The last entry of the request's last X-Forwarded-For field: a proxy appends to what arrived.
std::string LastForwarded(const ServerRequest& request)
{
	const std::string* psField = nullptr;
	for (const auto& [sKey, sValue] : request.headers)
	{
		// There is no break, so a later field of this name replaces an earlier one.
		if (strcasecmp(sKey.c_str(), "X-Forwarded-For") == 0)
			psField = &sValue;
	}
	if (!psField)
		return std::string();
	const size_t nComma = psField->rfind(',');
	return Trimmed(nComma == std::string::npos ? *psField : psField->substr(nComma + 1));
}
}

bool ClientAddress_IsValid(const std::string& sAddress)
{
	unsigned char aBytes[16];
	return !sAddress.empty() && sAddress.size() < k_nMaxAddressText &&
		(inet_pton(AF_INET, sAddress.c_str(), aBytes) == 1 || inet_pton(AF_INET6, sAddress.c_str(), aBytes) == 1);
}

std::string ClientAddress_Of(const ServerRequest& request, const std::vector<std::string>& trustedProxies)
{
	if (std::find(trustedProxies.begin(), trustedProxies.end(), request.sPeer) == trustedProxies.end())
		return request.sPeer;
	const std::string sForwarded = LastForwarded(request);
	return ClientAddress_IsValid(sForwarded) ? sForwarded : request.sPeer;
}

std::string ClientAddress_Key(const std::string& sAddress)
{
	unsigned char aBytes[16] = {};
	if (sAddress.empty())
		return k_szThisMachine;
	if (inet_pton(AF_INET6, sAddress.c_str(), aBytes) == 1)
	{
		static const unsigned char k_aMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
		static const unsigned char k_aLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
		if (std::memcmp(aBytes, k_aLoopback, 16) == 0)
			return k_szThisMachine;
		if (std::memcmp(aBytes, k_aMapped, 12) != 0)
		{
			// Groups keep their leading zeros, so the text has a fixed 24 characters: 2001:db8::1
			// gives 2001:0db8:0000:0000::/64.
			char sz[32];
			std::snprintf(sz, sizeof sz, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", aBytes[0], aBytes[1], aBytes[2],
				aBytes[3], aBytes[4], aBytes[5], aBytes[6], aBytes[7]);
			return sz;
		}
		// An IPv4 address written the IPv6 way is that IPv4 address.
		std::memmove(aBytes, aBytes + 12, 4);
	}
	else if (inet_pton(AF_INET, sAddress.c_str(), aBytes) != 1)
		return sAddress.substr(0, k_nMaxAddressText);
	if (aBytes[0] == 127)
		return aBytes[1] == 0 && aBytes[2] == 0 && aBytes[3] == 1 ? k_szThisMachine : k_szOtherLoopback;
	char sz[16];
	std::snprintf(sz, sizeof sz, "%u.%u.%u.%u", aBytes[0], aBytes[1], aBytes[2], aBytes[3]);
	return sz;
}
