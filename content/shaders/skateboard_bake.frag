// The two baked maps of a board part, each a pass (u_fOutput): everything of its surface that does
// not change while it is drawn, in two reads instead of three.
// The shaded map: RGB the albedo darkened by the occlusion, A the occlusion (the worn colour is
// darkened as well). The shape map: RGB the board-space normal at a length of 0.5 + half the
// specular amount, encoded as a normal map is; A the wear mask.
// Units: tex1 (0) normal map; tex2 (1) albedo; tex7 (6) surface map (R wear mask, G specular,
// B occlusion).
precision mediump float;

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex7;
uniform float u_fOutput;

varying vec2 v_v2TexCoord;

void main()
{
	vec3 v3Surface = texture2D(tex7, v_v2TexCoord).rgb;
	if (u_fOutput < 0.5)
	{
		gl_FragColor = vec4(texture2D(tex2, v_v2TexCoord).rgb * v3Surface.b, v3Surface.b);
	}
	else
	{
		vec3 v3Normal = texture2D(tex1, v_v2TexCoord).rgb * 2.0 - 1.0;
		float fLength = length(v3Normal);
		// A normal of nothing (a mid-grey texel) stays nothing, as the map has it.
		vec3 v3Unit = fLength > 0.0 ? v3Normal / fLength : vec3(0.0);
		gl_FragColor = vec4(v3Unit * (0.25 + 0.25 * v3Surface.g) + 0.5, v3Surface.r);
	}
}
