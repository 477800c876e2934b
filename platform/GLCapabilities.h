#pragma once

// What the current GL context can do, asked in one place so that code above the platform never
// needs to know whether the context came from a window or from a headless display.
//
// Mesa's loaders hand back a callable stub for any name, present or not, so a function pointer says
// nothing about support: always decide from the extension string or the version first.

typedef void (*GLCapabilities_Proc)();
typedef GLCapabilities_Proc (*GLCapabilities_ProcLoader)(const char* szName);

// Set by whoever makes a context current (GLWindow, HeadlessGLContext); null clears it.
void GLCapabilities_SetProcLoader(GLCapabilities_ProcLoader pfnLoader);

// The entry point szName of the current context, or null when no context has been made current.
GLCapabilities_Proc GLCapabilities_GetProcAddress(const char* szName);

// True when szName stands in GL_EXTENSIONS as a whole token ("GL_OES_depth24" does not match
// "GL_OES_depth24_ext" or "GL_OES_depth"). Needs a current context.
bool GLCapabilities_IsExtensionSupported(const char* szName);

// Whole-token search of szName in a space-separated list; the test above without the context.
bool GLCapabilities_ListHasToken(const char* szList, const char* szName);

// Major version of the current OpenGL ES context ("OpenGL ES 3.2 Mesa ..." gives 3), 0 when unknown.
int GLCapabilities_GetMajorVersion();

// The largest texture anisotropy worth asking of the current context: its own maximum, or 1
// without the anisotropic filtering extension or on a software renderer (below). Needs a current
// context.
float GLCapabilities_GetMaxAnisotropy();

// True for a GL_RENDERER that draws on the CPU: Mesa's llvmpipe and softpipe and its older software
// rasteriser, by any case of their names. There every texel a shader fetches costs the CPU's time,
// and llvmpipe's anisotropic filter walks every texel of a pixel's footprint ellipse, bounded
// neither by the anisotropy asked for nor by a sample count: a surface seen at a grazing angle can
// stretch that ellipse over so many texels that one frame keeps the rasteriser's threads busy for
// good while every value the game gave is finite (the view from under a board popped high from
// standstill at the first park's start never finished drawing).
bool GLCapabilities_IsSoftwareRenderer(const char* szRenderer);
