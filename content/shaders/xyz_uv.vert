// Position and one texture coordinate, transformed by the model-view-projection of the matrix stacks.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;

uniform mat4 u_m44ModelViewProjection;

varying vec2 v_v2TexCoord;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
}
