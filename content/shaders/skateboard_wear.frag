// The deck, grip and trucks. Look: the part's albedo lit by the park's light (70% direct, 30% fill)
// and darkened by its occlusion; where the board is worn (the board's wear map times the part's
// wear mask) the albedo gives way to the worn colour and the reflection fades; the shiny parts
// reflect the park's cube map.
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
	vec3 v3Eye = normalize(v_v3ToEye);
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	vec3 v3Reflected = textureCube(tex3, reflect(-v3Eye, v3Normal)).rgb;
	vec3 v3Colour = mix(v4Albedo.rgb, u_v3WearColour, fWear) * fLight * v3Surface.b;
	v3Colour += v3Reflected * v3Surface.g * (1.0 - fWear);
	// The ghost of a follow mission comes with a colour of nothing at all, which as a tint would
	// leave it unseen: it takes a pale, see-through look of its own, lit as the board is.
	vec4 v4Ghost = vec4(k_v3GhostColour * fLight * u_fBrightness, k_fGhostOpacity);
	gl_FragColor = u_v4Color.a > 0.0 ? vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color : v4Ghost;
}
