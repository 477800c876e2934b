// UI pictures and text inside a scrolling panel, fading out towards the panel's top and bottom
// edges. The position is in UI units, so the fade band is too.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;
attribute vec4 a_v4Color;

uniform mat4 u_m44ModelViewProjection;

varying vec2 v_v2TexCoord;
varying vec4 v_v4Color;
varying float v_fY;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
	v_v4Color = a_v4Color * (1.0 / 255.0);
	v_fY = a_v4Position.y;
}
