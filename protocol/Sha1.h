#pragma once

#include <cstdint>

// SHA-1 (FIPS 180-1), used to sign the storage download requests (HMAC-SHA1).
// Order of use: SHA1_init, any number of SHA1_update, one SHA1_final; a context is initialised
// again before it is reused.
struct SHA1Context
{
	uint32_t state[5];
	uint32_t count[2];   // message length in bits: low word, then high word
	uint8_t buffer[64];  // the unfinished block
};

void SHA1_init(SHA1Context* pContext);
void SHA1_update(SHA1Context* pContext, const unsigned char* pData, uint32_t nLength);

// Pads, writes the 20-byte digest and clears the context.
void SHA1_final(unsigned char digest[20], SHA1Context* pContext);
