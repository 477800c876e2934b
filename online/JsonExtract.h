#pragma once

#include <cstdint>

// The key finder over the server's JSON-like reply texts: one flat object of compact
// "key":value pairs (no space around the colon or before a comma), no escape sequences. An
// object value is kept as text and its own keys are never visited; a second object after the
// first is never reached.

// One requested key. A caller zeroes a small table, sets the keys and text flags, calls
// JsonExtract and reads the values.
struct JsonItem
{
	const char* szKey;
	int32_t bIsText;     // non-zero: the value is kept as text only
	int64_t nValue;      // the value read as a decimal number, for items that are not text
	char* szValue;       // the value, zero-terminated in place in the text; null when not found
	int32_t bFound;
};

// 0 when the text is well formed and every item was found, else 1. Writes zero bytes into the
// text to end the values.
int JsonExtract(JsonItem* pItems, int nCount, char* szText);

// A value as a signed decimal number: leading white space skipped, an optional sign, then digits
// up to the first other character; no digits give 0; beyond the 64-bit range, the nearest limit.
int64_t JsonExtract_ReadInteger(const char* szValue);
