#pragma once
// What the tree the tests were built in knows of itself: its folder, the programs it built, how it
// built the product. Both test trees compile the tests' own code with the same command line, so
// that the second finds every object in the compiler cache; these values, which differ from tree
// to tree, live in the one source each tree generates for itself, rather than in -D definitions
// that would make every test source a different compile in each tree.

// The build tree: the bundle the tests read (res/), the programs, the generated fixtures.
const char* TestBuild_BinaryDir();
// The tree's language pack builder, texture encoder, park generator and storage builder ("" when
// the tree has none).
const char* TestBuild_Langpack();
const char* TestBuild_Pvrtcenc();
const char* TestBuild_Parkgen();
const char* TestBuild_Storagegen();
// The NAME=value that points the software GL driver at the tests' shader folder (or turns its
// cache off).
const char* TestBuild_ShaderCacheEnvironment();
// The flags the product's code was compiled with (the tree's and its build type's), and those the
// tests' own code was.
const char* TestBuild_ProductFlags();
const char* TestBuild_TestCodeFlags();
// Whether the product and the programs are built with AddressSanitizer: such a tree runs several
// times slower, and its allocator replaces the C library's.
bool TestBuild_Sanitized();
