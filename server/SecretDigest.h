#pragma once
// Credentials and social tokens are 16 random bytes written as 32 lower-case hex characters. The
// store keeps only their SHA-256 digests, so a copy of the file logs nobody in.
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t k_nSecretTextLength = 32;

bool SecretDigest_IsWellFormed(std::string_view sSecret);

// A fresh secret; false when the random generator fails.
bool SecretDigest_MakeSecret(std::string* pSecret);

void SecretDigest_Compute(std::string_view sSecret, uint8_t aDigest[32]);
