// Park surfaces of the second technique: the base texture tinted by the material colour and lit by
// the lightmap of unit 4, plus the cube-map reflection scaled by the material's shine (alpha of
// u_v4Color; none at DETAIL_LOW). COMPOSIT_CHANNELS reads the base texture as three channels: red
// the shading, green and blue masks of two paint layers, each ramped from its shadow to its
// highlight colour by the shading, laid on by its mask (multiplier, and offset already multiplied),
// multiplied with the base (blend mode 1) or replacing it (0), optionally ignoring the material
// colour, and adding its own specular. ENABLE_FOG fades far surfaces into haze, GAMMA bends the
// result by u_fGamma, REWIND drains the colour, TRANSPARENT keeps the texture's alpha.
precision mediump float;

uniform sampler2D tex;
uniform samplerCube texCubeMap;
uniform sampler2D texLightmap;
uniform vec4 u_v4Color;
#ifdef COMPOSIT_CHANNELS
uniform float u_fGreenBlendMode;
uniform float u_fGreenIgnoreBaseColour;
uniform vec3 u_v3GreenShadowColour;
uniform vec3 u_v3GreenHighlightColour;
uniform float u_fGreenBlendMult;
uniform float u_fGreenBlendOffset;
uniform float u_fGreenSpecular;
uniform float u_fBlueBlendMode;
uniform float u_fBlueIgnoreBaseColour;
uniform vec3 u_v3BlueShadowColour;
uniform vec3 u_v3BlueHighlightColour;
uniform float u_fBlueBlendMult;
uniform float u_fBlueBlendOffset;
uniform float u_fBlueSpecular;
#endif
#ifdef GAMMA
uniform float u_fGamma;
#endif
#ifdef REWIND
uniform float u_fRewindEffect;
#endif

varying vec2 v_v2TexCoord;
varying vec2 v_v2LightmapCoord;
#ifndef DETAIL_LOW
varying vec3 v_v3Reflect;
#endif
#ifdef ENABLE_FOG
varying float v_fDistance;
#endif

#ifdef COMPOSIT_CHANNELS
vec3 Layer(vec3 v3Below, float fShade, float fMask, float fMode, float fIgnore, vec3 v3Shadow,
	vec3 v3Highlight, float fMult, float fOffset)
{
	float fWeight = clamp(fMask * fMult - fOffset, 0.0, 1.0);
	vec3 v3Paint = mix(v3Shadow, v3Highlight, fShade);
	vec3 v3Base = mix(v3Below, vec3(fShade), fIgnore);
	vec3 v3Laid = mix(v3Paint, v3Paint * v3Base, fMode);
	return mix(v3Below, v3Laid, fWeight);
}
#endif

void main()
{
	vec4 v4Texel = texture2D(tex, v_v2TexCoord);
	vec3 v3Colour;
	float fShine = u_v4Color.a;
#ifdef COMPOSIT_CHANNELS
	v3Colour = u_v4Color.rgb * v4Texel.r;
	v3Colour = Layer(v3Colour, v4Texel.r, v4Texel.g, u_fGreenBlendMode, u_fGreenIgnoreBaseColour,
		u_v3GreenShadowColour, u_v3GreenHighlightColour, u_fGreenBlendMult, u_fGreenBlendOffset);
	v3Colour = Layer(v3Colour, v4Texel.r, v4Texel.b, u_fBlueBlendMode, u_fBlueIgnoreBaseColour,
		u_v3BlueShadowColour, u_v3BlueHighlightColour, u_fBlueBlendMult, u_fBlueBlendOffset);
	fShine += clamp(v4Texel.g * u_fGreenBlendMult - u_fGreenBlendOffset, 0.0, 1.0) * u_fGreenSpecular;
	fShine += clamp(v4Texel.b * u_fBlueBlendMult - u_fBlueBlendOffset, 0.0, 1.0) * u_fBlueSpecular;
#else
	v3Colour = u_v4Color.rgb * v4Texel.rgb;
#endif
	v3Colour *= texture2D(texLightmap, v_v2LightmapCoord).rgb * 2.0;
#ifndef DETAIL_LOW
	v3Colour += textureCube(texCubeMap, v_v3Reflect).rgb * fShine * 0.25;
#endif
#ifdef ENABLE_FOG
	v3Colour = mix(v3Colour, vec3(0.72, 0.76, 0.8), clamp((v_fDistance - 150.0) / 600.0, 0.0, 0.6));
#endif
#ifdef GAMMA
	v3Colour = pow(max(v3Colour, vec3(0.0)), vec3(u_fGamma));
#endif
#ifdef REWIND
	float fGrey = dot(v3Colour, vec3(0.299, 0.587, 0.114));
	v3Colour = mix(v3Colour, vec3(fGrey), clamp(u_fRewindEffect, 0.0, 1.0));
#endif
#ifdef TRANSPARENT
	gl_FragColor = vec4(v3Colour, v4Texel.a);
#else
	gl_FragColor = vec4(v3Colour, 1.0);
#endif
}
