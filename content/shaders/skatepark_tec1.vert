// Park surfaces of the first technique. Decal materials (DECAL) pass their second texture
// coordinates and the vertex colour, which carries their baked light (bytes, x 1/255); plain
// surfaces have no colour in their vertices and are lit fully. The eye direction, in the space of
// the specular rotation, drives the reflection in the fragment stage.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec3 a_v3Normal;
#ifdef DECAL
attribute vec4 a_v4Color;
attribute vec2 a_v2TexCoord2;
#endif

uniform mat4 u_m44ModelViewProjection;
uniform vec3 u_v3EyePosition;
uniform mat3 u_m33SpecularRotation;

varying vec2 v_v2TexCoord;
varying vec4 v_v4Light;
#ifdef DECAL
varying vec2 v_v2TexCoord2;
#endif
#ifndef DETAIL_LOW
varying vec3 v_v3Reflect;
#endif

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
#ifdef DECAL
	v_v4Light = a_v4Color * (1.0 / 255.0);
	v_v2TexCoord2 = a_v2TexCoord2;
#else
	v_v4Light = vec4(1.0);
#endif
#ifndef DETAIL_LOW
	// The rotation arrives row by row, so GLSL holds its transpose: v * R rotates like R x v.
	vec3 v3Position = a_v4Position.xyz * u_m33SpecularRotation;
	vec3 v3Normal = normalize(a_v3Normal * u_m33SpecularRotation);
	v_v3Reflect = reflect(v3Position - u_v3EyePosition, v3Normal);
#endif
}
