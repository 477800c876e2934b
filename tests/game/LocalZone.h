#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

// The C library's local time set to a zone nine hours east of UTC for the life of the object, so
// that a rule by UTC days instead of local days shows; the zone before comes back afterwards.
class LocalZone
{
public:
	LocalZone()
	{
		const char* szOld = std::getenv("TZ");
		bHadZone = szOld != nullptr;
		if (bHadZone)
			sOldZone = szOld;
		setenv("TZ", "JST-9", 1);
		tzset();
	}
	~LocalZone()
	{
		if (bHadZone)
			setenv("TZ", sOldZone.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}
	LocalZone(const LocalZone&) = delete;
	LocalZone& operator=(const LocalZone&) = delete;

	// 2024-03-01 00:00 in the zone (2024-02-29 15:00 UTC).
	static constexpr int32_t k_nMidnight = 1709218800;

private:
	bool bHadZone = false;
	std::string sOldZone;
};
