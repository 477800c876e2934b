// The texture as it stands: sky faces, effect quads, copies between render targets. TRANSPARENT
// (the see-through park surfaces of the first technique) drops fully clear texels, so that fences
// leave no depth where they are holes.
precision mediump float;

uniform sampler2D tex;

varying vec2 v_v2TexCoord;

void main()
{
	gl_FragColor = texture2D(tex, v_v2TexCoord);
#ifdef TRANSPARENT
	if (gl_FragColor.a < 0.02)
		discard;
#endif
}
