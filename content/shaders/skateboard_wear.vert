// The board's deck, grip and trucks. Our meshes carry no normals: the normal maps hold board-space
// normals, turned by u_m33NormalTransform in the fragment shader. The wear map is laid over the
// deck from above: its coordinate is the board-space x and z, scaled and offset.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;

uniform mat4 u_m44ModelViewProjection;
uniform mat4 u_m44Model;
uniform vec3 u_v3EyePosition;
uniform vec2 u_v2WearOffset;
uniform vec2 u_v2WearScale;

varying vec2 v_v2TexCoord;
varying vec2 v_v2WearCoord;
varying vec3 v_v3ToEye;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v2WearCoord = a_v4Position.xz * u_v2WearScale + u_v2WearOffset;
	v_v3ToEye = u_v3EyePosition - (u_m44Model * a_v4Position).xyz;
}
