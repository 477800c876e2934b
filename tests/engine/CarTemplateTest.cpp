/*
 * Tests a car template in two parts. The traction, lateral force and torque curves are static
 * functions, so they are called without a template and checked at sample points, at the joins of
 * their pieces and for sign. The other tests follow one reference-counted template from empty
 * construction, through the copying of wheels into its own linked list, to the release that gives
 * up its shapes. AddWheel has no effect until bInitialised is set, so the order of those steps
 * matters.
 */
#include "engine/CarTemplate.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/Physics.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <ostream>

namespace
{

using VL::CarTemplate;
using VL::SurfaceAttribute;
using VL::Vec3;

struct CurveCase
{
	float fInput;
	float fExpected;
};

// GoogleTest finds this operator through the namespace of CurveCase and uses it to name a failing
// case; without it the parameter would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, CurveCase const& c)
{
	return os << "input " << c.fInput << " -> " << c.fExpected;
}

class TractionCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(TractionCurve, GivesTheStandardValue)
{
	SurfaceAttribute surface;
	EXPECT_NEAR(CarTemplate::StandardSlipRatioToNormalisedTraction(GetParam().fInput, surface), GetParam().fExpected, 1e-4f);
}

// The first piece is a straight line of slope 56: 0.1 gives 5.6 and its end at 0.12 gives 6.72.
// Negative slip mirrors the result, and from 6.0 on the cases expect no traction at all.
INSTANTIATE_TEST_SUITE_P(SlipRatios, TractionCurve, ::testing::Values(
	CurveCase{0.1f, 5.6f}, CurveCase{-0.1f, -5.6f}, CurveCase{0.25f, 9.2f}, CurveCase{10.0f, 0.0f},
	CurveCase{0.12f, 6.72f}, CurveCase{6.0f, 0.0f}));

TEST(CarTemplateCurves, TractionPiecesMeetAndPeakBelowAQuarter)
{
	SurfaceAttribute surface;
	auto f = [&](float s) { return CarTemplate::StandardSlipRatioToNormalisedTraction(s, surface); };
	// Stepping 1e-6 below a join moves a line of slope 56 by only 0.000056, so the 1e-3 tolerance
	// lets the slope through but not a jump between pieces.
	EXPECT_NEAR(f(0.12f - 1e-6f), f(0.12f), 1e-3f);
	EXPECT_NEAR(f(0.25f - 1e-6f), f(0.25f), 1e-3f);
	EXPECT_GT(f(0.24f), f(0.2f));
	EXPECT_GT(f(0.25f), f(0.5f));
	// The sign of zero is kept, so the curve stays odd there too.
	EXPECT_TRUE(std::signbit(f(-0.0f)));
	// Both zeros compare equal, so only the sign bit can tell them apart.
	EXPECT_FALSE(std::signbit(f(0.0f)));
}

TEST(CarTemplateCurves, LateralForceFallsWithSpeed)
{
	SurfaceAttribute surface;
	float fStill = CarTemplate::StandardSlipAngleToLateralForce(0.05f, 0.0f, surface);
	EXPECT_NEAR(fStill, 1.75f, 1e-5f);
	// At speed 1 the force drops from 1.75 to about 0.184. Speed -1 must give the same, so only
	// the magnitude of the speed counts, while the sign of the angle carries over to the force.
	EXPECT_NEAR(CarTemplate::StandardSlipAngleToLateralForce(0.05f, 1.0f, surface), fStill / 9.5f, 1e-5f);
	EXPECT_NEAR(CarTemplate::StandardSlipAngleToLateralForce(0.05f, -1.0f, surface), fStill / 9.5f, 1e-5f);
	EXPECT_NEAR(CarTemplate::StandardSlipAngleToLateralForce(-0.05f, 0.0f, surface), -1.75f, 1e-5f);
	// Both joins of the pieces.
	EXPECT_NEAR(CarTemplate::StandardSlipAngleToLateralForce(0.08f, 0.0f, surface), 1.12f * 2.5f, 1e-4f);
	EXPECT_NEAR(CarTemplate::StandardSlipAngleToLateralForce(0.27f - 1e-6f, 0.0f, surface),
		CarTemplate::StandardSlipAngleToLateralForce(0.27f, 0.0f, surface), 2e-3f);
	EXPECT_NEAR(CarTemplate::StandardSlipAngleToLateralForce(0.27f, 0.0f, surface), 1.973f * 2.5f, 1e-3f);
}

TEST(CarTemplateCurves, TorqueIsFlatOutsideTheRevRange)
{
	EXPECT_NEAR(CarTemplate::StandardTorqueCurve(0.0f), 394.0f, 1e-3f);
	EXPECT_EQ(CarTemplate::StandardTorqueCurve(-50.0f), CarTemplate::StandardTorqueCurve(0.0f));
	// The curve takes radians per second, and dividing rpm by 9.549304 (60 / 2 pi) converts to
	// that. 9000 rpm is about 942, so 2000 lies far beyond it and must return exactly the same
	// value.
	float fAt9000 = CarTemplate::StandardTorqueCurve(9000.0f / 9.549304f);
	EXPECT_EQ(CarTemplate::StandardTorqueCurve(2000.0f), fAt9000);
	EXPECT_NEAR(fAt9000, -437.0f, 1.0f);
	// The peak sits where k^2 = 0.9, about 4312 rpm.
	float fPeak = CarTemplate::StandardTorqueCurve(std::sqrt(0.9f) / 0.00022000002f / 9.549304f);
	EXPECT_NEAR(fPeak, 475.0f, 1e-2f);
	EXPECT_LT(CarTemplate::StandardTorqueCurve(4000.0f / 9.549304f), fPeak);
	EXPECT_LT(CarTemplate::StandardTorqueCurve(4600.0f / 9.549304f), fPeak);
}

class CarTemplateTest : public EngineTestFixture {};

TEST_F(CarTemplateTest, ConstructionIsEmpty)
{
	CarTemplate* pTemplate = new CarTemplate();
	EXPECT_EQ(pTemplate->bInitialised, 0);
	EXPECT_EQ(pTemplate->pCollisionObject, nullptr);
	EXPECT_EQ(pTemplate->pLineList, nullptr);
	EXPECT_EQ(pTemplate->fMass, 0.0f);
	EXPECT_EQ(pTemplate->pfnTorqueCurve, nullptr);
	EXPECT_EQ(pTemplate->pWheelList, nullptr);
	EXPECT_EQ(pTemplate->gearRatioList.GetCount(), 0);
	EXPECT_EQ(pTemplate->GetRefCount(), 1);
	pTemplate->Release();
}

TEST_F(CarTemplateTest, WheelsAreCopiedInOrderOnlyOnceInitialised)
{
	CarTemplate* pTemplate = new CarTemplate();
	CarTemplate::Wheel wheel;
	pTemplate->AddWheel(wheel);
	EXPECT_EQ(pTemplate->pWheelList, nullptr) << "wheels need an initialised template";

	pTemplate->bInitialised = 1;
	CarTemplate::Wheel wheels[4];
	for (int i = 0; i < 4; ++i)
	{
		Vec3 v3Centre(i & 1 ? 0.2f : -0.2f, 0.05f, i < 2 ? 0.4f : -0.4f);
		wheels[i].v3LineStart = v3Centre + Vec3(0, 0.4f, 0);
		wheels[i].v3LineEnd = v3Centre + Vec3(0, -0.4f, 0);
		wheels[i].fRadius = 0.03f + 0.001f * float(i);
		wheels[i].fWheelTuning4 = 80000.0f;
		wheels[i].fWheelTuning3 = float(i);
		wheels[i].nFlags = i < 2 ? 1 : 6;
		// Wheel 0 would link to itself here, so a copied link would turn the template's list into
		// a loop.
		wheels[i].pNext = &wheels[0];   // the template must not keep the caller's link
		pTemplate->AddWheel(wheels[i]);
	}

	int n = 0;
	for (CarTemplate::Wheel* pWheel = pTemplate->pWheelList; pWheel; pWheel = pWheel->pNext, ++n)
	{
		// Stops the walk before wheels[n] is read past the end of the array, should the list be
		// longer than expected or never end.
		ASSERT_LT(n, 4);
		CarTemplate::Wheel const& given = wheels[n];
		EXPECT_NE(pWheel, &given);
		EXPECT_EQ(pWheel->v3LineStart.x, given.v3LineStart.x);
		EXPECT_EQ(pWheel->v3LineStart.y, given.v3LineStart.y);
		EXPECT_EQ(pWheel->v3LineEnd.z, given.v3LineEnd.z);
		EXPECT_EQ(pWheel->fRadius, given.fRadius);
		// Tunings 1, 2 and 5 and both curve pointers were not set above, so these checks pin the
		// defaults of a new Wheel as well as the copying.
		EXPECT_EQ(pWheel->fWheelTuning1, 4.1f);
		EXPECT_EQ(pWheel->fWheelTuning2, 4000.0f);
		EXPECT_EQ(pWheel->fWheelTuning3, given.fWheelTuning3);
		EXPECT_EQ(pWheel->fWheelTuning4, 80000.0f);
		EXPECT_EQ(pWheel->fWheelTuning5, 9000.0f);
		EXPECT_EQ(pWheel->pfnSlipRatioToNormalisedTraction, &CarTemplate::StandardSlipRatioToNormalisedTraction);
		EXPECT_EQ(pWheel->pfnSlipAngleToLateralForce, &CarTemplate::StandardSlipAngleToLateralForce);
		EXPECT_EQ(pWheel->nFlags, given.nFlags);
	}
	EXPECT_EQ(n, 4);
	EXPECT_EQ(pTemplate->pWheelListTail->fWheelTuning3, 3.0f);
	pTemplate->Release();
}

TEST_F(CarTemplateTest, ReleaseLetsGoOfShapesWheelsAndRatios)
{
	CarTemplate* pTemplate = new CarTemplate();
	VL::CollisionObjectCombo* pCombo = new VL::CollisionObjectCombo();
	VL::CollisionObjectLineList* pLines = new VL::CollisionObjectLineList();
	pLines->AddLine(Vec3(0, 0.4f, 0), Vec3(0, -0.4f, 0));
	// The compound takes its own reference, so pLines is now held twice: once by the compound and
	// once by the creation reference that passes to the template below.
	pCombo->AddCollisionObject(pLines);
	pTemplate->pCollisionObject = pCombo;
	pTemplate->pLineList = pLines;   // the template takes over the creation reference
	pTemplate->bInitialised = 1;
	pTemplate->AddWheel(CarTemplate::Wheel());
	pTemplate->AddWheel(CarTemplate::Wheel());
	pTemplate->gearRatioList.Reserve(7, -1);
	for (float f : {-2.9f, 2.66f, 1.78f, 1.3f, 1.0f, 0.74f, 0.5f})
		pTemplate->gearRatioList.Append(f);
	pTemplate->pfnTorqueCurve = &CarTemplate::StandardTorqueCurve;

	pCombo->AddRef();   // a body built from the template keeps the chassis alive
	pTemplate->Release();
	// The compound went from two references to one. The rays lost the template's reference and
	// keep the compound's, so the last Release below frees both.
	EXPECT_EQ(pCombo->GetRefCount(), 1);
	EXPECT_EQ(pLines->GetRefCount(), 1) << "only the compound still holds the rays";
	pCombo->Release();
	// The fixture checks that wheels, ratios and shapes were all freed.
}

}
