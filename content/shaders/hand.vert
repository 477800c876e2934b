// The hand that holds the board. Our hand mesh carries no normals: its normal map holds hand-space
// normals, turned to world space by u_m33NormalTransform in the fragment shader.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;

uniform mat4 u_m44ModelViewProjection;
uniform mat4 u_m44Model;
uniform vec3 u_v3EyePosition;

varying vec2 v_v2TexCoord;
varying vec3 v_v3ToEye;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v3ToEye = u_v3EyePosition - (u_m44Model * a_v4Position).xyz;
}
