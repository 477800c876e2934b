// The deck, grip and trucks on the slowest devices (a software renderer among them):
// skateboard_wear_fast.frag's look, read from the part's two baked maps (skateboard_bake.frag)
// instead of its normal, albedo and surface maps, which saves a texture read and a multiply a
// pixel. The part is opaque (the albedo's alpha only ever reached the frame's own alpha); the
// ghost keeps skateboard_wear_fast.frag.
// Units: tex1 (0) shape map (normal scaled by the specular amount, A wear mask); tex2 (1) shaded
// map (albedo times occlusion, A occlusion); tex3 (2) the park's reflection cube map; tex4 (3)
// the board's wear map (R: wear). UNWORN: a board with no wear anywhere, which reads no wear map.
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform samplerCube tex3;
#ifndef UNWORN
uniform sampler2D tex4;
#endif
uniform mat3 u_m33NormalTransform;
uniform vec3 u_v3LightDir;
uniform float u_fBrightness;
uniform vec3 u_v3WearColour;
uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;
varying vec2 v_v2WearCoord;
varying vec3 v_v3ToEye;

void main()
{
	vec4 v4Shape = texture2D(tex1, v_v2TexCoord);
	vec3 v3Scaled = u_m33NormalTransform * (v4Shape.rgb * 2.0 - 1.0);
	// The normal transform is a rotation: the length is still 0.5 + half the specular amount.
	float fLength = length(v3Scaled);
	vec3 v3Normal = v3Scaled / fLength;
	vec4 v4Shaded = texture2D(tex2, v_v2TexCoord);
#ifdef UNWORN
	const float fWear = 0.0;
#else
	float fWear = clamp(texture2D(tex4, v_v2WearCoord).r * v4Shape.a, 0.0, 1.0);
#endif
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	float fFacing = max(dot(v3Normal, normalize(v_v3ToEye)), 0.0);
	fFacing *= fFacing;
	fFacing *= fFacing;
	float fShine = fFacing * fFacing * clamp(2.0 * fLength - 1.0, 0.0, 1.0) * (1.0 - fWear);
	vec3 v3Sky = textureCube(tex3, v3Normal).rgb;
	vec3 v3Colour = mix(v4Shaded.rgb, u_v3WearColour * v4Shaded.a, fWear) * fLight + v3Sky * fShine;
	gl_FragColor = vec4(v3Colour * u_fBrightness, 1.0) * u_v4Color;
}
