/*
 * Turns a camera into the matrices GL takes and draws one park frame with them. A camera transform
 * goes through ParkFrame_View; ParkFrame_Draw then copies that view and a projection into the
 * matrix stacks before the park's passes run.
 */
#include "ParkFrame.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

#include "media/MatrixStack.h"
#include "media/SkyBox.h"
#include "world/World.h"
#include "world/WorldInfo.h"

VL::MFrame ParkFrame_LookAt(const VL::Vec3& v3Eye, const VL::Vec3& v3Target)
{
	// The third row points away from the target, as the view looks along negative z. From (0, 0,
	// 10) to the origin, back is (0, 0, 1), right (1, 0, 0) and up (0, 1, 0). The points must not
	// lie straight above each other, or the cross product is zero.
	const VL::Vec3 v3Back = (v3Eye - v3Target).GetNormalised();
	const VL::Vec3 v3Right = VL::Vec3(0.0f, 1.0f, 0.0f).Cross(v3Back).GetNormalised();
	const VL::Vec3 v3Up = v3Back.Cross(v3Right);
	return VL::MFrame(VL::Mat33(v3Right, v3Up, v3Back), v3Eye);
}

VL::MFrame ParkFrame_StartCamera(int nParkIndex, int nStart)
{
	const StartPosition& start = g_pWorldInfo[nParkIndex].pStartPositions[nStart];
	VL::Vec3 v3Ahead = start.v3Position - start.v3CameraPosition;
	v3Ahead.y = 0.0f;
	return ParkFrame_LookAt(start.v3CameraPosition, start.v3Position + v3Ahead.GetNormalised() * 40.0f);
}

void ParkFrame_View(const VL::MFrame& camera, float* pfView)
{
	const VL::Vec3& r = camera.m33Rotation.row[0];
	const VL::Vec3& u = camera.m33Rotation.row[1];
	const VL::Vec3& b = camera.m33Rotation.row[2];
	const VL::Vec3& e = camera.v3Translation;
	// The axes are laid out transposed, which inverts the rotation; the last column moves the eye
	// to the origin.
	const float pfMatrix[16] = {r.x, u.x, b.x, 0.0f, r.y, u.y, b.y, 0.0f, r.z, u.z, b.z, 0.0f,
		-r.Dot(e), -u.Dot(e), -b.Dot(e), 1.0f};
	memcpy(pfView, pfMatrix, sizeof(pfMatrix));
}

void ParkFrame_Perspective(float fVerticalDegrees, float fAspect, float fNear, float fFar, float* pfProjection)
{
	// Dividing by 360 halves the angle as well: 60 degrees gives 1 / tan(30) = 1.73.
	const float f = 1.0f / std::tan(fVerticalDegrees * 3.14159265f / 360.0f);
	const float pfMatrix[16] = {f / fAspect, 0.0f, 0.0f, 0.0f, 0.0f, f, 0.0f, 0.0f,
		0.0f, 0.0f, (fFar + fNear) / (fNear - fFar), -1.0f, 0.0f, 0.0f, 2.0f * fFar * fNear / (fNear - fFar), 0.0f};
	memcpy(pfProjection, pfMatrix, sizeof(pfMatrix));
}

void ParkFrame_Draw(World& world, SkyBox* pSky, const float* pfView, const float* pfProjection, const float* pfClear)
{
	glClearColor(pfClear[0], pfClear[1], pfClear[2], 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	MatrixStack_Reset();
	memcpy(MatrixStack_GetTop(eMatrixStack_Projection), pfProjection, 16 * sizeof(float));
	memcpy(MatrixStack_GetTop(eMatrixStack_ModelView), pfView, 16 * sizeof(float));
	MatrixStack_Color4f(1.0f, 1.0f, 1.0f, 1.0f);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	world.Render();
	if (pSky)
		pSky->Render(pfView, 0.0f);
	// Comes after the sky so that see-through surfaces blend over it.
	world.RenderAlpha();
	MatrixStack_Color4f(1.0f, 1.0f, 1.0f, 1.0f);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
}
