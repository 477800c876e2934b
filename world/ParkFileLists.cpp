#include "world/ParkFileLists.h"

// The park's own files, its seven surface maps and their alpha maps (the first of each listed
// again, as the download list has it) and its sky.
const char* const g_pszFiles_skatepark02[] = {
	"skatepark02.bin",
	"skatepark02_octree.bin",
	"skatepark02_alpha.png",
	"skatepark02_01sd.pvr",
	"skatepark02_02sd.pvr",
	"skatepark02_03sd.pvr",
	"skatepark02_04sd.pvr",
	"skatepark02_05sd.pvr",
	"skatepark02_06sd.pvr",
	"skatepark02_07sd.pvr",
	"skatepark02_01sd.pvr",
	"skatepark02_01a.pvr",
	"skatepark02_02a.pvr",
	"skatepark02_03a.pvr",
	"skatepark02_04a.pvr",
	"skatepark02_05a.pvr",
	"skatepark02_06a.pvr",
	"skatepark02_07a.pvr",
	"skatepark02_01a.pvr",
	"skatepark02sky_01.jpg",
	"skatepark02sky_02.jpg",
	"skatepark02sky_03.jpg",
	"skatepark02sky_05.jpg",
	"skatepark02sky_06.jpg",
	nullptr,
};
