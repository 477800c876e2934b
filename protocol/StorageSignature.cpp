/*
 * Builds and signs time-limited download addresses. StorageSignature_Url turns the expiry into
 * text once, signs it together with the remote path, and escapes only the resulting signature as
 * it joins the address. The functions keep no state, so a checker can rebuild the same signature
 * from the parts of an address.
 */
#include "protocol/StorageSignature.h"

#include "protocol/Base64.h"
#include "protocol/HmacSha1.h"

std::string StorageSignature_StringToSign(std::string_view sExpires, std::string_view sRemotePath)
{
	std::string s = "GET\n\n\n";
	s += sExpires;
	s += "\n/";
	s += sRemotePath;
	return s;
}

std::string StorageSignature_Sign(std::string_view sSecret, std::string_view sStringToSign)
{
	uint8_t aDigest[20];
	HmacSha1_Compute(reinterpret_cast<const uint8_t*>(sSecret.data()), sSecret.size(),
		reinterpret_cast<const uint8_t*>(sStringToSign.data()), sStringToSign.size(), aDigest);
	return Base64_Encode(aDigest, sizeof aDigest);
}

std::string StorageSignature_Escape(std::string_view sText)
{
	static const char k_szHex[] = "0123456789ABCDEF";
	std::string sOut;
	for (char c : sText)
	{
		// Unsigned, so a byte of 0x80 or more gives table indexes from 0 to 15 below: 0xC3 becomes
		// "%C3".
		const unsigned char u = static_cast<unsigned char>(c);
		const bool bKept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
			std::string_view("!'()*-./_~").find(c) != std::string_view::npos;
		if (bKept)
			sOut += c;
		else if (c == ' ')
			sOut += '+';
		else
		{
			sOut += '%';
			sOut += k_szHex[u >> 4];
			sOut += k_szHex[u & 15];
		}
	}
	return sOut;
}

std::string StorageSignature_Url(std::string_view sEndpoint, std::string_view sKeyId, std::string_view sSecret,
	std::string_view sRemotePath, int64_t nExpires)
{
	const std::string sExpires = std::to_string(nExpires);
	// The signature covers this exact expiry text, so the same string must go into the address
	// below.
	const std::string sSignature = StorageSignature_Sign(sSecret, StorageSignature_StringToSign(sExpires, sRemotePath));
	std::string sUrl(sEndpoint);
	sUrl += '/';
	sUrl += sRemotePath;
	sUrl += "?AWSAccessKeyId=";
	sUrl += sKeyId;
	sUrl += "&Signature=";
	sUrl += StorageSignature_Escape(sSignature);
	sUrl += "&Expires=";
	sUrl += sExpires;
	return sUrl;
}

bool StorageSignature_IsExpiryAcceptable(int64_t nExpires, int64_t nNow)
{
	// Both ends are included: at nNow 1000, expiries from 1000 to 87400 pass.
	return nExpires >= nNow && nExpires - nNow <= k_nStorageSignatureMaxLifetime;
}
