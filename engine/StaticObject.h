#pragma once

#include <cstdint>

#include "engine/RefCount.h"

namespace VL
{

class DynamicObject;

// Static level geometry as the host hands it to the world: a holder of the static body that
// carries the mesh shape. It holds one reference to that body.
class StaticObject : public RefCount
{
public:
	StaticObject() = default;
	~StaticObject() override;

	// Takes a reference to the body (letting go of any body held before).
	void SetDynamicObject(DynamicObject* pBody);

	std::uint8_t bInWorld = 0;
	DynamicObject* pDynamicObject = nullptr;
};

}
