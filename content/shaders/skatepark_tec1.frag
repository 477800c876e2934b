// Park surfaces of the first technique: the base texture lit by the vertex light and the park's
// brightness, plus the cube-map reflection weighted by the specular partner (none at DETAIL_LOW).
// Decal materials (DECAL) lay the decal texture of unit 3 over the base by its alpha. The rewind
// look (REWIND) drains the colour by u_fRewindEffect.
precision mediump float;

uniform sampler2D tex;
uniform samplerCube texCubeMap;
uniform sampler2D texSpecular;
#ifdef DECAL
uniform sampler2D texSignage;
#endif
uniform float u_fBrightness;
#ifdef REWIND
uniform float u_fRewindEffect;
#endif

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
	vec3 v3Colour = texture2D(tex, v_v2TexCoord).rgb;
#ifdef DECAL
	vec4 v4Decal = texture2D(texSignage, v_v2TexCoord2);
	v3Colour = mix(v3Colour, v4Decal.rgb, v4Decal.a);
#endif
	v3Colour *= v_v4Light.rgb * u_fBrightness;
#ifndef DETAIL_LOW
	float fShine = texture2D(texSpecular, v_v2TexCoord).r;
#ifdef DETAIL_MEDIUM
	fShine *= 0.5;
#endif
	v3Colour += textureCube(texCubeMap, v_v3Reflect).rgb * fShine * 0.35;
#endif
#ifdef REWIND
	float fGrey = dot(v3Colour, vec3(0.299, 0.587, 0.114));
	v3Colour = mix(v3Colour, vec3(fGrey), clamp(u_fRewindEffect, 0.0, 1.0));
#endif
	gl_FragColor = vec4(v3Colour, 1.0);
}
