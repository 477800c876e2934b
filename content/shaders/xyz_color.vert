// Position and a per-vertex colour, for the screen fader's black quad. The colour arrives as the
// unnormalised bytes 0 to 255, as in every UI program.
attribute vec4 a_v4Position;
attribute vec4 a_v4Color;

uniform mat4 u_m44ModelViewProjection;

varying vec4 v_v4Color;

void main()
{
	gl_Position = u_m44ModelViewProjection * a_v4Position;
	v_v4Color = a_v4Color * (1.0 / 255.0);
}
