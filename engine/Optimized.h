#pragma once

namespace VL
{

struct Collision;

// Factor on the target separating speed of push-out contacts; the propagation solver changes it for
// some sweeps and puts it back to 1.0.
extern float s_fPushOutFudge;

// The per-contact work of the solvers: how fast the two bodies of a contact approach each other, and
// the normal and friction impulses that change their velocities. The world calls them only through
// its kernel slots.
namespace Optimized
{

// The separating speed still wanted along the normal: negative while the bodies approach faster than
// the contact allows.
float CalculateSeparatingSpeed(float fUnused, Collision& contact);
// Normal impulse (with friction) using the cached responses of the contact.
void DoCollision(float fSeparatingSpeed, Collision& contact);
// Friction for a normal impulse fNormalImpulse; true when the contact became sticking in this call.
bool DoFriction(float fNormalImpulse, Collision& contact);
// Normal impulse scaled by fImpulseScale, friction scaled by fFrictionScale; frozen bodies (flag
// 0x400) do not respond.
void DoCollisionPropagated(float fSeparatingSpeed, float fImpulseScale, float fFrictionScale, Collision& contact);
// A row that pulls as well as pushes, with its tangential motion stopped completely.
void DoFrictionPropagated(float fSeparatingSpeed, float fScale, Collision& contact);

}

}
