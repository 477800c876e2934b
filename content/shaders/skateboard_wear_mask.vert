// Wear strokes into the wear map. Positions are wear-map cells; the texture coordinate picks the
// half of the smallest wear reduction the stroke belongs to; the second one carries the stroke's
// strength and the frame count (positive at one end, negative at the other).
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec2 a_v2TexCoord2;

uniform mat4 u_m44ModelViewProjection;

varying vec2 v_v2TexCoord;
varying float v_fStrength;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_fStrength = a_v2TexCoord2.x;
}
