#include "platform/SecureStore.h"

#include "platform/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Store file: "ZBKC", u32 version, u32 item count, then per item three u32-length-prefixed byte
// strings (service, account, value). Little-endian.
constexpr char k_aMagic[4] = {'Z', 'B', 'K', 'C'};
constexpr uint32_t k_nVersion = 1;
constexpr uint32_t k_nFieldMax = 1 << 20;   // no item field of the game comes near this

struct Item
{
	std::string sService;
	std::string sAccount;
	std::vector<uint8_t> value;
};

std::string s_sPath;

std::string StoreFolder()
{
	const std::string sSupport = Folders_GetDocuments();
	return sSupport.empty() ? std::string() : sSupport + "/keychain";
}

class Reader
{
public:
	explicit Reader(const std::vector<uint8_t>& bytes) : bytes(bytes) {}
	bool U32(uint32_t& n)
	{
		if (bytes.size() - nPosition < 4)
		{
			return false;
		}
		n = static_cast<uint32_t>(bytes[nPosition]) | (static_cast<uint32_t>(bytes[nPosition + 1]) << 8) |
			(static_cast<uint32_t>(bytes[nPosition + 2]) << 16) | (static_cast<uint32_t>(bytes[nPosition + 3]) << 24);
		nPosition += 4;
		return true;
	}
	bool Field(std::vector<uint8_t>& field)
	{
		uint32_t nLength = 0;
		if (!U32(nLength) || nLength > k_nFieldMax || bytes.size() - nPosition < nLength)
		{
			return false;
		}
		field.assign(bytes.begin() + static_cast<long>(nPosition), bytes.begin() + static_cast<long>(nPosition + nLength));
		nPosition += nLength;
		return true;
	}
	bool AtEnd() const { return nPosition == bytes.size(); }

private:
	const std::vector<uint8_t>& bytes;
	size_t nPosition = 0;
};

void PutU32(std::vector<uint8_t>& bytes, uint32_t n)
{
	for (int i = 0; i < 4; i++)
	{
		bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
	}
}

void PutField(std::vector<uint8_t>& bytes, const uint8_t* pData, size_t nLength)
{
	PutU32(bytes, static_cast<uint32_t>(nLength));
	bytes.insert(bytes.end(), pData, pData + nLength);
}

// The items of the store; a missing, damaged or cut-off store holds none. *pbReadable is false
// when a store is there but cannot be read: its items may well be sound, so it must not be taken
// for an empty one and written over.
std::vector<Item> LoadItems(const std::string& sPath, bool* pbReadable)
{
	std::vector<Item> items;
	*pbReadable = true;
	FILE* pFile = std::fopen(sPath.c_str(), "rb");
	if (pFile == nullptr)
	{
		*pbReadable = errno == ENOENT;
		return items;
	}
	std::vector<uint8_t> bytes;
	uint8_t aChunk[4096];
	for (size_t nGot; (nGot = std::fread(aChunk, 1, sizeof(aChunk), pFile)) > 0;)
	{
		bytes.insert(bytes.end(), aChunk, aChunk + nGot);
	}
	const bool bReadError = std::ferror(pFile) != 0;
	std::fclose(pFile);
	if (bReadError)
	{
		*pbReadable = false;
		return items;
	}

	if (bytes.size() < 12 || std::memcmp(bytes.data(), k_aMagic, 4) != 0)
	{
		return items;
	}
	Reader reader(bytes);
	uint32_t nMagic = 0;
	uint32_t nVersion = 0;
	uint32_t nCount = 0;
	if (!reader.U32(nMagic) || !reader.U32(nVersion) || !reader.U32(nCount) || nVersion != k_nVersion)
	{
		return items;
	}
	for (uint32_t i = 0; i < nCount; i++)
	{
		std::vector<uint8_t> service;
		std::vector<uint8_t> account;
		Item item;
		if (!reader.Field(service) || !reader.Field(account) || !reader.Field(item.value))
		{
			return std::vector<Item>();
		}
		item.sService.assign(service.begin(), service.end());
		item.sAccount.assign(account.begin(), account.end());
		items.push_back(std::move(item));
	}
	if (!reader.AtEnd())
	{
		return std::vector<Item>();
	}
	return items;
}

bool WriteAll(int nFile, const std::vector<uint8_t>& bytes)
{
	size_t nDone = 0;
	while (nDone < bytes.size())
	{
		const ssize_t nWritten = write(nFile, bytes.data() + nDone, bytes.size() - nDone);
		if (nWritten < 0 && errno == EINTR)
		{
			continue;
		}
		if (nWritten <= 0)
		{
			return false;
		}
		nDone += static_cast<size_t>(nWritten);
	}
	return true;
}

// Writes the whole store under a temporary name and renames it over the old one, so a crash
// leaves either the old or the new store, never a mix.
bool SaveItems(const std::string& sPath, const std::vector<Item>& items)
{
	std::vector<uint8_t> bytes(k_aMagic, k_aMagic + 4);
	PutU32(bytes, k_nVersion);
	PutU32(bytes, static_cast<uint32_t>(items.size()));
	for (const Item& item : items)
	{
		PutField(bytes, reinterpret_cast<const uint8_t*>(item.sService.data()), item.sService.size());
		PutField(bytes, reinterpret_cast<const uint8_t*>(item.sAccount.data()), item.sAccount.size());
		PutField(bytes, item.value.data(), item.value.size());
	}
	const std::string sTemporary = sPath + ".tmp";
	const int nFile = open(sTemporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (nFile < 0)
	{
		return false;
	}
	// An existing temporary keeps its old mode through O_CREAT: make sure of ours.
	bool bOk = fchmod(nFile, 0600) == 0 && WriteAll(nFile, bytes) && fsync(nFile) == 0;
	bOk = close(nFile) == 0 && bOk;
	bOk = bOk && std::rename(sTemporary.c_str(), sPath.c_str()) == 0;
	if (!bOk)
	{
		unlink(sTemporary.c_str());
	}
	return bOk;
}

bool ValidPair(const char* szService, const char* szAccount)
{
	return szService != nullptr && szAccount != nullptr && std::strlen(szService) <= k_nFieldMax &&
		std::strlen(szAccount) <= k_nFieldMax;
}

Item* FindItem(std::vector<Item>& items, const char* szService, const char* szAccount)
{
	for (Item& item : items)
	{
		if (item.sService == szService && item.sAccount == szAccount)
		{
			return &item;
		}
	}
	return nullptr;
}

// The store's path, its private folder made when missing; "" when that is impossible.
std::string ReadyPath()
{
	const std::string sFolder = StoreFolder();
	if (sFolder.empty() || !Folders_CreateAll(sFolder.c_str(), 0700) || chmod(sFolder.c_str(), 0700) != 0)
	{
		return std::string();
	}
	return sFolder + "/items.bin";
}

// The store's path for writing the pair's item with the value; "" when the arguments or the store
// cannot be used.
std::string PathForChange(const char* szService, const char* szAccount, const uint8_t* pValue, size_t nLength)
{
	if (!ValidPair(szService, szAccount) || nLength > k_nFieldMax || (pValue == nullptr && nLength != 0))
	{
		return std::string();
	}
	return ReadyPath();
}

}   // namespace

const char* SecureStore_GetPath()
{
	s_sPath = ReadyPath();
	return s_sPath.c_str();
}

int SecureStore_Find(const char* szService, const char* szAccount, std::vector<uint8_t>* pValue)
{
	if (!ValidPair(szService, szAccount))
	{
		return k_nSecureStoreNotFound;
	}
	const std::string sPath = ReadyPath();
	if (sPath.empty())
	{
		return k_nSecureStoreFailed;
	}
	bool bReadable = true;
	std::vector<Item> items = LoadItems(sPath, &bReadable);
	if (!bReadable)
	{
		return k_nSecureStoreFailed;
	}
	const Item* pItem = FindItem(items, szService, szAccount);
	if (pItem == nullptr)
	{
		return k_nSecureStoreNotFound;
	}
	if (pValue != nullptr)
	{
		*pValue = pItem->value;
	}
	return k_nSecureStoreOk;
}

int SecureStore_Add(const char* szService, const char* szAccount, const uint8_t* pValue, size_t nLength)
{
	const std::string sPath = PathForChange(szService, szAccount, pValue, nLength);
	if (sPath.empty())
	{
		return k_nSecureStoreFailed;
	}
	bool bReadable = true;
	std::vector<Item> items = LoadItems(sPath, &bReadable);
	if (!bReadable)
	{
		return k_nSecureStoreFailed;
	}
	if (FindItem(items, szService, szAccount) != nullptr)
	{
		return k_nSecureStoreDuplicate;
	}
	Item item;
	item.sService = szService;
	item.sAccount = szAccount;
	item.value.assign(pValue, pValue + nLength);
	items.push_back(std::move(item));
	return SaveItems(sPath, items) ? k_nSecureStoreOk : k_nSecureStoreFailed;
}

int SecureStore_Update(const char* szService, const char* szAccount, const uint8_t* pValue, size_t nLength)
{
	const std::string sPath = PathForChange(szService, szAccount, pValue, nLength);
	if (sPath.empty())
	{
		return k_nSecureStoreFailed;
	}
	bool bReadable = true;
	std::vector<Item> items = LoadItems(sPath, &bReadable);
	if (!bReadable)
	{
		return k_nSecureStoreFailed;
	}
	Item* pItem = FindItem(items, szService, szAccount);
	if (pItem == nullptr)
	{
		return k_nSecureStoreNotFound;
	}
	// Callers rewrite whole records whose items mostly stay the same; an unchanged value costs
	// no rewrite of the store (and no wait for the disk).
	if (pItem->value.size() == nLength && (nLength == 0 || std::memcmp(pItem->value.data(), pValue, nLength) == 0))
	{
		return k_nSecureStoreOk;
	}
	pItem->value.assign(pValue, pValue + nLength);
	return SaveItems(sPath, items) ? k_nSecureStoreOk : k_nSecureStoreFailed;
}

bool SecureStore_CreateUuid(char szOut[37])
{
	uint8_t aBytes[16];
	size_t nGot = 0;
	while (nGot < sizeof(aBytes))
	{
		const ssize_t n = getrandom(aBytes + nGot, sizeof(aBytes) - nGot, 0);
		if (n < 0 && errno == EINTR)
		{
			continue;
		}
		if (n <= 0)
		{
			return false;
		}
		nGot += static_cast<size_t>(n);
	}
	aBytes[6] = static_cast<uint8_t>((aBytes[6] & 0x0F) | 0x40);   // version 4
	aBytes[8] = static_cast<uint8_t>((aBytes[8] & 0x3F) | 0x80);   // RFC 4122 variant
	static const char k_aHex[] = "0123456789abcdef";
	int nOut = 0;
	for (int i = 0; i < 16; i++)
	{
		if (i == 4 || i == 6 || i == 8 || i == 10)
		{
			szOut[nOut++] = '-';
		}
		szOut[nOut++] = k_aHex[aBytes[i] >> 4];
		szOut[nOut++] = k_aHex[aBytes[i] & 0x0F];
	}
	szOut[nOut] = '\0';
	return true;
}
