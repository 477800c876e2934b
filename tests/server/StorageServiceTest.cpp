#include "server/ServerCoreFixture.h"
#include "server/ServerTempDir.h"

#include "protocol/StorageSignature.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
using namespace ServerTest;

const std::string k_sSignage = "zembra-raw-files/signage/signage_universal.jpg";
const std::string k_sSignageBytes = std::string("\xFF\xD8\xFF\xE0 our signage", 16);

void WriteFile(const std::string& sPath, const std::string& sBytes)
{
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
	std::ofstream(sPath, std::ios::binary) << sBytes;
}

class StorageTest : public ServerCoreFixture
{
protected:
	std::vector<std::string> StorageRoots() override
	{
		const std::string sData = temp.Path() + "/data/storage";
		const std::string sBundle = temp.Path() + "/res/storage";
		WriteFile(sData + "/" + k_sSignage, k_sSignageBytes);
		WriteFile(sBundle + "/" + k_sSignage, "the bundle's copy, hidden by the data folder's");
		WriteFile(sBundle + "/zembra-brand-decks/deck.png", "png bytes");
		return {sData, sBundle};
	}

	// The address as the game signs it, without the endpoint.
	static std::string Signed(const std::string& sPath, int64_t nExpires, const std::string& sKeyId = k_sStorageKeyId)
	{
		return StorageSignature_Url("/storage", sKeyId, k_sStorageSecret, sPath, nExpires);
	}

	ServerTempDir temp;
};

TEST_F(StorageTest, ServesTheSignedObjectWithItsTypeAndLength)
{
	ASSERT_EQ(Signed(k_sSignage, 1700000007),
		"/storage/" + k_sSignage + "?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&Signature=HlayIwsI92%2Bo/a6DvlBTAPcL%2BkU%3D&Expires=1700000007");
	const ServerResponse response = Get(Signed(k_sSignage, 1700000007));
	EXPECT_EQ(response.nStatus, 200);
	EXPECT_EQ(response.sContentType, "image/jpeg");
	EXPECT_EQ(response.sBody, k_sSignageBytes);
	EXPECT_TRUE(response.bContentLength);

	const ServerResponse png = Get(Signed("zembra-brand-decks/deck.png", 1700000600));
	EXPECT_EQ(png.nStatus, 200);
	EXPECT_EQ(png.sContentType, "image/png");
	EXPECT_EQ(png.sBody, "png bytes");
}

struct RefusalCase
{
	const char* szName;
	std::string sPathAndQuery;
	int nStatus;
};

class StorageRefusal : public StorageTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StorageRefusal, AnswersWithAnXmlError)
{
	const ServerResponse response = Get(GetParam().sPathAndQuery);
	EXPECT_EQ(response.nStatus, GetParam().nStatus) << GetParam().szName;
	EXPECT_EQ(response.sContentType, "application/xml");
	EXPECT_NE(response.sBody.find("<Error>"), std::string::npos);
}

std::string WithChangedSignature()
{
	std::string s = StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret, k_sSignage, 1700000007);
	const size_t nAt = s.find("Signature=") + 10;
	s[nAt] = s[nAt] == 'H' ? 'G' : 'H';
	return s;
}

std::string SignedRaw(const std::string& sPath)
{
	return StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret, sPath, 1700000007);
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageRefusal, ::testing::Values(
	RefusalCase{"a second past", StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret, k_sSignage, 1699999999), 403},
	RefusalCase{"more than a day ahead", StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret, k_sSignage, 1700086401), 403},
	RefusalCase{"changed signature", WithChangedSignature(), 403},
	RefusalCase{"another key id", StorageSignature_Url("/storage", "AKIAIOSFODNN7EXAMPLF", k_sStorageSecret, k_sSignage, 1700000007), 403},
	RefusalCase{"dot-dot segment", SignedRaw("zembra-raw-files/../keys.conf"), 403},
	RefusalCase{"escaped slashes", SignedRaw("zembra-raw-files/a%2F..%2Fb"), 403},
	RefusalCase{"bucket alone", SignedRaw("zembra-raw-files"), 403},
	RefusalCase{"no query", "/storage/" + k_sSignage, 403},
	RefusalCase{"missing object", SignedRaw("zembra-raw-files/signage/none.jpg"), 404},
	RefusalCase{"pack our tools did not write", SignedRaw("zembra-packs/skatepark09.zip"), 404}), CaseName());

TEST_F(StorageTest, RefusesEveryMethodButGet)
{
	ServerRequest request;
	request.sMethod = "POST";
	const std::string sSigned = Signed(k_sSignage, 1700000007);
	request.sPath = sSigned.substr(0, sSigned.find('?'));
	request.sQuery = sSigned.substr(sSigned.find('?') + 1);
	ServerResponse response;
	core.Handle(request, &response);
	EXPECT_EQ(response.nStatus, 403);
}
}

namespace
{
struct ForgeryCase
{
	const char* szName;
	const char* szObject;   // under zembra-raw-files/ in the data folder's storage
};

class StorageForgery : public StorageTest, public ::testing::WithParamInterface<ForgeryCase>
{
protected:
	std::vector<std::string> StorageRoots() override
	{
		std::vector<std::string> roots = StorageTest::StorageRoots();
		const std::string sBucket = roots[0] + "/zembra-raw-files";
		const std::string sOutside = temp.Path() + "/outside";
		WriteFile(sOutside + "/secret.jpg", "not for the storage");
		symlink((sOutside + "/secret.jpg").c_str(), (sBucket + "/link.jpg").c_str());
		symlink("signage/signage_universal.jpg", (sBucket + "/inner-link.jpg").c_str());
		symlink("/dev/zero", (sBucket + "/device.jpg").c_str());
		symlink(sOutside.c_str(), (sBucket + "/linked-folder").c_str());
		mkfifo((sBucket + "/pipe.jpg").c_str(), 0600);
		std::filesystem::create_directories(sBucket + "/folder.jpg");
		return roots;
	}
};

// Each would be served, or hold the handler for good, if the storage followed links or opened
// whatever it found.
TEST_P(StorageForgery, AnswersAsAMissingObject)
{
	const ServerResponse response = Get(StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret,
		std::string("zembra-raw-files/") + GetParam().szObject, 1700000007));
	EXPECT_EQ(response.nStatus, 404) << GetParam().szName;
	EXPECT_EQ(response.sBody.find("not for the storage"), std::string::npos);
	// The regular object beside them is still served.
	EXPECT_EQ(Get(StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret, k_sSignage, 1700000007)).nStatus, 200);
}

INSTANTIATE_TEST_SUITE_P(Objects, StorageForgery, ::testing::Values(
	ForgeryCase{"link to a file outside", "link.jpg"},
	ForgeryCase{"link to a file inside", "inner-link.jpg"},
	ForgeryCase{"link to a device", "device.jpg"},
	ForgeryCase{"file through a linked folder", "linked-folder/secret.jpg"},
	ForgeryCase{"fifo", "pipe.jpg"},
	ForgeryCase{"folder", "folder.jpg"}), CaseName());
}
