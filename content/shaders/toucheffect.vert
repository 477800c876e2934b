// The finger trails: soft spots added onto the picture. Their grey levels are kept at most 15 so
// that many overlapping spots stay within range; 17 times that reaches full white.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec4 a_v4Color;

uniform mat4 u_m44ModelViewProjection;

varying vec2 v_v2TexCoord;
varying vec4 v_v4Color;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v4Color = vec4(a_v4Color.rgb * (17.0 / 255.0), 1.0);
}
