/*
 * Answers questions about the current GL context from its extension, version and renderer strings,
 * and looks up entry points through one loader shared by the whole program.
 * GLCapabilities_GetMaxAnisotropy combines the extension and renderer tests before it asks GL for
 * a number.
 */
#include "platform/GLCapabilities.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

static GLCapabilities_ProcLoader s_pfnLoader = nullptr;

void GLCapabilities_SetProcLoader(GLCapabilities_ProcLoader pfnLoader)
{
	s_pfnLoader = pfnLoader;
}

GLCapabilities_Proc GLCapabilities_GetProcAddress(const char* szName)
{
	if (!s_pfnLoader || !szName)
		return nullptr;
	return s_pfnLoader(szName);
}

bool GLCapabilities_ListHasToken(const char* szList, const char* szName)
{
	if (!szList || !szName)
		return false;
	const size_t nNameLength = strlen(szName);
	if (nNameLength == 0)
		return false;
	// A hit inside a longer name is passed over: for "GL_OES_depth24" in "GL_OES_depth24_ext
	// GL_OES_depth24" the first is followed by '_', the second ends the list. Skipping the full
	// length loses no token, as a name without spaces cannot hold another token's start.
	for (const char* p = szList; (p = strstr(p, szName)) != nullptr; p += nNameLength)
	{
		const bool bStartsToken = p == szList || p[-1] == ' ';
		const char cAfter = p[nNameLength];
		if (bStartsToken && (cAfter == ' ' || cAfter == '\0'))
			return true;
	}
	return false;
}

bool GLCapabilities_IsExtensionSupported(const char* szName)
{
	return GLCapabilities_ListHasToken(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), szName);
}

int GLCapabilities_GetMajorVersion()
{
	const char* szVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
	int nMajor = 0;
	int nMinor = 0;
	if (!szVersion || sscanf(szVersion, "OpenGL ES %d.%d", &nMajor, &nMinor) != 2)
		return 0;
	return nMajor;
}

bool GLCapabilities_IsSoftwareRenderer(const char* szRenderer)
{
	if (szRenderer == nullptr)
		return false;
	static const char* const k_pszSoftwareNames[] = {"llvmpipe", "softpipe", "software rasterizer", "swrast"};
	for (const char* szName : k_pszSoftwareNames)
	{
		const size_t nLength = strlen(szName);
		// Compares at every position, so "Mesa LLVMpipe" matches at offset 5.
		for (const char* p = szRenderer; *p != '\0'; ++p)
		{
			if (strncasecmp(p, szName, nLength) == 0)
				return true;
		}
	}
	return false;
}

float GLCapabilities_GetMaxAnisotropy()
{
	// Asking without the extension is a GL error.
	if (!GLCapabilities_IsExtensionSupported("GL_EXT_texture_filter_anisotropic") ||
		GLCapabilities_IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER))))
		return 1.0f;
	// Stays 1 if the query writes nothing.
	GLfloat fMax = 1.0f;
	glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMax);
	return fMax > 1.0f ? fMax : 1.0f;
}
