#pragma once
// Names the cases of a parameterised test after their szName field, so test lists and failures
// read as words rather than as the bytes of the case.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

struct CaseName
{
	template <class T>
	std::string operator()(const ::testing::TestParamInfo<T>& info) const
	{
		std::string sName;
		for (const char c : std::string(info.param.szName))
			sName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
		return sName;
	}
};
