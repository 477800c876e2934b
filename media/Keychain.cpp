/*
 * Values pass to and from the platform store as byte vectors, in two separate ways. The account
 * items are XORed with one mask byte on the way in and again on the way out, while the identifier
 * is stored as plain text and bypasses both of those functions. The identifier is then served from
 * a global buffer, and the store is asked again only while that buffer is empty.
 */
#include "media/Keychain.h"

#include "platform/SecureStore.h"

#include <cstring>
#include <vector>

char g_szAppUuid[41] = {};

namespace
{
const char* const szUuidKeychainId = "app_uuid";
const char* const k_szUuidAccount = "any";

// Room for the identifier with its terminator; the buffer's last byte stays zero.
constexpr size_t k_nUuidCopyMax = 40;

void CacheUuid(const std::vector<uint8_t>& text)
{
	// At most 39 characters are taken, so a 36-character identifier fits whole and the zero lands
	// at index 39 at the latest.
	size_t nLength = text.size() < k_nUuidCopyMax - 1 ? text.size() : k_nUuidCopyMax - 1;
	for (size_t i = 0; i < nLength; i++)
	{
		// The identifier is ASCII; anything else (or a zero) ends it.
		if (text[i] == 0 || text[i] > 0x7F)
		{
			nLength = i;
			break;
		}
	}
	std::memcpy(g_szAppUuid, text.data(), nLength);
	g_szAppUuid[nLength] = '\0';
}
}   // namespace

void Keychain_SetKey(const char* szAccount, const char* szService, const char* szValue)
{
	if (szAccount == nullptr || szService == nullptr || szValue == nullptr)
	{
		return;
	}
	const size_t nLength = std::strlen(szValue);
	// The spare byte keeps the pointer valid for an empty value; it is not counted in the length
	// stored.
	std::vector<uint8_t> masked(nLength + 1, 0);
	for (size_t i = 0; i < nLength; i++)
	{
		// XOR undoes itself: 'A' (0x41) is stored as 0xE6, and 0xE6 ^ 0xA7 gives 0x41 again.
		masked[i] = static_cast<uint8_t>(szValue[i] ^ k_nKeychainMask);
	}
	const int nStatus = SecureStore_Find(szService, szAccount, nullptr);
	if (nStatus == k_nSecureStoreNotFound)
	{
		SecureStore_Add(szService, szAccount, masked.data(), nLength);
	}
	else if (nStatus == k_nSecureStoreOk)
	{
		SecureStore_Update(szService, szAccount, masked.data(), nLength);
	}
}

int Keychain_GetKey(const char* szAccount, const char* szService, char* szOut, int nOutSize)
{
	if (szAccount == nullptr || szService == nullptr || szOut == nullptr || nOutSize < 1)
	{
		return 0;
	}
	std::vector<uint8_t> value;
	if (SecureStore_Find(szService, szAccount, &value) != k_nSecureStoreOk)
	{
		return 0;
	}
	const size_t nCopy = value.size() < static_cast<size_t>(nOutSize) ? value.size() : static_cast<size_t>(nOutSize);
	std::memset(szOut, 0, static_cast<size_t>(nOutSize));
	for (size_t i = 0; i < nCopy; i++)
	{
		szOut[i] = static_cast<char>(value[i] ^ k_nKeychainMask);
	}
	// Cuts a value that fills the buffer: with nOutSize 4, five stored bytes come back as three
	// characters.
	szOut[nOutSize - 1] = '\0';
	return 1;
}

void GetUuid()
{
	if (g_szAppUuid[0] != '\0')
	{
		return;
	}
	std::vector<uint8_t> stored;
	const int nStatus = SecureStore_Find(szUuidKeychainId, k_szUuidAccount, &stored);
	if (nStatus == k_nSecureStoreOk)
	{
		CacheUuid(stored);
		return;
	}
	// Only a definite "not found" may create an identifier; after another failure one may still
	// exist.
	if (nStatus != k_nSecureStoreNotFound)
	{
		return;
	}
	char szUuid[37];
	if (!SecureStore_CreateUuid(szUuid))
	{
		return;
	}
	const std::vector<uint8_t> text(szUuid, szUuid + std::strlen(szUuid));
	// Cached only once stored, otherwise this run would use an identifier that the next run could
	// not find.
	if (SecureStore_Add(szUuidKeychainId, k_szUuidAccount, text.data(), text.size()) == k_nSecureStoreOk)
	{
		CacheUuid(text);
	}
}
