/*
 * Copies a font's queued glyph vertices into one FontQuad per four vertices; a font without a
 * buffer gives an empty list.
 */
#include "support/FontQuads.h"

#include "media/VertexBuffer.h"

#include <cstring>

std::vector<FontQuad> FontQuads_Read(const Font& font)
{
	std::vector<FontQuad> quads;
	if (!font.pQuadBuffer)
		return quads;
	const VertexBuffer& buffer = *font.pQuadBuffer;
	for (int nQuad = 0; nQuad < font.nBatchVertices / 4; ++nQuad)
	{
		FontQuad quad;
		for (int n = 0; n < 4; ++n)
		{
			// The attributes share one stride: corner 2 of quad 3 is vertex 14, at 14 * nStride.
			const size_t nOffset = size_t(nQuad * 4 + n) * buffer.nStride;
			float pfPosition[2], pfUV[2];
			memcpy(pfPosition, buffer.position.pData + nOffset, 8);
			memcpy(pfUV, buffer.texCoord.pData + nOffset, 8);
			memcpy(&quad.pnColours[n], buffer.colour.pData + nOffset, 4);
			quad.pfX[n] = pfPosition[0];
			quad.pfY[n] = pfPosition[1];
			quad.pfU[n] = pfUV[0];
			quad.pfV[n] = pfUV[1];
		}
		quads.push_back(quad);
	}
	return quads;
}
