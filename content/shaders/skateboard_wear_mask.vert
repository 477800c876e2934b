// Wear strokes into the wear map: positions are wear-map cells, the coordinate runs along the
// stroke (x) and across it (y), and the stroke's strength rides in the colour's alpha.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec4 a_v4Color;

uniform mat4 u_m44ModelViewProjection;

varying vec2 v_v2TexCoord;
varying float v_fStrength;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_fStrength = a_v4Color.a / 255.0;
}
