#pragma once

// The matrix stacks and current colour of the old fixed-function API, kept in plain memory for
// GL ES 2.0, which has neither. The game's drawing code reads and writes the tops directly and
// uploads MatrixStack_ModelViewProjection into each shader's u_m44ModelViewProjection.
//
// Matrices are 16 floats in OpenGL memory order (elements 12, 13, 14 translate). Products read them
// as four rows of four with points as row vectors (p' = p x M), which is OpenGL's usual
// post-multiplication in its column-vector reading of the same memory.
//
// Main thread only. None of these calls OpenGL. The operations go by names of our own, never by
// the fixed-function API's (glPushMatrix and the rest): the program links the system's GL library,
// which defines those, and a definition in the program would take their place for every caller that
// looks them up, a driver, an overlay or a capture tool among them.

enum MatrixStackId
{
	eMatrixStack_ModelView = 0,
	eMatrixStack_Projection = 1,
	eMatrixStack_Texture = 2,
	eMatrixStack_Count = 3,
};

// The fixed-function mode values MatrixStack_MatrixMode takes (GL_MODELVIEW and its neighbours).
constexpr unsigned int k_nMatrixModeModelView = 0x1700;
constexpr unsigned int k_nMatrixModeProjection = 0x1701;
constexpr unsigned int k_nMatrixModeTexture = 0x1702;

constexpr int k_nMatrixStackDepth = 64;

// Current stack model-view; tops at 0, 1 and 2 for model-view, projection and texture (so they
// allow 63, 62 and 61 pushes); all 192 matrices identity; colour (1, 1, 1, 1). Done when the GL
// view is created, and at static initialisation, so the stacks are usable before that.
void MatrixStack_Reset();

// Selects the stack the operations below act on; false, changing nothing, for any other mode.
bool MatrixStack_MatrixMode(unsigned int nMode);
MatrixStackId MatrixStack_GetMode();

void MatrixStack_LoadIdentity();

// The top index grows by one and the new top copies the old one. False, changing nothing, when
// the stack is full.
bool MatrixStack_PushMatrix();
// The top index drops by one; the popped matrix stays in memory until the next push overwrites it.
// False, changing nothing, when the stack is back at its starting top.
bool MatrixStack_PopMatrix();

// Multiplies the current top by a rotation of fDegrees about the axis (x, y, z), turning x onto y
// for a positive angle about z. A zero axis leaves the top unchanged; the axis need not be unit.
void MatrixStack_Rotatef(float fDegrees, float x, float y, float z);

// Multiplies the current top by an orthographic projection of the box to the unit cube.
void MatrixStack_Orthof(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar);

void MatrixStack_Color4f(float r, float g, float b, float a);

// pfOut = pfA x pfB. pfOut must not be pfA or pfB: it is written while they are still read.
void MatrixStack_Mult(float* pfOut, const float* pfA, const float* pfB);

// The top matrix of a stack, and of the current one, for reading and writing in place.
float* MatrixStack_GetTop(MatrixStackId eStack);
float* MatrixStack_GetCurrentTop();
int MatrixStack_GetTopIndex(MatrixStackId eStack);

// Model-view top x projection top: the value of u_m44ModelViewProjection.
void MatrixStack_ModelViewProjection(float* pfOut);

// True when all 16 values of the matrix are finite numbers.
bool MatrixStack_IsFinite(const float* pfMatrix);

// The current colour (red, green, blue, alpha), written in place by drawing code and uploaded
// into u_v4Color.
float* MatrixStack_GetColour();
