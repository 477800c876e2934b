#include "SoundSynth.h"

#include "platform/SampleFile.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr double k_fRate = k_nSampleFileRate;
	constexpr double k_fPi = 3.14159265358979323846;
	// The longest cross-fade of a loop's seam, and its largest share of the loop.
	constexpr double k_fMaxSeamSeconds = 0.5;
	constexpr double k_fMaxSeamShare = 0.25;
	// A one-shot fades out over its last frames, so that cutting it off never clicks.
	constexpr double k_fEndFadeSeconds = 0.01;

	// A small generator of our own, so the noise is the same on every machine and library.
	struct Random
	{
		uint64_t nState;
		double Next()   // -1 to 1
		{
			nState += 0x9E3779B97F4A7C15ull;
			uint64_t z = nState;
			z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
			z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
			z ^= z >> 31;
			return (double)(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
		}
	};

	unsigned NameSeed(const std::string& sName, size_t nLayer)
	{
		uint32_t nHash = 2166136261u;
		for (char c : sName)
			nHash = (nHash ^ (uint8_t)c) * 16777619u;
		return nHash ^ (uint32_t)(nLayer * 0x9E3779B9u);
	}

	// Two one-pole stages; a corner at or above the Nyquist frequency lets everything through.
	struct LowPass
	{
		double fCoefficient = 1.0;
		double fState1 = 0.0;
		double fState2 = 0.0;
		explicit LowPass(double fHz)
		{
			if (fHz < k_fRate / 2.0)
				fCoefficient = 1.0 - std::exp(-2.0 * k_fPi * fHz / k_fRate);
		}
		double Step(double x)
		{
			fState1 += fCoefficient * (x - fState1);
			fState2 += fCoefficient * (fState1 - fState2);
			return fState2;
		}
	};

	void RawTone(const SoundLayer& layer, std::vector<double>& raw)
	{
		const double fToHz = layer.fToHz > 0.0 ? layer.fToHz : layer.fHz;
		const size_t nFrames = raw.size();
		double fPhase = 0.0;   // cycles
		for (size_t i = 0; i < nFrames; ++i)
		{
			double fValue = 0.0;
			for (int k = 1; k <= layer.nHarmonics; ++k)
				fValue += std::sin(2.0 * k_fPi * k * fPhase) / k;
			raw[i] = fValue;
			const double t = nFrames > 1 ? (double)i / (double)(nFrames - 1) : 0.0;
			fPhase += (layer.fHz + (fToHz - layer.fHz) * t) / k_fRate;
			fPhase -= std::floor(fPhase);
		}
	}

	void RawNoise(const SoundLayer& layer, unsigned nSeed, std::vector<double>& raw)
	{
		Random random{nSeed};
		LowPass high(layer.fHighHz);
		LowPass low(layer.fLowHz);
		const bool bHighPass = layer.fLowHz > 0.0;
		for (double& fValue : raw)
		{
			const double x = high.Step(random.Next());
			fValue = bHighPass ? x - low.Step(x) : x;
		}
	}

	double Envelope(const SoundLayer& layer, double t, double fLength)
	{
		double fGain = 1.0;
		if (layer.fAttack > 0.0 && t < layer.fAttack)
			fGain *= t / layer.fAttack;
		if (layer.fDecay > 0.0)
			fGain *= std::exp(-t / layer.fDecay);
		if (layer.fRelease > 0.0 && t > fLength - layer.fRelease)
			fGain *= std::max(0.0, (fLength - t) / layer.fRelease);
		if (layer.fTremoloHz > 0.0)
			fGain *= 1.0 - layer.fTremoloDepth * (0.5 - 0.5 * std::cos(2.0 * k_fPi * layer.fTremoloHz * t));
		return fGain;
	}

	// Adds one copy of the layer, beginning at frame nStart, into mixed.
	void AddLayer(const SoundLayer& layer, unsigned nSeed, size_t nStart, size_t nFrames, std::vector<double>& mixed)
	{
		if (nStart >= mixed.size() || nFrames == 0)
			return;
		std::vector<double> raw(nFrames);
		if (layer.eKind == SoundLayer::eTone)
			RawTone(layer, raw);
		else
			RawNoise(layer, nSeed, raw);

		double fPeak = 0.0;
		for (double f : raw)
			fPeak = std::max(fPeak, std::fabs(f));
		if (fPeak <= 0.0)
			return;

		const double fLength = (double)nFrames / k_fRate;
		const size_t nEnd = std::min(mixed.size(), nStart + nFrames);
		for (size_t i = nStart; i < nEnd; ++i)
		{
			const double t = (double)(i - nStart) / k_fRate;
			mixed[i] += raw[i - nStart] / fPeak * layer.fAmp * Envelope(layer, t, fLength);
		}
	}
}

std::vector<int16_t> SoundSynth_Make(const SoundRecipe& recipe, int& nClipped)
{
	const size_t nFrames = std::max<size_t>(1, (size_t)std::lround(recipe.fSeconds * k_fRate));
	const size_t nSeam = recipe.bLoop
		? (size_t)std::lround(std::min(k_fMaxSeamSeconds, recipe.fSeconds * k_fMaxSeamShare) * k_fRate)
		: 0;
	// A loop is made longer by its seam, whose tail is then laid over its start.
	std::vector<double> mixed(nFrames + nSeam, 0.0);

	for (size_t nLayer = 0; nLayer < recipe.layers.size(); ++nLayer)
	{
		const SoundLayer& layer = recipe.layers[nLayer];
		const unsigned nBaseSeed = layer.nSeed != 0 ? layer.nSeed : NameSeed(recipe.sName, nLayer);
		for (int nCopy = 0; nCopy < layer.nRepeat; ++nCopy)
		{
			const double fStart = layer.fStart + nCopy * layer.fEvery;
			const size_t nStart = (size_t)std::lround(fStart * k_fRate);
			if (nStart >= mixed.size())
				break;
			const size_t nLength = layer.fLength > 0.0
				? (size_t)std::lround(layer.fLength * k_fRate)
				: mixed.size() - nStart;
			AddLayer(layer, nBaseSeed + (unsigned)nCopy, nStart, nLength, mixed);
		}
	}

	for (size_t i = 0; i < nSeam; ++i)
	{
		// Equal power: the two halves of the seam are unrelated sound.
		const double w = (double)i / (double)nSeam * k_fPi / 2.0;
		mixed[i] = mixed[i] * std::sin(w) + mixed[nFrames + i] * std::cos(w);
	}

	if (!recipe.bLoop)
	{
		const size_t nFade = std::min(nFrames, (size_t)std::lround(k_fEndFadeSeconds * k_fRate));
		for (size_t i = 0; i < nFade; ++i)
			mixed[nFrames - 1 - i] *= (double)i / (double)nFade;
	}

	std::vector<int16_t> frames(nFrames);
	nClipped = 0;
	for (size_t i = 0; i < nFrames; ++i)
	{
		double f = mixed[i];
		if (f > 1.0 || f < -1.0)
		{
			++nClipped;
			f = std::clamp(f, -1.0, 1.0);
		}
		frames[i] = (int16_t)std::lround(f * 32767.0);
	}
	return frames;
}
