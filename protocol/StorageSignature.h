#pragma once
// Query-string signing of storage addresses: HMAC-SHA1 with the secret key over a fixed string to
// sign, in Base64, escaped for the address. The game signs its downloads with it and the local
// storage checks them with the same functions, so the two cannot drift.
#include <cstdint>
#include <string>
#include <string_view>

// How far ahead a signed address may expire, and how far ahead the game signs its own.
constexpr int64_t k_nStorageSignatureMaxLifetime = 86400;
constexpr int64_t k_nStorageSignatureLifetime = 600;

// "GET\n\n\n<expires>\n/<remote path>": no content digest, no content type, no signed headers.
// The expiry is written exactly as it will appear in the address.
std::string StorageSignature_StringToSign(std::string_view sExpires, std::string_view sRemotePath);

// The 28-character Base64 text of HMAC-SHA1(secret, string to sign).
std::string StorageSignature_Sign(std::string_view sSecret, std::string_view sStringToSign);

// Letters, digits and ! ' ( ) * - . / _ ~ stay; a space becomes "+"; every other byte "%XX" in
// upper-case hex. So "+" and "=" of a signature are escaped while "/" stays.
std::string StorageSignature_Escape(std::string_view sText);

// "<endpoint>/<remote path>?AWSAccessKeyId=<key id>&Signature=<escaped>&Expires=<expires>",
// the remote path as it is (it begins with the bucket).
std::string StorageSignature_Url(std::string_view sEndpoint, std::string_view sKeyId, std::string_view sSecret,
	std::string_view sRemotePath, int64_t nExpires);

// True when a signed address expiring at nExpires may still be served at nNow: not past, and
// not further ahead than any honest signer would set it.
bool StorageSignature_IsExpiryAcceptable(int64_t nExpires, int64_t nNow);
