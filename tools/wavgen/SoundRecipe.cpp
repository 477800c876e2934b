/*
 * Turns recipe text into a list of sounds with their layers, checking every value as it is read.
 * The text is taken line by line: an unindented line opens a new sound, and an indented one is
 * parsed as a layer and joins the sound opened last, so order in the text matters. The helpers for
 * layers, settings and numbers report failure by returning false, and the parser puts the line
 * number before their reason. The first mistake ends the parse, and the sounds read up to then
 * stay in the output list.
 */
#include "SoundRecipe.h"

#include "media/FilePaths.h"
#include "platform/SampleFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
	constexpr double k_fNyquist = k_nSampleFileRate / 2.0;
	constexpr double k_fMaxSeconds = 90.0;   // well under the mixer's longest sample

	// Takes the text only if the whole of it is one finite number within fMin to fMax, both
	// included. fValue is written on success alone, so a refused value leaves the caller's default
	// in place.
	bool ParseNumber(const std::string& sText, double fMin, double fMax, double& fValue)
	{
		// strtod would read empty text as 0 with nothing left over, which a range starting at 0
		// would accept.
		if (sText.empty())
			return false;
		char* pEnd = nullptr;
		// strtod sets errno on a range error but never clears it, so an older error would
		// otherwise refuse a good number.
		errno = 0;
		const double f = std::strtod(sText.c_str(), &pEnd);
		// "5x" fails because pEnd stops at the x. NaN needs the isfinite test, since it passes
		// both range comparisons.
		if (errno != 0 || *pEnd != '\0' || !std::isfinite(f) || f < fMin || f > fMax)
			return false;
		fValue = f;
		return true;
	}

	// The text must be longer than the ending, so a bare ".wav" is refused.
	bool EndsWith(const std::string& s, const char* szEnd)
	{
		const std::string sEnd(szEnd);
		return s.size() > sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
	}

	bool ParseSetting(SoundLayer& layer, const std::string& sKey, const std::string& sValue, std::string& sError)
	{
		double f = 0.0;
		bool bOk = false;
		if (sKey == "hz")
			bOk = ParseNumber(sValue, 1.0, k_fNyquist, layer.fHz);
		else if (sKey == "to")
			bOk = ParseNumber(sValue, 1.0, k_fNyquist, layer.fToHz);
		else if (sKey == "harm")
		{
			// Whole numbers are read as doubles and then checked: 3 passes, 2.5 does not. When
			// ParseNumber fails, f is still 0, so the cast below stays in range.
			bOk = ParseNumber(sValue, 1, 32, f) && f == std::floor(f);
			layer.nHarmonics = (int)f;
		}
		else if (sKey == "lo")
			bOk = ParseNumber(sValue, 0.0, k_fNyquist, layer.fLowHz);
		else if (sKey == "hi")
			bOk = ParseNumber(sValue, 1.0, k_fNyquist, layer.fHighHz);
		else if (sKey == "amp")
			bOk = ParseNumber(sValue, 0.0, 1.0, layer.fAmp);
		else if (sKey == "start")
			bOk = ParseNumber(sValue, 0.0, k_fMaxSeconds, layer.fStart);
		else if (sKey == "len")
			bOk = ParseNumber(sValue, 0.001, k_fMaxSeconds, layer.fLength);
		else if (sKey == "attack")
			bOk = ParseNumber(sValue, 0.0, k_fMaxSeconds, layer.fAttack);
		else if (sKey == "decay")
			bOk = ParseNumber(sValue, 0.0, k_fMaxSeconds, layer.fDecay);
		else if (sKey == "release")
			bOk = ParseNumber(sValue, 0.0, k_fMaxSeconds, layer.fRelease);
		else if (sKey == "trem")
			bOk = ParseNumber(sValue, 0.0, 100.0, layer.fTremoloHz);
		else if (sKey == "depth")
			bOk = ParseNumber(sValue, 0.0, 1.0, layer.fTremoloDepth);
		else if (sKey == "repeat")
		{
			bOk = ParseNumber(sValue, 1, 1000, f) && f == std::floor(f);
			layer.nRepeat = (int)f;
		}
		else if (sKey == "every")
			bOk = ParseNumber(sValue, 0.0, k_fMaxSeconds, layer.fEvery);
		else if (sKey == "seed")
		{
			// A double holds every 32-bit integer exactly, so no seed is rounded. 0 is refused
			// because in a layer it means a derived seed.
			bOk = ParseNumber(sValue, 1, 4294967295.0, f) && f == std::floor(f);
			layer.nSeed = (unsigned)f;
		}
		else
		{
			sError = "unknown setting \"" + sKey + "\"";
			return false;
		}
		if (!bOk)
			sError = "bad value for " + sKey + ": \"" + sValue + "\"";
		return bOk;
	}

	bool ParseLayer(std::istringstream& words, const std::string& sKind, SoundLayer& layer, std::string& sError)
	{
		if (sKind == "tone")
			layer.eKind = SoundLayer::eTone;
		else if (sKind == "noise")
			layer.eKind = SoundLayer::eNoise;
		else
		{
			sError = "unknown layer \"" + sKind + "\"";
			return false;
		}
		std::string sWord;
		while (words >> sWord)
		{
			// The first '=' splits the word. With "=5" the name is empty and is refused as an
			// unknown setting; with "hz=" the empty value is refused. A setting given twice keeps
			// its last value.
			const size_t nEquals = sWord.find('=');
			if (nEquals == std::string::npos)
			{
				sError = "expected name=value, got \"" + sWord + "\"";
				return false;
			}
			if (!ParseSetting(layer, sWord.substr(0, nEquals), sWord.substr(nEquals + 1), sError))
				return false;
		}
		// Checked after all settings, since lo and hi may come in either order. The defaults count
		// too: lo=11025 without a hi is an empty band.
		if (layer.eKind == SoundLayer::eNoise && layer.fLowHz >= layer.fHighHz)
		{
			sError = "noise band is empty (lo must be below hi)";
			return false;
		}
		return true;
	}
}

bool SoundRecipe_Parse(const std::string& sText, std::vector<SoundRecipe>& recipes, std::string& sError)
{
	std::istringstream lines(sText);
	std::string sLine;
	int nLine = 0;
	// Returns false so that a caller can return its result directly. sReason may be sError itself,
	// because the new text is built in full before it is assigned.
	auto Fail = [&](const std::string& sReason) {
		sError = "line " + std::to_string(nLine) + ": " + sReason;
		return false;
	};

	while (std::getline(lines, sLine))
	{
		++nLine;
		const size_t nHash = sLine.find('#');
		if (nHash != std::string::npos)
			sLine.erase(nHash);
		std::istringstream words(sLine);
		std::string sFirst;
		if (!(words >> sFirst))
			continue;

		// A word was found, so the line has at least one character and its first can be read.
		const bool bIndented = sLine[0] == ' ' || sLine[0] == '\t';
		if (bIndented)
		{
			if (recipes.empty())
				return Fail("a layer before any sound");
			SoundLayer layer;
			if (!ParseLayer(words, sFirst, layer, sError))
				return Fail(sError);
			recipes.back().layers.push_back(layer);
			continue;
		}

		SoundRecipe recipe;
		recipe.sName = sFirst;
		if (!FilePaths_IsSafeName(recipe.sName.c_str()) || !EndsWith(recipe.sName, ".wav"))
			return Fail("\"" + recipe.sName + "\" is not a relative .wav path");
		for (const SoundRecipe& other : recipes)
		{
			if (other.sName == recipe.sName)
				return Fail("\"" + recipe.sName + "\" is made twice");
		}
		std::string sSeconds, sMode, sExtra;
		// The third read must fail: "sound/a.wav 1.5 loop x" is refused for the extra word.
		if (!(words >> sSeconds >> sMode) || (words >> sExtra))
			return Fail("expected \"<file> <seconds> once|loop\"");
		if (!ParseNumber(sSeconds, 0.001, k_fMaxSeconds, recipe.fSeconds))
			return Fail("bad length \"" + sSeconds + "\"");
		if (sMode != "once" && sMode != "loop")
			return Fail("expected once or loop, got \"" + sMode + "\"");
		recipe.bLoop = sMode == "loop";
		recipes.push_back(recipe);
	}

	// Layers follow their sound's line, so a sound without any shows only once all text is read.
	// The error names the sound instead of a line.
	for (const SoundRecipe& recipe : recipes)
	{
		if (recipe.layers.empty())
		{
			sError = recipe.sName + ": no layers";
			return false;
		}
	}
	return true;
}
