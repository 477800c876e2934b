/*
 * Runs the archive installer on prepared zip files and checks that the listed files either all
 * arrive or leave the folder as it was. Each test works in its own temporary folders, which
 * already hold an older copy of one listed file and a file no archive is asked for. The job names
 * the archive, the target folder and the wanted files; the results are compared with expected
 * copies kept beside the fixtures. Two tests also read the local file headers directly, to prove a
 * fixture's premise and to check how long names are kept.
 */
#include "online/ZipInstall.h"

#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const std::string k_sFixtures = std::string(TestBuild_BinaryDir()) + "/generated/fixtures/online/";
// A name may be listed twice: the install still succeeds and the folder holds one a.bin.
const std::vector<std::string> k_listed = {"a.bin", "b.png", "c.jpg", "a.bin"};

// An archive of the fixtures, what the walk must decide, and whether the listed files arrive.
struct ArchiveCase
{
	const char* szArchive;
	bool bInstalled;
};

class ZipInstallArchives : public ::testing::TestWithParam<ArchiveCase>
{
protected:
	void SetUp() override
	{
		std::filesystem::create_directories(temp.sDocuments);
		// A file from before the install, which a failed install must leave as it was.
		ASSERT_TRUE(temp.WriteDocument("c.jpg", "earlier"));
		ASSERT_TRUE(temp.WriteDocument("options.bin", "the player's options"));
	}

	// Works on a copy of the fixture in the temporary root. copy_file throws if the target exists,
	// so a test can call this only once for each archive name.
	ZipInstallJob Job(const char* szArchive, std::vector<std::string> files = k_listed) const
	{
		ZipInstallJob job;
		job.sArchivePath = temp.sRoot + "/" + szArchive;
		std::filesystem::copy_file(k_sFixtures + szArchive, job.sArchivePath);
		job.sFolder = temp.sDocuments;
		job.files = std::move(files);
		return job;
	}

	// The folder's files, .tmp ones included.
	std::vector<std::string> Files() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(temp.sDocuments))
			names.push_back(entry.path().filename().string());
		// A directory iterator gives no fixed order, and the tests compare whole lists.
		std::sort(names.begin(), names.end());
		return names;
	}

	std::string Document(const std::string& sName) const { return TempFolders::ReadFile(temp.sDocuments + "/" + sName); }
	static std::string Expected(const std::string& sName) { return TempFolders::ReadFile(k_sFixtures + "expected/" + sName); }

	TempFolders temp;
};

TEST_P(ZipInstallArchives, InstallAllOrNothing)
{
	const ArchiveCase& c = GetParam();
	EXPECT_EQ(ZipInstall_Run(Job(c.szArchive)), c.bInstalled);
	EXPECT_EQ(Document("options.bin"), "the player's options");
	if (c.bInstalled)
	{
		EXPECT_EQ(Files(), (std::vector<std::string>{"a.bin", "b.png", "c.jpg", "options.bin"}));
		for (const char* szName : {"a.bin", "b.png", "c.jpg"})
			EXPECT_TRUE(Document(szName) == Expected(szName)) << szName;
	}
	else
	{
		EXPECT_EQ(Files(), (std::vector<std::string>{"c.jpg", "options.bin"}));
		EXPECT_EQ(Document("c.jpg"), "earlier");
	}
	// Whatever the outcome, no file named x may turn up in the root, which is outside the install
	// folder.
	EXPECT_FALSE(std::filesystem::exists(temp.sRoot + "/x"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ZipInstallArchives,
	::testing::Values(ArchiveCase{"good.zip", true}, ArchiveCase{"unlisted.zip", true},
		ArchiveCase{"central_only.zip", true}, ArchiveCase{"bad_crc.zip", false},
		ArchiveCase{"data_descriptor.zip", false}, ArchiveCase{"truncated.zip", false},
		ArchiveCase{"not_zip.zip", false}, ArchiveCase{"method12.zip", false}, ArchiveCase{"bomb.zip", false},
		ArchiveCase{"bomb_total.zip", false}),
	[](const ::testing::TestParamInfo<ArchiveCase>& info) {
		// GoogleTest allows only letters and digits in these names, so the extension goes and
		// underscores become X: bad_crc.zip gives badXcrc.
		std::string s = info.param.szArchive;
		s.resize(s.size() - 4);
		for (char& c : s)
			c = c == '_' ? 'X' : c;
		return s;
	});

// A TEST_F on this parameterised fixture has no parameter, so GetParam must not be called in it or
// in the tests below.
TEST_F(ZipInstallArchives, TheMethodDecidesNotTheSizes)
{
	// The fixture's premise: a deflated entry whose two sizes are equal.
	FILE* pFile = std::fopen((k_sFixtures + "equal_sizes.zip").c_str(), "rb");
	ASSERT_NE(pFile, nullptr);
	ZipLocalFileHeader header;
	ASSERT_TRUE(Zip_ReadLocalFileHeader(pFile, header));
	std::fclose(pFile);
	ASSERT_EQ(header.nMethod, k_nZipMethodDeflated);
	ASSERT_EQ(header.nCompressedSize, header.nUncompressedSize);

	// An installer that took equal sizes to mean stored data would copy the deflated bytes as they
	// are, and the comparison below would fail.
	EXPECT_TRUE(ZipInstall_Run(Job("equal_sizes.zip", {"equal.bin"})));
	EXPECT_TRUE(Document("equal.bin") == Expected("equal.bin"));
}

TEST_F(ZipInstallArchives, AListedFileMissingFromTheArchiveFailsTheInstall)
{
	// The first three files are in the archive and valid, but d.pvr is not, so none of them may
	// stay, and c.jpg must not be replaced.
	EXPECT_FALSE(ZipInstall_Run(Job("good.zip", {"a.bin", "b.png", "c.jpg", "d.pvr"})));
	EXPECT_EQ(Files(), (std::vector<std::string>{"c.jpg", "options.bin"}));
}

TEST_F(ZipInstallArchives, AMissingArchiveFails)
{
	// The job is filled in by hand because Job would throw when copying an archive that does not
	// exist.
	ZipInstallJob job;
	job.sArchivePath = temp.sRoot + "/none.zip";
	job.sFolder = temp.sDocuments;
	job.files = k_listed;
	EXPECT_FALSE(ZipInstall_Run(job));
}

TEST(ZipLocalFileHeader, KeepsATerminatedNameOfAnyLength)
{
	TempFolders temp;
	const std::string sPath = temp.sRoot + "/long.zip";
	std::filesystem::copy_file(k_sFixtures + "unlisted.zip", sPath);
	FILE* pFile = std::fopen(sPath.c_str(), "rb");
	ASSERT_NE(pFile, nullptr);
	ZipLocalFileHeader header;
	int nHeaders = 0;
	bool bSawLong = false;
	while (Zip_ReadLocalFileHeader(pFile, header) && header.nSignature == k_nZipLocalHeaderSignature)
	{
		++nHeaders;
		EXPECT_LT(std::strlen(header.szName), sizeof header.szName);
		if (header.nNameLength == 204)
		{
			bSawLong = true;
			// The name is cut to its first 127 characters to leave room for the terminator, while
			// nNameLength keeps the full 204.
			EXPECT_EQ(std::string(header.szName), std::string(127, 'n'));
		}
		// Reading a header leaves the file at the entry's data, so skipping the compressed size
		// leads to the next header.
		std::fseek(pFile, static_cast<long>(header.nCompressedSize), SEEK_CUR);
	}
	std::fclose(pFile);
	EXPECT_EQ(nHeaders, 8);
	EXPECT_TRUE(bSawLong);
	// The walk ends on the first central directory header, whose signature the last read has left
	// in the structure. Any other value would mean it lost its place.
	EXPECT_EQ(header.nSignature, k_nZipCentralHeaderSignature);
}

}
