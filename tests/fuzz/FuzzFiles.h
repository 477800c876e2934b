#pragma once

// Readers that take a file by name get the fuzzer's bytes through a private folder set up once per
// process: documents, caches and bundle all under one temporary folder.

#include <cstddef>
#include <cstdint>
#include <string>

// The documents folder (made on first use).
const std::string& FuzzFiles_Documents();
// Writes the bytes as the named file in the documents folder and returns its full path.
std::string FuzzFiles_Write(const char* szName, const uint8_t* pData, size_t nSize);
