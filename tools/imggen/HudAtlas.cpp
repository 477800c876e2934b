/*
 * Turns a text list of named rectangles and vector shapes into an atlas PNG and a matching header
 * of coordinates. The list is parsed into entries, whose rectangles are then checked against the
 * atlas and each other; each entry is painted by testing sample points against its shapes, and
 * only then are the files written. Errors are printed with the list's line number, and each stage
 * goes through its whole input before it fails, so one run reports as many faults as it can. A
 * failed stage stops the later ones.
 */
#include "HudAtlas.h"

#include <lodepng.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int k_nAtlasWidth = 256;
constexpr int k_nAtlasHeight = 512;
constexpr int k_nSamples = 4;   // per axis: 16 coverage samples a pixel

// One drawing step. Its coordinates are in pixels from the top left corner of its picture, not of
// the atlas, so a picture can be moved by changing its rectangle alone.
struct Shape
{
	std::string op;
	bool bErase = false;
	std::vector<float> args;
};

// One line of the list. Right and bottom are exclusive, so 0 to 16 is 16 pixels wide; nLine is
// kept for messages from the stages after reading.
struct Entry
{
	std::string name;
	int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
	std::vector<Shape> shapes;
	int nLine = 0;
};

// Projects the point onto the segment and clamps to its ends, which gives a line round caps. A
// segment of no length is measured as a point instead of dividing by zero.
float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1)
{
	const float dx = x1 - x0, dy = y1 - y0;
	const float fLength2 = dx * dx + dy * dy;
	float t = fLength2 > 0.0f ? ((px - x0) * dx + (py - y0) * dy) / fLength2 : 0.0f;
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
	return sqrtf(ex * ex + ey * ey);
}

// The cross product of the edge a-b with a-p: its sign tells which side of the edge p is on, and
// zero means on its line.
float Edge(float ax, float ay, float bx, float by, float px, float py)
{
	return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// How many arguments each shape takes: the required count, and whether an opacity may follow.
bool ArgCount(const std::string& op, size_t* pnRequired, bool* pbOpacity)
{
	struct Kind
	{
		const char* sz;
		size_t n;
		bool bOpacity;
	};
	static const Kind k_kinds[] = {{"disc", 3, true}, {"ring", 4, true}, {"rect", 4, true}, {"rrect", 5, true},
		{"frame", 5, true}, {"tri", 6, false}, {"line", 5, false}};
	for (const Kind& kind : k_kinds)
	{
		if (op == kind.sz)
		{
			*pnRequired = kind.n;
			*pbOpacity = kind.bOpacity;
			return true;
		}
	}
	return false;
}

// Whether the sample point lies inside the shape; its opacity in *pfOpacity.
bool Inside(const Shape& s, float x, float y, float* pfOpacity)
{
	const std::vector<float>& a = s.args;
	size_t nRequired = 0;
	bool bOpacity = false;
	// The result can be ignored: ParseShape has let through only known shapes with enough
	// arguments, which the indexing below relies on.
	ArgCount(s.op, &nRequired, &bOpacity);
	*pfOpacity = bOpacity && a.size() > nRequired ? a[nRequired] : 1.0f;
	if (s.op == "disc")
		return hypotf(x - a[0], y - a[1]) <= a[2];
	// The third argument is the outer radius and the fourth the thickness inwards: radius 10 and
	// thickness 2 cover distances 8 to 10.
	if (s.op == "ring")
		return fabsf(hypotf(x - a[0], y - a[1]) - a[2] + a[3] * 0.5f) <= a[3] * 0.5f;
	if (s.op == "rect")
		return x >= a[0] && x < a[2] && y >= a[1] && y < a[3];
	if (s.op == "rrect")
	{
		if (!(x >= a[0] && x < a[2] && y >= a[1] && y < a[3]))
			return false;
		const float r = a[4];
		// The nearest point of the rectangle shrunk by r on each side. Only in the corner squares
		// do both coordinates differ from the sample's, so only there does the distance test round
		// anything off.
		const float cx = x < a[0] + r ? a[0] + r : (x > a[2] - r ? a[2] - r : x);
		const float cy = y < a[1] + r ? a[1] + r : (y > a[3] - r ? a[3] - r : y);
		return hypotf(x - cx, y - cy) <= r;
	}
	if (s.op == "frame")
	{
		const bool bOuter = x >= a[0] && x < a[2] && y >= a[1] && y < a[3];
		const bool bInner = x >= a[0] + a[4] && x < a[2] - a[4] && y >= a[1] + a[4] && y < a[3] - a[4];
		return bOuter && !bInner;
	}
	if (s.op == "tri")
	{
		const float e0 = Edge(a[0], a[1], a[2], a[3], x, y);
		const float e1 = Edge(a[2], a[3], a[4], a[5], x, y);
		const float e2 = Edge(a[4], a[5], a[0], a[1], x, y);
		// Either all signs agree one way or the other, so the corners may be listed clockwise or
		// anticlockwise.
		return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
	}
	if (s.op == "line")
		return SegmentDistance(x, y, a[0], a[1], a[2], a[3]) <= a[4] * 0.5f;
	return false;
}

// Reads one shape such as "-disc 8 8 3", where a leading minus makes it erase. On failure the
// shape may be partly filled, and the caller drops it. A minus alone leaves an empty name, which
// ArgCount refuses.
bool ParseShape(const std::string& text, Shape* pShape)
{
	std::istringstream in(text);
	std::string op;
	if (!(in >> op))
		return false;
	if (op[0] == '-')
	{
		pShape->bErase = true;
		op.erase(0, 1);
	}
	pShape->op = op;
	std::string token;
	while (in >> token)
	{
		char* pEnd = nullptr;
		const float f = strtof(token.c_str(), &pEnd);
		// Text left after the number, as in "3px", is refused, and so are infinities and NaN,
		// which strtof accepts.
		if (*pEnd || !std::isfinite(f))
			return false;
		pShape->args.push_back(f);
	}
	size_t nRequired = 0;
	bool bOpacity = false;
	if (!ArgCount(op, &nRequired, &bOpacity))
		return false;
	return pShape->args.size() == nRequired || (bOpacity && pShape->args.size() == nRequired + 1);
}

// The name becomes part of a C++ identifier in the written header, so only letters, digits and
// underscores pass.
bool IsName(const std::string& name)
{
	if (name.empty() || !(isalpha((unsigned char)name[0]) || name[0] == '_'))
		return false;
	for (char c : name)
		if (!(isalnum((unsigned char)c) || c == '_'))
			return false;
	return true;
}

bool ReadList(const char* szListFile, std::vector<Entry>* pEntries)
{
	FILE* pFile = fopen(szListFile, "r");
	if (!pFile)
	{
		fprintf(stderr, "imggen: cannot open %s\n", szListFile);
		return false;
	}
	bool bOk = true;
	char szLine[2048];
	int nLine = 0;
	while (fgets(szLine, sizeof szLine, pFile))
	{
		++nLine;
		// A hash starts a comment anywhere on the line; a line left with no word is skipped below.
		if (char* pHash = strchr(szLine, '#'))
			*pHash = 0;
		std::string line = szLine;
		std::istringstream in(line);
		Entry entry;
		entry.nLine = nLine;
		if (!(in >> entry.name))
			continue;
		if (!IsName(entry.name) || !(in >> entry.nLeft >> entry.nTop >> entry.nRight >> entry.nBottom))
		{
			fprintf(stderr, "imggen: %s:%d: expected <name> <left> <top> <right> <bottom> <shapes>\n", szListFile, nLine);
			bOk = false;
			continue;
		}
		std::string rest;
		std::getline(in, rest);
		std::istringstream shapes(rest);
		std::string shapeText;
		while (std::getline(shapes, shapeText, ';'))
		{
			// An empty piece, such as one after a trailing semicolon, is not an error.
			if (shapeText.find_first_not_of(" \t\r\n") == std::string::npos)
				continue;
			Shape shape;
			if (!ParseShape(shapeText, &shape))
			{
				fprintf(stderr, "imggen: %s:%d: bad shape '%s'\n", szListFile, nLine, shapeText.c_str());
				bOk = false;
				continue;
			}
			entry.shapes.push_back(shape);
		}
		// An entry with a bad shape is still added, but bOk is already false, so HudAtlas_Make
		// stops before painting it.
		pEntries->push_back(entry);
	}
	fclose(pFile);
	return bOk;
}

bool CheckLayout(const char* szListFile, const std::vector<Entry>& entries)
{
	bool bOk = true;
	for (size_t i = 0; i < entries.size(); ++i)
	{
		const Entry& e = entries[i];
		// Empty or reversed rectangles are refused here too, with the same message.
		if (e.nLeft < 0 || e.nTop < 0 || e.nRight > k_nAtlasWidth || e.nBottom > k_nAtlasHeight || e.nLeft >= e.nRight ||
			e.nTop >= e.nBottom)
		{
			fprintf(stderr, "imggen: %s:%d: %s lies outside the %d x %d atlas\n", szListFile, e.nLine, e.name.c_str(),
				k_nAtlasWidth, k_nAtlasHeight);
			bOk = false;
		}
		// Looking only at earlier entries compares each pair once and reports a clash at the later
		// line.
		for (size_t j = 0; j < i; ++j)
		{
			const Entry& o = entries[j];
			if (o.name == e.name)
			{
				fprintf(stderr, "imggen: %s:%d: %s is named twice\n", szListFile, e.nLine, e.name.c_str());
				bOk = false;
			}
			// Touching edges do not overlap: columns 0 to 16 and 16 to 32 can stand side by side.
			if (e.nLeft < o.nRight && o.nLeft < e.nRight && e.nTop < o.nBottom && o.nTop < e.nBottom)
			{
				fprintf(stderr, "imggen: %s:%d: %s overlaps %s\n", szListFile, e.nLine, e.name.c_str(), o.name.c_str());
				bOk = false;
			}
		}
	}
	return bOk;
}

// Paints one picture into the atlas; returns whether any pixel became visible.
bool Paint(const Entry& e, std::vector<unsigned char>& pixels)
{
	bool bVisible = false;
	for (int y = e.nTop; y < e.nBottom; ++y)
	{
		for (int x = e.nLeft; x < e.nRight; ++x)
		{
			float fSum = 0.0f;
			for (int sy = 0; sy < k_nSamples; ++sy)
			{
				for (int sx = 0; sx < k_nSamples; ++sx)
				{
					// Samples sit at the centres of a 4 by 4 grid: 0.125, 0.375, 0.625 and 0.875
					// into the pixel.
					const float px = float(x - e.nLeft) + (float(sx) + 0.5f) / k_nSamples;
					const float py = float(y - e.nTop) + (float(sy) + 0.5f) / k_nSamples;
					float fAlpha = 0.0f;
					for (const Shape& shape : e.shapes)
					{
						float fOpacity = 1.0f;
						if (!Inside(shape, px, py, &fOpacity))
							continue;
						// Shapes apply in list order, so an erasing shape cuts only what came
						// before it. Two layers of opacity 0.5 give 0.75, and erasing at 0.5 then
						// leaves 0.375.
						fAlpha = shape.bErase ? fAlpha * (1.0f - fOpacity) : fAlpha + (1.0f - fAlpha) * fOpacity;
					}
					fSum += fAlpha;
				}
			}
			// Averages the samples and rounds: 8 of 16 fully covered give 128.
			const int nAlpha = int(fSum / (k_nSamples * k_nSamples) * 255.0f + 0.5f);
			unsigned char* p = &pixels[(size_t(y) * k_nAtlasWidth + size_t(x)) * 4];
			p[0] = p[1] = p[2] = 255;
			p[3] = (unsigned char)(nAlpha > 255 ? 255 : nAlpha);
			bVisible = bVisible || nAlpha > 0;
		}
	}
	return bVisible;
}

bool WriteInc(const char* szIncFile, const std::vector<Entry>& entries)
{
	std::string text =
		"// The UI image atlas hud.png: its pictures' rectangles, made by imggen hud from content/ui/hud_atlas.txt.\n"
		"#pragma once\n\n#include \"ui/PackedImageCoords.h\"\n\n";
	char szLine[256];
	for (const Entry& e : entries)
	{
		snprintf(szLine, sizeof szLine, "inline constexpr PackedImageCoords g_packedImageCoords_%s = {%d, %d, %d, %d};\n",
			e.name.c_str(), e.nLeft, e.nTop, e.nRight, e.nBottom);
		text += szLine;
	}
	text += "\n// Every picture with its name, in the order of the list.\ninline constexpr PackedImageCoordsEntry "
			"g_packedImageCoordsAll[] = {\n";
	for (const Entry& e : entries)
	{
		snprintf(szLine, sizeof szLine, "\t{\"%s\", g_packedImageCoords_%s},\n", e.name.c_str(), e.name.c_str());
		text += szLine;
	}
	text += "};\n";

	// Binary mode keeps the line ends the same on every platform.
	FILE* pFile = fopen(szIncFile, "wb");
	if (!pFile)
	{
		fprintf(stderr, "imggen: cannot write %s\n", szIncFile);
		return false;
	}
	bool bOk = fwrite(text.data(), 1, text.size(), pFile) == text.size();
	// Closing flushes buffered data and can fail by itself. It stands first in the condition so
	// that the file is closed even after a short write.
	bOk = fclose(pFile) == 0 && bOk;
	if (!bOk)
		fprintf(stderr, "imggen: cannot write %s\n", szIncFile);
	return bOk;
}

}

bool HudAtlas_Make(const char* szListFile, const char* szPngFile, const char* szIncFile)
{
	std::vector<Entry> entries;
	if (!ReadList(szListFile, &entries) || !CheckLayout(szListFile, entries))
		return false;
	if (entries.empty())
	{
		fprintf(stderr, "imggen: %s: no pictures\n", szListFile);
		return false;
	}
	std::vector<unsigned char> pixels(size_t(k_nAtlasWidth) * k_nAtlasHeight * 4, 0);
	for (size_t n = 0; n < pixels.size(); n += 4)
		pixels[n] = pixels[n + 1] = pixels[n + 2] = 255;   // white under alpha 0: no dark fringes when filtered
	bool bOk = true;
	for (const Entry& e : entries)
	{
		if (!Paint(e, pixels))
		{
			fprintf(stderr, "imggen: %s:%d: %s paints nothing\n", szListFile, e.nLine, e.name.c_str());
			bOk = false;
		}
	}
	if (!bOk)
		return false;
	const unsigned nError = lodepng::encode(szPngFile, pixels.data(), k_nAtlasWidth, k_nAtlasHeight, LCT_RGBA, 8);
	if (nError)
	{
		fprintf(stderr, "imggen: %s: %s\n", szPngFile, lodepng_error_text(nError));
		return false;
	}
	// Written last, so a PNG that fails to encode or save leaves the old coordinates in place.
	return WriteInc(szIncFile, entries);
}
