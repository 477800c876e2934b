// The keychain stand-in's store file, read back as the game reads its keys.
#include "FuzzFiles.h"

#include "media/Keychain.h"
#include "platform/SecureStore.h"

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Documents();
	// Makes the store's private folder; the fuzzer's bytes then replace the file.
	SecureStore_Add("fuzz", "fuzz", reinterpret_cast<const uint8_t*>("x"), 1);
	FILE* pFile = std::fopen(SecureStore_GetPath(), "wb");
	if (pFile == nullptr)
		return 0;
	if (nSize > 0)
		std::fwrite(pData, 1, nSize, pFile);
	std::fclose(pFile);

	std::vector<uint8_t> value;
	SecureStore_Find("app_uuid", "any", &value);
	char szKey[64];
	Keychain_GetKey("player", "login", szKey, int(sizeof szKey));
	Keychain_GetKey("any", "app_uuid", szKey, int(sizeof szKey));
	// The installation identifier as the game's start-up reads (or makes) it.
	g_szAppUuid[0] = '\0';
	GetUuid();
	return 0;
}
