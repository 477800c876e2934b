// The board's shadow quad: drawn over the ground, pulled towards the eye in depth by u_fZOffset so
// that it never fights the ground, by at least u_fMinZOffset and never past u_fZClamp.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;

uniform mat4 u_m44ModelViewProjection;
uniform float u_fZOffset;
uniform float u_fZClamp;
uniform float u_fMinZOffset;

varying vec2 v_v2TexCoord;

void main()
{
	vec4 v4Position = u_m44ModelViewProjection * a_v4Position;
	float fOffset = max(u_fZOffset * v4Position.w, u_fMinZOffset);
	v4Position.z = max(v4Position.z - fOffset, -u_fZClamp * v4Position.w);
	gl_Position = v4Position;
	v_v2TexCoord = a_v2TexCoord;
}
