// UI pictures cut out by a second, mask texture (rounded buttons over photos and the like).
// The colour arrives as the unnormalised bytes 0 to 255.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec2 a_v2TexCoord2;
attribute vec4 a_v4Color;

uniform mat4 u_m44ModelViewProjection;

varying vec2 v_v2TexCoord;
varying vec2 v_v2MaskCoord;
varying vec4 v_v4Color;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v2MaskCoord = a_v2TexCoord2;
	v_v4Color = a_v4Color * (1.0 / 255.0);
}
