// The slower devices' customised deck and grip: a flat shine. Textures: tex1 normal map (RGB),
// tex2 diffuse albedo, tex3 wear map (R wear mask, G specular, B occlusion), tex4 the deck
// picture, tex5 the grip picture (both with alpha over the albedo), tex7 the board's wear map
// (R: wear). u_fMode: 0 the deck (bottom), 1 the grip (top).
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform sampler2D tex4;
uniform sampler2D tex5;
uniform sampler2D tex7;
uniform mat3 u_m33NormalTransform;
uniform vec3 u_v3LightDir;
uniform float u_fBrightness;
uniform vec3 u_v3WearColour;
uniform float u_fMode;
uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;
varying vec2 v_v2DeckCoord;
varying vec2 v_v2GripCoord;
varying vec2 v_v2WearCoord;
varying vec3 v_v3ToEye;

void main()
{
	vec3 v3Normal = normalize(u_m33NormalTransform * (texture2D(tex1, v_v2TexCoord).rgb * 2.0 - 1.0));
	vec4 v4Albedo = texture2D(tex2, v_v2TexCoord);
	vec3 v3Surface = texture2D(tex3, v_v2TexCoord).rgb;
	vec4 v4Picture = mix(texture2D(tex4, v_v2DeckCoord), texture2D(tex5, v_v2GripCoord), clamp(u_fMode, 0.0, 1.0));
	vec3 v3Base = mix(v4Albedo.rgb, v4Picture.rgb, v4Picture.a);
	float fWear = texture2D(tex7, v_v2WearCoord).r * v3Surface.r;
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	float fShine = max(dot(v3Normal, normalize(v_v3ToEye)), 0.0) * 0.5 * v3Surface.g;
	vec3 v3Colour = mix(v3Base, u_v3WearColour, fWear) * fLight * v3Surface.b + vec3(fShine);
	gl_FragColor = vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color;
}
