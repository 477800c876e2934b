#pragma once

#include "engine/Array.h"
#include "media/Shader.h"
#include "media/VertexBufferTemplate.h"
#include "ui/UiColour.h"
#include "ui/UiRectangle.h"
#include "ui/UiTexture.h"

#include <cstdint>

class Texture;

// A UI program's record: the cached program's fields, plus the vertical-fade band's uniforms for
// the two fading programs (-1 for the others).
struct UiShader : public Shader
{
	GLint nTopLocation = -1;      // u_fTop
	GLint nBottomLocation = -1;   // u_fBottom
};

// The one batcher of the UI's pictures: textured, coloured quads in UI units, drawn 255 at a time
// with one triangle-strip call. It binds nothing while quads are queued: a caller that needs
// another shader, texture or mask flushes first and then changes the current one. Text has its own
// batch in the UI fonts; a flush with bAlsoFonts ends that batch too, so within one flush interval
// every quad is drawn before every glyph.
//
// The constructor only sets fields; CreateResources (the UI manager's constructor) makes the GL
// objects, ReleaseResources (its destructor) deletes them. Main thread only.
class UiRenderer
{
public:
	static constexpr int k_nMaxVertices = 1024;
	static constexpr int k_nIndexCount = 1534;   // 256 quads joined into one strip

	// The single renderer, made on first use and destroyed at program exit.
	static UiRenderer& GetInstance();

	UiRenderer();
	~UiRenderer();
	UiRenderer(const UiRenderer&) = delete;
	UiRenderer& operator=(const UiRenderer&) = delete;

	// The four UI programs (the plain one current), the two vertex buffers and the strip's indices.
	bool CreateResources();
	void ReleaseResources();

	// Queues one quad of rect, turned by fAngle radians about its centre; colours in the corner
	// order top-left, bottom-left, top-right, bottom-right. Texture coordinates come from
	// textureRect over the current texture's size (only when pTexture is given and a texture is
	// current), mask coordinates from the mask's rectangle over the current mask's size (likewise).
	void DrawRectangle(const UiRectangle& rect, float fAngle, const UiTexture* pTexture, const UiTexture* pMask,
		const UiRectangle& textureRect, const UiColour& topLeft, const UiColour& bottomLeft, const UiColour& topRight,
		const UiColour& bottomRight);

	// Draws untextured vertices at once, outside the batch, with a program of a position (slot 0, x
	// and y floats) and a colour (slot 1, four bytes 0 to 255), such as "shaders/xyz_color", under
	// the current matrices. The arrays stay in client memory; blending and depth are the caller's.
	static void DrawColouredVertices(Shader& shader, GLenum nMode, const float* pfPositions, GLsizei nPositionStride,
		const uint8_t* pnColours, GLsizei nColourStride, GLsizei nCount);

	// Draws the queued quads; with bAlsoFonts the UI fonts' batch end follows even when no quad was
	// queued.
	void Flush(bool bAlsoFonts);

	// Makes the record current; a fading record gets the vertical-fade band as its uniforms.
	void SetCurrentShader(UiShader* pShader);
	void SetVerticalFadeBand(int nTop, int nBottom);

	void PushClipRectangle(const UiRectangle& rect);
	void PopClipRectangle();
	// The current clip rectangle, or null when none is pushed.
	const UiRectangle* GetClipRectangle() const;

	// Bytes of one queued vertex, for tests and tools that read the batch back.
	static constexpr int k_nStride = 28;

	VertexBufferTemplate<18899249u> quadBuffer;
	UiShader* pCurrentShader = nullptr;
	UiShader* pPlainShader = nullptr;
	UiShader* pMaskedShader = nullptr;
	UiShader* pFadeShader = nullptr;
	UiShader* pMaskedFadeShader = nullptr;
	Texture* pCurrentTexture = nullptr;   // unit 0 at flush time
	Texture* pCurrentMask = nullptr;      // unit 1 at flush time
	uint32_t nQueuedVertices = 0;
	int32_t nFadeTop = 0;
	int32_t nFadeBottom = 0;
	VL::Array<UiRectangle> clipStack;
	int32_t nUiWidth = 1024;
	int32_t nUiHeight = 768;

	// Ends the glyph batches of the UI fonts: set by the UI manager (its FlushFonts), with a user
	// value handed back unchanged.
	void (*pfnFlushFonts)(void* pUser) = nullptr;
	void* pFlushFontsUser = nullptr;

	// Diagnostics: draw calls made, quads they drew, and the index count of the last one.
	uint32_t nDrawCalls = 0;
	uint32_t nQuadsDrawn = 0;
	int32_t nLastIndexCount = 0;
};
