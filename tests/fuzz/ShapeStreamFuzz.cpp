// Shape streams as parks and boards will bring them from downloads: the first byte picks the
// shape and the layout version, the rest is the stream.
#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/Serialiser.h"
#include "media/MemorySerialiser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	if (nSize < 1)
		return 0;
	const int nKind = pData[0] % 3;
	VL::Version version{nKind == 2 ? uint16_t(1011) : VL::k_nShapeStreamVersion};
	VL::CollisionObject* pShape = nullptr;
	if (nKind == 0)
		pShape = new VL::CollisionObjectCombo();
	else
		pShape = new VL::CollisionObjectAABBMesh();
	MemorySerialiser serialiser(pData + 1, nSize - 1);
	if (pShape->Serialise(serialiser, version))
	{
		// What loads must answer queries and save again.
		VL::Collision result;
		result.fFraction = 1.0f;
		result.fDistance = 100.0f;
		pShape->TestLineForCollision(VL::Vec3(0.3f, 50.0f, 0.2f), VL::Vec3(0.0f, -1.0f, 0.0f), 100.0f, result);
		pShape->TestLineForCollision(VL::Vec3(-50.0f, 1.0f, 0.2f), VL::Vec3(0.6f, -0.1f, 0.79f), 100.0f, result);
		MemorySerialiser out;
		pShape->Serialise(out, VL::Version{VL::k_nShapeStreamVersion});
	}
	pShape->Release();
	return 0;
}
