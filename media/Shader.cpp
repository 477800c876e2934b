/*
 * Turns pairs of shader files and define texts into linked GL programs, and gives callers who ask
 * with the same four strings the same record. A request searches the program table first. On a
 * miss it takes a record from the block chain, fetches both shader objects through their own
 * per-stage tables, then binds attribute slots, links and looks up uniforms. The tables and the
 * block chain are shared file-level state without locks, and Shader_ReleaseCache empties them
 * together. Compile and link failures go to stderr and stay cached under their key.
 */
#include "media/Shader.h"

#include "engine/Array.h"
#include "engine/String.h"
#include "media/FilePaths.h"

#include <cstdio>
#include <cstring>

namespace
{
// The record itself lives in a ShaderBlock and the row only points at it, so a growing table does
// not disturb the pointers callers hold.
struct CachedShader
{
	VL::String strVertexDefines;
	VL::String strVertexFile;
	VL::String strFragmentDefines;
	VL::String strFragmentFile;
	Shader* pShader = nullptr;
};

// One compiled stage. The defines belong to the key because the same file with other defines is a
// different source text.
struct CachedShaderId
{
	VL::String strDefines;
	VL::String strFile;
	GLuint nShader = 0;
};

// Records are handed out from blocks that are freed only with the whole cache: until then a
// record's address is its program's identity, and the global chain keeps every record reachable.
struct ShaderBlock
{
	Shader pRecords[32];
	int nUsed = 0;
	ShaderBlock* pNext = nullptr;
};

struct AttributeSlot
{
	const char* szName;
	GLuint nSlot;
};

// Bound on every program before linking, in this order, so vertex buffers can enable arrays by
// slot without asking the program.
const AttributeSlot k_pAttributeSlots[] = {
	{"a_v4Position", 0},
	{"a_v3TexCoord", 2},
	{"a_v2TexCoord", 2},
	{"a_v4Color", 1},
	{"a_v3Normal", 3},
	{"a_v3MatrixX", 4},
	{"a_v3MatrixY", 5},
	{"a_v3MatrixZ", 6},
	{"a_v2TexCoord2", 7},
	{"a_v2TexCoord3", 4},
	{"a_v4Color2", 5},
	{"a_v4Color3", 10},
	{"a_fDistanceScaleFade", 6},
};

// Far above any shader we write; a bigger file is not a shader.
constexpr long k_nMaxShaderFileBytes = 1 << 20;
}

static VL::Array<CachedShader, true> s_arrChachedShaders;
static VL::Array<CachedShaderId, true> s_arrChachedVertexShaders;
static VL::Array<CachedShaderId, true> s_arrChachedFragmentShaders;
// Head of the chain, newest block first; older blocks are full, so only this one can have free
// records.
static ShaderBlock* s_pShaderBlocks = nullptr;

static void SetUpCache(VL::Array<CachedShader, true>& arr)
{
	if (arr.GetData() == nullptr)
		arr.Reserve(32, -1);
}

static void SetUpCache(VL::Array<CachedShaderId, true>& arr)
{
	if (arr.GetData() == nullptr)
		arr.Reserve(32, -1);
}

static Shader* NewShaderRecord()
{
	// With 32 records to a block, the 33rd new program makes this true again and a second block
	// becomes the head.
	if (!s_pShaderBlocks || s_pShaderBlocks->nUsed == int(sizeof(ShaderBlock::pRecords) / sizeof(Shader)))
	{
		ShaderBlock* pBlock = new ShaderBlock;
		pBlock->pNext = s_pShaderBlocks;
		s_pShaderBlocks = pBlock;
	}
	return &s_pShaderBlocks->pRecords[s_pShaderBlocks->nUsed++];
}

// Returns null when neither folder has the file; a null path counts as not found. The caller
// closes the file.
static FILE* OpenShaderFile(const char* szFile)
{
	// A file in the documents folder overrides the resource of the same name.
	const char* szPath = GetDocumentsPath(szFile);
	FILE* pFile = szPath ? fopen(szPath, "rb") : nullptr;
	if (!pFile)
	{
		szPath = GetResPath(szFile);
		pFile = szPath ? fopen(szPath, "rb") : nullptr;
	}
	return pFile;
}

// Sizes the buffer for defines, newline, file and terminator. Defines of 10 characters and a file
// of 100 bytes need 10 + 1 + 100 + 1 = 112 bytes, with the file's text starting at index 11;
// without defines there is no newline and it starts at 0.
char* Shader_LoadShaderFileToMemory(const char* szFile, const char* szDefines)
{
	const size_t nDefinesLength = szDefines ? strlen(szDefines) : 0;

	FILE* pFile = szFile ? OpenShaderFile(szFile) : nullptr;
	long nSize = 0;
	if (pFile)
	{
		// The order matters: seek to the end, take the size, check it, then go back to the start,
		// since fread would otherwise begin at the end and get nothing. A file of exactly 1048576
		// bytes still passes. Any failure carries on as if the file were empty.
		if (fseek(pFile, 0, SEEK_END) != 0 || (nSize = ftell(pFile)) < 0 || nSize > k_nMaxShaderFileBytes ||
			fseek(pFile, 0, SEEK_SET) != 0)
		{
			fprintf(stderr, "Shader: cannot read %s\n", szFile);
			fclose(pFile);
			pFile = nullptr;
			nSize = 0;
		}
	}
	else
	{
		fprintf(stderr, "Shader: %s is missing\n", szFile ? szFile : "(null)");
	}

	// Without the file the text is the defines alone, which compiles to an error (no main).
	const size_t nPrefix = nDefinesLength > 0 ? nDefinesLength + 1 : 0;
	char* pText = new char[nPrefix + size_t(nSize) + 1];
	if (nPrefix > 0)
	{
		memcpy(pText, szDefines, nDefinesLength);
		pText[nDefinesLength] = '\n';
	}
	size_t nRead = 0;
	if (pFile)
	{
		nRead = fread(pText + nPrefix, 1, size_t(nSize), pFile);
		fclose(pFile);
	}
	// Ends the text after the bytes really read, so a short read leaves no uninitialised bytes in
	// the source.
	pText[nPrefix + nRead] = '\0';
	return pText;
}

// The first line of an info log, for a one-line diagnostic.
static void PrintFirstLogLine(const char* szWhat, const char* szName, const char* szLog)
{
	const char* szEnd = strchr(szLog, '\n');
	const int nLength = szEnd ? int(szEnd - szLog) : int(strlen(szLog));
	fprintf(stderr, "Shader: %s %s: %.*s\n", szName, szWhat, nLength, szLog);
}

// Returns the object's name even when the compile fails; the program that attaches it then fails
// to link, and GetCachedShader reports that as well.
static GLuint Shader_CreateShader(const char* szSource, const char* szFile, const char* szDefines, GLenum nType)
{
	(void)szDefines;
	const GLuint nShader = glCreateShader(nType);
	glShaderSource(nShader, 1, &szSource, nullptr);
	glCompileShader(nShader);
	GLint nStatus = GL_FALSE;
	glGetShaderiv(nShader, GL_COMPILE_STATUS, &nStatus);
	if (nStatus != GL_TRUE)
	{
		GLint nLogLength = 0;
		glGetShaderiv(nShader, GL_INFO_LOG_LENGTH, &nLogLength);
		// One byte more than GL reports, terminated up front, so a log length of 0 still prints as
		// an empty string.
		char* szLog = new char[size_t(nLogLength > 0 ? nLogLength : 0) + 1];
		szLog[0] = '\0';
		if (nLogLength > 0)
			glGetShaderInfoLog(nShader, nLogLength, nullptr, szLog);
		PrintFirstLogLine("does not compile", szFile, szLog);
		delete[] szLog;
	}
	return nShader;
}

// The stage is not part of the key, so a table must be used with one nType only; otherwise a
// vertex request could be answered with a fragment object.
static GLuint GetShaderObject(VL::Array<CachedShaderId, true>& arr, const char* szDefines, const char* szFile,
	GLenum nType)
{
	SetUpCache(arr);
	for (const CachedShaderId& entry : arr)
	{
		if (entry.strFile == szFile && entry.strDefines == szDefines)
			return entry.nShader;
	}
	char* szSource = Shader_LoadShaderFileToMemory(szFile, szDefines);
	const GLuint nShader = Shader_CreateShader(szSource, szFile, szDefines, nType);
	// GL took its own copy of the text in glShaderSource.
	delete[] szSource;

	CachedShaderId& entry = arr.Append();
	entry.strDefines = szDefines;
	entry.strFile = szFile;
	entry.nShader = nShader;
	return nShader;
}

Shader* Shader::GetCachedShader(const char* szVertexDefines, const char* szVertexFile, const char* szFragmentDefines,
	const char* szFragmentFile)
{
	// Null is a caller's mistake; it means the same as the empty string rather than a crash.
	szVertexDefines = szVertexDefines ? szVertexDefines : "";
	szVertexFile = szVertexFile ? szVertexFile : "";
	szFragmentDefines = szFragmentDefines ? szFragmentDefines : "";
	szFragmentFile = szFragmentFile ? szFragmentFile : "";

	SetUpCache(s_arrChachedShaders);
	for (const CachedShader& entry : s_arrChachedShaders)
	{
		if (entry.strVertexFile == szVertexFile && entry.strFragmentFile == szFragmentFile &&
			entry.strVertexDefines == szVertexDefines && entry.strFragmentDefines == szFragmentDefines)
			return entry.pShader;
	}

	// The entry is complete before any GL work, so a failure is cached like a success.
	Shader* pShader = NewShaderRecord();
	CachedShader& entry = s_arrChachedShaders.Append();
	entry.strVertexDefines = szVertexDefines;
	entry.strVertexFile = szVertexFile;
	entry.strFragmentDefines = szFragmentDefines;
	entry.strFragmentFile = szFragmentFile;
	entry.pShader = pShader;

	// Each stage is looked up on its own: a known vertex shader paired with a new fragment file
	// compiles only the fragment part.
	pShader->nVertexShader = GetShaderObject(s_arrChachedVertexShaders, szVertexDefines, szVertexFile, GL_VERTEX_SHADER);
	pShader->nFragmentShader =
		GetShaderObject(s_arrChachedFragmentShaders, szFragmentDefines, szFragmentFile, GL_FRAGMENT_SHADER);

	pShader->nProgram = glCreateProgram();
	glAttachShader(pShader->nProgram, pShader->nVertexShader);
	glAttachShader(pShader->nProgram, pShader->nFragmentShader);
	// A binding takes effect only at the next link. Names a program does not declare do no harm,
	// so the whole table goes to every program.
	for (const AttributeSlot& slot : k_pAttributeSlots)
		glBindAttribLocation(pShader->nProgram, slot.nSlot, slot.szName);
	glLinkProgram(pShader->nProgram);

	GLint nStatus = GL_FALSE;
	glGetProgramiv(pShader->nProgram, GL_LINK_STATUS, &nStatus);
	if (nStatus != GL_TRUE)
	{
		GLint nLogLength = 0;
		glGetProgramiv(pShader->nProgram, GL_INFO_LOG_LENGTH, &nLogLength);
		char* szLog = new char[size_t(nLogLength > 0 ? nLogLength : 0) + 1];
		szLog[0] = '\0';
		if (nLogLength > 0)
			glGetProgramInfoLog(pShader->nProgram, nLogLength, nullptr, szLog);
		fprintf(stderr, "Shader: %s with %s does not link\n", szVertexFile, szFragmentFile);
		PrintFirstLogLine("link log", szVertexFile, szLog);
		delete[] szLog;
		// Asking an unlinked program for uniforms only raises a GL error: its locations stay -1.
		return pShader;
	}

	// A uniform that is not declared, or that the linker dropped as unused, also gets -1 here.
	pShader->nModelViewProjectionLocation = glGetUniformLocation(pShader->nProgram, "u_m44ModelViewProjection");
	pShader->nTextureMatrixLocation = glGetUniformLocation(pShader->nProgram, "u_m44Texture");
	pShader->nColourLocation = glGetUniformLocation(pShader->nProgram, "u_v4Color");
	return pShader;
}

void Shader::CopyFrom(Shader* pCached)
{
	if (!pCached)
		return;
	*this = *pCached;
	// Must follow the assignment, which has just overwritten this field with the cache record's
	// own null. Without it Release would delete GL objects that other copies still use.
	pCachedFrom = pCached;
}

// Leaves pCachedFrom alone, so a released copy still counts as a copy. A second call finds only
// zero names and deletes nothing.
void Shader::Release()
{
	if (!pCachedFrom)
	{
		if (nProgram)
			glDeleteProgram(nProgram);
		if (nVertexShader)
			glDeleteShader(nVertexShader);
		if (nFragmentShader)
			glDeleteShader(nFragmentShader);
	}
	nProgram = nVertexShader = nFragmentShader = 0;
	bInUse = false;
}

// Only for records allocated singly with new. One from GetCachedShader is an element of a block's
// array and must not come here.
void Shader_DeleteRecord(Shader*& pShader)
{
	if (!pShader)
		return;
	pShader->Release();
	delete pShader;
	pShader = nullptr;
}

ShaderCacheCounts Shader_GetCacheCounts()
{
	ShaderCacheCounts counts;
	counts.nPrograms = s_arrChachedShaders.GetCount();
	counts.nProgramCapacity = s_arrChachedShaders.GetCapacity();
	counts.nVertexShaders = s_arrChachedVertexShaders.GetCount();
	counts.nFragmentShaders = s_arrChachedFragmentShaders.GetCount();
	return counts;
}

static void DeleteShaderObjects(VL::Array<CachedShaderId, true>& arr)
{
	for (const CachedShaderId& entry : arr)
	{
		if (entry.nShader)
			glDeleteShader(entry.nShader);
	}
	arr.Destroy();
}

// Programs go before shader objects, because GL keeps a deleted shader alive while a program still
// has it attached. The blocks go last, since the loop over the program table reads the records
// inside them.
void Shader_ReleaseCache()
{
	for (const CachedShader& entry : s_arrChachedShaders)
	{
		if (entry.pShader && entry.pShader->nProgram)
			glDeleteProgram(entry.pShader->nProgram);
	}
	s_arrChachedShaders.Destroy();
	DeleteShaderObjects(s_arrChachedVertexShaders);
	DeleteShaderObjects(s_arrChachedFragmentShaders);
	while (s_pShaderBlocks)
	{
		ShaderBlock* pNext = s_pShaderBlocks->pNext;
		delete s_pShaderBlocks;
		s_pShaderBlocks = pNext;
	}
}

// Asks GL on each call instead of keeping a flag, so the context must be current.
bool Shader::IsLinked(const Shader* pShader)
{
	if (pShader == nullptr || pShader->nProgram == 0)
		return false;
	GLint nLinked = GL_FALSE;
	glGetProgramiv(pShader->nProgram, GL_LINK_STATUS, &nLinked);
	return nLinked == GL_TRUE;
}
