#pragma once
// Secrets and identifiers from OpenSSL's random generator.
#include <cstddef>
#include <string>
#include <string_view>

// nBytes random bytes as 2 * nBytes lower-case hex characters; false when the generator fails.
bool ServerRandom_Hex(size_t nBytes, std::string* pOut);

// nCount characters drawn evenly from sAlphabet (at most 256 characters).
bool ServerRandom_FromAlphabet(std::string_view sAlphabet, size_t nCount, std::string* pOut);
