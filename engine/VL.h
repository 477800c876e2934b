#pragma once

// The physics engine's public interface in one include.

#include "engine/common/Vec2.h"
#include "engine/common/Vec3.h"
#include "engine/common/Vec4.h"
#include "engine/common/Matrix.h"
#include "engine/common/AABB.h"

#include "engine/Allocation.h"
#include "engine/RefCount.h"
#include "engine/String.h"
#include "engine/Array.h"
#include "engine/RandFunc.h"
#include "engine/Collision.h"
#include "engine/Geometry.h"
#include "engine/AABBTree.h"
#include "engine/Serialiser.h"
#include "engine/CollisionObject.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionSharedCylinder.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCachedPolyData.h"
