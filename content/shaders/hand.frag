// The hand. Look: the skin's albedo lit by the park's light (65% direct, 35% fill from the park's
// ambient through u_v4Color) and darkened by its occlusion, with a faint sheen of the park's cube
// map where the specular map allows.
// Units: texNormalMap (0) hand-space normals in RGB; texDiffuseMap (1) albedo; texCubeMap (2) the
// park's reflection cube map; texSpecularWearAoMap (3) surface map (G specular, B occlusion).
precision mediump float;

uniform sampler2D texNormalMap;
uniform sampler2D texDiffuseMap;
uniform samplerCube texCubeMap;
uniform sampler2D texSpecularWearAoMap;
uniform mat3 u_m33NormalTransform;
uniform vec3 u_v3LightDir;
uniform float u_fBrightness;
uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;
varying vec3 v_v3ToEye;

void main()
{
	vec3 v3Normal = normalize(u_m33NormalTransform * (texture2D(texNormalMap, v_v2TexCoord).rgb * 2.0 - 1.0));
	vec4 v4Albedo = texture2D(texDiffuseMap, v_v2TexCoord);
	vec3 v3Surface = texture2D(texSpecularWearAoMap, v_v2TexCoord).rgb;
	float fLight = max(dot(v3Normal, -u_v3LightDir), 0.0) * 0.65 + 0.35;
	vec3 v3Reflected = textureCube(texCubeMap, reflect(-normalize(v_v3ToEye), v3Normal)).rgb;
	vec3 v3Colour = v4Albedo.rgb * fLight * v3Surface.b + v3Reflected * v3Surface.g * 0.15;
	gl_FragColor = vec4(v3Colour * u_fBrightness, v4Albedo.a) * u_v4Color;
}
