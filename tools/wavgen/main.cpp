// wavgen: synthesises the game's sounds from a recipe file.
//
//   wavgen --recipe <recipe.txt> <resource folder>
//
// Each sound of the recipe is written under the resource folder at its own path ("sound/...wav"),
// as a 22050 Hz mono 16-bit WAV file. The same recipe always gives the same bytes.
#include "SoundRecipe.h"
#include "SoundSynth.h"
#include "WavWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
	if (argc != 4 || std::strcmp(argv[1], "--recipe") != 0)
	{
		std::fprintf(stderr, "usage: wavgen --recipe <recipe.txt> <resource folder>\n");
		return 2;
	}

	std::ifstream in(argv[2], std::ios::binary);
	if (!in)
	{
		std::fprintf(stderr, "wavgen: cannot read %s\n", argv[2]);
		return 1;
	}
	std::stringstream text;
	text << in.rdbuf();

	std::vector<SoundRecipe> recipes;
	std::string sError;
	if (!SoundRecipe_Parse(text.str(), recipes, sError))
	{
		std::fprintf(stderr, "wavgen: %s: %s\n", argv[2], sError.c_str());
		return 1;
	}

	const std::filesystem::path root(argv[3]);
	for (const SoundRecipe& recipe : recipes)
	{
		const std::filesystem::path path = root / recipe.sName;
		std::error_code error;
		std::filesystem::create_directories(path.parent_path(), error);
		int nClipped = 0;
		const std::vector<int16_t> frames = SoundSynth_Make(recipe, nClipped);
		if (nClipped > 0)
			std::fprintf(stderr, "wavgen: %s: %d frames clipped; lower its layers' amp\n", recipe.sName.c_str(), nClipped);
		if (!WavWriter_Write(path.string(), frames))
		{
			std::fprintf(stderr, "wavgen: cannot write %s\n", path.string().c_str());
			return 1;
		}
	}
	return 0;
}
