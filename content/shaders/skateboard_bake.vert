// A part's surface maps baked once into the two maps the slowest class draws it from: one quad over
// the whole target, its corners at the texture's corners, so that each fragment is one texel.
attribute vec4 a_v4Position;
attribute vec2 a_v2TexCoord;

varying vec2 v_v2TexCoord;

void main()
{
	gl_Position = a_v4Position;
	v_v2TexCoord = a_v2TexCoord;
}
