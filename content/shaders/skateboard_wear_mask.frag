// A wear stroke adds its strength times the colour (one step of wear per unit) into the map; the
// blend adds it to what is there. A half that is already worn wears more slowly: the stroke is
// weighted by how little wear the smallest reduction holds for that half.
precision mediump float;

uniform sampler2D tex;
uniform vec4 u_v4Color;

varying vec2 v_v2TexCoord;
varying float v_fStrength;

// Steps of wear a stroke of full strength adds.
const float k_fStepsPerStroke = 64.0;

void main()
{
	float fWorn = texture2D(tex, v_v2TexCoord).r;
	float fWeight = 1.0 - 0.75 * fWorn;
	gl_FragColor = vec4(u_v4Color.rgb * (v_fStrength * k_fStepsPerStroke * fWeight), 0.0);
}
