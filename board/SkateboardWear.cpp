#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/Skateboard.h"
#include "media/File.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"

int32_t Skateboard::s_nWearTime = 0;

namespace
{

constexpr int k_nMapWidth = 16;
constexpr int k_nMapHeight = 64;
constexpr int k_nHalfRows = 32;
constexpr int k_nMapCells = k_nMapWidth * k_nMapHeight;
constexpr int k_nHalfCells = k_nMapCells / 2;
constexpr int k_nStrokeBytes = 48;
constexpr int k_nSlots = 10;

// The player and slot numbers of a wear file name are mixed with these, so that the names do not
// invite editing one player's board into another's.
constexpr uint32_t k_nWearUserMix = 0x5A3C96E1u;
constexpr uint32_t k_nWearSlotMix = 0x2F71C40Bu;

constexpr uint8_t k_nWearFileVersion = 1;
constexpr uint32_t k_pnWearFileShape[3] = {16, 32, 8};

// One in 64 of the values 0..2^31 - 1.
constexpr int k_nWheelWearOdds = 33554430;
constexpr float k_fWheelWearSpeedSquared = 15.0f;

// The strokes' cells address texel centres: the box is shifted by half a texel so that a stroke
// along a row lies in that row rather than on the edge between two.
constexpr float k_fHalfTexel = 0.5f;

// GL state the wear steps change and put back.
class SavedState
{
public:
	SavedState()
	{
		glGetIntegerv(GL_VIEWPORT, pnViewport);
		bCull = glIsEnabled(GL_CULL_FACE);
		bDepth = glIsEnabled(GL_DEPTH_TEST);
	}
	~SavedState()
	{
		glViewport(pnViewport[0], pnViewport[1], pnViewport[2], pnViewport[3]);
		if (bCull)
			glEnable(GL_CULL_FACE);
		if (bDepth)
			glEnable(GL_DEPTH_TEST);
	}
	SavedState(const SavedState&) = delete;
	SavedState& operator=(const SavedState&) = delete;

private:
	GLint pnViewport[4] = {};
	GLboolean bCull = GL_FALSE;
	GLboolean bDepth = GL_FALSE;
};

int SlotOf(int nSlot)
{
	return nSlot < 0 || nSlot >= k_nSlots ? 0 : nSlot;
}

void UploadMatrix(const Shader* pShader)
{
	float pfMatrix[16];
	MatrixStack_ModelViewProjection(pfMatrix);
	glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMatrix);
}

// Projection top = the orthographic box, model-view top = identity; the old tops are pushed.
void PushBox(float fLeft, float fRight, float fBottom, float fTop)
{
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
	MatrixStack_Orthof(fLeft, fRight, fBottom, fTop, 0.0f, 1.0f);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
}

void PopBox()
{
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
}

// A line between two cell centres covers neither end cell for certain (GL leaves the last pixel
// out, and a rasteriser that fills the line's rectangle drops centres on its end edges), and a
// stroke inside one cell (a truck scraping along a rail moves less than a cell a step) has no length
// at all. So each stroke starts k_fStrokeLead cells before its first cell and ends k_fStrokeTail
// after its last, counted along its major axis (along x inside one cell): every cell from the first
// to the last is painted, and no other.
constexpr float k_fStrokeLead = 0.45f;
constexpr float k_fStrokeTail = 0.55f;

void WriteStrokeVertices(const WearStroke& stroke, int32_t nTime, float* pfOut)
{
	const float fIntensity = 4.656613e-10f * static_cast<float>(stroke.nIntensity);
	const float fRow = stroke.bBottom ? 0.125f : 0.625f;
	const float fTime = static_cast<float>(nTime);
	float dx = static_cast<float>(stroke.nX1 - stroke.nX0);
	float dy = static_cast<float>(stroke.nY1 - stroke.nY0);
	const float fMajor = std::max(std::fabs(dx), std::fabs(dy));
	if (fMajor > 0.0f)
	{
		dx /= fMajor;
		dy /= fMajor;
	}
	else
		dx = 1.0f;
	const float x0 = static_cast<float>(stroke.nX0) - k_fStrokeLead * dx;
	const float y0 = static_cast<float>(stroke.nY0) - k_fStrokeLead * dy;
	const float x1 = static_cast<float>(stroke.nX1) + k_fStrokeTail * dx;
	const float y1 = static_cast<float>(stroke.nY1) + k_fStrokeTail * dy;
	const float pfVertices[12] = {x0, y0, 0.25f, fRow, fIntensity, fTime, x1, y1, 0.25f, fRow, fIntensity, -fTime};
	std::memcpy(pfOut, pfVertices, sizeof pfVertices);
}

} // namespace

void Skateboard::ResetWear(bool bBottom)
{
	if (bBottom)
	{
		nWheelWear = 0;
		bBottomWear = false;
	}
	else
		bTopWear = false;
	FrameBufferObject* pTarget = pWearMap[0];
	if (pTarget == nullptr || pTarget->nTexture == k_nNoGLName)
		return;

	// The half is written as black texels rather than cleared through the framebuffer: a clear
	// limited to half the target is drawn by the software renderer, whose first such draw costs
	// it a shader compile of tens of milliseconds.
	uint8_t pnBlack[k_nHalfCells * 4] = {};
	for (int i = 0; i < k_nHalfCells; ++i)
		pnBlack[4 * i + 3] = 255;
	GLint nBound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
	glBindTexture(GL_TEXTURE_2D, pTarget->nTexture);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, bBottom ? 0 : k_nHalfRows, k_nMapWidth, k_nHalfRows, GL_RGBA, GL_UNSIGNED_BYTE,
		pnBlack);
	glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(nBound));
}

void Skateboard::WearFileName(int nUser, int nSlot, char (&szName)[k_nFileNameSize])
{
	const uint32_t nUserMixed = static_cast<uint32_t>(nUser) ^ k_nWearUserMix;
	const uint32_t nSlotMixed = static_cast<uint32_t>(SlotOf(nSlot)) ^ k_nWearSlotMix;
	snprintf(szName, sizeof szName, "bw_%d_%d.bin", static_cast<int>(nUserMixed), static_cast<int>(nSlotMixed));
}

void Skateboard::SaveWear(int nUser, int nSlot)
{
	FrameBufferObject* pTarget = pWearMap[0];
	if (pTarget == nullptr || pTarget->nFramebuffer == k_nNoGLName)
		return;
	char szName[k_nFileNameSize];
	WearFileName(nUser, nSlot, szName);
	File file;
	if (!file.Load(szName, File::eModeWrite, File::eLocationDocuments))
		return;

	uint8_t pnPixels[k_nMapCells * 4];
	pTarget->Enable();
	glReadPixels(0, 0, k_nMapWidth, k_nMapHeight, GL_RGBA, GL_UNSIGNED_BYTE, pnPixels);
	pTarget->Disable();
	uint8_t pnCells[k_nMapCells];
	for (int i = 0; i < k_nMapCells; ++i)
		pnCells[i] = pnPixels[4 * i];
	pnCells[0] = nWheelWear;

	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteU8(k_nWearFileVersion);
	for (uint32_t n : k_pnWearFileShape)
		file.WriteU32(n);
	file.Write(pnCells, k_nMapCells);
	file.WriteCheckSum();
	file.Close();
}

void Skateboard::LoadWear(int nUser, int nSlot)
{
	char szName[k_nFileNameSize];
	WearFileName(nUser, nSlot, szName);
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
	{
		ResetWear(true);
		ResetWear(false);
		return;
	}
	file.bScramble = true;
	file.bCheckSum = true;
	file.ReadU8();
	bool bGood = true;
	for (uint32_t n : k_pnWearFileShape)
		bGood = file.ReadU32() == n && bGood;
	uint8_t pnCells[k_nMapCells] = {};
	if (bGood)
	{
		file.Read(pnCells, k_nMapCells);
		bGood = file.ReadCheckSum() && !file.HasFailed();
	}
	file.Close();

	// A damaged file leaves a clear map, but the repair flags still tell what the file held.
	FrameBufferObject* pTarget = pWearMap[0];
	if (!bGood)
	{
		ResetWear(true);
		ResetWear(false);
	}
	else if (pTarget != nullptr && pTarget->nTexture != k_nNoGLName)
	{
		uint8_t pnPixels[k_nMapCells * 4];
		for (int i = 0; i < k_nMapCells; ++i)
		{
			pnPixels[4 * i] = pnPixels[4 * i + 1] = pnPixels[4 * i + 2] = pnCells[i];
			pnPixels[4 * i + 3] = 255;
		}
		glBindTexture(GL_TEXTURE_2D, pTarget->nTexture);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, k_nMapWidth, k_nMapHeight, GL_RGBA, GL_UNSIGNED_BYTE, pnPixels);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	if (bGood)
		nWheelWear = pnCells[0];
	bBottomWear = false;
	bTopWear = false;
	for (int i = 0; i < k_nMapCells; ++i)
		if (pnCells[i] != 0)
			(i < k_nHalfCells ? bBottomWear : bTopWear) = true;
}

void Skateboard::UpdateWheelWear(int nWheelsDown, float fSpeedSquared, int nRandom)
{
	if (nWheelsDown >= 2 && fSpeedSquared > k_fWheelWearSpeedSquared && nWheelWear < 255
		&& nRandom <= k_nWheelWearOdds)
		++nWheelWear;
}

void Skateboard::RenderWear()
{
	++s_nWearTime;
	if (pWearStrokeHead == nullptr || pWearVertexData == nullptr)
		return;
	FrameBufferObject* pMap = pWearMap[0];
	FrameBufferObject* pSmallest = pWearMap[k_nWearLevels - 1];
	if (pMap == nullptr || pSmallest == nullptr)
		return;

	const SavedState saved;
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);

	// One level of the reduction chain, so that the smallest level follows the map a few stroke
	// frames behind.
	const int i = nWearReduceLevel;
	FrameBufferObject* pTarget = pWearMap[i + 1];
	const int w = k_nMapWidth >> (i + 1 < 3 ? i + 1 : 3);
	const int h = k_nHalfRows >> i;
	if (pTarget != nullptr && pWearMap[i] != nullptr)
	{
		pTarget->Enable();
		glViewport(0, 0, w, h);
		GLfloat pfClearColour[4] = {};
		glGetFloatv(GL_COLOR_CLEAR_VALUE, pfClearColour);
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glClearColor(pfClearColour[0], pfClearColour[1], pfClearColour[2], pfClearColour[3]);
		PushBox(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f);
		pWearReduceShader->bInUse = true;
		glUseProgram(pWearReduceShader->nProgram);
		UploadMatrix(pWearReduceShader);
		glBindBuffer(GL_ARRAY_BUFFER, pnWearReduceQuadId[i]);
		glEnableVertexAttribArray(0);
		glEnableVertexAttribArray(2);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(0));
		glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
		glBindTexture(GL_TEXTURE_2D, pWearMap[i]->nTexture);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		++nWearDraws;
		glDisableVertexAttribArray(0);
		glDisableVertexAttribArray(2);
		glBindTexture(GL_TEXTURE_2D, 0);
		pWearReduceShader->bInUse = false;
		glUseProgram(0);
		PopBox();
		pTarget->Disable();
	}
	nWearReduceLevel = (i + 1) & 3;

	// The strokes add into the map, at most a scratch area's worth per upload and draw.
	pMap->Enable();
	glViewport(0, 0, k_nMapWidth, k_nMapHeight);
	float* pfColour = MatrixStack_GetColour();
	pfColour[0] = pfColour[1] = pfColour[2] = 1.0f / 255.0f;
	pfColour[3] = 1.0f;
	PushBox(-k_fHalfTexel, k_nMapWidth - k_fHalfTexel, -k_fHalfTexel, k_nMapHeight - k_fHalfTexel);
	pWearMaskShader->bInUse = true;
	glUseProgram(pWearMaskShader->nProgram);
	UploadMatrix(pWearMaskShader);
	glUniform4fv(pWearMaskShader->nColourLocation, 1, pfColour);
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE);
	glBindTexture(GL_TEXTURE_2D, pSmallest->nTexture);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(2);
	glEnableVertexAttribArray(7);
	while (pWearStrokeHead != nullptr)
	{
		int n = 0;
		auto* pfVertices = reinterpret_cast<float*>(pWearVertexData);
		while (pWearStrokeHead != nullptr && n < k_nWearStrokesPerBatch)
		{
			WearStroke* pStroke = pWearStrokeHead;
			WriteStrokeVertices(*pStroke, s_nWearTime, pfVertices + 12 * n);
			pWearStrokeHead = pStroke->pNext;
			pStroke->pNext = pWearStrokeFree;
			pWearStrokeFree = pStroke;
			++n;
		}
		glBindBuffer(GL_ARRAY_BUFFER, pnWearStreamBufferId[nWearStreamBuffer]);
		glBufferSubData(GL_ARRAY_BUFFER, 0, k_nStrokeBytes * n, pWearVertexData);
		++nWearUploads;
		nWearStreamBuffer = (nWearStreamBuffer + 1) % 3;
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
		glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(8));
		glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
		glDrawArrays(GL_LINES, 0, 2 * n);
		++nWearDraws;
	}
	// The strokes went back to the pool: the next one starts a new queue.
	pWearStrokeTail = nullptr;
	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(2);
	glDisableVertexAttribArray(7);
	glDisable(GL_BLEND);
	glBindTexture(GL_TEXTURE_2D, 0);
	pWearMaskShader->bInUse = false;
	glUseProgram(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	PopBox();
	pMap->Disable();
}
