// The texture tinted by one colour for the whole draw: the load screen and its fade.
precision mediump float;

uniform sampler2D tex;
uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;

void main()
{
	gl_FragColor = texture2D(tex, v_v2TexCoord) * u_v4Color;
}
