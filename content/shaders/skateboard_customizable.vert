// The deck, grip and trucks with the player's pictures: a picture is projected onto the deck from
// above by its 3 x 3 matrix (board-space x and z in, picture coordinate out), the deck's or the
// grip's by u_fMode; the wear map is laid over the deck as for the plain board.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;

uniform mat4 u_m44ModelViewProjection;
uniform mat4 u_m44Model;
uniform vec3 u_v3EyePosition;
uniform mat3 u_m33ProjectionDeck;
uniform mat3 u_m33ProjectionGrip;
uniform vec2 u_v2WearOffset;
uniform vec2 u_v2WearScale;
uniform mediump float u_fMode;

varying vec2 v_v2TexCoord;
varying vec2 v_v2PictureCoord;
varying vec2 v_v2WearCoord;
varying vec3 v_v3ToEye;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	vec3 v3Plane = vec3(a_v4Position.xz, 1.0);
	v_v2PictureCoord = u_fMode > 0.5 ? (u_m33ProjectionDeck * v3Plane).xy : (u_m33ProjectionGrip * v3Plane).xy;
	v_v2WearCoord = a_v4Position.xz * u_v2WearScale + u_v2WearOffset;
	v_v3ToEye = u_v3EyePosition - (u_m44Model * a_v4Position).xyz;
}
