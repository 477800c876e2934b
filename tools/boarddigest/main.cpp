// boarddigest: writes the expected digests of the shipped board textures as code.
//
//   boarddigest <out.inc> <texture>...
//
// One "{x, s}," line per texture, in the order given (the board's texture slot order), with the
// digest the game's texture test computes. A texture that cannot be read is an error.
#include "board/BoardTextureDigest.h"

#include <cstdio>
#include <vector>

int main(int nArgs, char** pszArgs)
{
	if (nArgs < 3)
	{
		fprintf(stderr, "usage: boarddigest <out.inc> <texture>...\n");
		return 2;
	}
	FILE* pOut = fopen(pszArgs[1], "w");
	if (!pOut)
	{
		fprintf(stderr, "boarddigest: cannot write %s\n", pszArgs[1]);
		return 1;
	}
	fprintf(pOut, "// Made by the build (tools/boarddigest) from the shipped board textures, in slot order.\n");
	bool bOk = true;
	for (int i = 2; i < nArgs && bOk; ++i)
	{
		FILE* pFile = fopen(pszArgs[i], "rb");
		if (!pFile)
		{
			fprintf(stderr, "boarddigest: cannot read %s\n", pszArgs[i]);
			bOk = false;
			break;
		}
		std::vector<uint8_t> bytes;
		uint8_t buffer[65536];
		size_t n;
		while ((n = fread(buffer, 1, sizeof buffer, pFile)) > 0)
			bytes.insert(bytes.end(), buffer, buffer + n);
		bOk = !ferror(pFile);
		fclose(pFile);
		uint8_t digest[2];
		BoardTextureDigest(bytes.data(), bytes.size(), digest);
		fprintf(pOut, "{0x%02x, 0x%02x},\n", digest[0], digest[1]);
	}
	bOk = fclose(pOut) == 0 && bOk;
	if (!bOk)
		remove(pszArgs[1]);
	return bOk ? 0 : 1;
}
