#pragma once

#include <cstddef>
#include <cstdint>

// HMAC-SHA1 (RFC 2104): the 20-byte code of a message under a key of any length.
void HmacSha1_Compute(const uint8_t* pKey, size_t nKeyLength, const uint8_t* pMessage, size_t nMessageLength,
	uint8_t aDigest[20]);
