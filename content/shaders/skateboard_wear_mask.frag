// A wear stroke adds wear (red) that fades out across the stroke; blending adds it to the map.
precision mediump float;

uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;
varying float v_fStrength;

void main()
{
	float fAcross = 1.0 - abs(v_v2TexCoord.y * 2.0 - 1.0);
	gl_FragColor = vec4(fAcross * v_fStrength, 0.0, 0.0, 0.0) * u_v4Color;
}
