/*
 * Computes the code in two SHA-1 passes: the inner one hashes the padded key and the message, the
 * outer one the padded key and the inner digest. One context serves every pass and is initialised
 * anew for each.
 */
#include "protocol/HmacSha1.h"

#include "protocol/Sha1.h"

#include <cstring>
#include <string.h>

namespace
{
// SHA1_update takes 32-bit lengths; longer input goes in pieces.
void Update(SHA1Context* pContext, const uint8_t* p, size_t n)
{
	const size_t k_nPiece = 1u << 30;
	while (n > 0)
	{
		const size_t nPiece = n < k_nPiece ? n : k_nPiece;
		SHA1_update(pContext, p, static_cast<uint32_t>(nPiece));
		p += nPiece;
		n -= nPiece;
	}
}
}   // namespace

void HmacSha1_Compute(const uint8_t* pKey, size_t nKeyLength, const uint8_t* pMessage, size_t nMessageLength,
	uint8_t aDigest[20])
{
	// Zeros fill a short key up to the 64-byte block; a longer key is replaced by its 20-byte
	// digest, leaving 44 zeros.
	uint8_t aKey[64] = {};
	SHA1Context context;
	if (nKeyLength > 64)
	{
		SHA1_init(&context);
		Update(&context, pKey, nKeyLength);
		SHA1_final(aKey, &context);
	}
	else if (nKeyLength > 0)
	{
		std::memcpy(aKey, pKey, nKeyLength);
	}
	uint8_t aPad[64];
	for (int i = 0; i < 64; i++)
	{
		aPad[i] = aKey[i] ^ 0x36;
	}
	uint8_t aInner[20];
	SHA1_init(&context);
	SHA1_update(&context, aPad, 64);
	Update(&context, pMessage, nMessageLength);
	SHA1_final(aInner, &context);
	for (int i = 0; i < 64; i++)
	{
		aPad[i] = aKey[i] ^ 0x5C;
	}
	SHA1_init(&context);
	SHA1_update(&context, aPad, 64);
	SHA1_update(&context, aInner, 20);
	SHA1_final(aDigest, &context);
	// The key is a secret: leave none of it on the stack.
	explicit_bzero(aKey, sizeof(aKey));
	// The pad is the key XORed with a known constant, so it reveals the key just as well.
	explicit_bzero(aPad, sizeof(aPad));
	explicit_bzero(aInner, sizeof(aInner));
}
