// The texture as it stands: sky faces, effect quads, copies between render targets.
precision mediump float;

uniform sampler2D tex;

varying vec2 v_v2TexCoord;

void main()
{
	gl_FragColor = texture2D(tex, v_v2TexCoord);
}
