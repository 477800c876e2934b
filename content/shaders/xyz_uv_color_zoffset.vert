// The park's marker squares: laid on the ground and pulled towards the eye in depth by u_fZOffset
// so that they never fight it, by at least u_fMinZOffset and never past u_fZClamp, tinted by the
// vertex colour. The colour arrives as the unnormalised bytes 0 to 255.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec4 a_v4Color;

uniform mat4 u_m44ModelViewProjection;
uniform float u_fZOffset;
uniform float u_fZClamp;
uniform float u_fMinZOffset;

varying vec2 v_v2TexCoord;
varying vec4 v_v4Color;

void main()
{
	vec4 v4Position = u_m44ModelViewProjection * a_v4Position;
	float fOffset = max(u_fZOffset * v4Position.w, u_fMinZOffset);
	v4Position.z = max(v4Position.z - fOffset, -u_fZClamp * v4Position.w);
	gl_Position = v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v4Color = a_v4Color * (1.0 / 255.0);
}
