// Decals and signage of first-technique parks. A two-texture material (v_fDecal 1): the decal of
// unit 3 over the base by its alpha, lit by the vertex light, opaque, with the reflection weighted by
// the specular partner like the park surfaces. The signage mesh (v_fDecal 0): the signage picture of
// unit 0 alone, its alpha scaled by the signage level u_fAlphaLevel for blending, with a reflection
// of strength u_fSpecular. Both uniforms keep their values after the signage draw, so the decals
// never read them.
precision mediump float;

uniform sampler2D tex;
uniform samplerCube texCubeMap;
uniform sampler2D texSpecular;
uniform sampler2D texSignage;
uniform float u_fBrightness;
uniform float u_fAlphaLevel;
uniform float u_fSpecular;
#ifdef REWIND
uniform float u_fRewindEffect;
#endif

varying vec2 v_v2TexCoord;
varying vec2 v_v2TexCoord2;
varying vec4 v_v4Light;
varying float v_fDecal;
#ifndef DETAIL_LOW
varying vec3 v_v3Reflect;
#endif

void main()
{
	vec4 v4Base = texture2D(tex, v_v2TexCoord);
	vec4 v4Colour;
	if (v_fDecal < 0.5)
	{
		v4Colour = vec4(v4Base.rgb * u_fBrightness, v4Base.a * u_fAlphaLevel);
#ifndef DETAIL_LOW
		v4Colour.rgb += textureCube(texCubeMap, v_v3Reflect).rgb * u_fSpecular;
#endif
	}
	else
	{
		vec4 v4Decal = texture2D(texSignage, v_v2TexCoord2);
		vec3 v3Colour = mix(v4Base.rgb, v4Decal.rgb, v4Decal.a) * v_v4Light.rgb * u_fBrightness;
#ifndef DETAIL_LOW
		v3Colour += textureCube(texCubeMap, v_v3Reflect).rgb * texture2D(texSpecular, v_v2TexCoord).r * 0.35;
#endif
		v4Colour = vec4(v3Colour, 1.0);
	}
#ifdef REWIND
	float fGrey = dot(v4Colour.rgb, vec3(0.299, 0.587, 0.114));
	v4Colour.rgb = mix(v4Colour.rgb, vec3(fGrey), clamp(u_fRewindEffect, 0.0, 1.0));
#endif
	gl_FragColor = v4Colour;
}
