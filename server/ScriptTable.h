#pragma once
// The game's scripts by name ("/<name>.php"): how each body is read, what each answers with, its
// handler, and whether it only reads (and so may run on a read connection, beside the writes).
#include "server/ScriptContext.h"

#include <string>

enum class ScriptBody { Form, Binary };
enum class ScriptAccess { Read, Write };

struct Script
{
	const char* szName;
	ScriptBody eBody;
	const char* szReplyType;
	void (*pfnHandle)(ScriptContext&);
	ScriptAccess eAccess;
};

// The script's place in the table that a path names, or -1.
int ScriptTable_Find(const std::string& sPath);
const Script& ScriptTable_At(int nScript);
