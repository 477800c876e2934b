// Decals and signage of first-technique parks. Two-texture materials: base coordinates, decal
// coordinates on slot 7 and the vertex light. The signage mesh has no second coordinates: slot 7 is
// off there and its constant has w 0, where an array on the slot always gives w 1, so v_fDecal
// tells the two draws apart whatever uniforms an earlier draw left behind. Z_OFFSET pulls the
// surface towards the camera by u_fZOffset, less near the camera (u_fZClamp), never below
// u_fMinZOffset, so decals never fight with the wall they sit on.
attribute vec4 a_v4Position;
attribute vec4 a_v4Color;
attribute vec2 a_v2TexCoord;
attribute vec3 a_v3Normal;
attribute vec4 a_v2TexCoord2;

uniform mat4 u_m44ModelViewProjection;
uniform vec3 u_v3EyePosition;
uniform mat3 u_m33SpecularRotation;
uniform float u_fZOffset;
uniform float u_fZClamp;
uniform float u_fMinZOffset;

varying vec2 v_v2TexCoord;
varying vec2 v_v2TexCoord2;
varying vec4 v_v4Light;
varying float v_fDecal;
#ifndef DETAIL_LOW
varying vec3 v_v3Reflect;
#endif

void main()
{
	vec4 v4Position = u_m44ModelViewProjection * a_v4Position;
	float fOffset = max(u_fMinZOffset, u_fZOffset * clamp(v4Position.w / max(u_fZClamp, 0.001), 0.0, 1.0));
	v4Position.z -= fOffset;
	gl_Position = v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v2TexCoord2 = a_v2TexCoord2.xy;
	v_fDecal = a_v2TexCoord2.w;
	v_v4Light = a_v4Color * (1.0 / 255.0);
#ifndef DETAIL_LOW
	vec3 v3Position = a_v4Position.xyz * u_m33SpecularRotation;
	vec3 v3Normal = normalize(a_v3Normal * u_m33SpecularRotation + vec3(0.0, 0.0001, 0.0));
	v_v3Reflect = reflect(v3Position - u_v3EyePosition, v3Normal);
#endif
}
