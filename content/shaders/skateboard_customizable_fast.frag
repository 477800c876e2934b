// The customised deck, grip and trucks on slower devices: exactly skateboard_wear_fast.frag's
// look with the picture laid over the albedo as in skateboard_customizable.frag.
// Units: tex1 (0) normal map, board-space normals in RGB; tex2 (1) albedo; tex3 (2) the park's
// reflection cube map; tex4 (3) the board's wear map (R: wear); tex5 (4) the picture of the part
// drawn; tex7 (6) the part's surface map (R wear mask, G specular, B occlusion).
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform samplerCube tex3;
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
varying vec2 v_v2PictureCoord;
varying vec2 v_v2WearCoord;
varying vec3 v_v3ToEye;

void main()
{
	vec3 v3Normal = normalize(u_m33NormalTransform * (texture2D(tex1, v_v2TexCoord).rgb * 2.0 - 1.0));
	vec4 v4Albedo = texture2D(tex2, v_v2TexCoord);
	vec3 v3Surface = texture2D(tex7, v_v2TexCoord).rgb;
	vec4 v4Picture = u_fMode < 1.5 ? texture2D(tex5, v_v2PictureCoord) : vec4(0.0);
	vec3 v3Base = mix(v4Albedo.rgb, v4Picture.rgb, v4Picture.a);
	float fWear = clamp(texture2D(tex4, v_v2WearCoord).r * v3Surface.r, 0.0, 1.0);
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	// The eighth power by three squarings: a software renderer would take pow through a logarithm
	// and an exponential of every pixel.
	float fFacing = max(dot(v3Normal, normalize(v_v3ToEye)), 0.0);
	fFacing *= fFacing;
	fFacing *= fFacing;
	float fShine = fFacing * fFacing * v3Surface.g * (1.0 - fWear);
	vec3 v3Sky = textureCube(tex3, v3Normal).rgb;
	vec3 v3Colour = mix(v3Base, u_v3WearColour, fWear) * fLight * v3Surface.b + v3Sky * fShine;
	gl_FragColor = vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color;
}
