#include "server/LocalCa.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace
{
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
using CertPtr = std::unique_ptr<X509, CertFree>;

CertPtr ParseCertificate(const std::string& sPem)
{
	BIO* pBio = BIO_new_mem_buf(sPem.data(), static_cast<int>(sPem.size()));
	X509* pCert = PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr);
	BIO_free(pBio);
	return CertPtr(pCert);
}

// What a client connecting to 127.0.0.1 with the given CA as its only trust would conclude.
int VerifyAsClient(const std::string& sCaPem, const std::string& sLeafPem)
{
	CertPtr ca = ParseCertificate(sCaPem);
	CertPtr leaf = ParseCertificate(sLeafPem);
	if (!ca || !leaf)
		return -1;
	X509_STORE* pStore = X509_STORE_new();
	X509_STORE_add_cert(pStore, ca.get());
	X509_STORE_CTX* pCtx = X509_STORE_CTX_new();
	X509_STORE_CTX_init(pCtx, pStore, leaf.get(), nullptr);
	X509_VERIFY_PARAM* pParam = X509_STORE_CTX_get0_param(pCtx);
	X509_VERIFY_PARAM_set1_ip_asc(pParam, "127.0.0.1");
	X509_VERIFY_PARAM_set_purpose(pParam, X509_PURPOSE_SSL_SERVER);
	const int nResult = X509_verify_cert(pCtx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(pCtx);
	X509_STORE_CTX_free(pCtx);
	X509_STORE_free(pStore);
	return nResult;
}

struct VerifyCase
{
	const char* szName;
	LocalCaLeafSpec leaf;
	bool bOtherCa;   // check the leaf against a second, unrelated local CA
	int nExpected;
};

class LocalCaVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(LocalCaVerify, ClientConclusion)
{
	const VerifyCase& c = GetParam();
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(c.leaf, &pems));
	std::string sTrusted = pems.sCaCertificate;
	if (c.bOtherCa)
	{
		LocalCaPems other;
		ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &other));
		sTrusted = other.sCaCertificate;
	}
	EXPECT_EQ(VerifyAsClient(sTrusted, pems.sLeafCertificate), c.nExpected) << c.szName;
}

LocalCaLeafSpec Leaf(int nDays, long nOffset, const char* szDns)
{
	LocalCaLeafSpec spec;
	spec.nValidDays = nDays;
	spec.nLeafStartOffsetSeconds = nOffset;
	spec.sDnsName = szDns;
	return spec;
}

INSTANTIATE_TEST_SUITE_P(Leaves, LocalCaVerify, ::testing::Values(
	VerifyCase{"good", Leaf(30, 0, "localhost"), false, X509_V_OK},
	VerifyCase{"another CA", Leaf(30, 0, "localhost"), true, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
	VerifyCase{"expired", Leaf(30, -40L * 86400, "localhost"), false, X509_V_ERR_CERT_HAS_EXPIRED},
	VerifyCase{"outside the constraint", Leaf(30, 0, "example.org"), false, X509_V_ERR_PERMITTED_VIOLATION}), CaseName());

TEST(LocalCa, CertificatesCarryTheirRoles)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(Leaf(365, 0, "localhost"), &pems));
	CertPtr ca = ParseCertificate(pems.sCaCertificate);
	CertPtr leaf = ParseCertificate(pems.sLeafCertificate);
	ASSERT_TRUE(ca && leaf);

	EXPECT_EQ(X509_check_ca(ca.get()), 1);
	EXPECT_TRUE(X509_get_key_usage(ca.get()) & KU_KEY_CERT_SIGN);
	const int nConstraint = X509_get_ext_by_NID(ca.get(), NID_name_constraints, -1);
	ASSERT_GE(nConstraint, 0);
	EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(ca.get(), nConstraint)), 1);

	EXPECT_EQ(X509_check_ca(leaf.get()), 0);
	EXPECT_TRUE(X509_get_extended_key_usage(leaf.get()) & XKU_SSL_SERVER);
	EXPECT_EQ(X509_check_ip_asc(leaf.get(), "127.0.0.1", 0), 1);
	EXPECT_EQ(X509_check_host(leaf.get(), "localhost", 0, 0, nullptr), 1);
	int nDays = 0, nSeconds = 0;
	ASSERT_EQ(ASN1_TIME_diff(&nDays, &nSeconds, X509_get0_notBefore(leaf.get()), X509_get0_notAfter(leaf.get())), 1);
	EXPECT_EQ(nDays, 365);
	EXPECT_EQ(nSeconds, 0);

	// Only the leaf's key leaves the maker: the CA can sign nothing more.
	EXPECT_NE(pems.sLeafKey.find("BEGIN PRIVATE KEY"), std::string::npos);
	EXPECT_EQ(pems.sCaCertificate.find("PRIVATE"), std::string::npos);
}

TEST(LocalCa, EveryCallMakesANewAuthority)
{
	LocalCaPems a, b;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &a));
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &b));
	EXPECT_NE(a.sCaCertificate, b.sCaCertificate);
	EXPECT_NE(a.sLeafKey, b.sLeafKey);
}

TEST(LocalCa, RefusesNamesThatWouldBreakTheExtension)
{
	LocalCaPems pems;
	pems.sLeafKey = "stale";
	EXPECT_FALSE(LocalCa_Make(Leaf(30, 0, "localhost,IP:10.0.0.1"), &pems));
	EXPECT_TRUE(pems.sLeafKey.empty());
	EXPECT_FALSE(LocalCa_Make(Leaf(0, 0, "localhost"), &pems));
}
}

namespace
{
TEST(LocalCa, TellsWhereATimeLiesInACertificatesDates)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(Leaf(30, 0, "localhost"), &pems));
	const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
	EXPECT_EQ(LocalCa_ValidityAt(pems.sLeafCertificate, nNow + 60), LocalCaValidity::Current);
	EXPECT_EQ(LocalCa_ValidityAt(pems.sLeafCertificate, nNow + 31L * 86400), LocalCaValidity::Expired);
	EXPECT_EQ(LocalCa_ValidityAt(pems.sLeafCertificate, nNow - 86400), LocalCaValidity::NotYetValid);
	EXPECT_EQ(LocalCa_ValidityAt(pems.sLeafKey, nNow), LocalCaValidity::Unreadable);
	EXPECT_EQ(LocalCa_ValidityAt("", nNow), LocalCaValidity::Unreadable);
}

// How long a certificate has left, for the daemon's warning before it ends: to the second from any
// time, negative past its end, and nothing from what is no certificate.
TEST(LocalCa, TellsHowLongACertificateHasLeft)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(Leaf(30, 0, "localhost"), &pems));
	const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
	int64_t nLeft = 0;
	ASSERT_TRUE(LocalCa_SecondsLeft(pems.sLeafCertificate, nNow, &nLeft));
	EXPECT_NEAR(static_cast<double>(nLeft), 30.0 * 86400, 120.0);
	ASSERT_TRUE(LocalCa_SecondsLeft(pems.sLeafCertificate, nNow + 29L * 86400, &nLeft));
	EXPECT_NEAR(static_cast<double>(nLeft), 86400.0, 120.0);
	ASSERT_TRUE(LocalCa_SecondsLeft(pems.sLeafCertificate, nNow + 32L * 86400, &nLeft));
	EXPECT_LT(nLeft, -86000);
	EXPECT_FALSE(LocalCa_SecondsLeft(pems.sLeafKey, nNow, &nLeft));
	EXPECT_FALSE(LocalCa_SecondsLeft("", nNow, &nLeft));
}
}
