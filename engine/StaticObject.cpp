/*
 * Holds one counted reference to a body, swapped by the setter and dropped on destruction.
 */
#include "engine/StaticObject.h"

#include "engine/DynamicObject.h"

namespace VL
{

StaticObject::~StaticObject()
{
	if (pDynamicObject)
		pDynamicObject->Release();
	pDynamicObject = nullptr;
}

void StaticObject::SetDynamicObject(DynamicObject* pBody)
{
	// Added before the release, so setting the held body again cannot drop its last reference.
	if (pBody)
		pBody->AddRef();
	if (pDynamicObject)
		pDynamicObject->Release();
	pDynamicObject = pBody;
}

}
