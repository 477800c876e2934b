#pragma once
// A certificate authority made on this machine for this machine only: an EC P-256 CA whose name
// constraint permits nothing but 127.0.0.1 and localhost signs one server certificate, and its
// private key is thrown away as soon as that certificate is signed, so no further certificate can
// ever chain to it. Everything is built in memory with libcrypto and handed out as PEM text.
#include <cstdint>
#include <string>

struct LocalCaLeafSpec
{
	int nValidDays = 30;
	// Moves the leaf's validity window (seconds from now); a window wholly in the past gives an
	// expired certificate, which is how the clients' refusal of one is shown.
	long nLeafStartOffsetSeconds = 0;
	// The leaf's DNS name beside IP:127.0.0.1. Anything but "localhost" lies outside the CA's
	// constraint, and a checking client refuses it.
	std::string sDnsName = "localhost";
};

struct LocalCaPems
{
	std::string sCaCertificate;
	std::string sLeafCertificate;
	std::string sLeafKey;   // PKCS#8, unencrypted: keep it out of logs and store it 0600
};

// Makes a fresh CA and the one leaf it signs. False (and pOut cleared) when libcrypto fails.
bool LocalCa_Make(const LocalCaLeafSpec& spec, LocalCaPems* pOut);

enum class LocalCaValidity { Current, NotYetValid, Expired, Unreadable };
// Where nNow (seconds since 1970) lies in the PEM certificate's window of validity.
LocalCaValidity LocalCa_ValidityAt(const std::string& sCertificatePem, int64_t nNow);
// The seconds from nNow to the end of the PEM certificate's validity (negative once it has ended);
// false when it cannot be read.
bool LocalCa_SecondsLeft(const std::string& sCertificatePem, int64_t nNow, int64_t* pSeconds);
