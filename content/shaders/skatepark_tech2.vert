// Park surfaces of the second technique: base coordinates, the lightmap's own coordinates
// (a_v2TexCoord3) and the eye direction in the space of the specular rotation. Z_OFFSET pulls
// decals towards the camera as in the first technique; ENABLE_FOG passes the view distance.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec3 a_v3Normal;
attribute vec2 a_v2TexCoord3;

uniform mat4 u_m44ModelViewProjection;
uniform vec3 u_v3EyePosition;
uniform mat3 u_m33SpecularRotation;
#ifdef Z_OFFSET
uniform float u_fZOffset;
uniform float u_fZClamp;
uniform float u_fMinZOffset;
#endif

varying vec2 v_v2TexCoord;
varying vec2 v_v2LightmapCoord;
#ifndef DETAIL_LOW
varying vec3 v_v3Reflect;
#endif
#ifdef ENABLE_FOG
varying float v_fDistance;
#endif

void main()
{
	vec4 v4Position = u_m44ModelViewProjection * a_v4Position;
#ifdef Z_OFFSET
	v4Position.z -= max(u_fMinZOffset, u_fZOffset * clamp(v4Position.w / max(u_fZClamp, 0.001), 0.0, 1.0));
#endif
	gl_Position = v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v2LightmapCoord = a_v2TexCoord3;
	vec3 v3Position = a_v4Position.xyz * u_m33SpecularRotation;
#ifndef DETAIL_LOW
	vec3 v3Normal = normalize(a_v3Normal * u_m33SpecularRotation + vec3(0.0, 0.0001, 0.0));
	v_v3Reflect = reflect(v3Position - u_v3EyePosition, v3Normal);
#endif
#ifdef ENABLE_FOG
	v_fDistance = length(v3Position - u_v3EyePosition);
#endif
}
