// The slower devices' deck, grip and trucks: no reflection, the normal map only for the light.
// Textures: tex1 normal map (RGB), tex2 diffuse albedo, tex3 wear map (R wear mask, G specular,
// B occlusion), tex4 reflection cube map (its mean colour tints the specular), tex7 the board's
// wear map (R: wear).
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform samplerCube tex4;
uniform sampler2D tex7;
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
	vec3 v3Normal = normalize(u_m33NormalTransform * (texture2D(tex1, v_v2TexCoord).rgb * 2.0 - 1.0));
	vec4 v4Albedo = texture2D(tex2, v_v2TexCoord);
	vec3 v3Surface = texture2D(tex3, v_v2TexCoord).rgb;
	float fWear = texture2D(tex7, v_v2WearCoord).r * v3Surface.r;
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	float fShine = pow(max(dot(v3Normal, normalize(v_v3ToEye)), 0.0), 8.0) * v3Surface.g;
	vec3 v3Sky = textureCube(tex4, v3Normal).rgb;
	vec3 v3Colour = mix(v4Albedo.rgb, u_v3WearColour, fWear) * fLight * v3Surface.b + v3Sky * fShine;
	gl_FragColor = vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color;
}
