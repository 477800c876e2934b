// A wheel. Look: the urethane albedo tinted by the wheel colour, lit by the park's light and
// darkened by its occlusion; the wheel's wear (one amount for the whole wheel, through the wear
// mask) turns it toward the worn colour; a soft reflection of the park's cube map.
// Units: tex1 (0) normal map, wheel-space normals in RGB; tex2 (1) albedo; tex3 (2) the park's
// reflection cube map; tex7 (6) the wheel's surface map (R wear mask, G specular, B occlusion).
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform samplerCube tex3;
uniform sampler2D tex7;
uniform mat3 u_m33NormalTransform;
uniform vec3 u_v3LightDir;
uniform float u_fBrightness;
uniform vec3 u_v3WheelColour;
uniform vec3 u_v3WearColour;
uniform float u_fWearAmount;
uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;
varying vec3 v_v3ToEye;

void main()
{
	vec3 v3Normal = normalize(u_m33NormalTransform * (texture2D(tex1, v_v2TexCoord).rgb * 2.0 - 1.0));
	vec4 v4Albedo = texture2D(tex2, v_v2TexCoord);
	vec3 v3Surface = texture2D(tex7, v_v2TexCoord).rgb;
	float fWear = clamp(u_fWearAmount, 0.0, 1.0) * v3Surface.r;
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.7 + 0.3;
	vec3 v3Reflected = textureCube(tex3, reflect(-normalize(v_v3ToEye), v3Normal)).rgb;
	vec3 v3Colour = mix(v4Albedo.rgb * u_v3WheelColour, u_v3WearColour, fWear) * fLight * v3Surface.b;
	v3Colour += v3Reflected * v3Surface.g * 0.5;
	gl_FragColor = vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color;
}
