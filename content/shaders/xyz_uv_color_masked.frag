// The mask's alpha cuts the picture.
precision mediump float;

uniform sampler2D tex;
uniform sampler2D texMask;

varying vec2 v_v2TexCoord;
varying vec2 v_v2MaskCoord;
varying vec4 v_v4Color;

void main()
{
	vec4 v4Colour = texture2D(tex, v_v2TexCoord) * v_v4Color;
	gl_FragColor = vec4(v4Colour.rgb, v4Colour.a * texture2D(texMask, v_v2MaskCoord).a);
}
