/*
 * Makes secrets, checks their form and hashes them with SHA-256 through OpenSSL; the digest covers
 * the 32 characters of text, not the 16 bytes they spell.
 */
#include "server/SecretDigest.h"
#include "server/ServerRandom.h"

#include <openssl/evp.h>

bool SecretDigest_IsWellFormed(std::string_view sSecret)
{
	return sSecret.size() == k_nSecretTextLength && sSecret.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool SecretDigest_MakeSecret(std::string* pSecret)
{
	// Each byte becomes two hex characters, hence half the length.
	return ServerRandom_Hex(k_nSecretTextLength / 2, pSecret);
}

void SecretDigest_Compute(std::string_view sSecret, uint8_t aDigest[32])
{
	unsigned int nLength = 0;
	if (EVP_Digest(sSecret.data(), sSecret.size(), aDigest, &nLength, EVP_sha256(), nullptr) != 1 || nLength != 32)
	{
		// Never matches a stored digest: every stored one is a real SHA-256.
		for (int i = 0; i < 32; ++i)
			aDigest[i] = 0;
	}
}
