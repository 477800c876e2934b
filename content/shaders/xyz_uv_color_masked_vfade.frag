// The mask's alpha times the panel's fade (see xyz_uv_color_vfade.frag).
precision mediump float;

uniform sampler2D tex;
uniform sampler2D texMask;
uniform float u_fTop;
uniform float u_fBottom;

varying vec2 v_v2TexCoord;
varying vec2 v_v2MaskCoord;
varying vec4 v_v4Color;
varying float v_fY;

void main()
{
	float fFade = clamp((v_fY - u_fTop) / 24.0, 0.0, 1.0) * clamp((u_fBottom - v_fY) / 24.0, 0.0, 1.0);
	vec4 v4Colour = texture2D(tex, v_v2TexCoord) * v_v4Color;
	gl_FragColor = vec4(v4Colour.rgb, v4Colour.a * texture2D(texMask, v_v2MaskCoord).a * fFade);
}
