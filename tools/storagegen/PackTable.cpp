/*
 * Holds the fixed list of content packs and works out, from a row alone, the names of the files
 * its pack installs. PackTable_Files takes one of three ways: a row with members joins its
 * members' lists, found through FindRow; a row with neither members nor a base name takes a
 * ready-made list; the rest go to ParkFiles, which builds names from the row's prefixes and count.
 * No file is opened on the way, so a mistyped prefix or count shows up only as wrong names.
 */
#include "tools/storagegen/PackTable.h"

#include "world/ParkFileLists.h"

#include <cstdio>

namespace
{
// szFormat must take a string and then an int, in that order: "%s%02d.jpg" with "havasusky_" and 1
// gives "havasusky_01.jpg". A result over 127 characters is cut short rather than written past the
// buffer.
std::string Format(const char* szFormat, const char* szBase, int n)
{
	char sz[128];
	std::snprintf(sz, sizeof sz, szFormat, szBase, n);
	return sz;
}

// A park's files: the first file, the park and its octree, the load screen after a first alpha
// picture or else the park's alpha picture, the five sky pictures of a row that names a sky of its
// own (the others show park 0's, which ships with the game), the reflection cube maps' faces, then
// surface and alpha maps until the count is reached.
std::vector<std::string> ParkFiles(const PackRow& row)
{
	// Neither szFirstFile nor szBase may be null here, as strings are made from both;
	// PackTable_Files deals with bundles and rows without a base before it calls this.
	std::vector<std::string> files = {row.szFirstFile};
	const std::string sBase = row.szBase;
	const std::string sParkBase = row.szParkFileBase ? row.szParkFileBase : sBase;
	const std::string sLoadScreen = row.szLoadScreen ? row.szLoadScreen : "loadscreen" + sBase + ".jpg";
	files.push_back(sParkBase + ".bin");
	files.push_back(sParkBase + "_octree.bin");
	// A pack starts with an alpha picture (not always the park's own) or with its load screen.
	const bool bStartsWithAlpha = std::string(row.szFirstFile).ends_with("_alpha.png");
	// The kind of picture that opened the pack is not added again: "loadscreen08.jpg" is followed
	// here by "skatepark08_alpha.png", while "havasu_alpha.png" is followed by "havasu.jpg".
	files.push_back(bStartsWithAlpha ? sLoadScreen : sBase + "_alpha.png");
	if (row.szSkyPrefix)
	{
		for (int nFace = 1; nFace <= 5; ++nFace)
			files.push_back(Format("%s%02d.jpg", row.szSkyPrefix, nFace));
	}
	// Without a prefix no faces are added, whatever nCubeMaps says. Every map after the first
	// takes the "b" names, so a count above 2 would list the same six files again.
	for (int nMap = 0; row.szCubePrefix && nMap < row.nCubeMaps; ++nMap)
	{
		for (int nFace = 1; nFace <= 6; ++nFace)
			files.push_back(Format(nMap == 0 ? "%s%02d.jpg" : "%s%02db.jpg", row.szCubePrefix, nFace));
	}
	// nFiles is the pack's total, so the maps fill whatever the names above leave. Pack 24 has 33
	// files: 4 fixed ones and 12 cube faces leave 17, which makes eight pairs and then
	// "sls2015chicago_09sd.pvr" alone; the check before the alpha map allows that odd end. A count
	// already reached adds no maps, but nothing listed above is taken away either.
	for (int nMap = 1; static_cast<int>(files.size()) < row.nFiles; ++nMap)
	{
		files.push_back(Format("%s_%02dsd.pvr", row.szBase, nMap));
		if (static_cast<int>(files.size()) < row.nFiles)
			files.push_back(Format("%s_%02da.pvr", row.szBase, nMap));
	}
	return files;
}

// The pointer leads into the static table, so it stays good for the rest of the run. An id that no
// row has gives null.
const PackRow* FindRow(int32_t nId)
{
	for (const PackRow& row : PackTable_Rows())
	{
		if (row.nId == nId)
			return &row;
	}
	return nullptr;
}
}

// Built on the first call and then shared by reference. Ids do not follow the row order (7 stands
// between 14 and 13), so find a row by id, not by position. A bundle's file count is the sum of
// its members', 33 + 33 + 33 = 99 for pack 26, and is not checked here: change a member's count
// and the bundle's must follow.
const std::vector<PackRow>& PackTable_Rows()
{
	static const std::vector<PackRow> s_rows = {
		{35, "Skatepark: Berrics", "berrics", 1, 8, "berrics", "berrics_parts_3_alpha.png", 61, {},
			"quillan", "quillan.jpg", "quillansky_", "quillan_spec_", 1},
		{34, "SLS 2016: Newark", "sls2016newark", 22769394, 1, "sls2016newark", "sls2016newark_alpha.png", 28, {},
			nullptr, "sls2016newark.jpg", nullptr, "sls2016newark_spec_", 1},
		{38, "Skatepark: Havasu", "havasu", 28116611, 8, "havasu", "havasu_alpha.png", 38, {},
			nullptr, "havasu.jpg", "havasusky_", "havasu_spec_", 1},
		{33, "SLS 2016: Munich", "sls2016munich", 32410350, 1, "munich_marienplatz", "munich_marienplatz_alpha.png", 44, {},
			"sls2016munich", "sls2016munich.jpg", "sls2016munichsky_", "sls2016munich_spec_", 1},
		{28, "Love Park", "skatepark10", 30443001, 8, "lovepark", "lovepark_alpha.png", 44, {},
			"skatepark10", "skatepark10.jpg", "skatepark10sky_", "skatepark10_spec_", 1},
		{27, "SLS Hangar", "sls2012mega", 21773350, 1, "sls2012mega", "sls2012mega_alpha.png", 29, {}, nullptr,
			"sls2012mega.jpg", nullptr, "sls2012mega_spec_", 1},
		{26, "SLS 2015 Course Pack", "sls2015pack_p2", 34017724, 17, nullptr, nullptr, 99, {24, 23, 21}},
		{25, "Skatepark: The Alley", "skatepark08_p2", 19221560, 2, "skatepark08", "loadscreen08.jpg", 49, {},
			nullptr, nullptr, "skatepark08sky_", "skatepark08spec_", 2},
		{24, "SLS 2015: Super Crown", "sls2015chicago_p2", 10262881, 1, "sls2015chicago", "loadscreensls2015chicago.jpg", 33, {},
			nullptr, nullptr, nullptr, "sls2015chicagospec_", 2},
		{23, "SLS 2015: New Jersey", "sls2015newark_p2", 11482739, 1, "sls2015newark", "loadscreensls2015newark.jpg", 33, {},
			nullptr, nullptr, nullptr, "sls2015newarkspec_", 2},
		{22, "Skatepark: Mondo Ramp", "skatepark09_p2", 20109959, 2, "skatepark09", "loadscreen09.jpg", 42, {},
			nullptr, nullptr, "skatepark09sky_", "skatepark09spec_", 2},
		{21, "SLS 2015: Los Angeles", "sls2015losangeles_p2", 11943800, 1, "sls2015losangeles",
			"loadscreensls2015losangeles.jpg", 33, {}, nullptr, nullptr, nullptr, "sls2015losangelesspec_", 2},
		{20, "SLS Course 6 Pack", "slscourse6pack_p2", 80374761, 17, nullptr, nullptr, 204, {9, 18, 14, 13, 12, 11}},
		{19, "Skatepark 6 Pack", "skatepark6pack_p2", 91695995, 18, nullptr, nullptr, 368, {3, 16, 7, 8, 6, 5}},
		{18, "SLS 2014: Super Crown", "sls2014newark_p2", 14034453, 1, "sls2014newark", "loadscreensls2014newark.jpg", 34, {},
			nullptr, nullptr, nullptr, "sls2014newarkspec_", 2},
		{17, "Skatepark of Tampa", "skateparktampa_p2", 12243334, 8, "skateparktampa", "loadscreenskateparktampa.jpg", 31, {},
			nullptr, nullptr, nullptr, "tampaspec_", 2},
		{16, "Skatepark: The Valley", "skatepark07_p2", 21900029, 2, "skatepark07", "loadscreen07.jpg", 74, {},
			nullptr, nullptr, "skatepark07skyb_", "skatepark07spec_", 2},
		{14, "SLS 2014: Los Angeles", "sls2014losangeles_p2", 14235793, 1, "sls2014losangeles",
			"loadscreensls2014losangeles.jpg", 34, {}, nullptr, nullptr, nullptr, "sls2014losangelesspec_", 2},
		{7, "Skatepark: Double Infinity", "skatepark05_p2", 15752160, 2, "skatepark05", "loadscreen05.jpg", 72, {},
			nullptr, nullptr, "skatepark05sky_", "skatepark05spec_", 2},
		{13, "SLS 2014: Chicago", "sls2014chicago_p2", 13758063, 1, "sls2014chicago", "loadscreensls2014chicago.jpg", 34, {},
			nullptr, nullptr, nullptr, "sls2014chicagospec_", 2},
		{8, "Skatepark: The Factory", "skatepark06_p2", 13527819, 2, "skatepark06", "loadscreen06.jpg", 65, {},
			nullptr, nullptr, nullptr, "skatepark06spec_", 2},
		{12, "SLS 2013: Super Crown", "sls2013newark_p2", 13758063, 1, "sls2013newark", "loadscreensls2013newark.jpg", 34, {},
			nullptr, nullptr, nullptr, "sls2013newarkspec_", 2},
		{6, "Skatepark: The Warehouse", "skatepark04_p2", 13311514, 2, "skatepark04", "loadscreen04.jpg", 63, {},
			nullptr, nullptr, nullptr, "skatepark04spec_", 2},
		{11, "SLS 2013: Portland", "sls2013portland_p2", 13578463, 1, "sls2013portland", "loadscreensls2013Portland.jpg", 34, {},
			"sls2013Portland", nullptr, nullptr, "sls2013Portlandspec_", 2},
		{5, "Skatepark: Schoolyard", "skatepark03_p2", 17086262, 2, "skatepark03", "loadscreen03.jpg", 70, {},
			nullptr, nullptr, "skatepark03sky_", "skatepark03spec_", 2},
		{9, "SLS 2013: Kansas City", "sls2013kanascity_p2", 12460071, 1, "sls2013kc", "loadscreensls2013kc.jpg", 34, {},
			"sls2013KansasCity", nullptr, nullptr, "sls2013KansasCityspec_", 2},
		{3, "Skatepark: Inbound", k_szPackOfParkFileList, 10500119, 2, nullptr, nullptr, 24, {}},
	};
	return s_rows;
}

std::vector<std::string> PackTable_Files(const PackRow& row)
{
	if (!row.members.empty())
	{
		// Each member is resolved by this same function, so a bundle must not contain itself,
		// directly or through another, or the calls would not end. An id without a row is skipped
		// silently and leaves the list shorter.
		std::vector<std::string> files;
		for (int32_t nMember : row.members)
		{
			const PackRow* pMember = FindRow(nMember);
			if (pMember == nullptr)
				continue;
			const std::vector<std::string> memberFiles = PackTable_Files(*pMember);
			files.insert(files.end(), memberFiles.begin(), memberFiles.end());
		}
		return files;
	}
	// Bundles have no base name either, so this test has to come after the one for members. The
	// list ends at its null pointer; the row's nFiles is not consulted.
	if (row.szBase == nullptr)
	{
		std::vector<std::string> files;
		for (const char* const* p = g_pszFiles_skatepark02; *p != nullptr; ++p)
			files.push_back(*p);
		return files;
	}
	return ParkFiles(row);
}
