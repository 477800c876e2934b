// Draw calls per second of a full dynamic batch (4096 textured quads streamed through a
// VertexBufferTemplate into a render target) on the headless context: a baseline for llvmpipe,
// the software renderer, not a target.
#include "bench/BenchSupport.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "media/VertexBufferTemplate.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Four corners a quad make 16384 vertices, so the highest index, 16383, fits the 16-bit indices;
// past 16384 quads they would wrap.
constexpr int k_nQuads = 4096;
constexpr int k_nTargetSize = 256;
// Tied to the other two sizes: 64 quads of 4 pixels span the 256-pixel target, and 4096 / 64 gives
// 64 rows.
constexpr int k_nQuadsPerRow = 64;

// 64 x 64 quads of 4 x 4 pixels tiling the target, each with its own colour.
void WriteBatch(VertexBufferTemplate<8497u>& batch, int nFrame)
{
	uint16_t* pnIndices = batch.pnIndexData;
	for (int nQuad = 0; nQuad < k_nQuads; ++nQuad)
	{
		// Quad 65, for example, is column 1 of row 1, so its first corner is at (4, 4).
		const float x = float(nQuad % k_nQuadsPerRow) * 4.0f;
		const float y = float(nQuad / k_nQuadsPerRow) * 4.0f;
		const float pfCorners[4][4] = {{x, y, 0, 0}, {x + 4, y, 1, 0}, {x, y + 4, 0, 1}, {x + 4, y + 4, 1, 1}};
		// The OR holds the top byte at 0xFF whatever the product wraps to; adding the frame number
		// makes each frame's vertex data differ from the last.
		const uint32_t nColour = 0xFF000000u | uint32_t(nQuad * 2654435761u + nFrame);
		for (int nCorner = 0; nCorner < 4; ++nCorner)
		{
			uint8_t* pVertex = batch.pVertexData + (nQuad * 4 + nCorner) * batch.k_nStride;
			memcpy(pVertex, pfCorners[nCorner], sizeof(pfCorners[nCorner]));
			memcpy(pVertex + VertexLayout<8497u>::nColourOffset, &nColour, 4);
		}
		const uint16_t nBase = uint16_t(nQuad * 4);
		// Two triangles share the edge between corners 1 and 2: quad 1 gives 4, 5, 6 and 6, 5, 7.
		const uint16_t pnQuad[6] = {nBase, uint16_t(nBase + 1), uint16_t(nBase + 2), uint16_t(nBase + 2),
			uint16_t(nBase + 1), uint16_t(nBase + 3)};
		memcpy(pnIndices + nQuad * 6, pnQuad, sizeof(pnQuad));
	}
}
}

static void BM_DynamicQuadBatch(benchmark::State& state)
{
	if (!BenchSupport_GLContext(state))
		return;
	FrameBufferObject target;
	if (!target.Initialise(k_nTargetSize, k_nTargetSize, false, false, false, false, false, 2, false))
	{
		state.SkipWithError("no render target");
		return;
	}
	Shader* pShader = Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag");
	// Starts as GL_FALSE because a failed query leaves it untouched, and then the test below still
	// skips the run.
	GLint nLinked = GL_FALSE;
	glGetProgramiv(pShader->nProgram, GL_LINK_STATUS, &nLinked);
	if (nLinked != GL_TRUE)
	{
		state.SkipWithError("shaders/xyz_uv_color not found among the resources");
		return;
	}

	GLuint nTexture = 0;
	const uint32_t nWhite = 0xFFFFFFFFu;
	glGenTextures(1, &nTexture);
	glBindTexture(GL_TEXTURE_2D, nTexture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &nWhite);

	VertexBufferTemplate<8497u> batch;
	batch.Initialise(k_nQuads * 4, 2);
	batch.AddIndexBuffer(k_nQuads * 6, 2);

	// One unit is one target pixel. The matrix never changes, so it is computed once, outside the
	// timed loop.
	MatrixStack_Reset();
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_Orthof(0.0f, float(k_nTargetSize), 0.0f, float(k_nTargetSize), -1.0f, 1.0f);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	float pfMvp[16];
	MatrixStack_ModelViewProjection(pfMvp);

	target.Enable();
	int nFrame = 0;
	for (auto _ : state)
	{
		// The batch's data pointers are read afresh on each call, so none is kept across Unlock.
		WriteBatch(batch, nFrame++);
		batch.Unlock(k_nQuads * 4, k_nQuads * 6);
		batch.Enable();
		glUseProgram(pShader->nProgram);
		glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
		// The null pointer means offset 0 in the bound index buffer, so batch.Enable must come
		// first.
		glDrawElements(GL_TRIANGLES, k_nQuads * 6, GL_UNSIGNED_SHORT, nullptr);
		glUseProgram(0);
		glFinish();   // count the rendering, not only the queueing
	}
	target.Disable();
	// An item is one draw call; at 10 a second the quads counter reads 40960.
	state.SetItemsProcessed(state.iterations());
	state.counters["quads/s"] = benchmark::Counter(double(state.iterations()) * k_nQuads, benchmark::Counter::kIsRate);

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	batch.Finalise();
	glDeleteTextures(1, &nTexture);
	target.Finalise();
}
// Wall time, because llvmpipe rasterises on worker threads that this thread's CPU time would miss.
BENCHMARK(BM_DynamicQuadBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
