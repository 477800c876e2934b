// The atlas times the vertex colour in 128ths (above 1 brightens).
precision mediump float;

uniform sampler2D tex;

varying vec2 v_v2TexCoord;
varying vec4 v_v4Color;

void main()
{
	gl_FragColor = texture2D(tex, v_v2TexCoord) * v_v4Color;
}
