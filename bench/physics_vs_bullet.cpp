// Our physics step measured side by side with Bullet on the same scenes, in one process, the two
// engines alternating step by step (times are this thread's CPU time, less the cost of reading it):
// 16 boards pushed and turned across a park of about 25,000 triangles (and across floors of other
// tessellations, and one board and 64), segment casts against the same park, and a pile of spheres
// and boxes in a bin. Every ratio's target is ours at most half of Bullet's (one board: 0.45).
// Bullet is only ever linked here.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "bench/support/BenchTarget.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "tests/engine/SceneTestSupport.h"

// Every heap allocation of the process, whichever engine makes it.
namespace
{
long s_nMallocs = 0;
}
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* malloc(std::size_t n)
{
	++s_nMallocs;
	return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t s)
{
	++s_nMallocs;
	return __libc_calloc(n, s);
}
extern "C" void* realloc(void* p, std::size_t n)
{
	++s_nMallocs;
	return __libc_realloc(p, n);
}

namespace
{

using VL::Vec3;

// This thread's CPU time: on a machine shared with other work, wall time counts the waits for a core
// into whichever engine happened to be preempted, and the ratios swing by several times.
struct ThreadCpuClock
{
	using duration = std::chrono::nanoseconds;
	using rep = duration::rep;
	using period = duration::period;
	using time_point = std::chrono::time_point<ThreadCpuClock>;
	static constexpr bool is_steady = true;
	static time_point now()
	{
		timespec time{};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
		return time_point(duration(rep(time.tv_sec) * 1000000000 + rep(time.tv_nsec)));
	}
};
using Clock = ThreadCpuClock;

constexpr float k_fDt = 0.016f;
constexpr float k_fGravity = -70.35487f;
constexpr int k_nBoards = 16;

// The park as a triangle soup, each triangle wound so that our one-sided mesh faces outwards.
struct Park
{
	std::vector<Vec3> vertices;
	std::vector<int> indices;

	int Vertex(Vec3 const& v)
	{
		vertices.push_back(v);
		return int(vertices.size()) - 1;
	}
	void Triangle(Vec3 const& a, Vec3 const& b, Vec3 const& c, Vec3 const& v3Out)
	{
		// Our meshes face along (c - a) x (b - a).
		bool bFlip = (c - a).Cross(b - a).Dot(v3Out) < 0.0f;
		indices.push_back(Vertex(a));
		indices.push_back(Vertex(bFlip ? c : b));
		indices.push_back(Vertex(bFlip ? b : c));
	}
	void Quad(Vec3 const& a, Vec3 const& b, Vec3 const& c, Vec3 const& d, Vec3 const& v3Out)
	{
		Triangle(a, b, c, v3Out);
		Triangle(a, c, d, v3Out);
	}
	// A grid of n x m quads over the parallelogram origin + u s + v t, facing v3Out.
	void Surface(Vec3 const& o, Vec3 const& u, Vec3 const& v, int n, int m, Vec3 const& v3Out)
	{
		for (int i = 0; i < n; ++i)
			for (int j = 0; j < m; ++j)
			{
				Vec3 p = o + u * (float(i) / float(n)) + v * (float(j) / float(m));
				Vec3 du = u / float(n);
				Vec3 dv = v / float(m);
				Quad(p, p + du, p + du + dv, p + dv, v3Out);
			}
	}
	void Box(Vec3 const& c, Vec3 const& h)
	{
		Vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
		Surface(c + y - x - z, x * 2.0f, z * 2.0f, 4, 2, Vec3(0, 1, 0));
		Surface(c - y - x - z, x * 2.0f, z * 2.0f, 1, 1, Vec3(0, -1, 0));
		Surface(c + x - y - z, y * 2.0f, z * 2.0f, 1, 2, Vec3(1, 0, 0));
		Surface(c - x - y - z, y * 2.0f, z * 2.0f, 1, 2, Vec3(-1, 0, 0));
		Surface(c + z - x - y, x * 2.0f, y * 2.0f, 4, 1, Vec3(0, 0, 1));
		Surface(c - z - x - y, x * 2.0f, y * 2.0f, 4, 1, Vec3(0, 0, -1));
	}
};

// fFloorCell is the side of the floor's quads: one unit for the park the boards and casts run on;
// the tessellation rows vary it from 2 units to a quarter.
Park MakePark(float fFloorCell = 1.0f)
{
	Park park;
	// Floor: 100 x 100 units of square quads.
	int nFloorCells = int(std::lround(100.0f / fFloorCell));
	park.Surface(Vec3(-50, 0, -50), Vec3(100, 0, 0), Vec3(0, 0, 100), nFloorCells, nFloorCells, Vec3(0, 1, 0));
	// Ten 20-degree ramps, 4 long and 3 wide, along the line z = 30.
	float fRise = 4.0f * std::tan(20.0f * 3.14159265f / 180.0f);
	for (int r = 0; r < 10; ++r)
	{
		Vec3 o(-45.0f + 9.0f * float(r), 0.0f, 28.5f);
		Vec3 v3Slope(4.0f, fRise, 0.0f);
		park.Surface(o, v3Slope, Vec3(0, 0, 3), 8, 6, Vec3(-fRise, 4.0f, 0.0f));
		park.Surface(o + Vec3(4, 0, 0), Vec3(0, fRise, 0), Vec3(0, 0, 3), 2, 6, Vec3(1, 0, 0));
		park.Triangle(o, o + Vec3(4, 0, 0), o + Vec3(4, fRise, 0), Vec3(0, 0, -1));
		park.Triangle(o + Vec3(0, 0, 3), o + Vec3(4, 0, 3), o + Vec3(4, fRise, 3), Vec3(0, 0, 1));
	}
	// A quarter pipe of radius 3 along the far edge, 40 long.
	constexpr int k_nArc = 48;
	for (int a = 0; a < k_nArc; ++a)
	{
		float t0 = 0.5f * 3.14159265f * float(a) / float(k_nArc);
		float t1 = 0.5f * 3.14159265f * float(a + 1) / float(k_nArc);
		Vec3 p0(-20.0f, 3.0f - 3.0f * std::cos(t0), -47.0f + 3.0f - 3.0f * std::sin(t0));
		Vec3 p1(-20.0f, 3.0f - 3.0f * std::cos(t1), -47.0f + 3.0f - 3.0f * std::sin(t1));
		Vec3 v3Inward(0.0f, std::cos(0.5f * (t0 + t1)), std::sin(0.5f * (t0 + t1)));
		park.Surface(p0, Vec3(40, 0, 0), p1 - p0, 40, 1, v3Inward);
	}
	// A box with two rails on it.
	park.Box(Vec3(20, 0.5f, 0), Vec3(3, 0.5f, 1.5f));
	park.Box(Vec3(20, 1.1f, -1.0f), Vec3(3, 0.05f, 0.05f));
	park.Box(Vec3(20, 1.1f, 1.0f), Vec3(3, 0.05f, 0.05f));
	return park;
}

// Where each board starts and how it turns: 16 boards far enough apart that their circles never
// meet; one board is the first of them; more are spread over an even grid, close enough that
// neighbours meet now and then.
struct BoardStart
{
	Vec3 v3Position;
	float fHeading;
	float fTurn;
};

std::vector<BoardStart> BoardStarts(int nBoards = k_nBoards)
{
	std::vector<BoardStart> starts;
	int nSide = 1;
	while (nSide * nSide < nBoards)
		++nSide;
	for (int i = 0; i < nBoards; ++i)
	{
		float x = -36.0f + 24.0f * float(i % 4);
		float z = -30.0f + 20.0f * float(i / 4);
		if (nBoards > k_nBoards)
		{
			x = -40.0f + 80.0f * (float(i % nSide) + 0.5f) / float(nSide);
			z = -40.0f + 80.0f * (float(i / nSide) + 0.5f) / float(nSide);
		}
		starts.push_back({Vec3(x, 0.05f, z), 0.4f * float(i), (i % 2) ? 0.5f : -0.5f});
	}
	return starts;
}

// The scripted rider: a push to 3 units/s along the board and a turn that changes every 2 s; a
// board that strays more than 8 from its start is steered back, so it stays in its own patch.
void RiderInput(int nStep, BoardStart const& start, Vec3 const& v3Position, Vec3 const& v3Forward, Vec3 const& v3Velocity,
	Vec3& v3NewVelocity, float& fTurn)
{
	Vec3 v3Flat(v3Forward.x, 0.0f, v3Forward.z);
	float fLength = v3Flat.Length();
	v3NewVelocity = v3Velocity;
	if (fLength > 0.1f)
	{
		v3Flat /= fLength;
		float fAlong = v3Velocity.Dot(v3Flat);
		if (fAlong < 3.0f)
			v3NewVelocity += v3Flat * (3.0f - fAlong) * 0.2f;
	}
	fTurn = (nStep / 125) % 2 ? start.fTurn : -0.5f * start.fTurn;
	Vec3 v3Home = start.v3Position - v3Position;
	v3Home.y = 0.0f;
	if (v3Home.LengthSqrd() > 64.0f && fLength > 0.1f)
		fTurn = v3Flat.Cross(v3Home).y > 0.0f ? 1.5f : -1.5f;
}

// ---------------------------------------------------------------------------------------------
struct OurWorld
{
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pPark = nullptr;
	std::vector<VL::DynamicObject*> boards;
	int nContacts = 0;

	static OurWorld* s_pThis;
	static void OnPostCollision(VL::Collision&) { ++s_pThis->nContacts; }

	explicit OurWorld(Park const& park, std::vector<BoardStart> const& starts)
	{
		s_pThis = this;
		pWorld = new VL::Physics();
		pWorld->SetGravity(Vec3(0.0f, k_fGravity, 0.0f));
		pWorld->settings.v3WorldHalfExtent = Vec3(1500.0f, 1500.0f, 1500.0f);
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		pWorld->settings.nMaxMatrixCollisions = 8;
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		pWorld->pfnPostCollisionCallBack = OnPostCollision;

		auto* pMesh = new VL::CollisionObjectAABBMesh();
		int nTriangles = int(park.indices.size() / 3);
		pMesh->Initialise(int(park.vertices.size()), nTriangles, int(park.indices.size()));
		for (Vec3 const& v : park.vertices)
			pMesh->AddVertex(v);
		for (int t = 0; t < nTriangles; ++t)
			pMesh->AddPolygon(3, &park.indices[std::size_t(3 * t)], 0);
		pMesh->BuildTree();
		auto* pBody = new VL::DynamicObject();
		pBody->Initialise(pMesh);
		pMesh->Release();
		pPark = new VL::StaticObject();
		pPark->SetDynamicObject(pBody);
		pBody->Release();
		pWorld->AddStaticObject(pPark);

		for (BoardStart const& start : starts)
		{
			VL::MFrame frame;
			frame.m33Rotation.SetRotation(Vec3(0, 1, 0), start.fHeading);
			frame.v3Translation = start.v3Position;
			VL::DynamicObject* pBoard = MakeBody(MakeBoardShape(), frame);
			pBoard->nFlags |= VL::DynamicObject::k_nNoDamping;
			pWorld->AddDynamicObject(pBoard, true);
			boards.push_back(pBoard);
		}
	}
	~OurWorld()
	{
		pWorld->Finalise();
		delete pWorld;
		for (VL::DynamicObject* pBoard : boards)
			pBoard->Release();
		pPark->Release();
	}

	void Drive(int nStep, std::vector<BoardStart> const& starts)
	{
		for (std::size_t i = 0; i < boards.size(); ++i)
		{
			VL::DynamicObject* pBoard = boards[i];
			Vec3 v3Velocity;
			float fTurn = 0.0f;
			RiderInput(nStep, starts[i], pBoard->frame.v3Translation, pBoard->frame.m33Rotation[0], pBoard->v3Velocity,
				v3Velocity, fTurn);
			pBoard->v3Velocity = v3Velocity;
			pBoard->v3AngularVelocity.y = fTurn;
			if (!pBoard->pMovingListEntry)
				pWorld->AddDynamicObjectToMovingList(pBoard, 0);
		}
	}
	void Step() { pWorld->Update(k_fDt); }
	float Height(int i) const { return boards[std::size_t(i)]->frame.v3Translation.y; }
};

OurWorld* OurWorld::s_pThis = nullptr;

// ---------------------------------------------------------------------------------------------
struct BulletWorld
{
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{&configuration};
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
	btTriangleIndexVertexArray meshArray;
	std::unique_ptr<btBvhTriangleMeshShape> pParkShape;
	std::unique_ptr<btRigidBody> pParkBody;
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btDefaultMotionState>> motions;
	std::vector<std::unique_ptr<btRigidBody>> boards;
	std::vector<btVector3> rayStarts;
	std::vector<btVector3> rayEnds;
	int nRayHits = 0;

	static btVector3 B(Vec3 const& v) { return btVector3(v.x, v.y, v.z); }

	BulletWorld(Park const& park, std::vector<BoardStart> const& starts, float fBoardMass)
	{
		world.setGravity(btVector3(0, k_fGravity, 0));
		btIndexedMesh mesh;
		mesh.m_numTriangles = int(park.indices.size() / 3);
		mesh.m_triangleIndexBase = reinterpret_cast<unsigned char const*>(park.indices.data());
		mesh.m_triangleIndexStride = 3 * sizeof(int);
		mesh.m_numVertices = int(park.vertices.size());
		mesh.m_vertexBase = reinterpret_cast<unsigned char const*>(park.vertices.data());
		mesh.m_vertexStride = sizeof(Vec3);
		mesh.m_vertexType = PHY_FLOAT;
		meshArray.addIndexedMesh(mesh, PHY_INTEGER);
		pParkShape = std::make_unique<btBvhTriangleMeshShape>(&meshArray, true);
		pParkBody = std::make_unique<btRigidBody>(0.0f, nullptr, pParkShape.get());
		world.addRigidBody(pParkBody.get());

		// The same board: hull deck, two capsules across, four wheels; rays cast per wheel.
		auto* pCompound = new btCompoundShape();
		shapes.emplace_back(pCompound);
		auto* pHull = new btConvexHullShape();
		for (float fX : {-0.3f, 0.3f})
			for (float fY : {0.09f, 0.105f})
				for (float fZ : {-0.1f, 0.1f})
					pHull->addPoint(btVector3(fX, fY, fZ), false);
		for (float fX : {-0.4f, 0.4f})
			for (float fY : {0.14f, 0.155f})
				for (float fZ : {-0.08f, 0.08f})
					pHull->addPoint(btVector3(fX, fY, fZ), false);
		pHull->addPoint(btVector3(-0.42f, 0.16f, 0.0f), false);
		pHull->addPoint(btVector3(0.42f, 0.16f, 0.0f), true);
		pHull->setMargin(0.004f);
		shapes.emplace_back(pHull);
		btTransform identity;
		identity.setIdentity();
		pCompound->addChildShape(identity, pHull);
		for (float fX : {-0.25f, 0.25f})
		{
			auto* pTruck = new btCapsuleShapeZ(0.02f, 0.18f);
			shapes.emplace_back(pTruck);
			btTransform at(btQuaternion::getIdentity(), btVector3(fX, 0.06f, 0.0f));
			pCompound->addChildShape(at, pTruck);
		}
		for (float fX : {-0.25f, 0.25f})
			for (float fZ : {-0.09f, 0.09f})
			{
				auto* pWheel = new btSphereShape(0.03f);
				shapes.emplace_back(pWheel);
				btTransform at(btQuaternion::getIdentity(), btVector3(fX, 0.03f, fZ));
				pCompound->addChildShape(at, pWheel);
				rayStarts.push_back(btVector3(fX, 0.1f, fZ));
				rayEnds.push_back(btVector3(fX, -0.05f, fZ));
			}
		btVector3 v3Inertia;
		pCompound->calculateLocalInertia(fBoardMass, v3Inertia);
		for (BoardStart const& start : starts)
		{
			btTransform at(btQuaternion(btVector3(0, 1, 0), start.fHeading), B(start.v3Position));
			motions.push_back(std::make_unique<btDefaultMotionState>(at));
			btRigidBody::btRigidBodyConstructionInfo info(fBoardMass, motions.back().get(), pCompound, v3Inertia);
			boards.push_back(std::make_unique<btRigidBody>(info));
			// Without continuous collision the thin board drops through the park's triangles.
			boards.back()->setCcdMotionThreshold(0.01f);
			boards.back()->setCcdSweptSphereRadius(0.02f);
			world.addRigidBody(boards.back().get());
		}
	}
	~BulletWorld()
	{
		for (auto& pBoard : boards)
			world.removeRigidBody(pBoard.get());
		world.removeRigidBody(pParkBody.get());
	}

	void Drive(int nStep, std::vector<BoardStart> const& starts)
	{
		for (std::size_t i = 0; i < boards.size(); ++i)
		{
			btRigidBody& board = *boards[i];
			btVector3 x = board.getWorldTransform().getBasis().getColumn(0);
			btVector3 v = board.getLinearVelocity();
			Vec3 v3Velocity;
			float fTurn = 0.0f;
			btVector3 p = board.getWorldTransform().getOrigin();
			RiderInput(nStep, starts[i], Vec3(p.x(), p.y(), p.z()), Vec3(x.x(), x.y(), x.z()), Vec3(v.x(), v.y(), v.z()),
				v3Velocity, fTurn);
			board.setLinearVelocity(B(v3Velocity));
			btVector3 w = board.getAngularVelocity();
			board.setAngularVelocity(btVector3(w.x(), fTurn, w.z()));
			board.activate(true);
		}
	}
	void Step()
	{
		world.stepSimulation(k_fDt, 0);
		// The wheel rays, as our engine finds them during its step.
		for (auto& pBoard : boards)
		{
			btTransform const& at = pBoard->getWorldTransform();
			for (std::size_t r = 0; r < rayStarts.size(); ++r)
			{
				btVector3 from = at * rayStarts[r];
				btVector3 to = at * rayEnds[r];
				btCollisionWorld::ClosestRayResultCallback callback(from, to);
				callback.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
				world.rayTest(from, to, callback);
				nRayHits += callback.hasHit();
			}
		}
	}
	int Contacts() const
	{
		int n = 0;
		for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
			n += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
		return n;
	}
	float Height(int i) const { return boards[std::size_t(i)]->getWorldTransform().getOrigin().y(); }
};

double Median(std::vector<double>& values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0.0 : values[values.size() / 2];
}

double Microseconds(Clock::time_point a, Clock::time_point b)
{
	return std::chrono::duration<double, std::micro>(b - a).count();
}

// What reading this thread's CPU time costs, as the median of two reads in a row: a system call
// here, over a microsecond on a loaded virtual machine, and every timed step holds one (the end of
// one read and the start of the next). Either engine's median step is given less this: at one board
// it was a sixth of our step and an eighth of Bullet's, and pulled the ratio towards 1. The ratios
// with it left in are given too (raw_ratio).
double ClockCost()
{
	static double const s_fCost = []
	{
		std::vector<double> reads;
		for (int i = 0; i < 20001; ++i)
		{
			auto t0 = Clock::now();
			auto t1 = Clock::now();
			reads.push_back(Microseconds(t0, t1));
		}
		return Median(reads);
	}();
	return s_fCost;
}

// A median step less the clock's own cost (never below 0).
double StepCost(double fMedian)
{
	return std::max(0.0, fMedian - ClockCost());
}

// The boards' run on a park: the median step of each engine and their ratio (target: ours at most
// half of Bullet's, or fTarget).
void RunBoards(benchmark::State& state, Park const& park, int nSteps, int nBoards = k_nBoards, double fTarget = 0.5)
{
	std::vector<BoardStart> starts = BoardStarts(nBoards);
	for (auto _ : state)
	{
		OurWorld ours(park, starts);
		BulletWorld bullet(park, starts, ours.boards[0]->fMass);
		std::vector<double> ourTimes;
		std::vector<double> bulletTimes;
		long nOurMallocs = 0;
		long nBulletMallocs = 0;
		long nOurContacts = 0;
		long nBulletContacts = 0;
		for (int nStep = 0; nStep < nSteps; ++nStep)
		{
			ours.Drive(nStep, starts);
			ours.nContacts = 0;
			long nBefore = s_nMallocs;
			auto t0 = Clock::now();
			ours.Step();
			auto t1 = Clock::now();
			nOurMallocs += s_nMallocs - nBefore;
			ourTimes.push_back(Microseconds(t0, t1));
			nOurContacts += ours.nContacts;

			bullet.Drive(nStep, starts);
			nBefore = s_nMallocs;
			t0 = Clock::now();
			bullet.Step();
			t1 = Clock::now();
			nBulletMallocs += s_nMallocs - nBefore;
			bulletTimes.push_back(Microseconds(t0, t1));
			nBulletContacts += bullet.Contacts();
		}
		double fOursRaw = Median(ourTimes);
		double fBulletRaw = Median(bulletTimes);
		double fOurs = StepCost(fOursRaw);
		double fBullet = StepCost(fBulletRaw);
		double fRatio = fBullet > 0.0 ? fOurs / fBullet : 0.0;
		state.counters["ours_us"] = fOurs;
		state.counters["bullet_us"] = fBullet;
		state.counters["ratio"] = fRatio;
		state.counters["raw_ratio"] = fBulletRaw > 0.0 ? fOursRaw / fBulletRaw : 0.0;
		state.counters["clock_us"] = ClockCost();
		state.counters["ours_contacts"] = double(nOurContacts) / nSteps;
		state.counters["bullet_contacts"] = double(nBulletContacts) / nSteps;
		state.counters["ours_allocs"] = double(nOurMallocs) / nSteps;
		state.counters["bullet_allocs"] = double(nBulletMallocs) / nSteps;
		float fOurLowest = 1e9f;
		float fBulletLowest = 1e9f;
		for (int i = 0; i < nBoards; ++i)
		{
			fOurLowest = std::min(fOurLowest, ours.Height(i));
			fBulletLowest = std::min(fBulletLowest, bullet.Height(i));
		}
		state.counters["ours_lowest_y"] = fOurLowest;
		state.counters["bullet_lowest_y"] = fBulletLowest;
		BenchTarget target;
		target.AtMost("ours/bullet per step", fRatio, fTarget);
		target.Report(state, std::to_string(nBoards) + " boards, " + std::to_string(park.indices.size() / 3) + " triangles");
	}
}

void BM_BoardsOnAPark(benchmark::State& state)
{
	RunBoards(state, MakePark(), int(state.range(0)));
}
BENCHMARK(BM_BoardsOnAPark)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same park with one board (whose step is mostly the costs every step pays, whatever its
// contacts; target 0.45) and with 64 boards, 2000 steps each.
void BM_BoardCount(benchmark::State& state)
{
	int nBoards = int(state.range(0));
	RunBoards(state, MakePark(), 2000, nBoards, nBoards == 1 ? 0.45 : 0.5);
}
BENCHMARK(BM_BoardCount)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same run with the floor's quads from 2 units down to a quarter (the argument in quarter
// units): whether our step grows faster than Bullet's as the triangles get denser under the
// wheels. At a quarter unit a board's swept box holds about 28 triangles.
void BM_BoardsOnTessellatedFloor(benchmark::State& state)
{
	RunBoards(state, MakePark(float(state.range(0)) * 0.25f), 2000);
}
BENCHMARK(BM_BoardsOnTessellatedFloor)->Arg(8)->Arg(4)->Arg(2)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// One board dropped on the flat floor in each engine: how far its wheels end from sitting exactly
// on the ground once it has settled.
void BM_RestHeightError(benchmark::State& state)
{
	Park park = MakePark();
	// Dropped from just above the floor: a thin compound falls through Bullet's triangles from higher
	// up, since Bullet sweeps only convex bodies.
	std::vector<BoardStart> starts = {{Vec3(0.5f, 0.06f, 0.5f), 0.0f, 0.0f}};
	for (auto _ : state)
	{
		OurWorld ours(park, starts);
		BulletWorld bullet(park, starts, ours.boards[0]->fMass);
		for (int i = 0; i < 300; ++i)
		{
			ours.Step();
			bullet.Step();
		}
		// The body origin sits on the ground when the wheels just touch it.
		state.counters["ours_rest_error"] = std::fabs(ours.Height(0));
		state.counters["bullet_rest_error"] = std::fabs(bullet.Height(0));
		state.counters["ours_at_rest"] = ours.boards[0]->pMovingListEntry ? 0 : 1;
	}
}
BENCHMARK(BM_RestHeightError)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100,000 segments against the park only: half dropped straight down, half like the camera looking
// at a point on the ground from behind and above.
void BM_SegmentCasts(benchmark::State& state)
{
	Park park = MakePark();
	std::vector<BoardStart> starts;
	constexpr int k_nSegments = 100000;
	std::vector<std::pair<Vec3, Vec3>> segments;
	std::srand(7);
	for (int i = 0; i < k_nSegments; ++i)
	{
		float x = -48.0f + 96.0f * float(std::rand()) / float(RAND_MAX);
		float z = -48.0f + 96.0f * float(std::rand()) / float(RAND_MAX);
		if (i % 2)
			segments.push_back({Vec3(x, 5.0f, z), Vec3(x, -1.0f, z)});
		else
		{
			float a = 6.2831853f * float(std::rand()) / float(RAND_MAX);
			segments.push_back({Vec3(x + 3.0f * std::cos(a), 1.8f, z + 3.0f * std::sin(a)), Vec3(x, 0.2f, z)});
		}
	}
	for (auto _ : state)
	{
		OurWorld ours(park, starts);
		BulletWorld bullet(park, starts, 1.0f);
		int nOurHits = 0;
		int nBulletHits = 0;
		// Per kind (0: slanted like the camera, 1: straight down), the two engines alternating in
		// blocks of 1000 casts so that a change in the machine's load falls on both.
		double afOurs[2] = {0.0, 0.0};
		double afBullet[2] = {0.0, 0.0};
		constexpr int k_nBlock = 1000;
		for (int nKind = 0; nKind < 2; ++nKind)
		{
			for (int nFirst = nKind; nFirst < k_nSegments; nFirst += 2 * k_nBlock)
			{
				int nEnd = std::min(k_nSegments, nFirst + 2 * k_nBlock);
				auto t0 = Clock::now();
				for (int i = nFirst; i < nEnd; i += 2)
				{
					VL::Collision result;
					ours.pWorld->TestLineForCollision(segments[std::size_t(i)].first, segments[std::size_t(i)].second, result, 2);
					nOurHits += (result.nFlags & VL::k_nCollisionLineHit) != 0;
				}
				auto t1 = Clock::now();
				for (int i = nFirst; i < nEnd; i += 2)
				{
					btVector3 from = BulletWorld::B(segments[std::size_t(i)].first);
					btVector3 to = BulletWorld::B(segments[std::size_t(i)].second);
					btCollisionWorld::ClosestRayResultCallback callback(from, to);
					bullet.world.rayTest(from, to, callback);
					nBulletHits += callback.hasHit();
				}
				auto t2 = Clock::now();
				afOurs[nKind] += Microseconds(t0, t1);
				afBullet[nKind] += Microseconds(t1, t2);
			}
		}
		// Where our casts' time goes, each kind cast again through ever fewer layers: the world
		// (its broad phase and the body), the park's body (its frame), the mesh, and the tree's walk
		// alone (the walk the mesh takes for that kind) with a callback that does nothing.
		VL::DynamicObject const* pParkBody = ours.pPark->pDynamicObject;
		auto const* pParkMesh = static_cast<VL::CollisionObjectAABBMesh const*>(pParkBody->pCollisionObject);
		char const* const aszKinds[2] = {"slanted", "down"};
		char const* const aszLayers[4] = {"world", "body", "mesh", "walk"};
		for (int nKind = 0; nKind < 2; ++nKind)
		{
			for (int nLayer = 0; nLayer < 4; ++nLayer)
			{
				auto t0 = Clock::now();
				for (int i = nKind; i < k_nSegments; i += 2)
				{
					Vec3 const& v3From = segments[std::size_t(i)].first;
					Vec3 const& v3To = segments[std::size_t(i)].second;
					Vec3 v3Span = v3To - v3From;
					float fLength = v3Span.Length();
					Vec3 v3Direction = v3Span / fLength;
					VL::Collision result;
					result.fFraction = 1.0f;
					if (nLayer == 0)
						ours.pWorld->TestLineForCollision(v3From, v3To, result, 2);
					else if (nLayer == 1)
						pParkBody->TestLineForCollision(v3From, v3Direction, fLength, result);
					else if (nLayer == 2)
						pParkMesh->TestLineForCollision(v3From, v3Direction, fLength, result);
					else if (nKind == 1)
					{
						// A straight cast's mesh walks the tree with the segment's thin box.
						VL::AABB box(v3From + v3Span * 0.5f, Vec3(std::fabs(v3Span.x), std::fabs(v3Span.y), std::fabs(v3Span.z)) * 0.5f);
						pParkMesh->GetData()->tree.ParseAABBTree(box, [](VL::AABBTree::Item*, void*) {}, nullptr);
					}
					else
						pParkMesh->GetData()->tree.ParseAABBTreeLine(v3From, v3Direction, fLength,
							[](VL::AABBTree::Item*, void*) {}, nullptr);
				}
				state.counters[std::string("ours_") + aszKinds[nKind] + "_" + aszLayers[nLayer] + "_us"] =
					Microseconds(t0, Clock::now()) / (k_nSegments / 2);
			}
		}
		double fOurs = (afOurs[0] + afOurs[1]) / k_nSegments;
		double fBullet = (afBullet[0] + afBullet[1]) / k_nSegments;
		double fSlantedRatio = afOurs[0] / afBullet[0];
		double fDownRatio = afOurs[1] / afBullet[1];
		state.counters["ours_us_per_cast"] = fOurs;
		state.counters["bullet_us_per_cast"] = fBullet;
		state.counters["ratio"] = fOurs / fBullet;
		// Per cast of each kind, each kind being half of the casts.
		state.counters["ours_slanted_us"] = 2.0 * afOurs[0] / k_nSegments;
		state.counters["bullet_slanted_us"] = 2.0 * afBullet[0] / k_nSegments;
		state.counters["ours_down_us"] = 2.0 * afOurs[1] / k_nSegments;
		state.counters["bullet_down_us"] = 2.0 * afBullet[1] / k_nSegments;
		state.counters["slanted_ratio"] = fSlantedRatio;
		state.counters["down_ratio"] = fDownRatio;
		state.counters["ours_hits"] = nOurHits;
		state.counters["bullet_hits"] = nBulletHits;
		BenchTarget target;
		target.AtMost("ours/bullet", fOurs / fBullet, 0.5);
		target.AtMost("slanted ours/bullet", fSlantedRatio, 0.5);
		target.AtMost("straight down ours/bullet", fDownRatio, 0.5);
		target.Report(state);
	}
}
BENCHMARK(BM_SegmentCasts)->Iterations(1)->Unit(benchmark::kMillisecond);


// ---------------------------------------------------------------------------------------------
// Scene C, a pile: 150 spheres of radius 0.5 and 150 hull boxes of side 1 released from a lattice
// into a 20 by 20 bin under normal gravity, compounds against compounds throughout.
constexpr int k_nPileBodies = 300;
constexpr int k_nPileSteps = 1500;
constexpr float k_fPileGravity = -9.81f;
constexpr float k_fBinHalf = 10.0f;
constexpr float k_fBinHeight = 30.0f;

bool OutsideBin(Vec3 const& v3At)
{
	return v3At.y < 0.0f || std::fabs(v3At.x) > k_fBinHalf || std::fabs(v3At.z) > k_fBinHalf;
}

// Lattice places: 6 by 6 a layer, 1.5 apart, alternately sphere and box, a little jitter so the
// columns do not stand balanced.
Vec3 PilePlace(int i)
{
	int nLayer = i / 36;
	int nInLayer = i % 36;
	float fJitter = 0.05f * float((i * 7919) % 11 - 5) / 5.0f;
	return Vec3(-3.75f + 1.5f * float(nInLayer % 6) + fJitter, 1.0f + 1.5f * float(nLayer),
		-3.75f + 1.5f * float(nInLayer / 6) - fJitter);
}

struct OurPile
{
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pBin = nullptr;
	std::vector<VL::DynamicObject*> bodies;
	float fDeepest = 0.0f;

	static OurPile* s_pThis;
	static void OnPostCollision(VL::Collision& contact)
	{
		if ((contact.nFlags & VL::k_nCollisionKindMask) == VL::k_nCollisionKindContact)
			s_pThis->fDeepest = std::max(s_pThis->fDeepest, contact.fDistance);
	}

	OurPile()
	{
		s_pThis = this;
		pWorld = new VL::Physics();
		pWorld->SetGravity(Vec3(0.0f, k_fPileGravity, 0.0f));
		pWorld->settings.v3WorldHalfExtent = Vec3(100.0f, 100.0f, 100.0f);
		pWorld->settings.nMaxCollisions = 32768;
		pWorld->settings.nMaxMovingObjects = 1024;
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		pWorld->pfnPostCollisionCallBack = OnPostCollision;

		pBin = MakeBin(k_fBinHalf, k_fBinHeight);
		pWorld->AddStaticObject(pBin);

		for (int i = 0; i < k_nPileBodies; ++i)
		{
			VL::CollisionObjectCombo* pShape;
			if (i % 2)
				pShape = MakeBoxShape(Vec3(0.5f, 0.5f, 0.5f));
			else
			{
				pShape = new VL::CollisionObjectCombo();
				auto* pSphere = new VL::CollisionObjectSphere();
				pSphere->Set(Vec3(0, 0, 0), 0.5f);
				pShape->AddCollisionObject(pSphere);
				pSphere->Release();
			}
			VL::MFrame frame;
			frame.SetIdentity();
			frame.v3Translation = PilePlace(i);
			VL::DynamicObject* pPileBody = MakeBody(pShape, frame);
			pWorld->AddDynamicObject(pPileBody, true);
			bodies.push_back(pPileBody);
		}
	}
	~OurPile()
	{
		pWorld->Finalise();
		delete pWorld;
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		pBin->Release();
	}
	void Step() { pWorld->Update(k_fDt); }
	int Asleep() const
	{
		int n = 0;
		for (VL::DynamicObject* pBody : bodies)
			n += pBody->pMovingListEntry == nullptr;
		return n;
	}
	// Bodies whose centre left the bin: a leaky bin makes the sleep counts meaningless.
	int Escaped() const
	{
		int n = 0;
		for (VL::DynamicObject* pBody : bodies)
			n += OutsideBin(pBody->frame.v3Translation);
		return n;
	}
};

OurPile* OurPile::s_pThis = nullptr;

struct BulletPile
{
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{&configuration};
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btDefaultMotionState>> motions;
	std::vector<std::unique_ptr<btRigidBody>> statics;
	std::vector<std::unique_ptr<btRigidBody>> bodies;
	float fDeepest = 0.0f;

	void AddWall(btVector3 const& v3Normal, float fConstant)
	{
		auto* pPlane = new btStaticPlaneShape(v3Normal, fConstant);
		shapes.emplace_back(pPlane);
		statics.push_back(std::make_unique<btRigidBody>(0.0f, nullptr, pPlane));
		world.addRigidBody(statics.back().get());
	}

	BulletPile(float fSphereMass, float fBoxMass)
	{
		world.setGravity(btVector3(0, k_fPileGravity, 0));
		AddWall(btVector3(0, 1, 0), 0.0f);
		AddWall(btVector3(1, 0, 0), -k_fBinHalf);
		AddWall(btVector3(-1, 0, 0), -k_fBinHalf);
		AddWall(btVector3(0, 0, 1), -k_fBinHalf);
		AddWall(btVector3(0, 0, -1), -k_fBinHalf);

		// Compounds of one child, as ours are.
		auto* pSphere = new btSphereShape(0.5f);
		auto* pBox = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
		auto* pSphereCompound = new btCompoundShape();
		auto* pBoxCompound = new btCompoundShape();
		btTransform identity;
		identity.setIdentity();
		pSphereCompound->addChildShape(identity, pSphere);
		pBoxCompound->addChildShape(identity, pBox);
		shapes.emplace_back(pSphere);
		shapes.emplace_back(pBox);
		shapes.emplace_back(pSphereCompound);
		shapes.emplace_back(pBoxCompound);
		btVector3 v3SphereInertia, v3BoxInertia;
		pSphereCompound->calculateLocalInertia(fSphereMass, v3SphereInertia);
		pBoxCompound->calculateLocalInertia(fBoxMass, v3BoxInertia);
		for (int i = 0; i < k_nPileBodies; ++i)
		{
			bool bBox = i % 2;
			Vec3 v3Place = PilePlace(i);
			btTransform at(btQuaternion::getIdentity(), btVector3(v3Place.x, v3Place.y, v3Place.z));
			motions.push_back(std::make_unique<btDefaultMotionState>(at));
			btRigidBody::btRigidBodyConstructionInfo info(bBox ? fBoxMass : fSphereMass, motions.back().get(),
				bBox ? pBoxCompound : pSphereCompound, bBox ? v3BoxInertia : v3SphereInertia);
			bodies.push_back(std::make_unique<btRigidBody>(info));
			world.addRigidBody(bodies.back().get());
		}
	}
	~BulletPile()
	{
		for (auto& pBody : bodies)
			world.removeRigidBody(pBody.get());
		for (auto& pBody : statics)
			world.removeRigidBody(pBody.get());
	}
	void Step()
	{
		world.stepSimulation(k_fDt, 0);
		for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
		{
			btPersistentManifold* pManifold = dispatcher.getManifoldByIndexInternal(i);
			for (int k = 0; k < pManifold->getNumContacts(); ++k)
				fDeepest = std::max(fDeepest, -pManifold->getContactPoint(k).getDistance());
		}
	}
	int Asleep() const
	{
		int n = 0;
		for (auto const& pBody : bodies)
			n += pBody->getActivationState() == ISLAND_SLEEPING;
		return n;
	}
	int Escaped() const
	{
		int n = 0;
		for (auto const& pBody : bodies)
		{
			btVector3 const& v3At = pBody->getCenterOfMassPosition();
			n += OutsideBin(Vec3(v3At.x(), v3At.y(), v3At.z()));
		}
		return n;
	}
};

void BM_Pile(benchmark::State& state)
{
	for (auto _ : state)
	{
		OurPile ours;
		BulletPile bullet(ours.bodies[0]->fMass, ours.bodies[1]->fMass);
		std::vector<double> ourTimes;
		std::vector<double> bulletTimes;
		int nOurAsleepStep = -1;
		int nBulletAsleepStep = -1;
		int nNeeded = (k_nPileBodies * 95 + 99) / 100;
		// The steps before the first body of either pile falls asleep.
		int nAwakeSteps = -1;
		for (int nStep = 0; nStep < k_nPileSteps; ++nStep)
		{
			auto t0 = Clock::now();
			ours.Step();
			auto t1 = Clock::now();
			ourTimes.push_back(Microseconds(t0, t1));
			t0 = Clock::now();
			bullet.Step();
			t1 = Clock::now();
			bulletTimes.push_back(Microseconds(t0, t1));
			if (nAwakeSteps < 0 && (ours.Asleep() > 0 || bullet.Asleep() > 0))
				nAwakeSteps = nStep;
			if (nOurAsleepStep < 0 && ours.Asleep() >= nNeeded)
				nOurAsleepStep = nStep + 1;
			if (nBulletAsleepStep < 0 && bullet.Asleep() >= nNeeded)
				nBulletAsleepStep = nStep + 1;
		}
		// The first steps, while every body of both piles is still awake (until the first of either
		// falls asleep), compare the engines doing the same work; the median over the whole run mostly times our sleeping pile against
		// Bullet's awake one, and the sums are what the whole run cost.
		if (nAwakeSteps < 0)
			nAwakeSteps = k_nPileSteps;
		std::vector<double> ourAwake(ourTimes.begin(), ourTimes.begin() + nAwakeSteps);
		std::vector<double> bulletAwake(bulletTimes.begin(), bulletTimes.begin() + nAwakeSteps);
		double fOurAwakeRaw = Median(ourAwake);
		double fBulletAwakeRaw = Median(bulletAwake);
		double fOurAwake = StepCost(fOurAwakeRaw);
		double fBulletAwake = StepCost(fBulletAwakeRaw);
		double fOurSum = 0.0;
		double fBulletSum = 0.0;
		for (double f : ourTimes)
			fOurSum += f;
		for (double f : bulletTimes)
			fBulletSum += f;
		double fOurs = StepCost(Median(ourTimes));
		double fBullet = StepCost(Median(bulletTimes));
		state.counters["ours_us"] = fOurs;
		state.counters["bullet_us"] = fBullet;
		state.counters["ratio"] = fBullet > 0.0 ? fOurs / fBullet : 0.0;
		state.counters["awake_ours_us"] = fOurAwake;
		state.counters["awake_bullet_us"] = fBulletAwake;
		state.counters["awake_ratio"] = fBulletAwake > 0.0 ? fOurAwake / fBulletAwake : 0.0;
		state.counters["awake_raw_ratio"] = fBulletAwakeRaw > 0.0 ? fOurAwakeRaw / fBulletAwakeRaw : 0.0;
		state.counters["clock_us"] = ClockCost();
		state.counters["awake_window_steps"] = nAwakeSteps;
		state.counters["ours_sum_ms"] = fOurSum / 1000.0;
		state.counters["bullet_sum_ms"] = fBulletSum / 1000.0;
		state.counters["sum_ratio"] = fBulletSum > 0.0 ? fOurSum / fBulletSum : 0.0;
		BenchTarget target;
		target.AtMost(("all-awake ours/bullet (steps 0-" + std::to_string(nAwakeSteps - 1) + ")").c_str(),
			fBulletAwake > 0.0 ? fOurAwake / fBulletAwake : 0.0, 0.5);
		target.Report(state);
		// -1: fewer than 95% asleep by the last step.
		state.counters["ours_steps_to_95pc_asleep"] = nOurAsleepStep;
		state.counters["bullet_steps_to_95pc_asleep"] = nBulletAsleepStep;
		state.counters["ours_deepest"] = ours.fDeepest;
		state.counters["bullet_deepest"] = bullet.fDeepest;
		state.counters["ours_asleep_at_end"] = ours.Asleep();
		state.counters["bullet_asleep_at_end"] = bullet.Asleep();
		state.counters["ours_escaped"] = ours.Escaped();
		state.counters["bullet_escaped"] = bullet.Escaped();
	}
}
BENCHMARK(BM_Pile)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
