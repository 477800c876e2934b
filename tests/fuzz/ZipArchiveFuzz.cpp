// A content pack's archive, walked and installed as the unzip worker does, into a folder of its
// own. Nothing may be written outside it, whatever the names inside.
#include "FuzzFiles.h"

#include "online/ZipInstall.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	const std::string sArchive = FuzzFiles_Write("pack.zip", pData, nSize);
	const std::string sFolder = FuzzFiles_Documents() + "/install";
	std::error_code error;
	std::filesystem::create_directories(sFolder, error);
	ZipInstallJob job;
	job.sArchivePath = sArchive;
	job.sFolder = sFolder;
	job.files = {"a.bin", "b.png", "c.jpg", "a.bin"};
	ZipInstall_Run(job);
	std::filesystem::remove_all(sFolder, error);
	return 0;
}
