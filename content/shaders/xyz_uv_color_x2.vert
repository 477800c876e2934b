// The HUD's buttons: position, texture coordinate and a per-vertex colour whose unnormalised bytes
// stand for 128ths, so 128 shows the atlas as it is and 255 (a held button) nearly twice as bright.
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
	v_v4Color = a_v4Color * (1.0 / 128.0);
}
