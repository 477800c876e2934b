/*
 * Makes a short-lived certificate authority and one server certificate signed by it, and reads the
 * validity of such certificates from PEM text. LocalCa_Make creates both keys, builds and
 * self-signs the CA, then builds the leaf from the CA's subject and signs it with the CA's key.
 * Each certificate must be complete before X509_sign, since the signature covers its names, dates
 * and extensions. The two validity functions stand alone and take the current time from the
 * caller.
 */
#include "server/LocalCa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace
{
struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

const long k_nSecondsPerDay = 86400;

// pIssuer matters for "keyid:always", which copies the issuer's subject key identifier; the CA
// passes itself as its own issuer.
bool AddExtension(X509* pCert, X509* pIssuer, int nNid, const char* szValue)
{
	X509V3_CTX ctx;
	X509V3_set_ctx_nodb(&ctx);
	X509V3_set_ctx(&ctx, pIssuer, pCert, nullptr, nullptr, 0);
	X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nNid, szValue);
	if (!pExt)
		return false;
	// X509_add_ext appends a copy (-1 means at the end), so the extension made here is freed
	// either way.
	const bool bOk = X509_add_ext(pCert, pExt, -1) == 1;
	X509_EXTENSION_free(pExt);
	return bOk;
}

// A certificate with a random 64-bit serial, the given validity and subject, not yet signed.
CertPtr NewCertificate(EVP_PKEY* pKey, const char* szCommonName, long nStartOffset, long nDays)
{
	CertPtr cert(X509_new());
	// Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
	if (!cert || X509_set_version(cert.get(), 2) != 1)
		return nullptr;
	unsigned char serial[8];
	if (RAND_bytes(serial, sizeof serial) != 1)
		return nullptr;
	serial[0] &= 0x7F;   // positive, as the standard wants
	BIGNUM* pSerial = BN_bin2bn(serial, sizeof serial, nullptr);
	const bool bSerial = pSerial && BN_to_ASN1_INTEGER(pSerial, X509_get_serialNumber(cert.get()));
	BN_free(pSerial);
	if (!bSerial)
		return nullptr;
	// Both ends are offsets from now. An offset of -2678400 (31 days back) with 30 days of
	// validity ends at -86400, a day ago.
	if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), nStartOffset) ||
		!X509_gmtime_adj(X509_getm_notAfter(cert.get()), nStartOffset + nDays * k_nSecondsPerDay))
		return nullptr;
	if (X509_set_pubkey(cert.get(), pKey) != 1)
		return nullptr;
	// The name belongs to the certificate and is edited in place, so there is nothing to free.
	X509_NAME* pName = X509_get_subject_name(cert.get());
	if (X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC,
			reinterpret_cast<const unsigned char*>(szCommonName), -1, -1, 0) != 1)
		return nullptr;
	return cert;
}

// What a PEM writer puts into a memory BIO, as text.
template <class Write>
bool PemText(Write write, std::string* pOut)
{
	BIO* pBio = BIO_new(BIO_s_mem());
	const bool bOk = pBio && write(pBio);
	char* pData = nullptr;
	// pData points into the BIO's own buffer, so the text is copied out before BIO_free.
	const long nLen = bOk ? BIO_get_mem_data(pBio, &pData) : 0;
	if (bOk && nLen > 0)
		pOut->assign(pData, static_cast<size_t>(nLen));
	BIO_free(pBio);
	return bOk && nLen > 0;
}

bool ToPem(X509* pCert, std::string* pOut)
{
	return PemText([pCert](BIO* pBio) { return PEM_write_bio_X509(pBio, pCert) == 1; }, pOut);
}

bool KeyToPem(EVP_PKEY* pKey, std::string* pOut)
{
	return PemText([pKey](BIO* pBio) {
		return PEM_write_bio_PrivateKey(pBio, pKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
	}, pOut);
}
}

bool LocalCa_Make(const LocalCaLeafSpec& spec, LocalCaPems* pOut)
{
	*pOut = LocalCaPems();
	// The name is pasted into a comma-separated extension value, where "a,DNS:b" would add a
	// second name; separators are therefore refused, as are an empty name and a validity that is
	// not positive.
	if (spec.nValidDays <= 0 || spec.sDnsName.empty() ||
		spec.sDnsName.find_first_of(",:\n") != std::string::npos)
		return false;

	// The CA's key lives only in this scope: freed on every return below.
	KeyPtr caKey(EVP_EC_gen("P-256"));
	KeyPtr leafKey(EVP_EC_gen("P-256"));
	if (!caKey || !leafKey)
		return false;

	// Self-signed: the issuer is its own subject. pathlen:0 allows no further CA beneath it, and
	// the subject key identifier has to be there before the leaf's authority key identifier can
	// refer to it. X509_sign returns the signature's size, so 0 or less is a failure.
	CertPtr ca = NewCertificate(caKey.get(), "Zembra local CA", 0, spec.nValidDays);
	if (!ca || X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1 ||
		!AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
		!AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
		!AddExtension(ca.get(), ca.get(), NID_name_constraints,
			"critical,permitted;IP:127.0.0.1/255.255.255.255,permitted;DNS:localhost") ||
		!AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
		X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0)
		return false;

	// Only the leaf's window is shifted; the CA's starts now. The common name stays "localhost"
	// whatever spec.sDnsName holds, which goes into the alternative names.
	CertPtr leaf = NewCertificate(leafKey.get(), "localhost", spec.nLeafStartOffsetSeconds, spec.nValidDays);
	const std::string sAltNames = "IP:127.0.0.1,DNS:" + spec.sDnsName;
	if (!leaf || X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get())) != 1 ||
		!AddExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
		!AddExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature") ||
		!AddExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
		!AddExtension(leaf.get(), ca.get(), NID_subject_alt_name, sAltNames.c_str()) ||
		!AddExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
		X509_sign(leaf.get(), caKey.get(), EVP_sha256()) <= 0)
		return false;

	// Filled locally first, so a failure halfway leaves *pOut cleared, not partly written.
	LocalCaPems pems;
	if (!ToPem(ca.get(), &pems.sCaCertificate) || !ToPem(leaf.get(), &pems.sLeafCertificate) ||
		!KeyToPem(leafKey.get(), &pems.sLeafKey))
		return false;
	*pOut = std::move(pems);
	return true;
}

LocalCaValidity LocalCa_ValidityAt(const std::string& sCertificatePem, int64_t nNow)
{
	BIO* pBio = BIO_new_mem_buf(sCertificatePem.data(), static_cast<int>(sCertificatePem.size()));
	CertPtr certificate(pBio ? PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr) : nullptr);
	BIO_free(pBio);
	if (!certificate)
		return LocalCaValidity::Unreadable;
	time_t now = static_cast<time_t>(nNow);
	// X509_cmp_time: -1 when the certificate's time is before now, 1 after, 0 on an error.
	const int nStart = X509_cmp_time(X509_get0_notBefore(certificate.get()), &now);
	// X509_cmp_time also gives -1 for equal times, so the certificate is Current at the very
	// second it starts and Expired at the very second it ends.
	const int nEnd = X509_cmp_time(X509_get0_notAfter(certificate.get()), &now);
	if (nStart == 0 || nEnd == 0)
		return LocalCaValidity::Unreadable;
	if (nStart > 0)
		return LocalCaValidity::NotYetValid;
	return nEnd < 0 ? LocalCaValidity::Expired : LocalCaValidity::Current;
}

bool LocalCa_SecondsLeft(const std::string& sCertificatePem, int64_t nNow, int64_t* pSeconds)
{
	BIO* pBio = BIO_new_mem_buf(sCertificatePem.data(), static_cast<int>(sCertificatePem.size()));
	CertPtr certificate(pBio ? PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr) : nullptr);
	BIO_free(pBio);
	// pNow stays null when the certificate could not be read, which stops the next condition
	// before it touches the certificate.
	ASN1_TIME* pNow = certificate ? ASN1_TIME_set(nullptr, static_cast<time_t>(nNow)) : nullptr;
	int nDays = 0, nSeconds = 0;
	const bool bRead = pNow && ASN1_TIME_diff(&nDays, &nSeconds, pNow, X509_get0_notAfter(certificate.get())) == 1;
	ASN1_TIME_free(pNow);
	// Days and seconds carry the same sign: 1 day and 3600 seconds left give 90000, and an end 90
	// seconds ago gives -90. On failure *pSeconds is left alone.
	if (bRead)
		*pSeconds = static_cast<int64_t>(nDays) * 86400 + nSeconds;
	return bRead;
}
