#include "HandMesh.h"
#include "StripBuilder.h"

#include "media/ObjectMesh.h"

#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

constexpr float k_fTurn = 6.2831853f;
constexpr int k_nSides = 8;

// One tube: ring centres along a path, each ring an ellipse of half axes a (along the side
// direction) and b (across it), and the rectangle of the texture its surface maps to.
struct Tube
{
	std::vector<VL::Vec3> centres;
	std::vector<float> a;
	std::vector<float> b;
	VL::Vec3 v3Side;
	float u0, u1;
};

// The ring frame at ring k: tangent T, side N, and B = T x N.
void RingFrame(const Tube& tube, int k, VL::Vec3& T, VL::Vec3& N, VL::Vec3& B)
{
	const int nLast = static_cast<int>(tube.centres.size()) - 1;
	T = (tube.centres[std::min(k + 1, nLast)] - tube.centres[std::max(k - 1, 0)]).GetNormalised();
	N = (tube.v3Side - T * tube.v3Side.Dot(T)).GetNormalised();
	B = T.Cross(N);
}

// The point and the outward normal of ring k at angle c / k_nSides of a turn. The angle runs
// from N towards -B, so that the strip's triangles face outwards.
void RingPoint(const Tube& tube, int k, float c, VL::Vec3& v3Point, VL::Vec3& v3Normal)
{
	VL::Vec3 T, N, B;
	RingFrame(tube, k, T, N, B);
	const float t = k_fTurn * c / k_nSides;
	v3Point = tube.centres[k] + N * (tube.a[k] * std::cos(t)) - B * (tube.b[k] * std::sin(t));
	v3Normal = (N * (std::cos(t) / tube.a[k]) - B * (std::sin(t) / tube.b[k])).GetNormalised();
}

Tube Finger(float x, float fLength, float fRadius)
{
	// From inside the palm's lower end, bending down over the rim, then along the deck's top.
	Tube tube;
	const float l = fLength;
	tube.centres = {VL::Vec3(x, 0.2f, -0.3f), VL::Vec3(x, 0.38f, -0.22f), VL::Vec3(x, 0.5f, -0.08f),
		VL::Vec3(x * 0.97f, 0.52f, 0.12f * l), VL::Vec3(x * 0.95f, 0.5f, 0.3f * l), VL::Vec3(x * 0.93f, 0.49f, 0.42f * l),
		VL::Vec3(x * 0.92f, 0.49f, 0.47f * l)};
	for (float f : {1.0f, 1.0f, 0.95f, 0.9f, 0.85f, 0.7f, 0.25f})
	{
		tube.a.push_back(fRadius * f);
		tube.b.push_back(fRadius * f * 0.85f);
	}
	tube.v3Side = VL::Vec3(1.0f, 0.0f, 0.0f);
	return tube;
}

std::vector<Tube> MakeTubes()
{
	std::vector<Tube> tubes;
	// The palm: broad and flat, from the wrist above the rim down to the knuckles just outside it.
	Tube palm;
	palm.centres = {VL::Vec3(0.0f, -1.3f, -0.62f), VL::Vec3(0.0f, -1.0f, -0.56f), VL::Vec3(0.0f, -0.7f, -0.5f),
		VL::Vec3(0.0f, -0.4f, -0.44f), VL::Vec3(0.0f, -0.1f, -0.38f), VL::Vec3(0.0f, 0.15f, -0.33f),
		VL::Vec3(0.0f, 0.3f, -0.3f), VL::Vec3(0.0f, 0.36f, -0.29f)};
	palm.a = {0.3f, 0.36f, 0.42f, 0.46f, 0.47f, 0.46f, 0.42f, 0.3f};
	palm.b = {0.2f, 0.18f, 0.16f, 0.16f, 0.16f, 0.15f, 0.13f, 0.08f};
	palm.v3Side = VL::Vec3(1.0f, 0.0f, 0.0f);
	tubes.push_back(palm);
	// The fingers, index to little, side by side along the rim.
	const float pfX[4] = {0.33f, 0.11f, -0.11f, -0.32f};
	const float pfLength[4] = {1.0f, 1.1f, 1.0f, 0.8f};
	const float pfRadius[4] = {0.095f, 0.1f, 0.095f, 0.085f};
	for (int i = 0; i < 4; ++i)
		tubes.push_back(Finger(pfX[i], pfLength[i], pfRadius[i]));
	// The thumb: from the palm's side, down the outside of the deck and in under it.
	Tube thumb;
	thumb.centres = {VL::Vec3(0.42f, -0.2f, -0.38f), VL::Vec3(0.5f, 0.05f, -0.3f), VL::Vec3(0.48f, 0.35f, -0.22f),
		VL::Vec3(0.42f, 0.62f, -0.16f), VL::Vec3(0.38f, 0.82f, -0.02f), VL::Vec3(0.35f, 0.84f, 0.16f),
		VL::Vec3(0.34f, 0.83f, 0.24f)};
	thumb.a = {0.14f, 0.13f, 0.12f, 0.11f, 0.1f, 0.08f, 0.03f};
	thumb.b = {0.12f, 0.11f, 0.1f, 0.09f, 0.085f, 0.07f, 0.025f};
	thumb.v3Side = VL::Vec3(0.0f, 0.0f, 1.0f);
	tubes.push_back(thumb);

	// The texture's columns: the palm three eighths, each finger and the thumb one eighth.
	float u = 0.0f;
	for (size_t i = 0; i < tubes.size(); ++i)
	{
		const float w = i == 0 ? 0.375f : 0.125f;
		tubes[i].u0 = u;
		tubes[i].u1 = u + w;
		u += w;
	}
	return tubes;
}

unsigned char NormalByte(float f)
{
	return static_cast<unsigned char>(std::lround(std::clamp(f * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
}

}

HandMesh HandMesh_Make(int nMapSize)
{
	HandMesh hand;
	const std::vector<Tube> tubes = MakeTubes();
	StripBuilder builder(hand.vertices);
	for (const Tube& tube : tubes)
	{
		const int nRings = static_cast<int>(tube.centres.size());
		builder.AddGrid(hand.strip, nRings, k_nSides + 1, [&](int r, int c, VL::Vec3& v3, float& u, float& v) {
			VL::Vec3 v3Normal;
			RingPoint(tube, r, static_cast<float>(c), v3, v3Normal);
			hand.normals.push_back(v3Normal);
			u = tube.u0 + (tube.u1 - tube.u0) * static_cast<float>(c) / k_nSides;
			v = static_cast<float>(r) / static_cast<float>(nRings - 1);
		});
	}

	// Each texel takes the normal of the surface point its texture coordinate maps to.
	hand.nMapSize = nMapSize;
	hand.normalMap.assign(static_cast<size_t>(nMapSize) * nMapSize * 3, 128);
	for (int y = 0; y < nMapSize; ++y)
	{
		const float v = (static_cast<float>(y) + 0.5f) / nMapSize;
		for (int x = 0; x < nMapSize; ++x)
		{
			const float u = (static_cast<float>(x) + 0.5f) / nMapSize;
			const auto it = std::find_if(tubes.begin(), tubes.end(), [u](const Tube& t) { return u >= t.u0 && u < t.u1; });
			if (it == tubes.end())
				continue;
			const Tube& tube = *it;
			const float fRing = v * static_cast<float>(tube.centres.size() - 1);
			const int k = std::min(static_cast<int>(fRing), static_cast<int>(tube.centres.size()) - 2);
			const float c = (u - tube.u0) / (tube.u1 - tube.u0) * k_nSides;
			VL::Vec3 p0, n0, p1, n1;
			RingPoint(tube, k, c, p0, n0);
			RingPoint(tube, k + 1, c, p1, n1);
			const float f = fRing - static_cast<float>(k);
			const VL::Vec3 n = (n0 * (1.0f - f) + n1 * f).GetNormalised();
			unsigned char* p = &hand.normalMap[(static_cast<size_t>(y) * nMapSize + x) * 3];
			p[0] = NormalByte(n.x);
			p[1] = NormalByte(n.y);
			p[2] = NormalByte(n.z);
		}
	}
	return hand;
}

int HandMesh_CountInwardTriangles(const HandMesh& hand)
{
	const std::vector<float>& p = hand.vertices.positions;
	auto at = [&p](uint16_t n) { return VL::Vec3(p[3 * n], p[3 * n + 1], p[3 * n + 2]); };
	int nInward = 0;
	for (size_t i = 2; i < hand.strip.size(); ++i)
	{
		const uint16_t a = hand.strip[i - 2], b = hand.strip[i - 1], c = hand.strip[i];
		VL::Vec3 v3Face = (at(b) - at(a)).Cross(at(c) - at(a));
		// Every second triangle of a strip is wound the other way round.
		if (i % 2 == 1)
			v3Face = -v3Face;
		if (v3Face.LengthSqrd() < 1e-12f)
			continue;
		if (v3Face.Dot(hand.normals[a] + hand.normals[b] + hand.normals[c]) < 0.0f)
			++nInward;
	}
	return nInward;
}

bool HandMesh_WriteFile(const char* szPath, const HandMesh& hand)
{
	FILE* pFile = fopen(szPath, "wb");
	if (!pFile)
		return false;
	auto s32 = [pFile](int32_t n) {
		const uint32_t u = static_cast<uint32_t>(n);
		const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
			static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
		fwrite(b, 1, 4, pFile);
	};
	auto f32 = [&s32](float f) {
		int32_t n;
		memcpy(&n, &f, 4);
		s32(n);
	};
	fwrite(k_szObjectMeshMagic, 1, 4, pFile);
	s32(k_nObjectMeshVersion);
	s32(0);
	s32(static_cast<int32_t>(hand.strip.size()));
	for (uint16_t n : hand.strip)
	{
		const unsigned char b[2] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)};
		fwrite(b, 1, 2, pFile);
	}
	s32(hand.vertices.GetCount());
	for (float f : hand.vertices.positions)
		f32(f / k_fObjectMeshScale);
	for (float f : hand.vertices.texCoords)
		f32(f);
	const bool bOk = !ferror(pFile);
	return fclose(pFile) == 0 && bOk;
}

bool HandMesh_WriteNormalMap(const char* szPath, const HandMesh& hand)
{
	std::vector<unsigned char> rgba;
	rgba.reserve(hand.normalMap.size() / 3 * 4);
	for (size_t i = 0; i < hand.normalMap.size(); i += 3)
		rgba.insert(rgba.end(), {hand.normalMap[i], hand.normalMap[i + 1], hand.normalMap[i + 2], 255});
	const unsigned nError = lodepng::encode(szPath, rgba, static_cast<unsigned>(hand.nMapSize),
		static_cast<unsigned>(hand.nMapSize));
	if (nError)
		fprintf(stderr, "boardgen: %s: %s\n", szPath, lodepng_error_text(nError));
	return nError == 0;
}
