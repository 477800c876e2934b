#include "server/ServerRandom.h"

#include <openssl/rand.h>

bool ServerRandom_Hex(size_t nBytes, std::string* pOut)
{
	static const char k_szHex[] = "0123456789abcdef";
	std::string sBytes(nBytes, '\0');
	if (nBytes && RAND_bytes(reinterpret_cast<unsigned char*>(sBytes.data()), static_cast<int>(nBytes)) != 1)
		return false;
	pOut->clear();
	for (unsigned char c : sBytes)
	{
		pOut->push_back(k_szHex[c >> 4]);
		pOut->push_back(k_szHex[c & 15]);
	}
	return true;
}

bool ServerRandom_FromAlphabet(std::string_view sAlphabet, size_t nCount, std::string* pOut)
{
	if (sAlphabet.empty() || sAlphabet.size() > 256)
		return false;
	// Bytes at or above the largest multiple of the alphabet's size are drawn again, so no
	// character is likelier than another.
	const unsigned nLimit = 256 - 256 % static_cast<unsigned>(sAlphabet.size());
	pOut->clear();
	while (pOut->size() < nCount)
	{
		unsigned char aBytes[64];
		if (RAND_bytes(aBytes, sizeof aBytes) != 1)
			return false;
		for (unsigned char c : aBytes)
		{
			if (c < nLimit && pOut->size() < nCount)
				pOut->push_back(sAlphabet[c % sAlphabet.size()]);
		}
	}
	return true;
}
