#pragma once
// Readers that make GL objects as they read need a context: the targets share one headless context
// per process, made and made current on first use (the process aborts when none can be made).

void FuzzGLContext_MakeCurrent();
