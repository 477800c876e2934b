#pragma once
// The content packs the storage offers, in the order of the game's pack table, and the files each
// one installs. The game's table and the archives are both written from this one list.
#include <cstdint>
#include <string>
#include <vector>

struct PackRow
{
	int32_t nId;
	const char* szTitle;
	const char* szPack;
	uint32_t nDownloadSize;
	uint32_t nKind;
	// A park's pack: its base name, first file and file count. A bundle: its members' ids, the one
	// whose first file is the bundle's first.
	const char* szBase;
	const char* szFirstFile;
	int nFiles;
	std::vector<int32_t> members;
	// The park and octree files' base name where the park table names them otherwise than the
	// pack's pictures ("sls2013KansasCity.bin" in a pack of "sls2013kc_01sd.pvr" and the like).
	const char* szParkFileBase = nullptr;
	// The load screen the park table names, where that is not "loadscreen<base>.jpg", and the prefix
	// of the sky box faces its row names ("<prefix>01.jpg" to "05"), where that is not the usual
	// "<base>sky_" 01, 02, 03, 05 and 06: a downloaded park without them does not load.
	const char* szLoadScreen = nullptr;
	const char* szSkyPrefix = nullptr;
	// The reflection cube maps the row names: "<prefix>01.jpg" to "06", and with two maps the second
	// map's "01b" to "06b". A park whose row names a face its pack lacks renders without reflections.
	const char* szCubePrefix = nullptr;
	int nCubeMaps = 0;
};

const std::vector<PackRow>& PackTable_Rows();

// The files of a pack (bundles: their members' lists one after another).
std::vector<std::string> PackTable_Files(const PackRow& row);

// The park whose files are the game's own list of a downloaded park.
constexpr const char* k_szPackOfParkFileList = "skatepark02_p2";
