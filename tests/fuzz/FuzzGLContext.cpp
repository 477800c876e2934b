/*
 * Builds the GL context inside a static's initialiser, so later calls do nothing.
 */
#include "FuzzGLContext.h"

#include "platform/Headless.h"
#include "platform/HeadlessGLContext.h"

#include <cstdlib>

void FuzzGLContext_MakeCurrent()
{
	static HeadlessGLContext* s_pContext = [] {
		Headless_UseHeadlessDrivers();
		auto* pContext = new HeadlessGLContext();
		if (!pContext->Initialise() || !pContext->MakeCurrent())
			std::abort();
		// Never deleted here, so it lasts across inputs.
		return pContext;
	}();
	(void)s_pContext;
}
