/*
 * Draws a park as a map seen from above and saves it as a PNG. ParkPlan_Write loads and builds the
 * scene, ParkPlan_Draw makes the picture and ParkPlan_Save encodes it. Drawing first fits the
 * picture to the park, then keeps the highest surface under each pixel in a Raster, colours it by
 * height, and paints grid, volumes, grind edges and starts over it in that order, so later marks
 * cover earlier ones. World x runs to the right and z down the picture; the image carries its
 * origin and scale, so points can be mapped to pixels afterwards.
 */
#include "ParkPlan.h"

#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/common/Matrix.h"
#include "world/SurfaceAttributes.h"

using VL::Vec3;

namespace
{

// Marks a pixel with no surface. It lies far below real heights, so the first surface drawn there
// always replaces it.
constexpr float k_fNoSurface = -1e30f;
constexpr float k_fGridStep = 10.0f;
constexpr int k_nGridMajorEvery = 10;         // a stronger line every 100 units
constexpr float k_fGridShade = 0.22f;
constexpr float k_fGridMajorShade = 0.45f;
// Heights near the ground's differ by a rail or a ledge, far ones by a whole bowl or pedestal: the
// ramp follows the logarithm of the height above or below the ground, so both stay readable.
constexpr float k_fRampKnee = 3.0f;
// Steeper than this between neighbouring pixels, or a step higher than the lowest, draws a line.
constexpr float k_fJumpSlope = 2.0f;
// Keeps a closely scaled picture from outlining small steps: at 10 pixels per unit the slope rule
// alone would draw a line at 0.2.
constexpr float k_fJumpLowest = 0.5f;
constexpr float k_fHistogramBin = 0.25f;
// Heights this close to the ground's are the ground; the ramp's ends are never nearer than the
// reach, so a park without a pit does not paint a kerb's foot as deep as a bowl.
constexpr float k_fGroundBand = 0.1f;
constexpr float k_fRampShortestReach = 8.0f;

struct Colour
{
	uint8_t r, g, b;
};

constexpr Colour k_cBackground = {34, 30, 42};
constexpr Colour k_cJump = {18, 18, 22};
constexpr Colour k_cGrind = {230, 28, 28};
constexpr Colour k_cGapStart = {60, 230, 70};
constexpr Colour k_cGapEnd = {70, 150, 255};
constexpr Colour k_cGapBoth = {0, 215, 205};
constexpr Colour k_cFeature = {255, 150, 20};
constexpr Colour k_cOtherVolume = {175, 175, 175};
constexpr Colour k_cStart = {255, 255, 255};
constexpr Colour k_cOutline = {0, 0, 0};

// Deep below the ground, just below, the ground, just above, high above: each brighter than the
// one before, so that height reads without a legend.
constexpr Colour k_pcRamp[] = {{20, 40, 110}, {40, 110, 160}, {120, 150, 110}, {215, 190, 120}, {255, 250, 235}};
// The ground sits at 0.5 on the ramp, so the number of stops must stay odd for it to fall exactly
// on the middle colour.
constexpr int k_nRampStops = int(sizeof(k_pcRamp) / sizeof(k_pcRamp[0]));

// Light from the north-west and above, for a little relief on banks and transitions.
const Vec3 k_v3Light = Vec3(-0.4f, 0.8f, -0.45f).GetNormalised();
// The share of brightness a surface keeps when turned away from the light; shades run from here to
// 1.
constexpr float k_fShadeBase = 0.72f;

// A 3 x 5 font, rows from the top, for start numbers and volume names.
struct Glyph
{
	// The rows are joined into 15 characters, read as row times 3 plus column, where a '1' is
	// inked. A new glyph must have all 15.
	char c;
	const char* szRows;
};
constexpr Glyph k_pGlyphs[] = {
	{'0', "111101101101111"}, {'1', "010110010010111"}, {'2', "111001111100111"}, {'3', "111001111001111"},
	{'4', "101101111001001"}, {'5', "111100111001111"}, {'6', "111100111101111"}, {'7', "111001001010010"},
	{'8', "111101111101111"}, {'9', "111101111001111"}, {'A', "010101111101101"}, {'B', "110101110101110"},
	{'C', "011100100100011"}, {'D', "110101101101110"}, {'E', "111100110100111"}, {'F', "111100110100100"},
	{'G', "011100101101011"}, {'H', "101101111101101"}, {'I', "111010010010111"}, {'J', "001001001101010"},
	{'K', "101101110101101"}, {'L', "100100100100111"}, {'M', "101111111101101"}, {'N', "110101101101101"},
	{'O', "010101101101010"}, {'P', "110101110100100"}, {'Q', "010101101110011"}, {'R', "110101110101101"},
	{'S', "011100010001110"}, {'T', "111010010010010"}, {'U', "101101101101111"}, {'V', "101101101101010"},
	{'W', "101101111111101"}, {'X', "101101010101101"}, {'Y', "101101010010010"}, {'Z', "111001010100111"},
	{'_', "000000000000111"}, {'-', "000000111000000"}};

// Paints into an image it does not own. The image must outlive it and already hold three bytes for
// each pixel.
class Canvas
{
public:
	explicit Canvas(ParkPlanImage& image) : image(image) {}

	void Set(int x, int y, Colour c)
	{
		// Clipping happens here for each pixel, so shapes and text may run over the picture's
		// border without checks of their own.
		if (x < 0 || y < 0 || x >= image.nWidth || y >= image.nHeight)
			return;
		uint8_t* p = &image.pixels[(size_t(y) * size_t(image.nWidth) + size_t(x)) * 3];
		p[0] = c.r;
		p[1] = c.g;
		p[2] = c.b;
	}

	// Scales the colour already there instead of replacing it, so the height stays readable under
	// a grid line: 200 darkened by 0.22 becomes about 156. Where two lines cross, the pixel is
	// darkened twice.
	void Darken(int x, int y, float fAmount)
	{
		if (x < 0 || y < 0 || x >= image.nWidth || y >= image.nHeight)
			return;
		uint8_t* p = &image.pixels[(size_t(y) * size_t(image.nWidth) + size_t(x)) * 3];
		for (int i = 0; i < 3; ++i)
			p[i] = uint8_t(float(p[i]) * (1.0f - fAmount));
	}

	void Disc(float fX, float fY, float fRadius, Colour c)
	{
		// A disc this small can fall between pixel centres, the nearest of which may be 0.71 away,
		// and draw nothing. The pixel holding its middle is set instead, so thin lines have no
		// holes.
		if (fRadius < 0.75f)
		{
			Set(int(std::floor(fX)), int(std::floor(fY)), c);
			return;
		}
		const int x0 = int(std::floor(fX - fRadius)), x1 = int(std::ceil(fX + fRadius));
		const int y0 = int(std::floor(fY - fRadius)), y1 = int(std::ceil(fY + fRadius));
		for (int y = y0; y <= y1; ++y)
			for (int x = x0; x <= x1; ++x)
			{
				const float dx = float(x) + 0.5f - fX, dy = float(y) + 0.5f - fY;
				if (dx * dx + dy * dy <= fRadius * fRadius)
					Set(x, y, c);
			}
	}

	void Line(float fX0, float fY0, float fX1, float fY1, float fRadius, Colour c)
	{
		const float fLength = std::hypot(fX1 - fX0, fY1 - fY0);
		// Lines far off the picture (a bad start or edge) are not walked pixel by pixel.
		const float fLimit = 4.0f * float(std::max(image.nWidth, image.nHeight));
		if (!std::isfinite(fLength) || fLength > fLimit)
			return;
		// Discs are stamped at most half a pixel apart so that they join into a stroke. A line of
		// no length still gets one step, and so shows as a dot.
		const int nSteps = std::max(1, int(std::ceil(fLength * 2.0f)));
		for (int i = 0; i <= nSteps; ++i)
		{
			const float t = float(i) / float(nSteps);
			Disc(fX0 + (fX1 - fX0) * t, fY0 + (fY1 - fY0) * t, fRadius, c);
		}
	}

	// Text with its top-left corner at (x, y), each font pixel nScale pixels, on a dark outline.
	void Text(int x, int y, const std::string& sText, int nScale, Colour c)
	{
		// The outline of the whole text goes down before any letter, otherwise one letter's
		// outline would cut into the letter before it.
		for (int nPass = 0; nPass < 2; ++nPass)
		{
			int nPen = x;
			for (char ch : sText)
			{
				// The cast matters: toupper is undefined for a negative char, which a byte outside
				// ASCII can be.
				const char cUpper = char(std::toupper(static_cast<unsigned char>(ch)));
				const Glyph* pGlyph = std::find_if(std::begin(k_pGlyphs), std::end(k_pGlyphs), [&](const Glyph& g) { return g.c == cUpper; });
				if (pGlyph != std::end(k_pGlyphs))
				{
					for (int nRow = 0; nRow < 5; ++nRow)
						for (int nColumn = 0; nColumn < 3; ++nColumn)
						{
							if (pGlyph->szRows[nRow * 3 + nColumn] != '1')
								continue;
							const int px = nPen + nColumn * nScale, py = y + nRow * nScale;
							if (nPass == 0)
								Block(px - 1, py - 1, nScale + 2, k_cOutline);
							else
								Block(px, py, nScale, c);
						}
				}
				// Three columns and one of space. A character without a glyph moves the pen too,
				// leaving a blank.
				nPen += 4 * nScale;
			}
		}
	}

private:
	void Block(int x, int y, int nSize, Colour c)
	{
		for (int j = 0; j < nSize; ++j)
			for (int i = 0; i < nSize; ++i)
				Set(x + i, y + j, c);
	}

	ParkPlanImage& image;
};

// Blends between neighbouring stops: 0.625 becomes 2.5, halfway from the third colour to the
// fourth, giving (167, 170, 115).
Colour Ramp(float t)
{
	t = std::clamp(t, 0.0f, 1.0f) * float(k_nRampStops - 1);
	// At 1 the index would name the last stop, which has no successor; capped, it blends fully
	// into that stop instead.
	const int i = std::min(int(t), k_nRampStops - 2);
	const float f = t - float(i);
	const Colour& a = k_pcRamp[i];
	const Colour& b = k_pcRamp[i + 1];
	return {uint8_t(float(a.r) + (float(b.r) - float(a.r)) * f), uint8_t(float(a.g) + (float(b.g) - float(a.g)) * f),
		uint8_t(float(a.b) + (float(b.b) - float(a.b)) * f)};
}

// The height map the colours are made from. Both lists run row by row, and columns and rows count
// from the world x and z of the origin, the picture's top-left corner.
struct Raster
{
	int nWidth = 0;
	int nHeight = 0;
	float fOriginX = 0.0f;
	float fOriginZ = 0.0f;
	float fPixelsPerUnit = 1.0f;
	std::vector<float> heights;   // the highest surface's y at each pixel's centre
	std::vector<float> shades;    // that surface's light, 0 to 1
};

// Every upward-facing polygon the board can meet, highest surface kept; walls and undersides have
// no area seen from above, and invisible walls and respawn floors are nothing a player sees.
void RasterisePolygons(Raster& raster, const std::vector<Vec3>& vertices, const std::vector<ParkPolygonData>& polygons)
{
	for (const ParkPolygonData& polygon : polygons)
	{
		const uint32_t nKind = polygon.nAttribute & k_nSurfaceMaterialMask;
		if (nKind == k_nSurfaceInvisibleWall || nKind == k_nSurfaceRespawn || nKind == k_nSurfaceDelayedRespawn)
			continue;
		// A polygon with too few points or with an index past the vertices is passed over instead
		// of being read out of bounds.
		if (polygon.indices.size() < 3 ||
			std::any_of(polygon.indices.begin(), polygon.indices.end(), [&](uint16_t n) { return size_t(n) >= vertices.size(); }))
			continue;
		std::vector<Vec3> points;
		for (uint16_t nIndex : polygon.indices)
			points.push_back(vertices[nIndex]);
		// Newell's sum points along the normal for counter-clockwise points; these are clockwise
		// seen from the front.
		Vec3 v3Normal(0.0f, 0.0f, 0.0f);
		// All edges add to the normal, so points in a line at the start of a polygon do not spoil
		// it as a single cross product would.
		for (size_t i = 0; i < points.size(); ++i)
		{
			const Vec3& a = points[i];
			const Vec3& b = points[(i + 1) % points.size()];
			v3Normal.x += (a.y - b.y) * (a.z + b.z);
			v3Normal.y += (a.z - b.z) * (a.x + b.x);
			v3Normal.z += (a.x - b.x) * (a.y + b.y);
		}
		v3Normal = -v3Normal;
		const float fLength = v3Normal.Length();
		// Written as a negation so that a length that is not a number is dropped too. The limit on
		// y also keeps the later division by it away from 0.
		if (!(fLength > 0.0f) || v3Normal.y <= 1e-3f * fLength)
			continue;
		v3Normal /= fLength;
		const float fShade = k_fShadeBase + (1.0f - k_fShadeBase) * std::max(0.0f, v3Normal.Dot(k_v3Light));

		std::vector<float> xs, ys;
		float fMinY = points[0].y, fMaxY = points[0].y;
		for (const Vec3& p : points)
		{
			xs.push_back((p.x - raster.fOriginX) * raster.fPixelsPerUnit);
			ys.push_back((p.z - raster.fOriginZ) * raster.fPixelsPerUnit);
			fMinY = std::min(fMinY, p.y);
			fMaxY = std::max(fMaxY, p.y);
		}
		// Twice the signed area in pixels. Its sign tells which way the points turn in the
		// picture, and a sliver with next to none is skipped.
		float fArea = 0.0f;
		for (size_t i = 0; i < xs.size(); ++i)
		{
			const size_t j = (i + 1) % xs.size();
			fArea += xs[i] * ys[j] - xs[j] * ys[i];
		}
		if (std::fabs(fArea) < 1e-9f)
			continue;
		const float fSign = fArea > 0.0f ? 1.0f : -1.0f;
		// The box to scan is cut to the picture, so a polygon wholly outside gives an empty range
		// and the loops do not run.
		const int x0 = std::max(0, int(std::floor(*std::min_element(xs.begin(), xs.end()))));
		const int x1 = std::min(raster.nWidth - 1, int(std::ceil(*std::max_element(xs.begin(), xs.end()))));
		const int y0 = std::max(0, int(std::floor(*std::min_element(ys.begin(), ys.end()))));
		const int y1 = std::min(raster.nHeight - 1, int(std::ceil(*std::max_element(ys.begin(), ys.end()))));
		for (int py = y0; py <= y1; ++py)
			for (int px = x0; px <= x1; ++px)
			{
				const float fX = float(px) + 0.5f, fY = float(py) + 0.5f;
				bool bInside = true;
				for (size_t i = 0; i < xs.size() && bInside; ++i)
				{
					const size_t j = (i + 1) % xs.size();
					// A pixel centre is inside when it lies on the inner side of each edge, which
					// holds for convex polygons only. A centre right on an edge counts, so
					// neighbours sharing that edge leave no gap between them.
					bInside = fSign * ((xs[j] - xs[i]) * (fY - ys[i]) - (ys[j] - ys[i]) * (fX - xs[i])) >= 0.0f;
				}
				if (!bInside)
					continue;
				const float fWorldX = raster.fOriginX + fX / raster.fPixelsPerUnit;
				const float fWorldZ = raster.fOriginZ + fY / raster.fPixelsPerUnit;
				// The plane solved for y: with a normal of (-0.6, 0.8, 0), one unit along x rises
				// by 0.75. On steep faces a small error is magnified, so the result is held within
				// the polygon's own heights.
				const float fHeight = std::clamp(
					points[0].y - (v3Normal.x * (fWorldX - points[0].x) + v3Normal.z * (fWorldZ - points[0].z)) / v3Normal.y, fMinY, fMaxY);
				const size_t nPixel = size_t(py) * size_t(raster.nWidth) + size_t(px);
				// The strict test makes the drawing order matter only for equal heights, where the
				// first surface keeps its shade.
				if (fHeight > raster.heights[nPixel])
				{
					raster.heights[nPixel] = fHeight;
					raster.shades[nPixel] = fShade;
				}
			}
	}
}

// The ground's height: the commonest height seen from above, as the surfaces give it (a bin's
// middle would put a ground at -1 a little below "the ground", as deep as the deepest pit).
float GroundHeight(const std::vector<float>& heights)
{
	std::map<long, std::pair<int, double>> bins;
	for (float fHeight : heights)
	{
		if (fHeight <= k_fNoSurface)
			continue;
		// Rounded down, not towards 0, so the bins on both sides of 0 are equally wide: 0.1 goes
		// to bin 0 and -0.1 to bin -1.
		std::pair<int, double>& bin = bins[long(std::floor(fHeight / k_fHistogramBin))];
		++bin.first;
		bin.second += double(fHeight);
	}
	if (bins.empty())
		return 0.0f;
	// Bins are held in rising order and the first of equal counts wins, so a tie goes to the lower
	// height.
	const auto best =
		std::max_element(bins.begin(), bins.end(), [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
	return float(best->second.second / double(best->second.first));
}

// Gives every pixel its base colour, so it has to run before anything else is painted. The ground
// and the reach above and below are measured over the whole picture first, as each colour depends
// on them.
void Shade(const Raster& raster, ParkPlanImage& image)
{
	Canvas canvas(image);
	const float fGround = GroundHeight(raster.heights);
	float fAbove = 0.0f, fBelow = 0.0f;
	for (float fHeight : raster.heights)
	{
		if (fHeight <= k_fNoSurface)
			continue;
		fAbove = std::max(fAbove, fHeight - fGround);
		fBelow = std::max(fBelow, fGround - fHeight);
	}
	auto rampOf = [&](float fHeight) {
		const float fOff = fHeight - fGround;
		if (std::fabs(fOff) <= k_fGroundBand)
			return 0.5f;
		const float fReach = std::max(k_fRampShortestReach, fOff >= 0.0f ? fAbove : fBelow);
		// With a reach of 8, a height 3 above the ground gives log(2) / log(3.67), about 0.53, and
		// so 0.77 on the ramp; a straight scale would give 0.69.
		const float fPart = std::log1p(std::fabs(fOff) / k_fRampKnee) / std::log1p(fReach / k_fRampKnee);
		return fOff >= 0.0f ? 0.5f + 0.5f * fPart : 0.5f - 0.5f * fPart;
	};
	// The slope becomes a height step between neighbouring pixels: 2 units at one pixel per unit,
	// and the lowest step from 4 pixels per unit on.
	const float fJump = std::max(k_fJumpLowest, k_fJumpSlope / raster.fPixelsPerUnit);
	for (int y = 0; y < raster.nHeight; ++y)
		for (int x = 0; x < raster.nWidth; ++x)
		{
			const float fHeight = raster.heights[size_t(y) * size_t(raster.nWidth) + size_t(x)];
			if (fHeight <= k_fNoSurface)
			{
				canvas.Set(x, y, k_cBackground);
				continue;
			}
			// The higher side of a jump carries the line, so a box is outlined on its own top.
			bool bJump = false;
			const int pnDx[] = {1, -1, 0, 0};
			const int pnDy[] = {0, 0, 1, -1};
			for (int n = 0; n < 4 && !bJump; ++n)
			{
				const int nx = x + pnDx[n], ny = y + pnDy[n];
				// The picture's border is no jump, so a surface running out of view gets no line
				// there, while one ending against empty ground does.
				if (nx < 0 || ny < 0 || nx >= raster.nWidth || ny >= raster.nHeight)
					continue;
				const float fOther = raster.heights[size_t(ny) * size_t(raster.nWidth) + size_t(nx)];
				bJump = fOther <= k_fNoSurface || fHeight - fOther > fJump;
			}
			if (bJump)
			{
				canvas.Set(x, y, k_cJump);
				continue;
			}
			const Colour c = Ramp(rampOf(fHeight));
			const float fShade = raster.shades[size_t(y) * size_t(raster.nWidth) + size_t(x)];
			canvas.Set(x, y, {uint8_t(float(c.r) * fShade), uint8_t(float(c.g) * fShade), uint8_t(float(c.b) * fShade)});
		}
}

// Lines stand at world multiples of the step, wherever the picture begins: from an x of -37 the
// first is at -30. Every tenth line, counted from the world's 0, is the stronger one.
void DrawGrid(ParkPlanImage& image)
{
	Canvas canvas(image);
	const float fWidth = float(image.nWidth) / image.fPixelsPerUnit;
	const float fHeight = float(image.nHeight) / image.fPixelsPerUnit;
	for (long n = long(std::ceil(image.fOriginX / k_fGridStep)); float(n) * k_fGridStep <= image.fOriginX + fWidth; ++n)
	{
		const int x = int(std::floor((float(n) * k_fGridStep - image.fOriginX) * image.fPixelsPerUnit));
		const float fAmount = n % k_nGridMajorEvery == 0 ? k_fGridMajorShade : k_fGridShade;
		for (int y = 0; y < image.nHeight; ++y)
			canvas.Darken(x, y, fAmount);
	}
	for (long n = long(std::ceil(image.fOriginZ / k_fGridStep)); float(n) * k_fGridStep <= image.fOriginZ + fHeight; ++n)
	{
		const int y = int(std::floor((float(n) * k_fGridStep - image.fOriginZ) * image.fPixelsPerUnit));
		const float fAmount = n % k_nGridMajorEvery == 0 ? k_fGridMajorShade : k_fGridShade;
		for (int x = 0; x < image.nWidth; ++x)
			canvas.Darken(x, y, fAmount);
	}
}

// A position in the picture, in pixels with fractions.
struct Point
{
	float x, y;
};

// The outline of a volume seen from above: the convex hull of its eight corners.
std::vector<Point> VolumeOutline(const ParkPlanImage& image, const ParkVolumeData& volume)
{
	std::vector<Point> corners;
	for (int i = 0; i < 8; ++i)
	{
		// Each axis reaches from the centre to a side, so the three bits of i choose one end of
		// each. An upright box puts its corners on four places, two on each.
		const Vec3 v3Corner = volume.v3Position + volume.pv3Axes[0] * ((i & 1) ? 1.0f : -1.0f) +
			volume.pv3Axes[1] * ((i & 2) ? 1.0f : -1.0f) + volume.pv3Axes[2] * ((i & 4) ? 1.0f : -1.0f);
		corners.push_back({(v3Corner.x - image.fOriginX) * image.fPixelsPerUnit, (v3Corner.z - image.fOriginZ) * image.fPixelsPerUnit});
	}
	// The hull below walks the corners from left to right and back, so they must be in order of x,
	// and of y where x is equal.
	std::sort(corners.begin(), corners.end(), [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
	auto cross = [](const Point& o, const Point& a, const Point& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
	std::vector<Point> hull;
	for (int nPass = 0; nPass < 2; ++nPass)
	{
		// The second pass may only undo its own points; without this mark it would eat into the
		// half already finished.
		const size_t nStart = hull.size();
		for (const Point& p : corners)
		{
			// Drops the last point when the path does not turn the right way there. Points in a
			// line and repeated corners go as well, since they give 0.
			while (hull.size() >= nStart + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0.0f)
				hull.pop_back();
			hull.push_back(p);
		}
		// The last corner begins the other half, so it is taken off here to avoid having it twice.
		hull.pop_back();
		std::reverse(corners.begin(), corners.end());
	}
	return hull;
}

Colour VolumeColour(const std::string& sName, const std::set<std::string>& gapStarts, const std::set<std::string>& gapEnds)
{
	// Gap markers are asked about first, so a volume named by a gap keeps the gap's colour even
	// when its name starts with "F_".
	const bool bStart = gapStarts.count(sName) != 0, bEnd = gapEnds.count(sName) != 0;
	if (bStart && bEnd)
		return k_cGapBoth;
	if (bStart)
		return k_cGapStart;
	if (bEnd)
		return k_cGapEnd;
	if (sName.rfind("F_", 0) == 0)
		return k_cFeature;
	return k_cOtherVolume;
}

void DrawVolumes(ParkPlanImage& image, const ParkFileData& park, const GapInfo* pGaps, float fThickness, int nTextScale)
{
	Canvas canvas(image);
	std::set<std::string> gapStarts, gapEnds;
	// Without a gap list the loop does not run, and volumes are then coloured by name alone. A gap
	// may lack an end marker but must have a start marker.
	for (int g = 0; pGaps != nullptr && g < WorldInfo_CountGaps(pGaps); ++g)
	{
		gapStarts.insert(pGaps[g].szStartMarker);
		if (pGaps[g].szEndMarker != nullptr)
			gapEnds.insert(pGaps[g].szEndMarker);
	}
	for (const ParkVolumeData& volume : park.volumes)
	{
		const Colour c = VolumeColour(volume.sName, gapStarts, gapEnds);
		const std::vector<Point> hull = VolumeOutline(image, volume);
		for (size_t i = 0; i < hull.size(); ++i)
		{
			const Point& a = hull[i];
			const Point& b = hull[(i + 1) % hull.size()];
			canvas.Line(a.x, a.y, b.x, b.y, fThickness, c);
		}
		if (hull.empty())
			continue;
		// The name goes just inside the top-left corner of the outline's bounding box, which for a
		// turned volume can lie outside the outline itself.
		float fLeft = hull[0].x, fTop = hull[0].y;
		for (const Point& p : hull)
		{
			fLeft = std::min(fLeft, p.x);
			fTop = std::min(fTop, p.y);
		}
		canvas.Text(int(fLeft) + 3, int(fTop) + 3, volume.sName, nTextScale, c);
	}
}

void DrawEdges(ParkPlanImage& image, const std::vector<ParkEdgeData>& edges, float fThickness)
{
	Canvas canvas(image);
	for (const ParkEdgeData& edge : edges)
	{
		// An edge with neither lip bit is never locked onto: no grind there.
		if (!(edge.nType & (k_nEdgeLip | k_nEdgeThin)))
			continue;
		canvas.Line((edge.v3Start.x - image.fOriginX) * image.fPixelsPerUnit, (edge.v3Start.z - image.fOriginZ) * image.fPixelsPerUnit,
			(edge.v3End.x - image.fOriginX) * image.fPixelsPerUnit, (edge.v3End.z - image.fOriginZ) * image.fPixelsPerUnit, fThickness,
			k_cGrind);
	}
}

void DrawStarts(ParkPlanImage& image, const StartPosition* pStarts, int nStarts, float fThickness, int nTextScale)
{
	Canvas canvas(image);
	const float fRadius = 3.0f * float(nTextScale);
	// About the ground a pushed board's ollie covers, and never shorter than the dot can carry.
	const float fArrow = std::max(6.0f * fRadius, 12.0f * image.fPixelsPerUnit);
	for (int s = 0; pStarts != nullptr && s < nStarts; ++s)
	{
		const StartPosition& start = pStarts[s];
		const float fX = (start.v3Position.x - image.fOriginX) * image.fPixelsPerUnit;
		const float fY = (start.v3Position.z - image.fOriginZ) * image.fPixelsPerUnit;
		// The way a board rolls off the start: away from the start's camera, which a respawn turns
		// the board to face whatever its angles say; the angles' forward axis only for a start
		// whose camera stands over it.
		Vec3 v3Forward = start.v3Position - start.v3CameraPosition;
		// Only the distance across the ground counts: a camera straight above gives no direction
		// to draw.
		if (std::hypot(v3Forward.x, v3Forward.z) < 1e-3f)
			v3Forward = VL::EulerAngles(start.angles.x, start.angles.y, start.angles.z).GetRotation()[2];
		const float fFlat = std::hypot(v3Forward.x, v3Forward.z);
		// A direction pointing straight up or down has no heading on the plan, so such a start
		// gets its dot and number without an arrow.
		if (fFlat > 1e-4f)
		{
			const float dx = v3Forward.x / fFlat, dy = v3Forward.z / fFlat;
			const float fTipX = fX + dx * fArrow, fTipY = fY + dy * fArrow;
			const float fHead = fArrow * 0.3f;
			// The way back along the arrow, turned about 30 degrees to each side. For an arrow
			// pointing up the picture, (0, -1), the barbs run to (0.5, 0.87) and (-0.5, 0.87).
			const float pfBarbs[2][2] = {{-dx * 0.87f - dy * 0.5f, -dy * 0.87f + dx * 0.5f}, {-dx * 0.87f + dy * 0.5f, -dy * 0.87f - dx * 0.5f}};
			// The whole arrow is laid down dark and wider first, then light, so the outline of the
			// head does not cross the shaft.
			for (int nPass = 0; nPass < 2; ++nPass)
			{
				const float fWidth = nPass == 0 ? fThickness + 1.0f : fThickness;
				const Colour c = nPass == 0 ? k_cOutline : k_cStart;
				canvas.Line(fX, fY, fTipX, fTipY, fWidth, c);
				for (const auto& barb : pfBarbs)
					canvas.Line(fTipX, fTipY, fTipX + barb[0] * fHead, fTipY + barb[1] * fHead, fWidth, c);
			}
		}
		canvas.Disc(fX, fY, fRadius + 1.5f, k_cOutline);
		canvas.Disc(fX, fY, fRadius, k_cStart);
		canvas.Text(int(fX + fRadius + 2.0f), int(fY - fRadius - 5.0f * float(nTextScale) - 1.0f), std::to_string(s), nTextScale, k_cStart);
	}
}

} // namespace

ParkPlanImage ParkPlan_Draw(const ParkScene& scene, const ParkFileData& park, const ParkPlanMarks& marks, int nLongestSide)
{
	nLongestSide = std::clamp(nLongestSide, k_nParkPlanSmallest, k_nParkPlanLargest);
	float fMinX = scene.pfBoundsMin[0], fMinZ = scene.pfBoundsMin[1];
	float fMaxX = scene.pfBoundsMax[0], fMaxZ = scene.pfBoundsMax[1];
	// Widens the view to hold a point. Coordinates that are not finite are ignored, as a single
	// infinite one would leave no usable scale.
	auto takeIn = [&](const Vec3& v3) {
		if (!std::isfinite(v3.x) || !std::isfinite(v3.z))
			return;
		fMinX = std::min(fMinX, v3.x);
		fMinZ = std::min(fMinZ, v3.z);
		fMaxX = std::max(fMaxX, v3.x);
		fMaxZ = std::max(fMaxZ, v3.z);
	};
	for (int s = 0; marks.pStarts != nullptr && s < marks.nStarts; ++s)
		takeIn(marks.pStarts[s].v3Position);
	// Copied into one list with the bodies' edges because it is needed twice: to size the view
	// here and to draw the grinds later.
	std::vector<ParkEdgeData> edges = park.edges;
	for (const ParkBodyData& body : park.bodies)
		edges.insert(edges.end(), body.edges.begin(), body.edges.end());
	for (const ParkEdgeData& edge : edges)
	{
		takeIn(edge.v3Start);
		takeIn(edge.v3End);
	}
	// A view 400 units long gets a margin of 12. The least margin also keeps a park with no extent
	// from causing a division by 0 in the scale.
	const float fMargin = std::max(6.0f, 0.03f * std::max(fMaxX - fMinX, fMaxZ - fMinZ));
	fMinX -= fMargin;
	fMinZ -= fMargin;
	fMaxX += fMargin;
	fMaxZ += fMargin;

	Raster raster;
	// One scale serves both directions, so the longer side fills the requested size and the
	// shorter follows: 400 by 200 units at 1200 pixels gives 1200 by 600. The clamp takes off a
	// pixel that rounding up may add.
	raster.fPixelsPerUnit = float(nLongestSide) / std::max(fMaxX - fMinX, fMaxZ - fMinZ);
	raster.nWidth = std::clamp(int(std::ceil((fMaxX - fMinX) * raster.fPixelsPerUnit)), 1, nLongestSide);
	raster.nHeight = std::clamp(int(std::ceil((fMaxZ - fMinZ) * raster.fPixelsPerUnit)), 1, nLongestSide);
	raster.fOriginX = fMinX;
	raster.fOriginZ = fMinZ;
	raster.heights.assign(size_t(raster.nWidth) * size_t(raster.nHeight), k_fNoSurface);
	raster.shades.assign(raster.heights.size(), 1.0f);
	// The main mesh and the bodies go into the same height map, so whichever is higher shows at
	// each pixel.
	RasterisePolygons(raster, park.collisionVertices, park.polygons);
	for (const ParkBodyData& body : park.bodies)
		RasterisePolygons(raster, body.vertices, body.polygons);

	ParkPlanImage image;
	image.nWidth = raster.nWidth;
	image.nHeight = raster.nHeight;
	image.fOriginX = raster.fOriginX;
	image.fOriginZ = raster.fOriginZ;
	image.fPixelsPerUnit = raster.fPixelsPerUnit;
	image.pixels.assign(size_t(image.nWidth) * size_t(image.nHeight) * 3, 0);
	Shade(raster, image);
	DrawGrid(image);
	// Marks scale with the picture, so a large plan reads as a small one does.
	const int nTextScale = std::max(1, int(std::lround(float(nLongestSide) / 600.0f)));
	const float fThickness = std::max(1.0f, float(nLongestSide) / 900.0f);
	DrawVolumes(image, park, marks.pGaps, fThickness * 0.5f, nTextScale);
	DrawEdges(image, edges, fThickness);
	DrawStarts(image, marks.pStarts, marks.nStarts, fThickness, nTextScale);
	return image;
}

// Uses the same mapping as the drawing. It returns false and leaves nX and nY untouched for a
// point outside the picture.
bool ParkPlan_PixelOf(const ParkPlanImage& image, const Vec3& v3Point, int& nX, int& nY)
{
	const float fX = (v3Point.x - image.fOriginX) * image.fPixelsPerUnit;
	const float fY = (v3Point.z - image.fOriginZ) * image.fPixelsPerUnit;
	// Negated as a whole so that a coordinate that is not a number fails too. What passes is not
	// negative, so the casts below round down.
	if (!(fX >= 0.0f && fY >= 0.0f && fX < float(image.nWidth) && fY < float(image.nHeight)))
		return false;
	nX = int(fX);
	nY = int(fY);
	return true;
}

// Packs the colour as 0xRRGGBB: a jump line of (18, 18, 22) reads as 0x121216. Outside the picture
// the answer is 0, the same as for a black pixel.
uint32_t ParkPlan_Pixel(const ParkPlanImage& image, int nX, int nY)
{
	if (nX < 0 || nY < 0 || nX >= image.nWidth || nY >= image.nHeight)
		return 0;
	const uint8_t* p = &image.pixels[(size_t(nY) * size_t(image.nWidth) + size_t(nX)) * 3];
	return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// The file is written only once encoding has succeeded. sError is set on failure and otherwise
// left alone.
bool ParkPlan_Save(const ParkPlanImage& image, const std::string& sPath, std::string& sError)
{
	std::vector<unsigned char> png;
	const unsigned nError = lodepng::encode(png, image.pixels, unsigned(image.nWidth), unsigned(image.nHeight), LCT_RGB, 8);
	if (nError != 0)
	{
		sError = std::string("cannot encode the plan: ") + lodepng_error_text(nError);
		return false;
	}
	if (!ParkWriter_SaveFile(sPath, std::vector<uint8_t>(png.begin(), png.end())))
	{
		sError = "cannot write " + sPath;
		return false;
	}
	return true;
}

bool ParkPlan_Write(const std::string& sScenePath, const std::string& sOutputPath, int nLongestSide, std::string& sError)
{
	ParkScene scene;
	if (!ParkScene_LoadFile(sScenePath, scene, sError))
		return false;
	// The scene's index picks the row directly, so it must be valid for the table. The marks only
	// point into that row and copy nothing.
	const WorldInfo& row = g_pWorldInfo[scene.nParkIndex];
	ParkPlanMarks marks;
	marks.pStarts = row.pStartPositions;
	marks.nStarts = row.nNumStartPositions;
	marks.pGaps = row.pGapList;
	return ParkPlan_Save(ParkPlan_Draw(scene, ParkScene_Build(scene), marks, nLongestSide), sOutputPath, sError);
}
