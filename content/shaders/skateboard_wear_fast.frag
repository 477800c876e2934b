// The deck, grip and trucks on slower devices: the same look as skateboard_wear.frag, with the
// reflection replaced by a cheap highlight tinted by the cube map along the normal.
// Units: tex1 (0) normal map, board-space normals in RGB; tex2 (1) albedo; tex3 (2) the park's
// reflection cube map; tex4 (3) the board's wear map (R: wear); tex7 (6) the part's surface map
// (R wear mask, G specular, B occlusion).
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform samplerCube tex3;
uniform sampler2D tex4;
uniform sampler2D tex7;
uniform mat3 u_m33NormalTransform;
uniform vec3 u_v3LightDir;
uniform float u_fBrightness;
uniform vec3 u_v3WearColour;
uniform vec4 u_v4Color;

const vec3 k_v3GhostColour = vec3(0.75, 0.88, 1.0);
const float k_fGhostOpacity = 0.45;

varying vec2 v_v2TexCoord;
varying vec2 v_v2WearCoord;
varying vec3 v_v3ToEye;

void main()
{
	vec3 v3Normal = normalize(u_m33NormalTransform * (texture2D(tex1, v_v2TexCoord).rgb * 2.0 - 1.0));
	vec4 v4Albedo = texture2D(tex2, v_v2TexCoord);
	vec3 v3Surface = texture2D(tex7, v_v2TexCoord).rgb;
	float fWear = clamp(texture2D(tex4, v_v2WearCoord).r * v3Surface.r, 0.0, 1.0);
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	// The eighth power by three squarings: a software renderer would take pow through a logarithm
	// and an exponential of every pixel.
	float fFacing = max(dot(v3Normal, normalize(v_v3ToEye)), 0.0);
	fFacing *= fFacing;
	fFacing *= fFacing;
	float fShine = fFacing * fFacing * v3Surface.g * (1.0 - fWear);
	vec3 v3Sky = textureCube(tex3, v3Normal).rgb;
	vec3 v3Colour = mix(v4Albedo.rgb, u_v3WearColour, fWear) * fLight * v3Surface.b + v3Sky * fShine;
	// The ghost of a follow mission comes with a colour of nothing at all, which as a tint would
	// leave it unseen: it takes a pale, see-through look of its own, lit as the board is.
	vec4 v4Ghost = vec4(k_v3GhostColour * fLight * u_fBrightness, k_fGhostOpacity);
	gl_FragColor = u_v4Color.a > 0.0 ? vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color : v4Ghost;
}
