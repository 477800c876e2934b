/*
 * Computes SHA-1 over a message that may arrive in pieces of any size. The running state, the bit
 * count and a partly filled 64-byte block live in the caller's SHA1Context, and no other state is
 * kept between calls. SHA1_update tops up that block and compresses each block as it fills;
 * SHA1_final pads by calling SHA1_update itself, then reads the digest out of the state.
 */
#include "protocol/Sha1.h"

#include <cstring>

namespace
{
// nBits must lie in 1 to 31, since shifting a 32-bit value by 32 is undefined; the callers here
// pass 1, 5 and 30.
uint32_t Rotate(uint32_t n, int nBits)
{
	return (n << nBits) | (n >> (32 - nBits));
}

// The FIPS 180-1 compression of one 64-byte block (16 big-endian words) into the state.
void SHA1_transform(uint32_t state[5], const unsigned char block[64])
{
	uint32_t w[80];
	for (int i = 0; i < 16; i++)
	{
		w[i] = (static_cast<uint32_t>(block[4 * i]) << 24) | (static_cast<uint32_t>(block[4 * i + 1]) << 16) |
			(static_cast<uint32_t>(block[4 * i + 2]) << 8) | static_cast<uint32_t>(block[4 * i + 3]);
	}
	for (int i = 16; i < 80; i++)
	{
		w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
	}
	uint32_t a = state[0];
	uint32_t b = state[1];
	uint32_t c = state[2];
	uint32_t d = state[3];
	uint32_t e = state[4];
	for (int i = 0; i < 80; i++)
	{
		uint32_t f;
		uint32_t k;
		if (i < 20)
		{
			f = (b & c) | (~b & d);
			k = 0x5A827999;
		}
		else if (i < 40)
		{
			f = b ^ c ^ d;
			k = 0x6ED9EBA1;
		}
		else if (i < 60)
		{
			f = (b & c) | (b & d) | (c & d);
			k = 0x8F1BBCDC;
		}
		else
		{
			f = b ^ c ^ d;
			k = 0xCA62C1D6;
		}
		const uint32_t nTemp = Rotate(a, 5) + f + e + k + w[i];
		e = d;
		d = c;
		c = Rotate(b, 30);
		b = a;
		a = nTemp;
	}
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
	state[4] += e;
}
}   // namespace

void SHA1_init(SHA1Context* pContext)
{
	pContext->state[0] = 0x67452301;
	pContext->state[1] = 0xEFCDAB89;
	pContext->state[2] = 0x98BADCFE;
	pContext->state[3] = 0x10325476;
	pContext->state[4] = 0xC3D2E1F0;
	pContext->count[0] = 0;
	pContext->count[1] = 0;
}

void SHA1_update(SHA1Context* pContext, const unsigned char* pData, uint32_t nLength)
{
	// The count is in bits, so this is the number of bytes waiting in the buffer: after 70 bytes
	// the count is 560 and j is 6.
	uint32_t j = (pContext->count[0] >> 3) & 63;
	const uint32_t nLowBefore = pContext->count[0];
	pContext->count[0] += nLength << 3;
	// A sum below its old value means the low word wrapped, so one is carried into the high word.
	if (pContext->count[0] < nLowBefore)
	{
		pContext->count[1]++;
	}
	pContext->count[1] += nLength >> 29;
	uint32_t i = 0;
	if (j + nLength > 63)
	{
		i = 64 - j;
		std::memcpy(&pContext->buffer[j], pData, i);
		SHA1_transform(pContext->state, pContext->buffer);
		for (; i + 63 < nLength; i += 64)
		{
			SHA1_transform(pContext->state, &pData[i]);
		}
		j = 0;
	}
	if (nLength > i)
	{
		std::memcpy(&pContext->buffer[j], &pData[i], nLength - i);
	}
}

void SHA1_final(unsigned char digest[20], SHA1Context* pContext)
{
	unsigned char aCount[8];
	// The length is taken before padding, because the SHA1_update calls below advance the count
	// too.
	for (int i = 0; i < 8; i++)
	{
		aCount[i] = static_cast<unsigned char>(pContext->count[i < 4 ? 1 : 0] >> ((3 - (i & 3)) * 8));
	}
	const unsigned char nMark = 0x80;
	SHA1_update(pContext, &nMark, 1);
	const unsigned char nZero = 0;
	// 448 bits is byte 56 of a block, leaving 8 for the length: a 3-byte message takes the mark
	// and 52 zeros.
	while ((pContext->count[0] & 504) != 448)
	{
		SHA1_update(pContext, &nZero, 1);
	}
	SHA1_update(pContext, aCount, 8);
	for (int i = 0; i < 20; i++)
	{
		digest[i] = static_cast<unsigned char>(pContext->state[i >> 2] >> ((3 - (i & 3)) * 8));
	}
	// Leave nothing of the message behind in the context or the count.
	std::memset(pContext, 0, sizeof(*pContext));
	std::memset(aCount, 0, sizeof(aCount));
	SHA1_transform(pContext->state, pContext->buffer);
}
