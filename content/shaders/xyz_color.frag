precision mediump float;

varying vec4 v_v4Color;

void main()
{
	gl_FragColor = v_v4Color;
}
